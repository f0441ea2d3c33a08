// Finding notes: words in any script and of any length, the index kept in
// step with the notes whoever writes them, and the other ways back to a day.
#include "store/database_manager.h"
#include "store/note_search.h"
#include "support/diaries.h"
#include "support/files.h"
#include "support/raw_db.h"
#include "support/read_only.h"
#include "support/search_index.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

namespace {

// Writes small diaries into a temporary directory and checks what NoteSearch and DatabaseManager
// find in them. A test usually fills a diary through write_fixtures() or save_simple(), lets it
// close, changes it through RawDb where another program is to be played, and opens it again. The
// answers then go through found(), which turns hits into "user:date" strings that can be compared,
// order included. Where the index matters, a search is made before build_search_index() and again
// after it, and both must agree. Diaries that share a file between data rows are filled by
// whichever row runs first.
struct Fixture
{
    // The id that add_user() is expected to give: write_fixtures() adds two users to a new diary,
    // so they are 1 and 2 in that order.
    qint64 user;
    // The texts are UTF-8 bytes and need QString::fromUtf8(); fromLatin1() would turn each Korean
    // letter into several wrong ones.
    const char* date;
    const char* observer;
    const char* emotion;
    const char* growth;
    const char* learning;
    // Mood words are searched like the texts: 기쁜 finds a note that has it only in its high list.
    QStringList low;
    QStringList high;
};

// Two users; texts with Korean, English, numbers, quotes, search syntax and
// wildcard characters of SQL, so that each is shown to be only a letter.
const QList<Fixture>& fixtures()
{
    // The order counts. The first entry becomes note 1 of a new diary, which later tests address
    // by id in raw SQL, and its emotion text is saved a second time to test a unique index. A
    // changed text or date also changes the expected lists below.
    static const QList<Fixture> notes = {
        {1, "2024-03-01", "엄마", "놀이터에서 친구와 그네를 탔다", "내일도 가기", "Lego 123 조립", {"슬픈"}, {"기쁜"}},
        {1, "2024-03-02", "아빠", "비가 와서 집에 있었다", "책 읽기 \"어린 왕자\"", "C++ & Qt: 100% 재미", {}, {"행복한"}},
        {1, "2025-03-02", "선생님", "친구", "", "NEAR AND OR (괄호) -빼기 *별*", {}, {}},
        {2, "2024-03-01", "엄마", "놀이터 미끄럼틀", "", "hello WORLD abcxdef", {}, {"기쁜"}},
        {2, "2023-12-25", "아빠", "크리스마스 선물 🎁 받음", "친구에게 편지", "abc_def 50%", {"피곤한"}, {}},
    };
    return notes;
}

// For an empty diary only, since the users must get the ids 1 and 2. It returns void because a
// failing QVERIFY leaves the function with a plain return.
void write_fixtures(DatabaseManager& db)
{
    db.add_user(QStringLiteral("하늘"));
    db.add_user(QStringLiteral("바다"));
    for (const Fixture& f : fixtures()) {
        QVERIFY(save_over(db, f.user, QString::fromUtf8(f.date), QString::fromUtf8(f.observer),
                             QString::fromUtf8(f.emotion), QString::fromUtf8(f.growth),
                             QString::fromUtf8(f.learning), f.low, f.high, std::nullopt));
    }
}

// Keeps the order find() gave, so a comparison checks the sorting as well as the matches. Without
// a user, the notes of all users are searched.
QStringList found(NoteSearch& search, const QString& query, std::optional<qint64> user)
{
    QStringList out;
    for (const SearchHit& hit : search.find(query, user))
        out << QStringLiteral("%1:%2").arg(hit.user_id).arg(hit.date);
    return out;
}

// The manager is gone when this returns, so the caller can damage the file through RawDb and then
// see what a fresh opening makes of it.
void make_indexed_fixtures(const QString& path)
{
    DatabaseManager db(path);
    write_fixtures(db);
    NoteSearch(db).build_search_index();
}

// Writes for user 1, who must exist. A note already on that date is replaced:
// indexFollowsEveryWrite() relies on this to make the old words of 2024-03-01 disappear.
void save_simple(DatabaseManager& db, const QString& date, const QString& emotion)
{
    QVERIFY(save_over(db, 1, date, FIXTURE_OBSERVER, emotion, QString(), QString(), NO_MOODS, NO_MOODS,
                         std::nullopt));
}

} // namespace

// Qt Test runs the private slots in order and calls a slot once for each row that its namesake
// ending in _data adds. One object serves them all, so files in the directory last from row to row
// until the object is destroyed.
class TestSearch : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // Tests use different file names to stay apart. Rows of one test get the same file, so a test
    // either creates it once and leaves it as the next row needs it, or removes it first.
    QString path_of(const char* name) { return dir.filePath(QString::fromLatin1(name)); }

private slots:
    void queries_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<qint64>("user"); // 0: all users
        QTest::addColumn<QStringList>("expected");

        // Hits come newest first, and on the same date user 1 comes before user 2.
        const QStringList both_playgrounds = {"1:2024-03-01", "2:2024-03-01"};
        const QStringList friends = {"1:2025-03-02", "1:2024-03-01", "2:2023-12-25"};
        QTest::newRow("Korean word inside a longer one") << "놀이터" << qint64(0) << both_playgrounds;
        QTest::newRow("the longer word, one user") << "놀이터에서" << qint64(1) << QStringList{"1:2024-03-01"};
        QTest::newRow("the other user only") << "놀이터" << qint64(2) << QStringList{"2:2024-03-01"};
        // Alone as a whole text, at the start of one and before a particle.
        QTest::newRow("two letters") << "친구" << qint64(0) << friends;
        QTest::newRow("one letter") << "구" << qint64(0) << friends;
        QTest::newRow("the observer's name") << "엄마" << qint64(0) << both_playgrounds;
        QTest::newRow("a mood word") << "기쁜" << qint64(0) << both_playgrounds;
        // The word is in user 2's note of 2023-12-25, so a search limited to user 1 must come back
        // empty.
        QTest::newRow("a mood word of one user") << "피곤한" << qint64(1) << QStringList();
        QTest::newRow("English and numbers") << "lego 123" << qint64(0) << QStringList{"1:2024-03-01"};
        QTest::newRow("letter case") << "LEGO" << qint64(1) << QStringList{"1:2024-03-01"};
        // The words may be spread over the fields of one note: WORLD is in the learning text here,
        // the other two in the emotion text. 미끄 is only the start of 미끄럼틀.
        QTest::newRow("mixed scripts, several words") << "World 놀이터 미끄" << qint64(0) << QStringList{"2:2024-03-01"};
        // User 2's playground note lacks 친구 and the 2025 note lacks 놀이터, so one note is left.
        QTest::newRow("every word must be there") << "놀이터 친구" << qint64(0) << QStringList{"1:2024-03-01"};
        QTest::newRow("short and long words together") << "친구 그네" << qint64(0) << QStringList{"1:2024-03-01"};
        // The note itself has these quotes in its growth text, so they can be matched as written.
        QTest::newRow("quotes typed around words") << "\"어린 왕자\"" << qint64(0) << QStringList{"1:2024-03-02"};
        QTest::newRow("a quote alone") << "\"" << qint64(0) << QStringList{"1:2024-03-02"};
        QTest::newRow("punctuation") << "C++ &" << qint64(0) << QStringList{"1:2024-03-02"};
        QTest::newRow("NEAR is a word") << "NEAR" << qint64(0) << QStringList{"1:2025-03-02"};
        // Found as OR in the 2025 note and inside WORLD in user 2's note: short words also match
        // within longer ones and in either case.
        QTest::newRow("OR is two letters") << "or" << qint64(0) << QStringList{"1:2025-03-02", "2:2024-03-01"};
        QTest::newRow("minus") << "-빼기" << qint64(0) << QStringList{"1:2025-03-02"};
        QTest::newRow("stars") << "*별*" << qint64(0) << QStringList{"1:2025-03-02"};
        QTest::newRow("parentheses") << "(괄호)" << qint64(0) << QStringList{"1:2025-03-02"};
        // User 2's note has hello and WORLD but no "and". Read as an operator, AND would find it;
        // read as a word, it leaves nothing.
        QTest::newRow("AND between words is a word") << "hello AND world" << qint64(0) << QStringList();
        // Matches the end of 100% in one note and of 50% in the other.
        QTest::newRow("percent is no wildcard") << "0%" << qint64(0) << QStringList{"1:2024-03-02", "2:2023-12-25"};
        // The text abcxdef of user 2's other note is there for this row: an underscore standing
        // for any letter would find it too.
        QTest::newRow("underscore is no wildcard") << "c_d" << qint64(0) << QStringList{"2:2023-12-25"};
        QTest::newRow("emoji") << "🎁" << qint64(0) << QStringList{"2:2023-12-25"};
        QTest::newRow("no match") << "없는말" << qint64(0) << QStringList();
        QTest::newRow("no match, two letters") << "없다" << qint64(0) << QStringList();
        // A query without a word finds nothing rather than every note.
        QTest::newRow("spaces only") << " \t  " << qint64(0) << QStringList();
        QTest::newRow("nothing") << "" << qint64(1) << QStringList();
    }

    // The same answers with the index and by scanning the texts.
    void queries()
    {
        QFETCH(QString, query);
        QFETCH(qint64, user);
        QFETCH(QStringList, expected);
        const QString path = path_of("queries.db");
        // Only the first row writes the notes. The inner manager closes at the end of the block,
        // before the file is opened again below.
        if (!QFileInfo::exists(path)) {
            DatabaseManager db(path);
            write_fixtures(db);
        }
        DatabaseManager db(path);
        NoteSearch search(db);
        // The data column cannot hold "no user", so 0 stands for it and becomes nullopt, which
        // searches all users.
        const std::optional<qint64> scope = user ? std::optional<qint64>(user) : std::nullopt;

        // Makes sure that the next comparison really tests scanning. It holds for later rows
        // because each row ends by dropping the index's table.
        QVERIFY(!search.index_in_use());
        QCOMPARE(found(search, query, scope), expected);
        search.build_search_index();
        QVERIFY(search.index_in_use());
        QCOMPARE(found(search, query, scope), expected);
        // Puts the shared file back to having no usable index, which the next row expects at its
        // start.
        RawDb(path).exec("DROP TABLE note_search");
    }

    void excerptMarksTheWords_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<qint64>("user");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("excerpt");
        QTest::addColumn<QStringList>("marked");

        // The marks follow the text and not the query: 그네 is typed first, but 친구 stands earlier in
        // the note.
        QTest::newRow("two words in one text") << "그네 친구" << qint64(1) << "2024-03-01" << "놀이터에서 친구와 그네를 탔다"
                                               << QStringList{"친구", "그네"};
        QTest::newRow("case kept as written") << "world" << qint64(2) << "2024-03-01" << "hello WORLD abcxdef"
                                              << QStringList{"WORLD"};
        // The observer's name is not part of an excerpt, so the note's first text is shown with
        // nothing marked.
        QTest::newRow("found by the observer: the first text") << "엄마" << qint64(1) << "2024-03-01" << "놀이터에서 친구와 그네를 탔다"
                                                              << QStringList();
        // The match starts at position 20 of the text. The excerpt keeps the 16 letters before it,
        // puts an ellipsis in place of the first four and shows the line break as a space. Only
        // the typed <b> is marked, and the closing tag stays as it is.
        QTest::newRow("markup is text") << "<b>" << qint64(1) << "2024-05-05" << "…는 아주 긴 첫 줄 둘째 줄 <b>굵게</b> 아님" << QStringList{"<b>"};
    }

    void excerptMarksTheWords()
    {
        QFETCH(QString, query);
        QFETCH(qint64, user);
        QFETCH(QString, date);
        QFETCH(QString, excerpt);
        QFETCH(QStringList, marked);
        const QString path = path_of("excerpts.db");
        if (!QFileInfo::exists(path)) {
            DatabaseManager db(path);
            write_fixtures(db);
            // Long enough to be cut before the match, with a line break.
            save_simple(db, QStringLiteral("2024-05-05"),
                        QStringLiteral("앞에 있는 아주 긴 첫 줄\n둘째 줄 <b>굵게</b> 아님"));
        }
        DatabaseManager db(path);
        NoteSearch search(db);
        QList<SearchHit> hits;
        // A query can hit several notes, as 친구 does, so the one under test is picked out by its
        // date.
        for (const SearchHit& hit : search.find(query, user)) {
            if (hit.date == date)
                hits << hit;
        }
        // Has to come before first() below, which must not be called on an empty list.
        QCOMPARE(hits.size(), 1);
        const SearchResult result = search.describe(query, hits).first();
        QCOMPARE(result.user_name, user == 1 ? QStringLiteral("하늘") : QStringLiteral("바다"));
        QCOMPARE(result.date, date);
        QCOMPARE(result.excerpt, excerpt);
        QStringList marks;
        // Ranges count from the start of the excerpt, not of the note's text. Cutting them out of
        // the excerpt shows at once whether the ellipsis was allowed for.
        for (const MatchRange& r : result.marks)
            marks << result.excerpt.mid(r.start, r.length);
        QCOMPARE(marks, marked);
    }

    // Saves, overwrites and writes of other programs go through the
    // triggers, in the transaction of the write.
    void indexFollowsEveryWrite()
    {
        const QString path = path_of("writes.db");
        DatabaseManager db(path);
        NoteSearch search(db);
        // Even a diary without notes needs its index built; the notes written afterwards then
        // reach it through the triggers alone.
        QVERIFY(search.needs_index_build());
        search.build_search_index();
        QVERIFY(!search.needs_index_build());
        write_fixtures(db);
        save_simple(db, QStringLiteral("2024-03-01"), QStringLiteral("덮어쓴 글"));
        // An empty string means that index and notes agree.
        QCOMPARE(search_index_differences(path), QString());
        // Overwriting must also take the old words out. User 1's note was the only one of that
        // user with 놀이터.
        QCOMPARE(found(search, QStringLiteral("놀이터"), 1), QStringList());
        QCOMPARE(found(search, QStringLiteral("덮어쓴"), 1), QStringList{"1:2024-03-01"});

        // Another program, with and without the delete triggers of REPLACE.
        {
            RawDb raw(path);
            QVERIFY(raw.exec("UPDATE notes SET learning_text = '바깥 도구가 고침' WHERE date = '2024-03-02'"));
            QVERIFY(raw.exec("DELETE FROM notes WHERE date = '2023-12-25'"));
            // SQLite fires delete triggers for a row that REPLACE removes only while
            // recursive_triggers is on. With it off, the removed note's words would stay in the
            // index, which is a case of outOfStepIndexIsRebuilt().
            QVERIFY(raw.exec("PRAGMA recursive_triggers = 1; INSERT OR REPLACE INTO notes (id, user_id, date, "
                             "emotion_text) VALUES (1, 1, '2024-03-01', '같은 번호로 바꿈')"));
        }
        QCOMPARE(search_index_differences(path), QString());
        QCOMPARE(found(search, QStringLiteral("바깥 도구"), std::nullopt), QStringList{"1:2024-03-02"});
        QCOMPARE(found(search, QStringLiteral("번호로"), std::nullopt), QStringList{"1:2024-03-01"});
        QVERIFY(!search.needs_index_build());
    }

    // Between searches the notes' dates are kept; a save here, a change by
    // another program and another diary opened in place of this one each
    // show in the next search.
    void keptDatesFollowChanges()
    {
        const QString path = path_of("kept.db");
        DatabaseManager db(path);
        write_fixtures(db);
        NoteSearch search(db);
        search.build_search_index();
        const QStringList friends = {"1:2025-03-02", "1:2024-03-01", "2:2023-12-25"};
        QCOMPARE(found(search, QStringLiteral("친구"), std::nullopt), friends);

        save_simple(db, QStringLiteral("2026-01-01"), QStringLiteral("새 친구"));
        // The new note is the latest, so it must come first and not merely be present.
        QCOMPARE(found(search, QStringLiteral("친구"), std::nullopt), QStringList{"1:2026-01-01"} + friends);

        // The write goes through a second connection while the search stays open. The note moves
        // from 2026 to 2022 and so from the first place to the last; a date kept from the search
        // before would leave it in front.
        QVERIFY(RawDb(path).exec("UPDATE notes SET date = '2022-01-01' WHERE date = '2026-01-01'"));
        QCOMPARE(found(search, QStringLiteral("친구"), std::nullopt), friends + QStringList{"1:2022-01-01"});

        // The same notes under the same rowids, one of them on another day.
        const QString other = path_of("kept-other.db");
        {
            DatabaseManager other_db(other);
            write_fixtures(other_db);
            NoteSearch(other_db).build_search_index();
        }
        // Both files have a note 3, on 2025-03-02 in the first and now on 2019-05-05 here. Dates
        // kept by rowid from the first file would put it first under the wrong day.
        QVERIFY(RawDb(other).exec("UPDATE notes SET date = '2019-05-05' WHERE date = '2025-03-02'"));
        // The same NoteSearch goes on working, so it has to notice that its manager now has
        // another file open.
        db.switch_database(other);
        QVERIFY(search.index_in_use());
        QCOMPARE(found(search, QStringLiteral("친구"), std::nullopt),
                 (QStringList{"1:2024-03-01", "2:2023-12-25", "1:2019-05-05"}));
    }

    // Dates that another tool wrote out of form come in the order a scan
    // gives them too: by code point, letters beyond U+FFFF after U+E000.
    void oddDatesInTheScansOrder()
    {
        const QString path = path_of("odd-dates.db");
        {
            DatabaseManager db(path);
            db.add_user(QStringLiteral("하늘"));
            db.add_user(QStringLiteral("바다"));
        }
        // The added characters are U+E000, U+1F600 and U+FFFF. In UTF-16 U+1F600 is stored as D83D
        // DE00, so comparing QStrings by code unit would sort it below U+E000, while by code point
        // it is the greatest of the three.
        QVERIFY(RawDb(path).exec("INSERT INTO notes (user_id, date, emotion_text) VALUES "
                                 "(1, '2024-03-01', '친구'), (2, '2024-03-01', '친구'), "
                                 "(1, '2024-03-01' || char(57344), '친구'), (1, '2024-03-01' || char(128512), '친구'), "
                                 "(2, '2024-03-0', '친구'), (1, '2024-03-01' || char(65535), '친구')"));
        DatabaseManager db(path);
        NoteSearch search(db);
        // No index exists yet, so this order comes from the scan and is the measure for the
        // indexed search below.
        const QStringList scanned = found(search, QStringLiteral("친구"), std::nullopt);
        QCOMPARE(scanned.size(), 6);
        search.build_search_index();
        QVERIFY(search.index_in_use());
        QCOMPARE(found(search, QStringLiteral("친구"), std::nullopt), scanned);
        // Newest first means greatest first, so the date ending in U+1F600 leads. This pins the
        // order itself, where the comparison above shows only that both ways agree.
        QCOMPARE(scanned.first(), QStringLiteral("1:2024-03-01") + QString::fromUcs4(U"\U0001F600"));
    }

    // What the triggers could not follow is found at the next opening, and a
    // rebuild puts it right without touching a note.
    void outOfStepIndexIsRebuilt_data()
    {
        QTest::addColumn<QString>("damage");
        // An empty text means that no index is built at all, rather than one that is built and
        // then damaged.
        QTest::newRow("never built") << "";
        QTest::newRow("triggers dropped, then a note written")
            << "DROP TRIGGER note_search_after_insert; INSERT INTO notes (user_id, date, emotion_text) "
               "VALUES (1, '2030-01-01', '몰래 쓴 글')";
        // The old note vanishes without a delete trigger, so its words stay in the index with no
        // note behind them.
        QTest::newRow("replaced while delete triggers do not fire")
            << "PRAGMA recursive_triggers = 0; INSERT OR REPLACE INTO notes (user_id, date, emotion_text) "
               "VALUES (1, '2024-03-01', '바꿔 쓴 글')";
        QTest::newRow("a table of the index dropped") << "DROP TABLE note_search_idx";
        QTest::newRow("the index's records damaged") << "UPDATE note_search_data SET block = x'0102030405'";
        QTest::newRow("the index's note list emptied") << "DELETE FROM note_search_docsize";
        // The triggers belong to the notes table and outlive this, so they are left pointing at a
        // table that is gone.
        QTest::newRow("the table of the index dropped") << "DROP TABLE note_search";
        QTest::newRow("a trigger of ours missing") << "DROP TRIGGER note_search_after_update";
    }

    void outOfStepIndexIsRebuilt()
    {
        QFETCH(QString, damage);
        const QString path = path_of("damaged.db");
        // Each row needs an undamaged start, so the file of the row before is removed.
        QFile::remove(path);
        {
            DatabaseManager db(path);
            write_fixtures(db);
            if (!damage.isEmpty()) {
                NoteSearch(db).build_search_index();
                QVERIFY(RawDb(path).exec(damage.toUtf8().constData()));
            }
        }
        // Taken after the damage, because some rows write a note themselves. The rebuild must keep
        // exactly what is there now.
        const auto notes_before = all_notes(path);
        DatabaseManager db(path); // never a reason to refuse the diary
        NoteSearch search(db);
        QVERIFY(search.needs_index_build());
        // Answers must be right even before the rebuild. User 2's note is asked for because the
        // damage that writes notes touches only user 1.
        QCOMPARE(found(search, QStringLiteral("놀이터"), 2), QStringList{"2:2024-03-01"});
        QList<int> progress;
        search.build_search_index([&](int done, int total) { progress << done << total; });
        // Each call adds two numbers, so the last two belong to the final call, which must report
        // all notes as done. With five notes that is 5, 5.
        QCOMPARE(progress.mid(progress.size() - 2), (QList<int>{int(notes_before.size()), int(notes_before.size())}));
        QVERIFY(!search.needs_index_build());
        QCOMPARE(search_index_differences(path), QString());
        QCOMPARE(all_notes(path), notes_before);
        QCOMPARE(found(search, QStringLiteral("놀이터"), 2), QStringList{"2:2024-03-01"});
        // Saving once more shows that the rebuild brought the triggers back too, not only the
        // contents.
        save_simple(db, QStringLiteral("2031-01-01"), QStringLiteral("고친 뒤에 쓴 글"));
        QCOMPARE(search_index_differences(path), QString());
    }

    // Another program made the index other than the program's own, or changed
    // its records so that searches would quietly miss notes: no search
    // answers from it, a save it would fail is made all the same, and it is
    // built anew.
    void indexTurnedAgainstTheDiaryIsRebuilt_data()
    {
        QTest::addColumn<QString>("plant");
        // The index's ids are positive, so CHECK (id < 0) refuses every new row. A trigger writing
        // there would fail, and the save in the same transaction with it.
        QTest::newRow("a CHECK on the index's texts")
            << "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, 'c5)', 'c5, CHECK (id < 0))') "
               "WHERE name = 'note_search_content'; PRAGMA writable_schema = OFF";
        // This works only while the fixtures differ in c1. A later note repeating one of these
        // texts would then be refused.
        QTest::newRow("a unique index on the index's texts") << "CREATE UNIQUE INDEX planted ON note_search_content (c1)";
        // The zeros have the length of the old record, so its size gives no sign of the damage.
        // The same goes for the next row.
        QTest::newRow("the index's structure record zeroed")
            << "UPDATE note_search_data SET block = zeroblob(length(block)) WHERE id = 10";
        QTest::newRow("a block of words zeroed")
            << "UPDATE note_search_data SET block = zeroblob(length(block)) WHERE id = (SELECT max(id) FROM note_search_data)";
        // Only the stored copy changes. The index's word lists still have the old words of note 1,
        // so the two no longer agree.
        QTest::newRow("the index's copy of a text changed")
            << "UPDATE note_search_content SET c1 = '다른 글' || char(10, 10) WHERE id = 1";
    }

    void indexTurnedAgainstTheDiaryIsRebuilt()
    {
        QFETCH(QString, plant);
        const QString path = path_of("planted.db");
        QFile::remove(path);
        make_indexed_fixtures(path);
        // Checked, because a plant that failed would leave a sound index and the row would test
        // nothing.
        QVERIFY(RawDb(path).exec(plant.toUtf8().constData()));
        DatabaseManager db(path);
        NoteSearch search(db);
        // The tampering has to be noticed before any search, as the answers below would otherwise
        // come from the changed index.
        QVERIFY(!search.index_in_use());
        QCOMPARE(found(search, QStringLiteral("놀이터"), std::nullopt), (QStringList{"1:2024-03-01", "2:2024-03-01"}));
        QCOMPARE(found(search, QStringLiteral("친구"), std::nullopt),
                 (QStringList{"1:2025-03-02", "1:2024-03-01", "2:2023-12-25"}));

        // The same words as another note: what a unique index would refuse.
        save_simple(db, QStringLiteral("2031-01-01"), QString::fromUtf8(fixtures().first().emotion));
        // Finding the new note proves that the save went through in spite of the planted rule.
        QCOMPARE(found(search, QStringLiteral("그네"), std::nullopt), (QStringList{"1:2031-01-01", "1:2024-03-01"}));

        QVERIFY(search.needs_index_build(true));
        search.build_search_index();
        QVERIFY(search.index_in_use());
        QCOMPARE(search_index_differences(path), QString());
        QCOMPARE(found(search, QStringLiteral("그네"), std::nullopt), (QStringList{"1:2031-01-01", "1:2024-03-01"}));
        // A planted index that is gone shows that the tables were made anew; emptying and
        // refilling the old ones would have kept it.
        QCOMPARE(RawDb(path).rows("SELECT name FROM sqlite_master WHERE name = 'planted'").size(), 0);
    }

    // A damaged diary gets no index, whatever state its index is in: its
    // notes are searched by scanning them, and the file is not written.
    void damagedDiaryIsSearchedWithoutBuilding()
    {
        const QString path = path_of("damaged-diary.db");
        make_indexed_fixtures(path);
        // Breaks the index as well, so that there would be a reason to rebuild it if the diary
        // itself were sound.
        RawDb(path).exec("UPDATE note_search_data SET block = zeroblob(length(block)) WHERE id = 10");
        // Read while the file is still whole; it tells which page to overwrite so that the users
        // are hit and the notes are not.
        const qint64 users_page =
            RawDb(path).rows("SELECT rootpage FROM sqlite_master WHERE name = 'users'").value(0).value(0).toLongLong();
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // SQLite counts pages from 1, so with pages of 4096 bytes page 3 starts at byte 8192.
            QVERIFY(f.seek((users_page - 1) * 4096));
            f.write(noise(4096, 12));
        }
        // Taken before the diary is opened, so the comparison at the end covers the opening, the
        // searches and the refused build.
        const QByteArray before = file_bytes(path);
        DatabaseManager db(path);
        QVERIFY(db.damaged());
        NoteSearch search(db);
        // The index is unusable, yet no build is asked for, since that would write to a damaged
        // file.
        QVERIFY(!search.needs_index_build(true));
        QVERIFY(!search.index_in_use());
        QCOMPARE(found(search, QStringLiteral("놀이터"), std::nullopt), (QStringList{"1:2024-03-01", "2:2024-03-01"}));
        QVERIFY_THROWS_EXCEPTION(StoreError, search.build_search_index());
        QCOMPARE(file_bytes(path), before);
    }

    // A diary written before search existed gets its index at the first
    // opening, its notes unchanged.
    void oldDiaryGetsItsIndex()
    {
        const QString path = copy_test_data(QStringLiteral("old_layout.db"), path_of("old.db"));
        DatabaseManager db(path);
        // Read after the manager has opened the file, so the comparison below is about the index
        // build alone.
        const auto notes_before = all_notes(path);
        NoteSearch search(db);
        QVERIFY(search.needs_index_build());
        search.build_search_index();
        QCOMPARE(search_index_differences(path), QString());
        QCOMPARE(all_notes(path), notes_before);
        // The word is taken from the diary itself: everything before the first space in column 4
        // of its first note.
        const QString first_word = notes_before.first().at(4).toString().section(QLatin1Char(' '), 0, 0);
        QVERIFY(!first_word.isEmpty());
        // Exactly one hit also requires that no other note in the test data contains this word.
        QCOMPARE(search.find(first_word).size(), 1);
    }

    // A read-only diary cannot get an index, and is searched without one.
    void readOnlyDiarySearches()
    {
        const QString path = path_of("read-only.db");
        {
            DatabaseManager db(path);
            write_fixtures(db);
        }
        // Set up after the writing manager has closed and kept until the end of the test, so both
        // the opening and the searches meet a read-only file.
        ReadOnlyGuard guard(path);
        if (!guard.active())
            QSKIP("cannot make a file read-only here");
        DatabaseManager db(path);
        NoteSearch search(db);
        // False although there is no index: a build that could not succeed is not asked for.
        QVERIFY(!search.needs_index_build());
        QVERIFY(!search.index_in_use());
        QCOMPARE(found(search, QStringLiteral("친구 놀이터"), std::nullopt), QStringList{"1:2024-03-01"});
        const QList<SearchResult> results =
            search.describe(QStringLiteral("미끄럼"), search.find(QStringLiteral("미끄럼"), 2));
        QCOMPARE(results.size(), 1);
        // A text this short is shown whole, without an ellipsis.
        QCOMPARE(results.first().excerpt, QStringLiteral("놀이터 미끄럼틀"));
        QCOMPARE(results.first().marks.size(), 1);
    }

    // The diary file stays one that any version opens: our triggers are
    // accepted, a stranger's under the same name is not.
    void strangerTriggerUnderOurNameIsRefused()
    {
        const QString path = path_of("stranger.db");
        {
            DatabaseManager db(path);
            write_fixtures(db);
            NoteSearch(db).build_search_index();
        }
        // The temporary manager closes at the end of this statement. If it threw, the refusal
        // below would say nothing about the stranger's trigger.
        DatabaseManager(path).get_users(); // ours: opens
        // Keeps the name and the event but changes the body: deleting one note would now delete
        // all users. A check of names alone would let it pass.
        RawDb(path).exec("DROP TRIGGER note_search_after_delete; CREATE TRIGGER note_search_after_delete "
                         "AFTER DELETE ON notes BEGIN DELETE FROM users; END");
        try {
            DatabaseManager db(path);
            QFAIL("a stranger's trigger was accepted");
        } catch (const StoreError& e) {
            // The message must name the trigger, so that a refusal for some other reason does not
            // count.
            QVERIFY2(e.message().contains(QStringLiteral("note_search_after_delete")), qPrintable(e.message()));
        }
    }

    void earlierYearsSameDay_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QStringList>("expected");
        // Of the notes written below, 2024-03-02 is another day, 2026-03-01 is later and
        // 2023-03-01 belongs to the other user. That leaves 2024 and 2021.
        QTest::newRow("nearest first, other days and later years left out")
            << "2025-03-01" << QStringList{"2024-03-01", "2021-03-01"};
        QTest::newRow("the day itself is not an earlier year") << "2024-03-01" << QStringList{"2021-03-01"};
        QTest::newRow("29 February of leap years") << "2028-02-29" << QStringList{"2024-02-29"};
        QTest::newRow("no earlier note") << "2025-07-07" << QStringList();
    }

    void earlierYearsSameDay()
    {
        QFETCH(QString, date);
        QFETCH(QStringList, expected);
        const QString path = path_of("years.db");
        if (!QFileInfo::exists(path)) {
            DatabaseManager db(path);
            db.add_user(FIXTURE_USER);
            db.add_user(QStringLiteral("다른 아이"));
            for (const char* d : {"2021-03-01", "2024-03-01", "2024-03-02", "2024-02-29", "2026-03-01"})
                save_simple(db, QString::fromLatin1(d), QStringLiteral("글"));
            // On the same day of the year but for user 2, so it would show up between 2024 and
            // 2021 if users were mixed.
            QVERIFY(save_over(db, 2, QStringLiteral("2023-03-01"), QString(), QString(), QString(), QString(),
                                 NO_MOODS, NO_MOODS, std::nullopt));
        }
        DatabaseManager db(path);
        QList<QDate> days;
        for (const QString& text : expected)
            days << day_of(text);
        QCOMPARE(db.earlier_years_same_day(1, day_of(date)), days);
    }

    void datesWithMoodWord_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QStringList>("expected");
        // In order of date, although the note of the 31st is saved before that of the 1st. April 1
        // has the word too but lies outside the month.
        QTest::newRow("a low word in a month") << "month" << "슬픈" << QStringList{"2024-03-01", "2024-03-31"};
        QTest::newRow("a high word in a year") << "year" << "기쁜" << QStringList{"2024-03-01", "2024-04-01"};
        QTest::newRow("one day") << "date" << "슬픈" << QStringList{"2024-03-01"};
        // Oldest first, unlike the search results. The note of 2023, left out for the year 2024,
        // is in here.
        QTest::newRow("all time") << "all" << "기쁜" << QStringList{"2023-03-01", "2024-03-01", "2024-04-01"};
        QTest::newRow("a word never chosen") << "all" << "화나는" << QStringList();
        // Mood words are compared whole: 기 begins 기쁜 but finds no day, where the text search would
        // have matched it.
        QTest::newRow("part of a word is not the word") << "all" << "기" << QStringList();
    }

    void datesWithMoodWord()
    {
        QFETCH(QString, mode);
        QFETCH(QString, word);
        QFETCH(QStringList, expected);
        const QString path = path_of("moods.db");
        if (!QFileInfo::exists(path)) {
            DatabaseManager db(path);
            db.add_user(FIXTURE_USER);
            db.add_user(QStringLiteral("다른 아이"));
            // A failing QVERIFY leaves only this lambda, not the test around it.
            const auto note = [&](qint64 user, const char* date, QStringList low, QStringList high) {
                QVERIFY(save_over(db, user, QString::fromLatin1(date), QString(), QString(), QString(), QString(),
                                     low, high, std::nullopt));
            };
            note(1, "2024-03-31", {"슬픈", "피곤한"}, {});
            note(1, "2024-03-01", {"슬픈"}, {"기쁜"});
            note(1, "2024-04-01", {"슬픈"}, {"행복한", "기쁜"});
            note(1, "2023-03-01", {}, {"기쁜"});
            // In the same month and with both words, so any answer that ignored the user would
            // gain 2024-03-15.
            note(2, "2024-03-15", {"슬픈"}, {"기쁜"});
        }
        DatabaseManager db(path);
        // All modes start from 2024-03-01, which gives March, the year 2024 or that one day; with
        // "all" it sets no limit.
        QCOMPARE(db.dates_with_mood_word(1, Period::from_mode(mode, QDate(2024, 3, 1)), word), expected);
    }
};

// Runs on a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestSearch)
#include "tst_search.moc"
