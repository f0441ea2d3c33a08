/*
 * Checks the sample diary writer in two ways: by calling write_sample_diary() directly and by
 * running the command line tool as a separate process. initTestCase() writes a one-year diary to
 * first.db, which later tests compare with, read back note by note, or offer as an output path
 * that must be refused. The tests share one temporary folder, and since the writer throws when its
 * output file exists, each test that writes a diary needs a file name of its own.
 */
#include "store/moods.h"
#include "store/database_manager.h"
#include "support/diaries.h"
#include "tools/sample_diary/sample_diary.h"
#include "support/files.h"
#include "support/raw_db.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {

// The baseline from which the tests vary one or two fields. With one user and one year ending on
// the last day of 2024 it gives 366 notes, a number the tests below count on. The seed keeps its
// default, which must differ from the 2 used in sameSeedSameDiary().
SampleDiaryPlan small_plan()
{
    SampleDiaryPlan plan;
    plan.users = 1;
    plan.observers = 3;
    plan.years = 1;
    plan.photo_share = 0.1;
    plan.photo_pool = 3;
    plan.last_day = QDate(2024, 12, 31); // a leap year: 366 days
    return plan;
}

// Without the row ids: two diaries made from one plan hold the same notes.
QList<QVariantList> note_contents(const QString& path)
{
    // The ORDER BY matters: SQL promises no row order without it, and the lists are compared
    // position by position.
    return RawDb(path).rows("SELECT user_id, date, observer_name, emotion_text, growth_text, learning_text, "
                            "mood_low, mood_high, photo_data FROM notes ORDER BY user_id, date");
}

// Positions in the vocabulary must rise strictly. For a vocabulary of a, b, c the words a, c give
// 0, 2 and pass, while c, a give 2, 0 and fail. A repeated word fails too, and an empty list
// passes.
bool in_button_order(const QStringList& words, const QStringList& vocabulary)
{
    // Starting at -1 also rejects unknown words: indexOf() gives -1 for them, which is never above
    // last.
    int last = -1;
    for (const QString& word : words) {
        const int at = int(vocabulary.indexOf(word));
        if (at <= last)
            return false;
        last = at;
    }
    return true;
}

} // namespace

// Lets the plan travel through QTest::addColumn and QFETCH. The macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(SampleDiaryPlan)

class TestSampleDiary : public QObject
{
    Q_OBJECT

private slots:
    // Runs before the other tests; if it fails, Qt Test skips them, so they can rely on first.db.
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        first = dir.filePath("first.db");
        const SampleDiaryReport report = write_sample_diary(small_plan(), first);
        QCOMPARE(report.notes, 366);
    }

    void sameSeedSameDiary()
    {
        const QString again = dir.filePath("again.db");
        write_sample_diary(small_plan(), again);
        QCOMPARE(note_contents(again), note_contents(first));

        SampleDiaryPlan other = small_plan();
        other.seed = 2;
        const QString different = dir.filePath("different.db");
        write_sample_diary(other, different);
        // Equal counts show that the seed changes what the notes say, not how many there are.
        QCOMPARE(note_contents(different).size(), note_contents(first).size());
        QVERIFY(note_contents(different) != note_contents(first));
    }

    void notesFollowThePlan()
    {
        const SampleDiaryPlan plan = small_plan();
        DatabaseManager db(first);
        const QList<NamedEntry> users = db.get_users();
        QCOMPARE(users.size(), 1);
        QCOMPARE(db.get_observers().size(), 3);
        QStringList observers;
        for (const NamedEntry& o : db.get_observers())
            observers << o.name;

        int photos = 0;
        QSet<QByteArray> distinct_photos;
        // The plan knows a user by index, the database by row id: u goes to sample_note(),
        // users[u].id to the lookups.
        for (int u = 0; u < users.size(); ++u) {
            QCOMPARE(db.get_dates_with_notes(users[u].id).size(), 366);
            for (QDate day = plan.first_day(); day <= plan.last_day; day = day.addDays(1)) {
                const std::optional<NoteData> note = stored_note(db, users[u].id, day.toString("yyyy-MM-dd"));
                // Leaves the test when a day has no note, so the dereferences below are valid.
                QVERIFY(note);
                QVERIFY(observers.contains(note->observer));
                QVERIFY(note->emotion.size() > 40);
                QVERIFY(!note->growth.isEmpty());
                QVERIFY(!note->learning.isEmpty());
                QVERIFY(in_button_order(note->mood_low, MOODS_LOW));
                QVERIFY(in_button_order(note->mood_high, MOODS_HIGH));

                // Any note can be recomputed from the plan alone.
                const SampleNote expected = sample_note(plan, u, day);
                QCOMPARE(note->emotion, expected.emotion);
                QCOMPARE(note->mood_high, expected.mood_high);
                QCOMPARE(note->photo_data.has_value(), expected.photo_key >= 0);
                if (note->photo_data) {
                    ++photos;
                    distinct_photos.insert(*note->photo_data);
                }
            }
        }
        // About a tenth of 366 notes; far outside that means the share is ignored.
        QVERIFY2(photos > 15 && photos < 60, qPrintable(QString::number(photos)));
        // With a pool of 3, some 37 photo notes may hold at most 3 different images.
        QVERIFY(distinct_photos.size() <= plan.photo_pool);
        for (const QByteArray& png : distinct_photos) {
            QVERIFY(png.startsWith("\x89PNG"));
            QCOMPARE(QImage::fromData(png, "PNG").size(), QSize(1024, 768));
        }
    }

    void ownPhotosAreDistinct()
    {
        SampleDiaryPlan plan = small_plan();
        // A pool of 0 is valid and means that no two notes share a photo, unlike -1, which is
        // refused.
        plan.photo_pool = 0;
        plan.photo_share = 0.02;
        const QString path = dir.filePath("own-photos.db");
        const SampleDiaryReport report = write_sample_diary(plan, path);
        // At least two are needed, as a single photo would be distinct whatever the writer did. A
        // share of 0.02 over 366 days gives about 7.
        QVERIFY(report.photos >= 2);
        const auto rows = RawDb(path).rows("SELECT count(*), count(DISTINCT photo_data) FROM notes "
                                           "WHERE photo_data IS NOT NULL");
        QCOMPARE(rows[0][0].toLongLong(), report.photos);
        QCOMPARE(rows[0][1].toLongLong(), report.photos);
    }

    void existingFileIsNeverTouched()
    {
        const QString path = dir.filePath("real-diary.db");
        write_file(path, QByteArray("a family's diary"));
        // Listed after the file is written, so that the second listing also reveals any extra file
        // the refused call leaves behind.
        const QStringList before = QDir(dir.path()).entryList(QDir::Files);
        QVERIFY_THROWS_EXCEPTION(SampleDiaryError, write_sample_diary(small_plan(), path));
        QCOMPARE(file_bytes(path), QByteArray("a family's diary"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), before);
    }

    void badPlansAreRefused_data()
    {
        QTest::addColumn<SampleDiaryPlan>("plan");
        // Reset to the valid plan before each row, so that a row breaks exactly one rule.
        SampleDiaryPlan s = small_plan();
        s.users = 0;
        QTest::newRow("no users") << s;
        s = small_plan();
        s.observers = 0;
        QTest::newRow("no observers") << s;
        s = small_plan();
        s.years = 0;
        QTest::newRow("no years") << s;
        s = small_plan();
        s.photo_share = 1.5;
        QTest::newRow("share above one") << s;
        s = small_plan();
        // Every ordered comparison with NaN is false, so a test for "below 0 or above 1" alone
        // would let it pass.
        s.photo_share = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("share not a number") << s;
        s = small_plan();
        s.photo_pool = -1;
        QTest::newRow("negative pool") << s;
        s = small_plan();
        s.last_day = QDate();
        QTest::newRow("no last day") << s;
    }

    void badPlansAreRefused()
    {
        QFETCH(SampleDiaryPlan, plan);
        QVERIFY(!check_sample_plan(plan).isEmpty());
        const QString path = dir.filePath("refused.db");
        QVERIFY_THROWS_EXCEPTION(SampleDiaryError, write_sample_diary(plan, path));
        // The rows share this path. A file left here would make the next row throw because the
        // file exists, hiding whether its plan was refused.
        QVERIFY(!QFileInfo::exists(path));
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exit_code");
        QTest::addColumn<QString>("message");
        QTest::newRow("no output") << QStringList{} << 2 << "파일 이름";
        QTest::newRow("years not a number") << QStringList{"--years", "열", "x.db"} << 2 << "--years";
        QTest::newRow("share out of range") << QStringList{"--photo-share", "2", "x.db"} << 2 << "사진 비율";
        QTest::newRow("bad date") << QStringList{"--last-day", "2025-13-01", "x.db"} << 2 << "--last-day";
        // The relative name resolves to the diary from initTestCase(), because the tool runs
        // inside the shared folder.
        QTest::newRow("existing file") << QStringList{"first.db"} << 2 << "이미 있는";
        // No --last-day is passed, so the 365 notes expected below depend on the tool's own
        // default, not on small_plan()'s leap year.
        QTest::newRow("written") << QStringList{"--users", "1", "--years", "1", "--photo-share", "0", "cli.db"} << 0
                                 << "";
    }

    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exit_code);
        QFETCH(QString, message);
        QProcess tool;
        tool.setWorkingDirectory(dir.path());
        tool.start(QStringLiteral(SAMPLE_DIARY_TOOL), arguments);
        QVERIFY(tool.waitForFinished(60'000));
        const QString err = QString::fromUtf8(tool.readAllStandardError());
        // Checked before the exit code, which means nothing after a crash.
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QVERIFY2(tool.exitCode() == exit_code, qPrintable(err));
        QVERIFY2(err.contains(message), qPrintable(err));
        if (exit_code == 0) {
            const QString path = dir.filePath("cli.db");
            QCOMPARE(RawDb(path).rows("SELECT count(*) FROM notes")[0][0].toInt(), 365);
            QVERIFY(QFileInfo(path).permissions() & QFileDevice::ReadOther);
        }
    }

private:
    QTemporaryDir dir;
    QString first;
};

// Creates only a QCoreApplication, so no display is needed; decoding a QImage works without one.
QTEST_GUILESS_MAIN(TestSampleDiary)
#include "tst_sample_diary.moc"
