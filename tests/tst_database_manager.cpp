/*
 * Runs the diary store against real SQLite files in one temporary directory and checks the outcome
 * from two sides: what DatabaseManager gives back, and what a separate RawDb connection or the
 * plain bytes of the file show. Slots ending in _data fill the table of rows that the slot of the
 * same name then runs through, one run for each row. The directory is shared by the whole run, so
 * a test takes a file name of its own, and rows that reuse a name delete the file when done. Where
 * a test needs the file as left on disk, the manager sits in its own braces so that it has closed
 * before the file is read.
 */
#include "store/database_manager.h"
#include "store/own_schema.h"
#include "support/diaries.h"
#include "support/files.h"
#include "support/raw_db.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

namespace {

// Captures what the code under test writes to standard output.
class StdoutCapture
{
public:
    // Points the process's standard output at the file until finish() is called. It swaps the file
    // descriptor and not just the stdio stream, so text is caught whichever library prints it.
    explicit StdoutCapture(const QString& path)
        : path_(path)
    {
        // Text still waiting in the stdio buffer belongs to the real output; without this flush it
        // would land in the capture file and spoil an exact comparison.
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        FILE* f = std::fopen(path.toUtf8().constData(), "w");
        // Descriptor 1 now refers to the same open file as f, so closing f below gives up only the
        // extra descriptor and the capture stays open.
        dup2(fileno(f), STDOUT_FILENO);
        std::fclose(f);
    }
    // Puts the real output back and returns what was caught. Call it once for each capture, and
    // before the first check: a failing QCOMPARE returns from the test at once, and the class has
    // no destructor that would restore the output.
    QString finish()
    {
        // The captured text may still be in the buffer; it has to reach the file before descriptor
        // 1 is switched back, or it would go to the real output and be absent from the result.
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
        return QString::fromUtf8(file_bytes(path_));
    }

private:
    QString path_;
    // A duplicate of the original standard output, held from the constructor until finish() closes
    // it.
    int saved_ = -1;
};

} // namespace

// Lets a SchemaObject be a column of a test data table, whose cells are stored as variants. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(SchemaObject)

class TestDatabaseManager : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before each test and each data row, so a directory that could not be
    // created fails here and not as a puzzling SQLite error later.
    void init() { QVERIFY(dir.isValid()); }

    // Compares the CREATE statements letter by letter, because SQLite keeps in sqlite_master the
    // text a table was created with. Even a change of spacing in the schema shows up here.
    void newFileHasExactSchema()
    {
        const QString path = dir.filePath("new.db");
        { DatabaseManager db(path); }
        RawDb raw(path);
        const auto rows = raw.rows("SELECT name, sql FROM sqlite_master WHERE type = 'table' ORDER BY rowid");
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[0][1].toString(),
                 QString("CREATE TABLE users (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT UNIQUE)"));
        // SQLite makes this table itself when the first AUTOINCREMENT table is created, which is
        // why it comes between users and observers and why the count is four and not three.
        QCOMPARE(rows[1][0].toString(), QString("sqlite_sequence"));
        QCOMPARE(rows[2][1].toString(),
                 QString("CREATE TABLE observers (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT UNIQUE)"));
        QCOMPARE(rows[3][1].toString(),
                 QString("CREATE TABLE notes (id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER, "
                         "date TEXT, observer_name TEXT, emotion_text TEXT, growth_text TEXT, "
                         "learning_text TEXT, mood_low TEXT, mood_high TEXT, photo_data BLOB, "
                         "UNIQUE(user_id, date))"));
        QCOMPARE(raw.rows("PRAGMA encoding")[0][0].toString(), QString("UTF-8"));
        // Opens the file a second time, now with its tables present, and expects them to be empty:
        // creating a diary adds no default user or observer.
        DatabaseManager db(path);
        QVERIFY(db.get_users().isEmpty());
        QVERIFY(db.get_observers().isEmpty());
    }

    // An older notes table without photo_data must gain it on opening, with its existing notes
    // still readable.
    void oldFileGetsPhotoColumn()
    {
        const QString path = copy_test_data("old_layout.db", dir.filePath("old.db"));
        DatabaseManager db(path);
        RawDb raw(path);
        const auto cols = raw.rows("SELECT cid, name, type FROM pragma_table_info('notes')");
        QCOMPARE(cols.size(), 10);
        // The column has to be the tenth and last, which is where ALTER TABLE ADD COLUMN puts it
        // and where a new file has it too, so both layouts agree on column positions.
        QCOMPARE(cols[9][1].toString(), QString("photo_data"));
        QCOMPARE(cols[9][2].toString(), QString("BLOB"));

        const auto old_note = stored_note(db, 1, "2024-05-05");
        QVERIFY(old_note);
        QCOMPARE(old_note->emotion, QString("옛 기록"));
        QCOMPARE(old_note->mood_high, QStringList{"기쁜"});
        // Rows written before the column existed hold NULL there, which loads as no photo and not
        // as an empty one.
        QVERIFY(!old_note->photo_data);

        // The length is given because the bytes are not text; 14 counts the bytes without the
        // closing zero of the literal.
        const QByteArray photo("\x89PNG\r\n\x1a\n-bytes", 14);
        QVERIFY(save_over(db, 1, "2024-05-06", "", "", "", "", NO_MOODS, NO_MOODS, photo));
        QCOMPARE(stored_note(db, 1, "2024-05-06")->photo_data, std::optional<QByteArray>(photo));
    }

    // An older diary gets the index of mood words when opened, exactly as the
    // registry lists it, and counting a period then reads nothing but that
    // index: a count never walks the notes table and its photos.
    void moodCountsReadOnlyTheirIndex_data()
    {
        // The period is a piece of SQL that the test appends to its WHERE clause; empty means no
        // limit on the date.
        QTest::addColumn<QString>("period");
        QTest::newRow("every note") << "";
        QTest::newRow("a year") << " AND date >= ? AND date < ?";
    }

    void moodCountsReadOnlyTheirIndex()
    {
        QFETCH(QString, period);
        const QString path = copy_test_data("old_layout.db", dir.filePath("old-moods.db"));
        { DatabaseManager db(path); }
        // Takes the indexes from the program's own registry, so the test follows a renamed or
        // rewritten index but fails if a second one is added without a look at this test.
        const auto own_indexes = [] {
            QList<SchemaObject> indexes;
            for (const SchemaObject& object : own_schema_objects())
                if (object.type == "index")
                    indexes << object;
            return indexes;
        }();
        QCOMPARE(own_indexes.size(), 1);
        const SchemaObject own = own_indexes.first();
        RawDb raw(path);
        const auto index =
            raw.rows("SELECT type, name, tbl_name, sql FROM sqlite_master WHERE name = ?", {own.name});
        QCOMPARE(index.size(), 1);
        QCOMPARE((QStringList{index[0][0].toString(), index[0][1].toString(), index[0][2].toString(),
                              index[0][3].toString()}),
                 (QStringList{own.type, own.name, own.table, own.sql}));

        const QByteArray sql = ("EXPLAIN QUERY PLAN SELECT mood_low, mood_high FROM notes WHERE user_id = ?" + period
                                + " ORDER BY date")
                                   .toUtf8();
        const auto plan = raw.rows(sql.constData(), {1, "2024-01-01", "2025-01-01"});
        // A single step in the plan also proves that the rows leave the index already in date
        // order; a separate sort would show as a second row.
        QCOMPARE(plan.size(), 1);
        // COVERING means that SQLite answers from the index alone, without visiting the table. The
        // planner writes the bound >= as date>?, so for a year the text ends in (user_id=? AND
        // date>? AND date<?).
        QCOMPARE(plan[0][3].toString(), QString("SEARCH notes USING COVERING INDEX %1 (user_id=?%2)")
                                            .arg(own.name, period.isEmpty() ? "" : " AND date>? AND date<?"));
    }

    // Compares whole files, so even a harmless rewrite on opening, such as a repeated schema step,
    // counts as a change.
    void openingTwiceChangesNothing()
    {
        const QString path = dir.filePath("twice.db");
        {
            DatabaseManager db(path);
            db.add_user("가온");
            QVERIFY(save_over(db, 1, "2025-01-01", "아빠", "a", "b", "c", {"슬픈"}, NO_MOODS, std::nullopt));
        }
        const QByteArray before = file_bytes(path);
        { DatabaseManager db(path); }
        QCOMPARE(file_bytes(path), before);
    }

    // Saving the same user and date again must update the row in place. Deleting and inserting
    // would also leave one row, but AUTOINCREMENT would then give it id 2 and not 1.
    void upsertKeepsOneRowWithFirstId()
    {
        DatabaseManager db(dir.filePath("upsert.db"));
        const qint64 user = *db.add_user("나래");
        QVERIFY(save_over(db, user, "2025-03-01", "엄마", "첫", "첫", "첫", {"슬픈"}, {"기쁜"}, QByteArray("p1")));
        QVERIFY(save_over(db, user, "2025-03-01", "아빠", "둘", "둘째", "셋째", NO_MOODS, {"행복한"}, std::nullopt));
        RawDb raw(dir.filePath("upsert.db"));
        const auto rows = raw.rows("SELECT * FROM notes");
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0][0].toLongLong(), 1);
        QCOMPARE(rows[0][3].toString(), QString("아빠"));
        QCOMPARE(rows[0][4].toString(), QString("둘"));
        QCOMPARE(rows[0][7].toString(), QString(""));
        // A NULL would also turn into an empty string above, so the difference is checked
        // separately: no moods are stored as an empty text.
        QVERIFY(!rows[0][7].isNull());
        QCOMPARE(rows[0][8].toString(), QString("행복한"));
        // The second save has no photo, and that clears the photo of the first one; the old value
        // is not kept.
        QVERIFY(rows[0][9].isNull());
    }

    // The date is unique only together with the user, so one child's note must not overwrite
    // another's on the same day.
    void sameDateForTwoUsersGivesTwoRows()
    {
        DatabaseManager db(dir.filePath("two.db"));
        const qint64 a = *db.add_user("첫째");
        const qint64 b = *db.add_user("둘째");
        QVERIFY(save_over(db, a, "2025-03-01", "", "A", "", "", NO_MOODS, NO_MOODS, std::nullopt));
        QVERIFY(save_over(db, b, "2025-03-01", "", "B", "", "", NO_MOODS, NO_MOODS, std::nullopt));
        QCOMPARE(stored_note(db, a, "2025-03-01")->emotion, QString("A"));
        QCOMPARE(stored_note(db, b, "2025-03-01")->emotion, QString("B"));
        QCOMPARE(RawDb(dir.filePath("two.db")).rows("SELECT id FROM notes").size(), 2);
    }

    // Names are equal only if every character is: case and a trailing space make a different name.
    // The last row adds the same SQL-like name twice, and it can be refused as a duplicate only if
    // it was stored as plain text and the table survived.
    void namesCompareExactly_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("same name") << "민지" << "민지" << false;
        QTest::newRow("letter case") << "Minji" << "minji" << true;
        QTest::newRow("trailing space") << "민지" << "민지 " << true;
        QTest::newRow("quote and sql") << "'); DROP TABLE users;--" << "'); DROP TABLE users;--" << false;
    }

    void namesCompareExactly()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, accepted);
        // Users and observers follow the same rule, so each row runs once against either table, in
        // separate files.
        for (bool observers : {false, true}) {
            DatabaseManager db(dir.filePath(observers ? "obs.db" : "users.db"));
            auto add = [&](const QString& n) { return observers ? db.add_observer(n) : db.add_user(n); };
            QCOMPARE(add(first), std::optional<qint64>(1));
            // A name already present yields no id; the list below must then still hold the first
            // name alone.
            const auto id = add(second);
            QCOMPARE(id.has_value(), accepted);
            const QList<NamedEntry> names = observers ? db.get_observers() : db.get_users();
            QCOMPARE(names.size(), accepted ? 2 : 1);
            QCOMPARE(names.first().name, first);
            if (accepted)
                QCOMPARE(names.last().name, second);
            // The next data row uses the same two file names and expects its first id to be 1
            // again, so the file must go. It is still open here, which POSIX systems allow.
            QFile::remove(db.path());
        }
    }

    // The names are added in an order that sorting would change (가, 나, 다), so an alphabetical list
    // would fail.
    void namesKeepTheOrderAdded()
    {
        DatabaseManager db(dir.filePath("order.db"));
        for (const char* n : {"다", "가", "나"})
            db.add_user(QString::fromUtf8(n));
        QStringList names;
        for (const NamedEntry& e : db.get_users())
            names << e.name;
        QCOMPARE(names, (QStringList{"다", "가", "나"}));
        QCOMPARE(db.get_users().last().id, 3);
    }

    // The stored form is the words joined by commas in the order given, with no spaces; an empty
    // list becomes an empty text.
    void moodListsRoundTrip_data()
    {
        QTest::addColumn<QStringList>("low");
        QTest::addColumn<QStringList>("high");
        QTest::addColumn<QString>("stored_low");
        QTest::addColumn<QString>("stored_high");
        QTest::newRow("none") << QStringList() << QStringList() << "" << "";
        QTest::newRow("two high in button order")
            << QStringList() << QStringList{"기쁜", "행복한"} << "" << "기쁜,행복한";
        QTest::newRow("both") << QStringList{"답답한", "슬픈", "의심스러운"} << QStringList{"차분한"}
                              << "답답한,슬픈,의심스러운" << "차분한";
    }

    void moodListsRoundTrip()
    {
        QFETCH(QStringList, low);
        QFETCH(QStringList, high);
        QFETCH(QString, stored_low);
        QFETCH(QString, stored_high);
        const QString path = dir.filePath("moods.db");
        DatabaseManager db(path);
        const qint64 user = *db.add_user("u");
        QVERIFY(save_over(db, user, "2025-02-02", "", "", "", "", low, high, std::nullopt));
        // The raw text is checked as well as the loaded lists, since a matching change to both
        // joining and splitting would pass the round trip yet misread older diaries.
        const auto raw = RawDb(path).rows("SELECT mood_low, mood_high FROM notes");
        QCOMPARE(raw[0][0].toString(), stored_low);
        QCOMPARE(raw[0][1].toString(), stored_high);
        const auto note = stored_note(db, user, "2025-02-02");
        QCOMPARE(note->mood_low, low);
        QCOMPARE(note->mood_high, high);
        QFile::remove(path);
    }

    // Loading neither trims nor drops pieces: a lone comma gives two empty words. NULL gives an
    // empty list, not a list with one empty word.
    void storedMoodTextsSplitAsTheyAre_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QStringList>("loaded");
        QTest::newRow("double comma") << QVariant("슬픈,,피곤한") << QStringList{"슬픈", "", "피곤한"};
        QTest::newRow("spaces kept") << QVariant(" 슬픈, 피곤한") << QStringList{" 슬픈", " 피곤한"};
        QTest::newRow("null") << QVariant() << QStringList();
        QTest::newRow("lone comma") << QVariant(",") << QStringList{"", ""};
    }

    void storedMoodTextsSplitAsTheyAre()
    {
        QFETCH(QVariant, stored);
        QFETCH(QStringList, loaded);
        const QString path = dir.filePath("split.db");
        DatabaseManager db(path);
        {
            RawDb raw(path);
            // Written past the manager, because these texts are not what it would store itself. No
            // user 7 exists and the columns left out are NULL, so loading must cope with both; the
            // NULL observer is expected back as an empty text.
            QVERIFY(raw.run("INSERT INTO notes (user_id, date, mood_low, mood_high) VALUES (7, '2025-01-09', ?, ?)",
                            {stored, stored}));
        }
        const auto note = stored_note(db, 7, "2025-01-09");
        QVERIFY(note);
        QCOMPARE(note->mood_low, loaded);
        QCOMPARE(note->mood_high, loaded);
        QVERIFY(note->observer.isEmpty());
        QFile::remove(path);
    }

    // A day without a note is an ordinary answer and not an error, and even an unknown user gets
    // an empty list of dates.
    void missingNoteIsNone()
    {
        DatabaseManager db(dir.filePath("none.db"));
        QVERIFY(!stored_note(db, 1, "2025-01-01"));
        QVERIFY(db.get_dates_with_notes(1).isEmpty());
    }

    void textsRoundTripByteForByte()
    {
        DatabaseManager db(dir.filePath("texts.db"));
        const qint64 user = *db.add_user("'\"%_\\");
        // Mixes markup, SQL, a percent sign, control characters, right-to-left text and an emoji
        // built from several code points, then adds 10,000 Hangul syllables, which take 30,000
        // bytes in UTF-8.
        const QString tricky = QString("<b>x</b> '); DROP TABLE notes;-- 100% \t\r\n مرحبا 👨‍👩‍👧 ") + QString(10000, QChar(u'가'));
        QVERIFY(save_over(db, user, "2025-06-01", tricky, tricky, tricky, tricky, NO_MOODS, NO_MOODS, QByteArray()));
        const auto note = stored_note(db, user, "2025-06-01");
        QCOMPARE(note->observer, tricky);
        QCOMPARE(note->emotion, tricky);
        QCOMPARE(note->learning, tricky);
        QCOMPARE(db.get_users().first().name, QString("'\"%_\\"));
        QCOMPARE(db.get_dates_with_notes(user), QList<QDate>{QDate(2025, 6, 1)});
    }

    void failedSaveReportsAndReturnsFalse()
    {
        const QString path = dir.filePath("fail.db");
        DatabaseManager db(path);
        const qint64 user = *db.add_user("u");
        // Dropped through a second connection while the manager is open, so the save meets an
        // error that the check on opening could not have caught.
        RawDb(path).exec("DROP TABLE notes");
        StdoutCapture capture(dir.filePath("stdout.txt"));
        const SaveResult saved = db.save_note(user, note_of("2025-01-01", "", "x"), NoteVersion());
        const QString out = capture.finish();
        QCOMPARE(int(saved.outcome), int(SaveOutcome::Failed));
        QCOMPARE(saved.reason, QString("no such table: notes"));
        // The printed line carries the prefix and a newline, while the reason handed to the caller
        // is the bare SQLite message.
        QCOMPARE(out, QString("DB Error: no such table: notes\n"));
        // The store is still usable for everything else.
        QVERIFY(db.add_user("v"));
    }

    // One row for each way a save can write: the first date has no note yet and needs an insert,
    // the second is the date the test saves beforehand and needs an update. RAISE(IGNORE) drops
    // the row and still reports success, so only the number of changed rows gives it away.
    void saveThatWritesNothingFails_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QByteArray>("trigger");
        QTest::newRow("new note, insert skipped")
            << "2025-02-02" << QByteArray("CREATE TRIGGER skip BEFORE INSERT ON notes BEGIN SELECT RAISE(IGNORE); END");
        QTest::newRow("overwrite, update skipped")
            << "2025-01-01" << QByteArray("CREATE TRIGGER skip BEFORE UPDATE ON notes BEGIN SELECT RAISE(IGNORE); END");
    }

    // Another program adds, while the diary is open, a trigger that makes
    // SQLite skip the row without an error: the save must not report success.
    void saveThatWritesNothingFails()
    {
        QFETCH(QString, date);
        QFETCH(QByteArray, trigger);
        const QString path = dir.filePath(QStringLiteral("skip-%1.db").arg(date));
        DatabaseManager db(path);
        const qint64 user = *db.add_user("u");
        QVERIFY(save_over(db, user, "2025-01-01", "", "원래 글", "", "", NO_MOODS, NO_MOODS, std::nullopt));
        QVERIFY(RawDb(path).exec(trigger.constData()));
        const auto before = RawDb(path).rows("SELECT * FROM notes");

        StdoutCapture capture(dir.filePath("stdout.txt"));
        const SaveResult first = save_over(db, user, note_of(date, "", "새 글"));
        // Repeats the save through save_note itself with the version just loaded, so the failure
        // cannot be put down to an outdated version.
        const SaveResult again = db.save_note(user, note_of(date, "", "새 글"), db.load_note(user, day_of(date)).version);
        const QString out = capture.finish();
        for (const SaveResult& result : {first, again}) {
            QCOMPARE(int(result.outcome), int(SaveOutcome::Failed));
            QCOMPARE(result.reason, QString("기록이 파일에 쓰이지 않았습니다 (바뀐 행: 0)"));
        }
        // Each failed save prints its line once, hence the same line twice for two saves.
        QCOMPARE(out, QString("DB Error: 기록이 파일에 쓰이지 않았습니다 (바뀐 행: 0)\n").repeated(2));
        QCOMPARE(RawDb(path).rows("SELECT * FROM notes"), before);
    }

    // The program's own triggers and views are told from a stranger's by
    // type, name and text together.
    void onlyOwnTriggersAndViewsAreAccepted_data()
    {
        const QString own_sql = "CREATE TRIGGER notes_after AFTER INSERT ON notes BEGIN SELECT 1; END";
        QTest::addColumn<SchemaObject>("present");
        QTest::addColumn<QString>("reason");
        QTest::newRow("the program's own trigger") << SchemaObject{"trigger", "notes_after", "notes", own_sql} << "";
        QTest::newRow("its name, another body")
            << SchemaObject{"trigger", "notes_after", "notes",
                            "CREATE TRIGGER notes_after AFTER INSERT ON notes BEGIN DELETE FROM notes; END"}
            << "notes 테이블에 알 수 없는 트리거가 있습니다: notes_after";
        QTest::newRow("its body, another name")
            << SchemaObject{"trigger", "notes_later", "notes", own_sql}
            << "notes 테이블에 알 수 없는 트리거가 있습니다: notes_later";
        QTest::newRow("its name and text as a view")
            << SchemaObject{"view", "notes_after", "notes_after", own_sql} << "알 수 없는 뷰가 있습니다: notes_after";
        QTest::newRow("an index") << SchemaObject{"index", "by_date", "notes", "CREATE INDEX by_date ON notes(date)"}
                                  << "";
        QTest::newRow("a table") << SchemaObject{"table", "extra", "extra", "CREATE TABLE extra (a)"} << "";
    }

    void onlyOwnTriggersAndViewsAreAccepted()
    {
        QFETCH(SchemaObject, present);
        QFETCH(QString, reason);
        // The table name is left empty here while the accepted trigger in the data names notes, so
        // the table plays no part in the comparison.
        const QList<SchemaObject> own = {
            {"trigger", "notes_after", "", "CREATE TRIGGER notes_after AFTER INSERT ON notes BEGIN SELECT 1; END"}};
        const SchemaObject table{"table", "notes", "notes", "CREATE TABLE notes (a)"};
        // An empty reason means accepted. Unknown indexes and tables pass; only triggers and views
        // are held against the list.
        QCOMPARE(foreign_schema_reason({table, present}, own), reason);
    }

    // A failed switch must leave the manager on its old diary, still able to write, and must not
    // touch the file it refused.
    void switchToBadFileKeepsPreviousDiary()
    {
        const QString good = dir.filePath("good.db");
        const QString text = dir.filePath("notes.txt");
        // Repeated well beyond the 100 bytes of an SQLite header, so the file is judged by its
        // content and not by being too short.
        write_file(text, QByteArray("이건 데이터베이스가 아닙니다. just some text that is long enough to fill a header\n").repeated(20));
        const QByteArray text_before = file_bytes(text);
        DatabaseManager db(good);
        const qint64 user = *db.add_user("u");
        try {
            db.switch_database(text);
            // Reached only when the switch did not throw.
            QFAIL("a text file was opened as a diary");
        } catch (const StoreError& e) {
            QCOMPARE(e.message(), QString("file is not a database"));
        }
        QCOMPARE(db.path(), good);
        QCOMPARE(file_bytes(text), text_before);
        QVERIFY(save_over(db, user, "2025-01-01", "", "still here", "", "", NO_MOODS, NO_MOODS, std::nullopt));
        // Read back through a second manager, which shows that the note reached the file and not
        // just the first connection.
        QCOMPARE(stored_note(DatabaseManager(good), user, "2025-01-01")->emotion, QString("still here"));
    }

    // After the switch, reads and writes go to the new file alone: the user B added later must not
    // appear in a.db, which still has one user.
    void switchMovesToTheNewDiary()
    {
        DatabaseManager db(dir.filePath("a.db"));
        db.add_user("A");
        db.switch_database(dir.filePath("b.db"));
        QVERIFY(db.get_users().isEmpty());
        db.add_user("B");
        QCOMPARE(DatabaseManager(dir.filePath("a.db")).get_users().size(), 1);
        QCOMPARE(db.path(), dir.filePath("b.db"));
    }

    // A diary whose text columns another tool declared with another type
    // would turn texts that look like numbers into numbers ("007" into 7).
    // Whatever the declared type, the file is either refused untouched or
    // gives back every text exactly as it was typed.
    void numberLikeTextsComeBackExactly_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        // Only a plain TEXT is accepted. Some refused types would keep these texts too, such as
        // VARCHAR(20), but NOCASE would make Minji and minji the same name, so the rule is the
        // exact declaration and not its effect.
        const QList<QPair<QString, bool>> types = {{"TEXT", true},     {"NUMERIC", false}, {"INTEGER", false},
                                                   {"REAL", false},    {"", false},        {"VARCHAR(20)", false},
                                                   {"TEXT COLLATE NOCASE", false}};
        // Each text could lose something as a number: 1e3 would become 1000, 0.50 would become
        // 0.5, and the long one has more digits than a 64-bit integer holds. With seven types this
        // makes 56 rows.
        const QStringList texts = {"00123456789012345678901", "007", "1e3", "0.50", " 12", "0x10", "-0", "１２"};
        for (const auto& [type, accepted] : types) {
            for (const QString& text : texts)
                QTest::addRow("%s × \"%s\"", qPrintable(type.isEmpty() ? QStringLiteral("no type") : type),
                              qPrintable(text))
                    << type << text << accepted;
        }
    }

    void numberLikeTextsComeBackExactly()
    {
        QFETCH(QString, type);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        // The tag makes a separate file for each row; its quotation marks are replaced to keep the
        // name plain.
        const QString path = dir.filePath(QStringLiteral("typed-%1.db").arg(QTest::currentDataTag()).replace('"', '_'));
        const QByteArray t = type.toUtf8();
        // Builds the usual three tables by hand and varies only the type of the text columns, so a
        // refusal can come from nothing but that type.
        QVERIFY(RawDb(path).exec("CREATE TABLE users (id INTEGER PRIMARY KEY AUTOINCREMENT, name " + t + " UNIQUE);"
                                 "CREATE TABLE observers (id INTEGER PRIMARY KEY AUTOINCREMENT, name " + t + " UNIQUE);"
                                 "CREATE TABLE notes (id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER, date TEXT, "
                                 "observer_name " + t + ", emotion_text " + t + ", growth_text " + t + ", learning_text "
                                 + t + ", mood_low " + t + ", mood_high " + t + ", photo_data BLOB, UNIQUE(user_id, date))"));
        const QByteArray before = file_bytes(path);
        std::unique_ptr<DatabaseManager> db;
        try {
            db = std::make_unique<DatabaseManager>(path);
        } catch (const StoreError& e) {
            // A refusal is right only for the types marked as not accepted; for TEXT it fails the
            // test and shows the store's reason.
            QVERIFY2(!accepted, qPrintable(e.message()));
            QVERIFY(e.message().startsWith("도란일기 데이터베이스가 아닙니다 ("));
            // The check has to come before anything is written: a refused file keeps every byte.
            QCOMPARE(file_bytes(path), before);
            return;
        }
        QVERIFY2(accepted, "a diary whose texts may not come back as typed was opened");
        const std::optional<qint64> user = db->add_user(text);
        QVERIFY(user);
        QVERIFY(db->add_observer(text));
        QVERIFY(save_over(*db, *user, "2025-01-01", text, text, text, text, {text}, {text}, std::nullopt));
        // Reads everything back through a new manager, so the texts come from the file. The new
        // one is opened before the assignment releases the old one, so for a moment both have the
        // diary open.
        db = std::make_unique<DatabaseManager>(path);
        QCOMPARE(db->get_users().first().name, text);
        QCOMPARE(db->get_observers().first().name, text);
        const auto note = stored_note(*db, *user, "2025-01-01");
        QVERIFY(note);
        QCOMPARE(note->observer, text);
        QCOMPARE(note->emotion, text);
        QCOMPARE(note->growth, text);
        QCOMPARE(note->learning, text);
        QCOMPARE(note->mood_low, QStringList{text});
        QCOMPARE(note->mood_high, QStringList{text});
        // Asks SQLite for the storage class itself, since a number converted back to a string
        // could look right for some texts.
        QCOMPARE(RawDb(path).rows("SELECT typeof(emotion_text) FROM notes")[0][0].toString(), QString("text"));
    }

    // A table that happens to be called notes does not make a file a diary. Opening it must throw
    // before adding the missing tables or columns, or another program's file would be changed.
    void foreignNotesTableIsRefusedUntouched()
    {
        const QString path = dir.filePath("foreign.db");
        RawDb(path).exec("CREATE TABLE notes (id INTEGER PRIMARY KEY, title TEXT, body TEXT)");
        const QByteArray before = file_bytes(path);
        QVERIFY_THROWS_EXCEPTION(StoreError, DatabaseManager db(path));
        QCOMPARE(file_bytes(path), before);
    }

private:
    // Created once with the test object and deleted with all its files at the end, not between
    // tests: a reused file name would bring along the rows of an earlier test.
    QTemporaryDir dir;
};

// The store needs no windows, so the tests run with a plain core application and no display.
QTEST_GUILESS_MAIN(TestDatabaseManager)
#include "tst_database_manager.moc"
