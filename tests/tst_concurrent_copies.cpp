// More than one program on one diary: copies of the program starting at the
// same moment, and another program writing a note between our reading it and
// saving it.
#include "support/diaries.h"
#include "support/files.h"
#include "support/raw_db.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <memory>

namespace {

const QString DAY = QStringLiteral("2025-05-05");

SaveResult save_text(DatabaseManager& db, const QString& text, const NoteVersion& expected)
{
    return db.save_note(1, note_of(DAY, FIXTURE_OBSERVER, text, QString(), QString(), {}, {QStringLiteral("기쁜")}, QByteArray("photo of ") + text.toUtf8()), expected);
}

bool save_text(DatabaseManager& db, const QString& text)
{
    return save_over(db, 1, DAY, FIXTURE_OBSERVER, text, QString(), QString(), {}, {QStringLiteral("기쁜")},
                        QByteArray("photo of ") + text.toUtf8());
}

QString stored_text(const QString& path)
{
    const auto note = stored_note(DatabaseManager(path), 1, DAY);
    return note ? note->emotion : QString();
}

} // namespace

class TestConcurrentCopies : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void copiesStartingTogetherBothOpen_data()
    {
        QTest::addColumn<QString>("diary");
        // Both find the photo column missing and both want to add it.
        QTest::newRow("old layout without photos") << "old";
        // Both find no tables and both want to create them.
        QTest::newRow("no diary yet") << "none";
    }

    void copiesStartingTogetherBothOpen()
    {
        QFETCH(QString, diary);
        const QString helper = QCoreApplication::applicationDirPath() + QStringLiteral("/crash_helper");
        const QString path = dir.filePath(QStringLiteral("race-") + diary + QStringLiteral(".db"));
        constexpr int rounds = 25;
        for (int round = 0; round < rounds; ++round) {
            QFile::remove(path);
            if (diary == QLatin1String("old"))
                copy_test_data(QStringLiteral("old_layout.db"), path);

            std::unique_ptr<QProcess> copies[2];
            for (auto& copy : copies) {
                copy = std::make_unique<QProcess>();
                copy->start(helper, {QStringLiteral("open"), path});
                QVERIFY(copy->waitForReadyRead(10'000));
                QCOMPARE(copy->readLine().trimmed(), QByteArray("waiting"));
            }
            // Both are loaded and waiting: let them go at the same moment.
            for (auto& copy : copies)
                copy->write("\n");
            for (auto& copy : copies)
                QVERIFY(copy->waitForBytesWritten(5'000));
            for (auto& copy : copies) {
                QVERIFY(copy->waitForFinished(20'000));
                const QByteArray said = copy->readAllStandardOutput().trimmed();
                QVERIFY2(copy->exitCode() == 0,
                         qPrintable(QStringLiteral("round %1: %2").arg(round).arg(QString::fromUtf8(said))));
                QCOMPARE(said, QByteArray("opened"));
            }

            const auto columns = RawDb(path).rows("SELECT name FROM pragma_table_info('notes')");
            QCOMPARE(columns.size(), 10);
            QCOMPARE(columns.last().first().toString(), QStringLiteral("photo_data"));
            QCOMPARE(integrity_of(path), QStringLiteral("ok"));
            if (diary == QLatin1String("old"))
                QCOMPARE(stored_note(DatabaseManager(path), 1, QStringLiteral("2024-05-05"))->emotion,
                         QStringLiteral("옛 기록"));
        }
        std::printf("%s: %d rounds of two copies starting at once\n", QTest::currentDataTag(), rounds);
    }

    void saveNoticesANoteChangedMeanwhile_data()
    {
        QTest::addColumn<QString>("before");   // the note when we read it; empty: none
        QTest::addColumn<QString>("meanwhile"); // what the other program saves; empty: nothing
        QTest::addColumn<bool>("changed");

        QTest::newRow("another program overwrote the note") << "처음 글" << "다른 창의 글" << true;
        QTest::newRow("another program wrote a note where there was none") << "" << "다른 창의 글" << true;
        QTest::newRow("nobody touched the note") << "처음 글" << "" << false;
        QTest::newRow("nobody wrote a note where there was none") << "" << "" << false;
        // Saving what is already there changes nothing worth asking about.
        QTest::newRow("another program saved the very same note again") << "처음 글" << "처음 글" << false;
    }

    void saveNoticesANoteChangedMeanwhile()
    {
        QFETCH(QString, before);
        QFETCH(QString, meanwhile);
        QFETCH(bool, changed);
        const QString path = dir.filePath(QStringLiteral("meanwhile-%1.db").arg(QTest::currentDataTag()));
        DatabaseManager ours(path);
        ours.add_user(FIXTURE_USER);
        if (!before.isEmpty())
            QVERIFY(save_text(ours, before));

        const VersionedNote loaded = ours.load_note(1, day_of(DAY));
        QCOMPARE(loaded.version.is_none(), before.isEmpty());
        QCOMPARE(loaded.note.has_value(), !before.isEmpty());

        DatabaseManager other(path);
        if (!meanwhile.isEmpty())
            QVERIFY(save_text(other, meanwhile));
        const QByteArray file_before = file_bytes(path);

        const SaveResult first = save_text(ours, QStringLiteral("내 글"), loaded.version);
        if (changed) {
            QCOMPARE(int(first.outcome), int(SaveOutcome::ChangedMeanwhile));
            // Nothing was written; what we are told is what the other program wrote.
            QCOMPARE(file_bytes(path), file_before);
            QVERIFY(first.version == other.load_note(1, day_of(DAY)).version);
            QVERIFY(first.version != loaded.version);

            // The user chose to replace it: saving with the version just seen works.
            const SaveResult again = save_text(ours, QStringLiteral("내 글"), first.version);
            QCOMPARE(int(again.outcome), int(SaveOutcome::Saved));
        } else {
            QCOMPARE(int(first.outcome), int(SaveOutcome::Saved));
        }
        QCOMPARE(stored_text(path), QStringLiteral("내 글"));

        // The version a save hands back is the note as it now is, so saving
        // again from the same form asks nothing.
        const VersionedNote now = other.load_note(1, day_of(DAY));
        const SaveResult last = save_text(ours, QStringLiteral("내 글 고침"),
                                          ours.load_note(1, day_of(DAY)).version);
        QCOMPARE(int(last.outcome), int(SaveOutcome::Saved));
        QVERIFY(last.version == other.load_note(1, day_of(DAY)).version);
        QVERIFY(last.version != now.version);
        QCOMPARE(int(save_text(ours, QStringLiteral("세 번째"), last.version).outcome), int(SaveOutcome::Saved));
        QCOMPARE(int(save_text(ours, QStringLiteral("늦은 글"), now.version).outcome),
                 int(SaveOutcome::ChangedMeanwhile));
        QCOMPARE(stored_text(path), QStringLiteral("세 번째"));
    }

    // Any one content column changed by another program is a change: the
    // photo, a mood word, the observer.
    void everyContentColumnCounts_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("observer") << "observer_name" << QVariant(QStringLiteral("아빠"));
        QTest::newRow("growth") << "growth_text" << QVariant(QStringLiteral("더 잘하자"));
        QTest::newRow("learning") << "learning_text" << QVariant(QStringLiteral("구구단"));
        QTest::newRow("low moods") << "mood_low" << QVariant(QStringLiteral("슬픈"));
        QTest::newRow("high moods") << "mood_high" << QVariant(QStringLiteral("기쁜,행복한"));
        QTest::newRow("photo, one byte") << "photo_data" << QVariant(QByteArray("photo of 처음 글!"));
        QTest::newRow("photo removed") << "photo_data" << QVariant();
        QTest::newRow("empty text becomes NULL") << "learning_text" << QVariant();
        // The same bytes of another type are another value.
        QTest::newRow("text becomes a blob of its bytes") << "emotion_text" << QVariant(QStringLiteral("처음 글").toUtf8());
        QTest::newRow("photo becomes a text of its bytes") << "photo_data" << QVariant(QStringLiteral("photo of 처음 글"));
    }

    void everyContentColumnCounts()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        const QString path = dir.filePath(QStringLiteral("column-%1.db").arg(QTest::currentDataTag()));
        DatabaseManager ours(path);
        ours.add_user(FIXTURE_USER);
        QVERIFY(save_text(ours, QStringLiteral("처음 글")));
        const NoteVersion loaded = ours.load_note(1, day_of(DAY)).version;

        const QByteArray sql = QStringLiteral("UPDATE notes SET %1 = ? WHERE date = ?").arg(column).toUtf8();
        QVERIFY(RawDb(path).run(sql.constData(), {value, DAY}));
        QCOMPARE(int(save_text(ours, QStringLiteral("내 글"), loaded).outcome), int(SaveOutcome::ChangedMeanwhile));
        QCOMPARE(stored_text(path), QStringLiteral("처음 글"));
    }

    // Whatever another tool left in a column, the version read is the one a
    // save over it expects, and the version a save hands back is the one
    // read afterwards, so that the next save or correction asks nothing.
    void versionsMatchWhatTheFileHolds_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("real number as photo") << "photo_data" << QVariant(1.5);
        QTest::newRow("integer as photo") << "photo_data" << QVariant(qint64(7));
        QTest::newRow("empty photo") << "photo_data" << QVariant(QByteArray(""));
        QTest::newRow("NULL text") << "emotion_text" << QVariant();
        QTest::newRow("blob as text") << "growth_text" << QVariant(QByteArray("\xff\x00" "bytes", 7));
        QTest::newRow("number in a text column") << "observer_name" << QVariant(qint64(42));
    }

    void versionsMatchWhatTheFileHolds()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        const QString path = dir.filePath(QStringLiteral("left-%1.db").arg(QTest::currentDataTag()));
        DatabaseManager ours(path);
        ours.add_user(FIXTURE_USER);
        QVERIFY(save_text(ours, QStringLiteral("처음 글")));
        const QByteArray sql = QStringLiteral("UPDATE notes SET %1 = ? WHERE date = ?").arg(column).toUtf8();
        QVERIFY(RawDb(path).run(sql.constData(), {value, DAY}));

        const VersionedNote loaded = ours.load_note(1, day_of(DAY));
        const SaveResult saved = ours.save_note(1, *loaded.note, loaded.version);
        QCOMPARE(int(saved.outcome), int(SaveOutcome::Saved));
        QVERIFY(saved.version == ours.load_note(1, day_of(DAY)).version);
        QCOMPARE(int(ours.save_note(1, *loaded.note, saved.version).outcome), int(SaveOutcome::Saved));
    }

    // A text that UTF-8 cannot hold as it is (a lone surrogate, pasted from
    // a broken source) is stored converted; the version handed back is the
    // stored one, so deleting the note just saved is not refused.
    void versionOfATextStoredConverted()
    {
        const QString path = dir.filePath(QStringLiteral("surrogate.db"));
        DatabaseManager ours(path);
        ours.add_user(FIXTURE_USER);
        const NoteData note = note_of(DAY, FIXTURE_OBSERVER, QStringLiteral("반쪽 ") + QChar(0xD800) + QStringLiteral(" 글"));
        const SaveResult saved = ours.save_note(1, note, NoteVersion());
        QCOMPARE(int(saved.outcome), int(SaveOutcome::Saved));
        QVERIFY(saved.version == ours.load_note(1, day_of(DAY)).version);
        QCOMPARE(int(ours.delete_note(1, day_of(DAY), saved.version).outcome), int(CorrectionOutcome::Done));
    }

private:
    QTemporaryDir dir;
};

QTEST_GUILESS_MAIN(TestConcurrentCopies)
#include "tst_concurrent_copies.moc"
