// Files that are not what they seem, opened at start-up and through
// File → "Load Database": refused with SQLite's reason and left exactly as
// they were, the previous diary still open; damaged diaries opened for
// reading only, with the offer of a restore, and never written; or, where
// they are sound diaries after all, opened and usable.
#include "dialogs/restore_dialog.h"
#include "store/diary_backup.h"
#include "store/note_search.h"
#include "support/diary_window.h"
#include "support/diaries.h"
#include "support/fake_prompts.h"
#include "support/files.h"
#include "support/images.h"
#include "support/raw_db.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include <cstdio>

namespace {

// The expected texts are compared whole with StoreError::message() and with what the dialogs show,
// so these three must keep SQLite's exact wording for a file that is no database, a corrupt one
// and one that cannot be opened.
const QString NOT_A_DATABASE = QStringLiteral("file is not a database");
const QString MALFORMED = QStringLiteral("database disk image is malformed");
const QString CANNOT_OPEN = QStringLiteral("unable to open database file");

// Puts the reason between parentheses: "view" as reason gives "도란일기 데이터베이스가 아닙니다 (view).". The
// full stop belongs to the expected text, since messages are compared as a whole.
QString not_a_diary(const QString& reason)
{
    return QStringLiteral("도란일기 데이터베이스가 아닙니다 (%1).").arg(reason);
}

// What the window says of a damaged diary, then of a save refused, then of
// what can be done.
const QString DAMAGED = QStringLiteral("일기 파일이 손상되었습니다. 읽기 전용으로 열었으며, 이 파일에는 아무것도 쓰지 않습니다.");
// Both tails begin with a blank line, so they can be chained after the damage text. A refused save
// shows NOT_SAVED + NO_BACKUP in that order, while a plain report of damage has NO_BACKUP alone.
const QString NOT_SAVED = QStringLiteral("\n\n이번 기록은 저장하지 않았습니다. 쓴 내용은 화면에 그대로 있습니다.");
const QString NO_BACKUP = QStringLiteral("\n\n복원할 백업이 없습니다. 읽을 수 있는 기록은 그대로 볼 수 있습니다.");
// A damage whose words are those of SQLite's page check, not known beforehand.
const QString ANY_DAMAGE = QStringLiteral("*");

// The reason stands in parentheses on a line of its own and the tail follows directly. arg() works
// on the small literal before the joining, so a percent sign in the tail would be left alone.
QString damaged_message(const QString& damage, const QString& tail)
{
    return DAMAGED + QStringLiteral("\n(%1)").arg(damage) + tail;
}

// Replaces one page in place, leaving the file's length as it was when the page lies inside it.
// Pages count from 1 and are taken to be 4096 bytes, so page 3 starts at byte 8192. A failing
// QVERIFY in here leaves this helper but not its caller, which goes on with the test already
// marked as failed.
void overwrite_page(const QString& path, qint64 page, quint32 seed)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.seek((page - 1) * 4096));
    f.write(noise(4096, seed));
}

// Must run while the file is still sound, because it reads the list of tables through SQLite. An
// unknown name gives 0 through the default values; overwrite_page then fails on a negative seek
// instead of damaging some other page.
qint64 root_page_of(const QString& path, const char* name)
{
    return RawDb(path)
        .rows("SELECT rootpage FROM sqlite_master WHERE name = ?", {QString::fromLatin1(name)})
        .value(0)
        .value(0)
        .toLongLong();
}

// Builds the file of one case in `folder` and returns the path to open.
QString make_fixture(const QString& kind, const QString& folder)
{
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/diary.db");
    if (kind == QLatin1String("text")) {
        write_file(path, QStringLiteral("오늘은 비가 왔다. This is a letter, not a diary file.\n")
                             .repeated(40)
                             .toUtf8());
    } else if (kind == QLatin1String("image")) {
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        write_file(path, encoded(image, "PNG"));
    } else if (kind == QLatin1String("random")) {
        write_file(path, noise(16'384, 4242));
    } else if (kind == QLatin1String("truncated")) {
        // The header still records the page count of the whole diary, and half the file has fewer
        // pages than that. SQLite reports the mismatch as a malformed image, not as something that
        // is no database.
        make_diary(path);
        const QByteArray bytes = file_bytes(path);
        write_file(path, bytes.left(bytes.size() / 2));
    } else if (kind == QLatin1String("header only")) {
        // 100 bytes is the length of SQLite's file header, so the file is recognised as a database
        // but has no complete first page.
        make_diary(path);
        write_file(path, file_bytes(path).left(100));
    } else if (kind == QLatin1String("pages corrupt")) {
        // Page 1, with the header and the start of the list of tables, stays. The rest becomes
        // noise of the same length, so the page count still agrees and the damage shows only when
        // a table or index is read.
        make_diary(path);
        const QByteArray bytes = file_bytes(path);
        write_file(path, bytes.left(4096) + noise(int(bytes.size()) - 4096, 77));
    } else if (kind == QLatin1String("note index corrupt")) {
        // The automatic index is the one SQLite makes for UNIQUE(user_id, date). Overwriting its
        // root spoils the finding of a note by user and date, while the rows of the notes table
        // stay whole.
        make_diary(path);
        overwrite_page(path, root_page_of(path, "sqlite_autoindex_notes_1"), 78);
    } else if (kind == QLatin1String("users corrupt")) {
        make_diary(path);
        overwrite_page(path, root_page_of(path, "users"), 79);
    } else if (kind == QLatin1String("users index corrupt")) {
        // A diary of a version before the mood index: its first opening
        // would build the index into the damaged file.
        make_diary(path);
        RawDb(path).exec("DROP INDEX notes_moods_by_date");
        // Both the dropping of the mood index and the search for the root page need a readable
        // file, so the damage comes last. The page hit belongs to the index behind the unique user
        // names.
        overwrite_page(path, root_page_of(path, "sqlite_autoindex_users_1"), 80);
    } else if (kind == QLatin1String("numeric texts") || kind == QLatin1String("names by case")
               || kind == QLatin1String("names not unique") || kind == QLatin1String("no autoincrement")) {
        // Four kinds share one schema and each departs from it in a single place, so the refusal
        // can have one cause. For "no autoincrement", users stays "name TEXT UNIQUE" and
        // emotion_text stays TEXT; the id of notes alone differs.
        const char* users = kind == QLatin1String("names by case") ? "name TEXT COLLATE NOCASE UNIQUE"
                            : kind == QLatin1String("names not unique") ? "name TEXT"
                                                                        : "name TEXT UNIQUE";
        // A NUMERIC column turns text that looks like a number into one: "007" typed as a note
        // would come back as 7.
        const char* emotion = kind == QLatin1String("numeric texts") ? "NUMERIC" : "TEXT";
        const char* id = kind == QLatin1String("no autoincrement") ? "INTEGER PRIMARY KEY" : "INTEGER PRIMARY KEY AUTOINCREMENT";
        // The leading QByteArray makes the + signs join strings; two plain C strings could not be
        // added. Neighbouring literals are merged by the compiler before that.
        RawDb(path).exec(QByteArray("CREATE TABLE users (id INTEGER PRIMARY KEY AUTOINCREMENT, ") + users + ");"
                         "CREATE TABLE observers (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT UNIQUE);"
                         "CREATE TABLE notes (id " + id + ", user_id INTEGER, date TEXT, observer_name TEXT, "
                         "emotion_text " + emotion + ", growth_text TEXT, learning_text TEXT, mood_low TEXT, "
                         "mood_high TEXT, photo_data BLOB, UNIQUE(user_id, date));"
                         "INSERT INTO users (name) VALUES ('하늘')");
    } else if (kind == QLatin1String("other tables")) {
        RawDb(path).exec("CREATE TABLE contacts (id INTEGER PRIMARY KEY, name TEXT, phone TEXT);"
                         "INSERT INTO contacts (name, phone) VALUES ('김철수', '010-0000-0000');");
    } else if (kind == QLatin1String("other notes")) {
        // A table with the right name but other columns, so finding "notes" is not enough to
        // accept the file.
        RawDb(path).exec("CREATE TABLE notes (id INTEGER PRIMARY KEY, title TEXT, body TEXT);"
                         "INSERT INTO notes (title, body) VALUES ('장보기', '우유, 달걀');");
    } else if (kind == QLatin1String("notes reordered")) {
        // The ten columns and the unique pair are present, with date and user_id exchanged. Order
        // is thus the one thing left to object to.
        RawDb(path).exec("CREATE TABLE notes (id INTEGER PRIMARY KEY AUTOINCREMENT, date TEXT, "
                         "user_id INTEGER, observer_name TEXT, emotion_text TEXT, growth_text TEXT, "
                         "learning_text TEXT, mood_low TEXT, mood_high TEXT, photo_data BLOB, "
                         "UNIQUE(user_id, date))");
    } else if (kind == QLatin1String("notes not unique")) {
        // Columns, types and order are as expected; what is lacking is the UNIQUE pair, without
        // which SQLite would accept two notes for the same user and day.
        RawDb(path).exec("CREATE TABLE notes (id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER, "
                         "date TEXT, observer_name TEXT, emotion_text TEXT, growth_text TEXT, "
                         "learning_text TEXT, mood_low TEXT, mood_high TEXT, photo_data BLOB)");
    } else if (kind == QLatin1String("other users")) {
        // Starts from a complete diary, so the notes table passes and the reason has to come from
        // the users table.
        make_diary(path);
        RawDb(path).exec("DROP TABLE users; CREATE TABLE users (id INTEGER PRIMARY KEY, email TEXT)");
    } else if (kind == QLatin1String("ignoring trigger")) {
        make_diary(path);
        // RAISE(IGNORE) in a BEFORE INSERT trigger drops the row without an error: the statement
        // succeeds and nothing is stored.
        RawDb(path).exec("CREATE TRIGGER keep_out BEFORE INSERT ON notes BEGIN SELECT RAISE(IGNORE); END");
    } else if (kind == QLatin1String("users trigger")) {
        make_diary(path);
        // An insert of a new user would report success, yet the name stored would be 'x'.
        RawDb(path).exec("CREATE TRIGGER rename AFTER INSERT ON users BEGIN "
                         "UPDATE users SET name = 'x' WHERE id = new.id; END");
    } else if (kind == QLatin1String("view")) {
        make_diary(path);
        RawDb(path).exec("CREATE VIEW recent AS SELECT * FROM notes ORDER BY date DESC LIMIT 7");
    } else if (kind == QLatin1String("search index") || kind == QLatin1String("search trigger of another")) {
        make_diary(path);
        {
            // The block closes this connection before the trigger is replaced below and before the
            // caller takes its snapshot of the file.
            DatabaseManager db(path);
            NoteSearch(db).build_search_index();
        }
        // The new trigger keeps the name and event of the search index's own but empties
        // emotion_text at an update. A check by name alone would let it through.
        if (kind == QLatin1String("search trigger of another"))
            RawDb(path).exec("DROP TRIGGER note_search_after_update; CREATE TRIGGER note_search_after_update "
                             "AFTER UPDATE ON notes BEGIN UPDATE notes SET emotion_text = '' WHERE id = new.id; END");
    } else if (kind == QLatin1String("other index")) {
        make_diary(path);
        RawDb(path).exec("CREATE INDEX by_observer ON notes(observer_name)");
    } else if (kind == QLatin1String("folder")) {
        QDir().mkpath(path);
    } else if (kind == QLatin1String("missing folder")) {
        // SQLite can create a missing file but not missing folders. The path is returned without
        // creating anything, so that the snapshot can show that the attempt to open created
        // nothing either.
        return folder + QStringLiteral("/없는 폴더/또 없는 폴더/diary.db");
    } else if (kind == QLatin1String("old layout") || kind == QLatin1String("extra columns")) {
        copy_test_data(kind == QLatin1String("old layout") ? QStringLiteral("old_layout.db")
                                                           : QStringLiteral("extra_columns.db"),
                       path);
        // Dated today, the day the window opens on.
        if (!RawDb(path).run("UPDATE notes SET date = ?", {today_text()}))
            qFatal("cannot date the note of %s", qPrintable(path));
    } else if (kind == QLatin1String("korean path")) {
        // The path returned is not the usual diary.db, which is why callers must use the return
        // value and not build the path from the folder themselves.
        const QString odd = folder + QStringLiteral("/우리 아이 일기 📔/도란 일기 🌸 (1).db");
        QDir().mkpath(QFileInfo(odd).path());
        make_diary(odd);
        return odd;
    } else if (kind == QLatin1String("empty file")) {
        // SQLite takes a file of 0 bytes for a new, empty database, so this case counts as a diary
        // without notes and not as a refusal.
        write_file(path, QByteArray());
    } else if (kind == QLatin1String("wal")) {
        make_diary(path);
        // WAL mode is recorded in the file itself, so it outlives this connection and the diary is
        // later opened in that mode.
        RawDb(path).exec("PRAGMA journal_mode=WAL");
    } else if (kind == QLatin1String("utf-16")) {
        RawDb(path).exec("PRAGMA encoding = 'UTF-16le'");
        make_diary(path);
    } else {
        // A misspelt kind in the table stops the whole run here, where it could otherwise pass as
        // an empty or missing file.
        qFatal("unknown fixture %s", qPrintable(kind));
    }
    return path;
}

// What a path and its surroundings look like, to show that nothing was
// created, changed or truncated.
struct Snapshot
{
    // A path that does not exist leaves this false and the bytes empty, which keeps it apart from
    // a file of 0 bytes.
    bool exists = false;
    // Filled for plain files; for a folder the comparison rests on the listings in `around`.
    QByteArray bytes;
    // The names in the path itself, if it is a folder, followed by those in its parent folder.
    // This is what reveals a journal or another side file left next to the diary.
    QStringList around;

    // Take one after the fixture is made and another after the attempt, then compare. Folders that
    // do not exist are skipped, so a missing path in a missing folder gives an empty listing.
    static Snapshot of(const QString& path)
    {
        Snapshot s;
        const QFileInfo info(path);
        s.exists = info.exists();
        if (info.isFile())
            s.bytes = file_bytes(path);
        for (const QString& dir : {path, info.path()}) {
            if (QFileInfo(dir).isDir())
                s.around << entries(dir);
        }
        return s;
    }
    bool operator==(const Snapshot& o) const
    {
        return exists == o.exists && bytes == o.bytes && around == o.around;
    }
};

// Counted by files() once per row of its table, before the checks, so failed rows are included.
// The separate damage tests below are not part of the number.
int cases_tried = 0;

} // namespace

// files() runs one table of fixtures through the store, the start-up and the loading of a file.
// The other tests place damage where opening does not meet it, then check which later read, build
// or save does.
class TestBadDiaryFiles : public QObject
{
    Q_OBJECT

private slots:
    // If the temporary folder could not be made, this failure makes Qt Test skip the tests, which
    // would otherwise have nowhere to write.
    void initTestCase() { QVERIFY(dir.isValid()); }

    void cleanupTestCase()
    {
        std::printf("bad diary files tried: %d cases, each at start-up, in the store and through "
                    "\"Load Database\"\n",
                    cases_tried);
    }

    // The columns decide the branch in files(): a non-empty error means refused, otherwise a
    // non-empty damage means read-only, otherwise the file must be usable. The row's name also
    // becomes its folder, so two rows with the same name would write into each other's fixtures.
    void files_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("error");        // empty: the file is a diary and opens
        QTest::addColumn<QString>("shown_note");   // today's emotion text once opened
        QTest::addColumn<QString>("damage");       // a damaged diary: what SQLite says of it

        QTest::newRow("text file") << "text" << NOT_A_DATABASE << "" << "";
        QTest::newRow("image") << "image" << NOT_A_DATABASE << "" << "";
        QTest::newRow("random bytes") << "random" << NOT_A_DATABASE << "" << "";
        QTest::newRow("truncated database") << "truncated" << MALFORMED << "" << "";
        QTest::newRow("only the first 100 bytes") << "header only" << MALFORMED << "" << "";
        // Diaries whose list of tables is whole: opened for reading only.
        QTest::newRow("header intact, pages corrupt") << "pages corrupt" << "" << "" << MALFORMED;
        // The note is expected to be blank although its row is intact, because the index that
        // leads to it cannot be read.
        QTest::newRow("note index corrupt") << "note index corrupt" << "" << "" << MALFORMED;
        QTest::newRow("users table corrupt") << "users corrupt" << "" << "" << MALFORMED;
        // The damaged index serves the user names and not the notes, so today's note is still
        // shown. The reason comes from SQLite's page check, hence ANY_DAMAGE.
        QTest::newRow("users index corrupt, found before the first index is built")
            << "users index corrupt" << "" << "기록 0" << ANY_DAMAGE;
        QTest::newRow("another program: other tables")
            << "other tables" << not_a_diary(QStringLiteral("notes 테이블이 없습니다")) << "" << "";
        // The reason lists the columns found in the file, not those expected.
        QTest::newRow("another program: notes of another shape")
            << "other notes"
            << not_a_diary(QStringLiteral("notes 테이블의 열 구성이 다릅니다: id, title, body")) << "" << "";
        QTest::newRow("notes columns in another order")
            << "notes reordered"
            << not_a_diary(QStringLiteral("notes 테이블의 열 구성이 다릅니다: id, date, user_id, "
                                          "observer_name, emotion_text, growth_text, learning_text, "
                                          "mood_low, mood_high, photo_data"))
            << "" << "";
        QTest::newRow("notes without one note per user and date")
            << "notes not unique"
            << not_a_diary(QStringLiteral("notes 테이블에 (user_id, date) 고유 제약이 없습니다")) << "" << "";
        QTest::newRow("users of another shape")
            << "other users" << not_a_diary(QStringLiteral("users 테이블의 열 구성이 다릅니다: id, email"))
            << "" << "";
        // A trigger can quietly drop or change what a save writes.
        QTest::newRow("a trigger that drops every new note")
            << "ignoring trigger"
            << not_a_diary(QStringLiteral("notes 테이블에 알 수 없는 트리거가 있습니다: keep_out")) << "" << "";
        QTest::newRow("a trigger on the users")
            << "users trigger" << not_a_diary(QStringLiteral("users 테이블에 알 수 없는 트리거가 있습니다: rename"))
            << "" << "";
        QTest::newRow("a trigger of another program under the name of the search index's")
            << "search trigger of another"
            << not_a_diary(QStringLiteral("notes 테이블에 알 수 없는 트리거가 있습니다: note_search_after_update"))
            << "" << "";
        QTest::newRow("a view of the notes")
            << "view" << not_a_diary(QStringLiteral("알 수 없는 뷰가 있습니다: recent")) << "" << "";
        // Columns that would change what was typed, or names compared otherwise.
        QTest::newRow("texts stored as numbers")
            << "numeric texts" << not_a_diary(QStringLiteral("notes 테이블의 열 형식이 다릅니다: emotion_text NUMERIC"))
            << "" << "";
        // The reason quotes the column's type and collation. UNIQUE is in the fixture too but does
        // not appear in the text.
        QTest::newRow("names compared without letter case")
            << "names by case"
            << not_a_diary(QStringLiteral("users 테이블의 열 형식이 다릅니다: name TEXT COLLATE NOCASE")) << "" << "";
        QTest::newRow("names not unique")
            << "names not unique" << not_a_diary(QStringLiteral("users 테이블에 (name) 고유 제약이 없습니다")) << ""
            << "";
        // Without AUTOINCREMENT SQLite may give out an id again: after the note with the highest
        // id, say 5, is deleted, the next one can become 5.
        QTest::newRow("note ids that may come again")
            << "no autoincrement" << not_a_diary(QStringLiteral("notes 테이블의 열 형식이 다릅니다: id INTEGER PRIMARY KEY"))
            << "" << "";
        QTest::newRow("a folder") << "folder" << CANNOT_OPEN << "" << "";
        QTest::newRow("missing file in a missing folder") << "missing folder" << CANNOT_OPEN << "" << "";

        // The expected text comes from the stored test file, whose note make_fixture dates today
        // so that the window opens on it.
        QTest::newRow("old layout without photos") << "old layout" << "" << "옛 기록" << "";
        QTest::newRow("columns after the tenth") << "extra columns" << "" << "넓은 표" << "";
        QTest::newRow("Korean, spaces and emoji in the path") << "korean path" << "" << "기록 0" << "";
        QTest::newRow("0-byte file") << "empty file" << "" << "" << "";
        QTest::newRow("write-ahead log diary") << "wal" << "" << "기록 0" << "";
        // An extra index changes neither what is read nor what is stored, so it is accepted,
        // unlike the trigger and the view above.
        QTest::newRow("an index of another program") << "other index" << "" << "기록 0" << "";
        QTest::newRow("a diary with its search index") << "search index" << "" << "기록 0" << "";
        QTest::newRow("UTF-16 diary") << "utf-16" << "" << "기록 0" << "";
    }

    // Each of the three parts builds its own fixture in its own subfolder, so what one part writes
    // cannot influence the next. Within a part the snapshot comes after the fixture and before the
    // opening.
    void files()
    {
        QFETCH(QString, kind);
        QFETCH(QString, error);
        QFETCH(QString, shown_note);
        QFETCH(QString, damage);
        ++cases_tried;
        const QString base = dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
        FakePrompts* fake = FakePrompts::install();

        // The store on its own.
        {
            const QString path = make_fixture(kind, base + QStringLiteral("/store"));
            const Snapshot before = Snapshot::of(path);
            if (!error.isEmpty()) {
                try {
                    // The constructor itself has to throw. QFAIL returns from the test and throws
                    // nothing, so the catch below cannot swallow it.
                    DatabaseManager db(path);
                    QFAIL("the file was opened as a diary");
                } catch (const StoreError& e) {
                    QCOMPARE(e.message(), error);
                }
                QVERIFY(Snapshot::of(path) == before);
            } else if (!damage.isEmpty()) {
                // A damaged diary opens without an exception and carries its state in damaged()
                // and damage().
                DatabaseManager db(path);
                QVERIFY(db.damaged());
                if (damage != ANY_DAMAGE)
                    QCOMPARE(db.damage(), damage);
                // Refusals arrive in two ways: a save comes back as false, while adding a user or
                // building the search index throws. Callers have to handle both.
                QVERIFY(!save_over(db, 1, QStringLiteral("2030-01-01"), QString(), QStringLiteral("새 기록"), QString(),
                                      QString(), {}, {}, std::nullopt));
                QVERIFY_THROWS_EXCEPTION(StoreError, db.add_user(QStringLiteral("새 이름")));
                NoteSearch search(db);
                // Once the damage is known no build is asked for, and one called directly is
                // refused all the same.
                QVERIFY(!search.needs_index_build(true));
                QVERIFY_THROWS_EXCEPTION(StoreError, search.build_search_index());
                // Compared while the connection is still open, so a side file that exists only
                // during use would be noticed as well.
                QVERIFY(Snapshot::of(path) == before);
            } else {
                DatabaseManager db(path);
                QVERIFY(save_over(db, 1, QStringLiteral("2030-01-01"), QString(), QStringLiteral("새 기록"),
                                     QString(), QString(), {}, {}, QByteArray("photo")));
                // Read through a second connection, which shows that the save reached the file.
                // For the old layout without photos it also shows that a photo can now be stored.
                QCOMPARE(stored_note(DatabaseManager(path), 1, QStringLiteral("2030-01-01"))->photo_data,
                         std::optional<QByteArray>(QByteArray("photo")));
                QCOMPARE(integrity_of(path), QStringLiteral("ok"));
            }
        }

        // Start-up: the window cannot be made on a file that is refused.
        {
            const QString path = make_fixture(kind, base + QStringLiteral("/start"));
            const Snapshot before = Snapshot::of(path);
            if (!error.isEmpty()) {
                try {
                    DiaryWindow app(path);
                    QFAIL("the window started on a file that is not a diary");
                } catch (const StoreError& e) {
                    QCOMPARE(e.message(), error);
                }
                QVERIFY(Snapshot::of(path) == before);
            } else if (!damage.isEmpty()) {
                // Read-only, said once the window is up; a save is refused
                // and what was typed stays.
                DiaryWindow app(path);
                QCOMPARE(app.emotion_text->toPlainText(), shown_note);
                // The report of damage waits for the event loop, so it appears after the window
                // has its content. Without this call the check below would look too early.
                QCoreApplication::processEvents();
                // Taken from the diary and not from the table, so the same check serves the
                // ANY_DAMAGE row.
                const QString found = app.diary().damage();
                expect_last(fake, Prompts::Icon::Critical, QStringLiteral("오류"), damaged_message(found, NO_BACKUP));
                // A further round of events must add no message: the damage is told once and not
                // repeated.
                const qsizetype told = fake->messages.size();
                QCoreApplication::processEvents();
                QCOMPARE(fake->messages.size(), told);
                app.emotion_text->setPlainText(QStringLiteral("손상된 줄 모르고 쓴 글"));
                app.save_btn->click();
                expect_last(fake, Prompts::Icon::Critical, QStringLiteral("오류"),
                            damaged_message(found, NOT_SAVED + NO_BACKUP));
                QCOMPARE(app.emotion_text->toPlainText(), QStringLiteral("손상된 줄 모르고 쓴 글"));
                fake->text_answers << QStringLiteral("새 이름");
                app.add_new_user();
                // The prepared name is still waiting, so the window refused before asking for one;
                // nobody types a name that cannot be stored.
                QCOMPARE(fake->text_answers.size(), 1);
                QVERIFY(Snapshot::of(path) == before);
            } else {
                DiaryWindow app(path);
                QCOMPARE(app.emotion_text->toPlainText(), shown_note);
                QCoreApplication::processEvents();
                // Events were processed first, so a message that was merely delayed would be
                // caught here too.
                QVERIFY(fake->messages.isEmpty());
            }
        }

        // "Load Database" from a diary in use.
        {
            const QString good = base + QStringLiteral("/good.db");
            make_diary(good);
            const QString path = make_fixture(kind, base + QStringLiteral("/load"));
            const Snapshot before = Snapshot::of(path);
            DiaryWindow app(good);
            // Unsaved text makes the loading a real choice: it must survive a refused file and
            // give way to a file that opens.
            app.emotion_text->setPlainText(QStringLiteral("쓰던 글"));
            // Answers are queued before the call, because load_database_file() asks its questions
            // while it runs.
            fake->file_answers << path;
            // The text is given up only once the other file is in use.
            fake->choices << QStringLiteral("저장 안 함");
            app.load_database_file();
            QCOMPARE(fake->asked_titles.last(), QStringLiteral("데이터베이스 불러오기"));
            if (!error.isEmpty()) {
                expect_last(fake, Prompts::Icon::Critical, QStringLiteral("오류"),
                            QStringLiteral("데이터베이스 로드 실패: ") + error);
                QVERIFY(Snapshot::of(path) == before);
                // The previous diary is still the one in use, and it takes a save.
                QCOMPARE(app.diary().path(), good);
                QCOMPARE(app.user_combo->currentText(), FIXTURE_USER);
                QCOMPARE(app.emotion_text->toPlainText(), QStringLiteral("쓰던 글"));
                // Shows more than an unchanged screen: the earlier diary's connection must still
                // be able to write, and the text must land in that file.
                app.save_data();
                expect_last(fake, Prompts::Icon::Information, QStringLiteral("성공"),
                            QStringLiteral("오늘의 도란일기가 저장되었습니다! 📝"));
                QCOMPARE(stored_note(DatabaseManager(good), 1, today_text())->emotion, QStringLiteral("쓰던 글"));
            } else {
                // A damaged diary is announced as loaded too. The damage follows as a later
                // message, once events are processed, so the two checks of the last message also
                // fix their order.
                expect_last(fake, Prompts::Icon::Information, QStringLiteral("완료"),
                            QStringLiteral("데이터베이스가 로드되었습니다:\n") + path);
                QCOMPARE(app.diary().path(), path);
                QCOMPARE(app.emotion_text->toPlainText(), shown_note);
                QCoreApplication::processEvents();
                if (!damage.isEmpty()) {
                    expect_last(fake, Prompts::Icon::Critical, QStringLiteral("오류"),
                                damaged_message(app.diary().damage(), NO_BACKUP));
                    QVERIFY(Snapshot::of(path) == before);
                }
            }
        }
    }

    // Damage deep inside the notes table is only met when that note is read:
    // the window says so, the diary is read-only from then on, and the rest
    // of it can still be read.
    void damagedNoteIsReportedWhenItIsRead()
    {
        const QString path = dir.filePath(QStringLiteral("deep.db"));
        {
            DatabaseManager db(path);
            db.add_user(FIXTURE_USER);
            for (int day = 1; day <= 28; ++day) {
                // 1500 times a letter of 3 bytes in UTF-8 makes 4500 bytes, more than one
                // 4096-byte page. The notes therefore spread over many pages, and damage to one
                // page leaves distant notes readable.
                const QString text = QStringLiteral("2월 %1일 ").arg(day) + QString(1500, QChar(u'글'));
                QVERIFY(save_over(db, 1, QStringLiteral("2025-02-%1").arg(day, 2, 10, QLatin1Char('0')),
                                     QString(), day == 14 ? QStringLiteral("MARKER-14 ") + text : text,
                                     QString(), QString(), {}, {}, std::nullopt));
            }
        }
        const QByteArray bytes = file_bytes(path);
        const qsizetype at = bytes.indexOf("MARKER-14");
        // Without this check a marker not found, -1, would give page 1 below, and the header would
        // be destroyed instead of one note.
        QVERIFY(at > 0);
        // Turns a byte offset into a page number counted from 1: offset 20,000 gives 20,000 / 4096
        // = 4, plus 1, so page 5, which covers bytes 16,384 to 20,479.
        overwrite_page(path, at / 4096 + 1, 5);
        const QByteArray damaged = file_bytes(path);

        FakePrompts* fake = FakePrompts::install();
        DiaryWindow app(path);
        app.emotion_text->setPlainText(QStringLiteral("다른 날의 글"));
        fake->choices << QStringLiteral("저장 안 함");
        app.navigate_to(app.current_user(), QDate(2025, 2, 14));
        expect_last(fake, Prompts::Icon::Critical, QStringLiteral("오류"),
                    QStringLiteral("기록을 불러오지 못했습니다: ") + MALFORMED);
        // The failed page must be blank. If the other day's words stayed, they would seem to
        // belong to this date.
        QVERIFY(app.emotion_text->toPlainText().isEmpty());
        // Two messages are expected in turn: the failed reading at once, then the state of the
        // whole diary from the event loop.
        QCoreApplication::processEvents();
        expect_last(fake, Prompts::Icon::Critical, QStringLiteral("오류"), damaged_message(MALFORMED, NO_BACKUP));

        app.navigate_to(app.current_user(), QDate(2025, 2, 1));
        QVERIFY(app.emotion_text->toPlainText().startsWith(QStringLiteral("2월 1일 ")));
        app.emotion_text->setPlainText(QStringLiteral("고쳐 쓴 글"));
        // This note was read without trouble, yet saving it is refused: the read-only state holds
        // for the whole diary, not just for the damaged day.
        app.save_data();
        expect_last(fake, Prompts::Icon::Critical, QStringLiteral("오류"),
                    damaged_message(MALFORMED, NOT_SAVED + NO_BACKUP));
        QCOMPARE(file_bytes(path), damaged);
    }

    // The check at opening reads the root of the note index, not all of it
    // (that would grow with the diary): a damaged leaf elsewhere is met when
    // a note in it is looked up, and reported there.
    void damagedNoteIndexLeafIsReportedWhenItIsRead()
    {
        const QString path = dir.filePath(QStringLiteral("deep-index.db"));
        {
            DatabaseManager db(path);
            db.add_user(FIXTURE_USER);
        }
        // Makes 1200 consecutive days, n from 0 to 1199, that is 2020-01-01 to 2023-04-14. They
        // lie before today, so the lookup of today's note goes to the end of the index.
        QVERIFY(RawDb(path).exec("WITH RECURSIVE day(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM day WHERE n < 1199) "
                                 "INSERT INTO notes (user_id, date, emotion_text, mood_low, mood_high) "
                                 "SELECT 1, date('2020-01-01', '+' || n || ' days'), '기록 ' || n, '', '' FROM day"));
        // Leaves in key order, each followed by one key in the root. The
        // opening check runs down to the first leaf, today's note to the
        // last: the second is read by neither.
        const QList<QVariantList> leaves = RawDb(path).rows(
            "SELECT pageno, ncell FROM dbstat WHERE name = 'sqlite_autoindex_notes_1' AND pagetype = 'leaf' "
            "ORDER BY path");
        // With fewer than three leaves the second would also be the last, and the opening of the
        // window would already meet the damage.
        QVERIFY2(leaves.size() >= 3, "the note index should span several pages");
        const qint64 first_leaf_keys = leaves.at(0).value(1).toLongLong();
        // Days are counted from 0. If the first leaf held 200 keys and the second 180, the first
        // would cover days 0 to 199, the root would hold day 200, and the second leaf would start
        // at 201. Its middle is then 200 + 1 + 90 = day 291.
        const QDate in_second_leaf = QDate(2020, 1, 1).addDays(first_leaf_keys + 1 + leaves.at(1).value(1).toLongLong() / 2);
        overwrite_page(path, leaves.at(1).value(0).toLongLong(), 6);
        const QByteArray damaged = file_bytes(path);

        FakePrompts* fake = FakePrompts::install();
        DiaryWindow app(path);
        QVERIFY(fake->messages.isEmpty());

        app.emotion_text->setPlainText(QStringLiteral("다른 날의 글"));
        fake->choices << QStringLiteral("저장 안 함");
        app.navigate_to(app.current_user(), in_second_leaf);
        expect_last(fake, Prompts::Icon::Critical, QStringLiteral("오류"),
                    QStringLiteral("기록을 불러오지 못했습니다: ") + MALFORMED);
        QVERIFY(app.emotion_text->toPlainText().isEmpty());
        QCoreApplication::processEvents();
        expect_last(fake, Prompts::Icon::Critical, QStringLiteral("오류"), damaged_message(MALFORMED, NO_BACKUP));

        // Day 0 is in the first leaf, which is untouched, so its note can still be found after the
        // damage has been reported.
        app.navigate_to(app.current_user(), QDate(2020, 1, 1));
        QCOMPARE(app.emotion_text->toPlainText(), QStringLiteral("기록 0"));
        QCOMPARE(file_bytes(path), damaged);
    }

    // Damage in a page of notes that only the search index's build reads:
    // the build meets it, writes nothing, and the diary is then only read.
    void damageInNotesMetByTheSearchIndexBuild()
    {
        const QString path = dir.filePath(QStringLiteral("notes-for-search.db"));
        make_diary(path);
        // The dates run from 2010-01-01 to 2013-04-14, well away from the note of today that
        // make_diary writes, so the unique pair of user and date is not violated.
        QVERIFY(RawDb(path).exec("WITH RECURSIVE day(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM day WHERE n < 1199) "
                                 "INSERT INTO notes (user_id, date, emotion_text, mood_low, mood_high) "
                                 "SELECT 1, date('2010-01-01', '+' || n || ' days'), '긴 기록 ' || n, '', '' FROM day"));
        const QList<QVariantList> leaves = RawDb(path).rows(
            "SELECT pageno FROM dbstat WHERE name = 'notes' AND pagetype = 'leaf' ORDER BY path");
        QVERIFY2(leaves.size() >= 5, "the notes should span several pages");
        // Takes the middle leaf, for example index 2 of 5, away from both the oldest and the
        // newest rows.
        overwrite_page(path, leaves.at(leaves.size() / 2).value(0).toLongLong(), 7);
        const QByteArray damaged = file_bytes(path);

        DatabaseManager db(path);
        NoteSearch search(db);
        // The diary opened without noticing anything, so a build is still wanted. Compare the
        // store part of files(), where the known damage makes this false.
        QVERIFY(search.needs_index_build());
        QVERIFY_THROWS_EXCEPTION(StoreError, search.build_search_index());
        // The failed build marks the DatabaseManager it was given, so others that use the same
        // diary also see it as damaged.
        QVERIFY(db.damaged());
        QCOMPARE(file_bytes(path), damaged);
    }

    // A diary that has its mood index but no search index yet: the build of
    // the search index, at the window's first opening, reads every page
    // first and finds the damage before writing anything.
    void damageFoundBeforeTheSearchIndexIsBuilt()
    {
        const QString path = dir.filePath(QStringLiteral("before-search.db"));
        make_diary(path);
        // Unlike the "users index corrupt" fixture, the mood index is kept, so opening has no
        // reason to build that one and the search index's build is left to find the damage.
        overwrite_page(path, root_page_of(path, "sqlite_autoindex_users_1"), 82);
        const QByteArray damaged = file_bytes(path);

        FakePrompts* fake = FakePrompts::install();
        DiaryWindow app(path);
        QCoreApplication::processEvents();
        QVERIFY(app.diary().damaged());
        expect_last(fake, Prompts::Icon::Critical, QStringLiteral("오류"),
                    damaged_message(app.diary().damage(), NO_BACKUP));
        QCOMPARE(app.emotion_text->toPlainText(), QStringLiteral("기록 0"));
        QCOMPARE(file_bytes(path), damaged);
    }

    // Damage in pages that only a save reads (the search index's texts):
    // the save is refused with what can be done, the words typed stay, the
    // newest automatic copy is restored on request with the damaged diary
    // kept beside the copies, and the words are then saved into it.
    void damageFoundBySaveOffersTheNewestCopy()
    {
        const QString path = dir.filePath(QStringLiteral("offer/DoranDiary.db"));
        QDir().mkpath(QFileInfo(path).path());
        make_diary(path);
        {
            DatabaseManager db(path);
            NoteSearch(db).build_search_index();
        }
        const DiaryBackup backup(path);
        // Two copies on different days, the older first, so that there is a newest one to be
        // chosen.
        QCOMPARE(int(backup.make_daily_copy(QDateTime::currentDateTime().addDays(-2)).status), int(BackupStatus::Done));
        {
            DatabaseManager db(path);
            // Written between the two copies and therefore contained only in the newer one.
            // Restoring the older copy by mistake would show up in the comparison of the notes.
            QVERIFY(save_over(db, 1, QStringLiteral("2020-02-02"), QString(), QStringLiteral("그제 뒤의 글"), QString(),
                              QString(), {}, {}, std::nullopt));
        }
        const BackupOutcome newest = backup.make_daily_copy(QDateTime::currentDateTime().addDays(-1));
        QCOMPARE(int(newest.status), int(BackupStatus::Done));
        // Read before the live diary is damaged, to serve as the expected content after the
        // restore.
        const QList<QVariantList> in_copy = all_notes(newest.path);
        overwrite_page(path, root_page_of(path, "note_search_content"), 81);
        const QByteArray damaged = file_bytes(path);

        FakePrompts* fake = FakePrompts::install();
        // Dialogs passed to the fake are really run in this test, and their own result is handed
        // back.
        fake->on_dialog = [](QDialog& dialog) { return dialog.exec(); };
        DiaryWindow app(path);
        QCoreApplication::processEvents();
        // Opening and showing today's note do not touch the damaged page, so nothing is known yet.
        // This makes sure that it is the save that finds it.
        QVERIFY(fake->messages.isEmpty());
        QVERIFY(!app.diary().damaged());

        app.emotion_text->setPlainText(QStringLiteral("손상된 날에 쓴 글"));
        fake->choices << QStringLiteral("복원하기");
        app.save_btn->click();
        const StoredCopy stored = backup.automatic_copies().first();
        // The restore itself must not have added a newer automatic copy, and the copy offered must
        // be yesterday's.
        QCOMPARE(stored.path, newest.path);
        const QString when = describe_taken({stored.path, BackupEntry::Kind::Automatic, stored.taken, stored.number, stored.size});
        QCOMPARE(fake->questions.size(), 1);
        QCOMPARE(fake->last_buttons, (QStringList{QStringLiteral("복원하기"), QStringLiteral("나중에")}));
        // Only the beginning and the end are compared, because SQLite's own words for the damage
        // stand between them.
        QVERIFY(fake->questions.last().text.startsWith(DAMAGED + QStringLiteral("\n(")));
        QVERIFY(fake->questions.last().text.endsWith(
            NOT_SAVED
            + QStringLiteral("\n\n가장 최근 백업(%1)으로 복원할까요?\n손상된 일기는 백업 폴더에 '…-복원-전.db'로 남겨 둡니다.")
                  .arg(when)));

        // The damaged diary that was put aside now leads the list, marked as BeforeRestore and
        // thus distinguishable from the automatic copies.
        const QList<BackupEntry> listed = DiaryBackup(path).list_copies();
        QCOMPARE(int(listed.first().kind), int(BackupEntry::Kind::BeforeRestore));
        const QString kept = listed.first().path;
        expect_last(fake, Prompts::Icon::Information, QStringLiteral("완료"),
                    QStringLiteral("백업에서 복원했습니다.\n손상된 일기는 여기에 남겨 두었습니다:\n") + kept);
        QCOMPARE(file_bytes(kept).size(), damaged.size());
        // Compared from byte 100 on, past SQLite's header. The header holds counters that may
        // change without any change to the content, while the pages behind it must be kept as they
        // were.
        QCOMPARE(file_bytes(kept).mid(100), damaged.mid(100));
        QCOMPARE(all_notes(path), in_copy);
        QVERIFY(!app.diary().damaged());
        // The restored file matches the copy and does not hold these words yet; they exist on the
        // screen alone until the next save.
        QCOMPARE(app.emotion_text->toPlainText(), QStringLiteral("손상된 날에 쓴 글"));

        // No answer is queued this time: after the restore the save must go through without a
        // question.
        app.save_btn->click();
        expect_last(fake, Prompts::Icon::Information, QStringLiteral("성공"),
                    QStringLiteral("오늘의 도란일기가 저장되었습니다! 📝"));
        QCOMPARE(stored_note(DatabaseManager(path), 1, today_text())->emotion, QStringLiteral("손상된 날에 쓴 글"));
        QCOMPARE(integrity_of(path), QStringLiteral("ok"));
    }

private:
    // Shared by the tests and removed with its content when the object is destroyed. Each test
    // uses its own name inside it, so that none finds another's diary.
    QTemporaryDir dir;
};

// Supplies main() with the application object that widgets need. The moc include after it is
// required because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestBadDiaryFiles)
#include "tst_bad_diary_files.moc"
