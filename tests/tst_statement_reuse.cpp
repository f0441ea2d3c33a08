/*
 * Checks that a DatabaseManager, which keeps its SQL statements between calls, still answers
 * correctly after a refused save, an early stop, a nested read or a change of file. Several tests
 * also look at the same SQLite file through RawDb, a second connection, so results and locks are
 * judged from outside the manager. Two further tests cover dates and mood words stored as odd or
 * broken text. The database tests share one temporary folder and keep apart by file name, so a new
 * one needs a name of its own.
 */
#include "store/database_manager.h"
#include "support/diaries.h"
#include "support/raw_db.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {


// False means the save was refused, which failedSaveLeavesTheStatementUsable relies on.
bool save_plain(DatabaseManager& db, qint64 user, const QString& date, const QString& observer,
                const QString& emotion)
{
    return save_over(db, user, date, observer, emotion, QString(), QString(), NO_MOODS, NO_MOODS, std::nullopt);
}

// Operations that read and leave; none may leave the file locked.
enum class Reader { LoadFound, LoadMissing, Dates, Users, Observers, StoppedEarly, Count, Statistics, Save };

} // namespace

// Lets a Reader travel in the QVariant behind a test data column. It stands outside the anonymous
// namespace because the macro specialises a template of Qt's.
Q_DECLARE_METATYPE(Reader)

class TestStatementReuse : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(dir.isValid()); }

    // A refused save ends its statement in an error. The later saves, one over the same day and
    // one on a new day, go through the same manager and must work as if nothing had failed.
    void failedSaveLeavesTheStatementUsable()
    {
        const QString path = dir.filePath("refuse.db");
        DatabaseManager db(path);
        const qint64 user = *db.add_user("아이");
        QVERIFY(save_plain(db, user, "2025-01-01", "엄마", "first"));
        // The trigger fires on UPDATE alone, so the day must already hold a note before a save can
        // be refused; hence "first" is saved beforehand.
        QVERIFY(RawDb(path).exec("CREATE TRIGGER refuse BEFORE UPDATE ON notes WHEN NEW.observer_name = '거부' "
                                 "BEGIN SELECT RAISE(ABORT, 'refused'); END"));

        QVERIFY(!save_plain(db, user, "2025-01-01", "거부", "lost"));
        QCOMPARE(stored_note(db, user, "2025-01-01")->emotion, QString("first"));
        QVERIFY(save_plain(db, user, "2025-01-01", "아빠", "second"));
        QVERIFY(save_plain(db, user, "2025-01-02", "아빠", "third"));

        // Two rows, not three: "second" replaced "first" in place, and "lost" left no trace.
        const auto rows = RawDb(path).rows("SELECT date, observer_name, emotion_text FROM notes ORDER BY date");
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0], (QVariantList{"2025-01-01", "아빠", "second"}));
        QCOMPARE(rows[1], (QVariantList{"2025-01-02", "아빠", "third"}));
    }

    void readersLeaveNoLock_data()
    {
        QTest::addColumn<Reader>("reader");
        QTest::newRow("load, found") << Reader::LoadFound;
        QTest::newRow("load, missing") << Reader::LoadMissing;
        QTest::newRow("dates") << Reader::Dates;
        QTest::newRow("users") << Reader::Users;
        QTest::newRow("observers") << Reader::Observers;
        QTest::newRow("notes, stopped after the first") << Reader::StoppedEarly;
        QTest::newRow("count") << Reader::Count;
        QTest::newRow("statistics") << Reader::Statistics;
        QTest::newRow("save") << Reader::Save;
    }

    void readersLeaveNoLock()
    {
        QFETCH(Reader, reader);
        // The tag makes one file per data row, so no row inherits users or notes from another and
        // the counts below hold.
        const QString path = dir.filePath(QStringLiteral("lock-%1.db").arg(QTest::currentDataTag()));
        DatabaseManager db(path);
        const qint64 user = *db.add_user("아이");
        db.add_observer("엄마");
        QVERIFY(save_plain(db, user, "2025-01-01", "엄마", "a"));
        QVERIFY(save_plain(db, user, "2025-01-02", "엄마", "b"));

        // Twice, so that the second run uses the statement kept from the first.
        for (int i = 0; i < 2; ++i) {
            switch (reader) {
            case Reader::LoadFound:
                QVERIFY(stored_note(db, user, "2025-01-01"));
                break;
            case Reader::LoadMissing:
                QVERIFY(!stored_note(db, user, "2030-01-01"));
                break;
            case Reader::Dates:
                QCOMPARE(db.get_dates_with_notes(user).size(), 2);
                break;
            case Reader::Users:
                // The insert at the end of the first pass adds a user: 1 when i is 0, 2 when i is
                // 1. The repeated query must therefore read fresh rows.
                QCOMPARE(db.get_users().size(), 1 + i);
                break;
            case Reader::Observers:
                QCOMPARE(db.get_observers().size(), 1);
                break;
            case Reader::StoppedEarly:
                // Returning false ends the walk at the first of two notes, leaving the query with
                // a row unread.
                db.for_each_filtered_note(user, Period(Period::Kind::All, QDate()), [](const NoteData&) { return false; });
                break;
            case Reader::Count:
                QCOMPARE(db.count_filtered_notes(user, Period(Period::Kind::All, QDate())), 2);
                break;
            case Reader::Statistics:
                db.get_mood_statistics_filtered(user, Period(Period::Kind::All, QDate()));
                break;
            case Reader::Save:
                // The first pass stores a new day, the second saves over that same day.
                QVERIFY(save_plain(db, user, "2025-01-03", "엄마", "c"));
                break;
            }
            // Another program writes at once, without waiting: it could not
            // while any statement of ours still held the file.
            RawDb other(path);
            QVERIFY(other.exec(QStringLiteral("INSERT INTO users (name) VALUES ('다른 %1')").arg(i).toUtf8().constData()));
        }
    }

    // A kept statement may be busy when its query is asked for again; the inner walk must not
    // disturb the outer one's position.
    void nestedQueriesOfTheSameKind()
    {
        DatabaseManager db(dir.filePath("nested.db"));
        const qint64 user = *db.add_user("아이");
        const QStringList dates = {"2025-03-01", "2025-03-02", "2025-03-03"};
        for (const QString& date : dates)
            QVERIFY(save_plain(db, user, date, "엄마", date));

        QStringList outer;
        int inner_rows = 0;
        const Period all(Period::Kind::All, QDate());
        db.for_each_filtered_note(user, all, [&](const NoteData& read) {
            outer << read.stored_date;
            // The same query again while the first is still being read.
            db.for_each_filtered_note(user, all, [&](const NoteData&) {
                ++inner_rows;
                return true;
            });
            // The text was saved equal to the date. A mismatch on the first or second note ends
            // the walk early, so outer comes out shorter than dates.
            const std::optional<NoteData> note = db.load_note(user, read.date).note;
            return note && note->emotion == read.stored_date;
        });
        QCOMPARE(outer, dates);
        // Three inner notes for each of three outer ones: 3 * 3 = 9.
        QCOMPARE(inner_rows, 9);
    }

    // Both files hold the same user id and date, so a statement still tied to the old file could
    // answer from the wrong diary without any error.
    void switchingDiariesLeavesStatementsBehind()
    {
        const QString a = dir.filePath("a.db");
        const QString b = dir.filePath("b.db");
        DatabaseManager db(a);
        const qint64 user = *db.add_user("아이");
        QVERIFY(save_plain(db, user, "2025-05-05", "엄마", "in a"));
        QVERIFY(stored_note(db, user, "2025-05-05"));

        db.switch_database(b);
        // Nothing has been saved in b yet; a note found here would have come from a.
        QVERIFY(!stored_note(db, user, "2025-05-05"));
        QCOMPARE(*db.add_user("아이"), user);
        QVERIFY(save_plain(db, user, "2025-05-05", "아빠", "in b"));
        QCOMPARE(db.get_dates_with_notes(user), QList<QDate>{QDate(2025, 5, 5)});

        QCOMPARE(RawDb(a).rows("SELECT emotion_text FROM notes"), (QList<QVariantList>{{"in a"}}));
        QCOMPARE(RawDb(b).rows("SELECT emotion_text FROM notes"), (QList<QVariantList>{{"in b"}}));
        db.switch_database(a);
        QCOMPARE(stored_note(db, user, "2025-05-05")->emotion, QString("in a"));
    }

    void datesKeepTheirExactText_data()
    {
        QTest::addColumn<QString>("date");
        QTest::newRow("date") << QString("2025-01-01");
        // Ten characters like a proper date, but eleven bytes in UTF-8.
        QTest::newRow("accented") << QString("2025-01-0é");
        QTest::newRow("korean") << QString("2025년 1월 1일");
        QTest::newRow("emoji") << QString("🎂 2025-01-01");
        QTest::newRow("empty") << QString("");
    }

    // As another tool may have written them: a date out of form is read
    // with its text as it is, and is no day of the calendar.
    void datesKeepTheirExactText()
    {
        QFETCH(QString, date);
        const QString file = dir.filePath(QStringLiteral("dates-%1.db").arg(QTest::currentDataTag()));
        { DatabaseManager(file).add_user("아이"); }
        // Relies on the first user of a new file having id 1, as do the calls below.
        QVERIFY(RawDb(file).run("INSERT INTO notes (user_id, date, observer_name, emotion_text) VALUES (?, ?, ?, ?)",
                                {qint64(1), date, QString("엄마"), QString("x")}));
        DatabaseManager db(file);
        QStringList read;
        db.for_each_filtered_note(1, Period(Period::Kind::All, QDate()), [&](const NoteData& note) {
            read << note.stored_date;
            return note.emotion == "x";
        });
        QCOMPARE(read, QStringList{date});
        const QDate day = day_of(date);
        // The walk returns the note whatever its date, but these two calls deal in QDate. Where
        // day_of gives no valid day, the list must be empty and loading must find nothing.
        QCOMPARE(db.get_dates_with_notes(1), day.isValid() ? QList<QDate>{day} : QList<QDate>{});
        QCOMPARE(db.load_note(1, day).note.has_value(), day.isValid());
    }

    void tallyCountsLikeTheTexts_data()
    {
        QTest::addColumn<QList<QByteArray>>("stored");
        QTest::newRow("words in order of first meeting")
            << QList<QByteArray>{"슬픈,피곤한", "피곤한", "", "기쁜,슬픈"};
        QTest::newRow("empty segments") << QList<QByteArray>{",,", "a,", ",b", ","};
        QTest::newRow("prefix words") << QList<QByteArray>{"기쁜", "기", "기쁜한", "기"};
        // Two different broken byte sequences decode to the same replacement
        // character: one word, counted where it was first met.
        QTest::newRow("broken bytes") << QList<QByteArray>{"\xff,a", "a,\xfe", "\xff"};
        // U+FFFD written out is the text that broken bytes become.
        QTest::newRow("broken bytes and a written replacement character")
            << QList<QByteArray>{"\xef\xbf\xbd,a", "\xff", "b\xfe,b\xef\xbf\xbd"};
        QList<QByteArray> many;
        // Round 0 writes words 0 to 2999, round 1 writes 2999 to 0: each is met twice, and the
        // order of first meeting stays that of round 0.
        for (const int round : {0, 1}) {
            QByteArrayList words;
            for (int i = 0; i < 3000; ++i)
                words << "단어" + QByteArray::number(round ? 2999 - i : i);
            many << words.join(',');
        }
        QTest::newRow("thousands of distinct words, met again backwards") << many;
    }

    // The yardstick is count_moods on decoded text; MoodTally takes the raw bytes and must agree.
    // Since fromUtf8 turns broken bytes into U+FFFD, the tally has to count them as that character
    // too.
    void tallyCountsLikeTheTexts()
    {
        QFETCH(QList<QByteArray>, stored);
        MoodCounts expected;
        MoodTally tally;
        for (const QByteArray& text : stored) {
            count_moods(expected, QString::fromUtf8(text));
            tally.add(text);
        }
        QCOMPARE(tally.counts(), expected);
    }

private:
    // Lives as long as the test object, so files of earlier tests are still there.
    QTemporaryDir dir;
};

QTEST_GUILESS_MAIN(TestStatementReuse)
#include "tst_statement_reuse.moc"
