// Correcting a diary through the store: names renamed and removed, notes
// moved and deleted; whatever reads notes (search, calendar marks,
// statistics, earlier years) follows at once, and the file keeps its layout.
#include "store/database_manager.h"
#include "store/diary_backup.h"
#include "store/note_search.h"
#include "support/diaries.h"
#include "support/raw_db.h"
#include "support/search_index.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString HANEUL = QStringLiteral("하늘");
const QString BADA = QStringLiteral("바다");
const QString MOM = QStringLiteral("엄마");
const QString DAD = QStringLiteral("아빠");

// The fixed reference date keeps the period independent of the day the tests run.
const Period ALL_TIME = Period::from_mode(QStringLiteral("all"), QDate(2026, 1, 1));

// Gives 0 for a word that is not in the list, so a mood no longer listed and a mood counted zero
// times look the same to a test.
int count_of(const MoodCounts& counts, const QString& word)
{
    for (const auto& [counted, n] : counts) {
        if (counted == word)
            return n;
    }
    return 0;
}

QDate day(const char* text)
{
    return day_of(QString::fromLatin1(text));
}

// Runs a query and turns the results into "user date observer" strings, such as "하늘 2025-05-05
// 아빠". The order of the results is kept, so comparing with a list also checks the order in which
// they come.
QStringList found(NoteSearch& search, const QString& query)
{
    QStringList out;
    const QList<SearchHit> hits = search.find(query);
    for (const SearchResult& result : search.describe(query, hits))
        out << QStringLiteral("%1 %2 %3").arg(result.user_name, result.date, result.observer);
    return out;
}

// Flattens the schema into one string, a line for each table, index or trigger. Sorting by name
// makes two snapshots comparable whatever order the objects were created in; an index SQLite made
// by itself has NULL as its sql and simply ends its line early.
QString schema_of(const QString& path)
{
    QStringList lines;
    for (const QVariantList& row : RawDb(path).rows("SELECT type, name, sql FROM sqlite_master ORDER BY name"))
        lines << row.value(0).toString() + QLatin1Char(' ') + row.value(1).toString() + QLatin1Char(' ')
                     + row.value(2).toString();
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// Each test writes its own diary file and corrects it through DatabaseManager. It then looks at
// the result from several sides: the store's own reads, a search, and the raw tables through
// RawDb. Tests share nothing but the directory member, which is replaced before each one.
class TestCorrections : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;

    QString diary_path() const { return dir->filePath(QStringLiteral("DoranDiary.db")); }

    // 하늘 (1) with three notes by 엄마 and 아빠 on one day of three years;
    // 바다 (2) with one note; observers 엄마, 아빠 and 선생님 (who wrote nothing).
    std::unique_ptr<DatabaseManager> written_diary()
    {
        auto db = std::make_unique<DatabaseManager>(diary_path());
        // The tests use the literal ids 1 and 2, which come from the order of these two calls in
        // an empty diary. Swapping them, or adding a user before them, would point the tests at
        // the wrong notes.
        db->add_user(HANEUL);
        db->add_user(BADA);
        db->add_observer(MOM);
        db->add_observer(DAD);
        db->add_observer(QStringLiteral("선생님"));
        // The last two lists are the low and the high moods. "기쁜" is a high mood here and in the
        // 2025 note, which is where the count of 2 for user 1 comes from.
        save_over(*db, 1, note_of(QStringLiteral("2024-05-05"), MOM, QStringLiteral("놀이공원 갔다"), {}, {},
                                  {QStringLiteral("피곤한")}, {QStringLiteral("기쁜")}));
        save_over(*db, 1, note_of(QStringLiteral("2025-05-05"), DAD, QStringLiteral("자전거 배웠다"), {}, {}, {},
                                  {QStringLiteral("기쁜")}));
        save_over(*db, 1, note_of(QStringLiteral("2026-05-05"), MOM, QStringLiteral("비가 왔다")));
        save_over(*db, 2, note_of(QStringLiteral("2026-05-05"), DAD, QStringLiteral("바닷가 산책")));
        // The index is built once, after the notes are saved. The tests make their own NoteSearch
        // on the same database and search without building it again.
        NoteSearch search(*db);
        search.build_search_index();
        return db;
    }

private slots:
    void init()
    {
        // Runs before each test and each data row. Assigning the new directory destroys the
        // previous one, and QTemporaryDir removes its files with it, so no diary carries over.
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
    }

    void renamed_user_is_found_under_the_new_name()
    {
        auto db = written_diary();
        NoteSearch search(*db);
        // Searching once before the rename matters: the same NoteSearch is asked again afterwards,
        // so a name it had remembered from the first search would show up.
        QCOMPARE(found(search, QStringLiteral("자전거")), QStringList{QStringLiteral("하늘 2025-05-05 아빠")});
        const CorrectionResult result = db->rename_user(1, QStringLiteral("  하늘이 "));
        QCOMPARE(int(result.outcome), int(CorrectionOutcome::Done));
        // The result carries the name as stored, with the blanks around it trimmed: "  하늘이 "
        // becomes "하늘이".
        QCOMPARE(result.name, QStringLiteral("하늘이"));
        QCOMPARE(db->get_users().first().name, QStringLiteral("하늘이"));
        QCOMPARE(found(search, QStringLiteral("자전거")), QStringList{QStringLiteral("하늘이 2025-05-05 아빠")});
        // The notes stay the user's: marks, statistics and earlier years as before.
        QCOMPARE(db->get_dates_with_notes(1).size(), 3);
        QCOMPARE(count_of(db->get_mood_statistics_filtered(1, ALL_TIME).second, QStringLiteral("기쁜")), 2);
        // The day asked about is itself left out, and the nearest year comes first: 2025, then
        // 2024.
        QCOMPARE(db->earlier_years_same_day(1, day("2026-05-05")), (QList<QDate>{day("2025-05-05"), day("2024-05-05")}));
    }

    void renamed_observer_follows_into_every_note()
    {
        auto db = written_diary();
        NoteSearch search(*db);
        // Notes hold the observer as a name, not as an id, so the rename has to rewrite the two
        // notes by 엄마 (2024 and 2026) as well as the list, and leave the 2025 note by 아빠 alone.
        const CorrectionResult result = db->rename_observer(MOM, QStringLiteral("어머니"));
        QCOMPARE(int(result.outcome), int(CorrectionOutcome::Done));
        QStringList observers;
        for (const NamedEntry& entry : db->get_observers())
            observers << entry.name;
        // The renamed observer keeps its first place in the list instead of moving to the end.
        QCOMPARE(observers, (QStringList{QStringLiteral("어머니"), DAD, QStringLiteral("선생님")}));
        QCOMPARE(db->load_note(1, day("2024-05-05")).note->observer, QStringLiteral("어머니"));
        QCOMPARE(db->load_note(1, day("2026-05-05")).note->observer, QStringLiteral("어머니"));
        QCOMPARE(db->load_note(1, day("2025-05-05")).note->observer, DAD);
        QCOMPARE(found(search, QStringLiteral("어머니")),
                 (QStringList{QStringLiteral("하늘 2026-05-05 어머니"), QStringLiteral("하늘 2024-05-05 어머니")}));
        // None of the note texts contains 엄마, so a hit here could come only from an old observer
        // name left behind in the index or in a note.
        QVERIFY(found(search, MOM).isEmpty());
        QCOMPARE(search_index_differences(diary_path()), QString());
    }

    void observer_only_in_notes_is_renamed_there()
    {
        // Another tool wrote a name the list does not have.
        auto db = written_diary();
        save_over(*db, 2, note_of(QStringLiteral("2026-05-06"), QStringLiteral("할머니"), QStringLiteral("텃밭")));
        QCOMPARE(int(db->rename_observer(QStringLiteral("할머니"), QStringLiteral("외할머니")).outcome),
                 int(CorrectionOutcome::Done));
        QCOMPARE(db->load_note(2, day("2026-05-06")).note->observer, QStringLiteral("외할머니"));
        // The list still has its three names: neither saving the note nor renaming its observer
        // adds 할머니 or 외할머니 to it.
        QCOMPARE(db->get_observers().size(), 3);
        // NotFound is kept for a name that is in neither the list nor a note.
        QCOMPARE(int(db->rename_observer(QStringLiteral("없는 사람"), QStringLiteral("누구")).outcome),
                 int(CorrectionOutcome::NotFound));
    }

    void names_alike_are_refused_data()
    {
        // `observer` picks which of the two renames is called, and `other` is the existing name
        // the new one collides with. It is empty when the new name is refused for being blank,
        // since nothing collided.
        QTest::addColumn<bool>("observer");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("other");
        // 바다 and 아빠 are taken (users and observers); Latin names fold their case.
        QTest::newRow("user, same name") << false << BADA << int(CorrectionOutcome::NameAlike) << BADA;
        QTest::newRow("user, blanks around") << false << QStringLiteral(" 바다\t") << int(CorrectionOutcome::NameAlike) << BADA;
        // Normalization form D splits 바다 from two syllables into four separate letters. It looks
        // the same on screen but differs code point by code point, so a plain string comparison
        // would let it through.
        QTest::newRow("user, decomposed hangul") << false << BADA.normalized(QString::NormalizationForm_D)
                                                 << int(CorrectionOutcome::NameAlike) << BADA;
        QTest::newRow("user, only blanks") << false << QStringLiteral("  ") << int(CorrectionOutcome::EmptyName) << QString();
        QTest::newRow("observer, same name") << true << DAD << int(CorrectionOutcome::NameAlike) << DAD;
        QTest::newRow("observer, empty") << true << QString() << int(CorrectionOutcome::EmptyName) << QString();
        // "Mr. Kim" is not among the observers written_diary adds; the test body adds it before
        // the rename is tried.
        QTest::newRow("observer, other case") << true << QStringLiteral("MR. KIM") << int(CorrectionOutcome::NameAlike)
                                              << QStringLiteral("Mr. Kim");
    }
    void names_alike_are_refused()
    {
        QFETCH(bool, observer);
        QFETCH(QString, name);
        QFETCH(int, outcome);
        QFETCH(QString, other);
        auto db = written_diary();
        db->add_observer(QStringLiteral("Mr. Kim"));
        // Joins the names from users, observers and notes into one string, ten of them here (2 + 4
        // + 4). A refused rename that had already touched one of the three places would change it.
        const QString before = RawDb(diary_path()).rows("SELECT group_concat(name, '|') FROM (SELECT name FROM users "
                                                        "UNION ALL SELECT name FROM observers UNION ALL "
                                                        "SELECT observer_name FROM notes)")
                                   .value(0)
                                   .value(0)
                                   .toString();
        // Both renames start from a name that exists, 엄마 or 하늘, so a refusal can come only from
        // the new name.
        const CorrectionResult result = observer ? db->rename_observer(MOM, name) : db->rename_user(1, name);
        QCOMPARE(int(result.outcome), outcome);
        QCOMPARE(result.other, other);
        const QString after = RawDb(diary_path()).rows("SELECT group_concat(name, '|') FROM (SELECT name FROM users "
                                                       "UNION ALL SELECT name FROM observers UNION ALL "
                                                       "SELECT observer_name FROM notes)")
                                  .value(0)
                                  .value(0)
                                  .toString();
        QCOMPARE(after, before);
    }

    void a_name_may_change_its_own_case()
    {
        auto db = written_diary();
        const qint64 alex = *db->add_user(QStringLiteral("alex"));
        // "alex" and "Alex" are alike once case is folded, so the check for names alike has to
        // pass over the entry being renamed. Otherwise the name would collide with itself.
        QCOMPARE(int(db->rename_user(alex, QStringLiteral("Alex")).outcome), int(CorrectionOutcome::Done));
        QCOMPARE(db->get_users().last().name, QStringLiteral("Alex"));
    }

    void only_names_without_notes_are_removed()
    {
        auto db = written_diary();
        const qint64 typo = *db->add_user(QStringLiteral("하느"));
        CorrectionResult result = db->remove_user(1);
        QCOMPARE(int(result.outcome), int(CorrectionOutcome::HasNotes));
        // The refusal also says how many notes stand in the way: the three of 하늘.
        QCOMPARE(result.notes, 3);
        QCOMPARE(int(db->remove_observer(MOM).outcome), int(CorrectionOutcome::HasNotes));
        QCOMPARE(int(db->remove_user(typo).outcome), int(CorrectionOutcome::Done));
        QCOMPARE(int(db->remove_observer(QStringLiteral("선생님")).outcome), int(CorrectionOutcome::Done));
        QCOMPARE(db->get_users().size(), 2);
        QCOMPARE(db->get_observers().size(), 2);
        QCOMPARE(int(db->remove_user(typo).outcome), int(CorrectionOutcome::NotFound));
        // An id is never given again, so that a copy's notes keep their user.
        QCOMPARE(*db->add_user(QStringLiteral("새 이름")), typo + 1);
    }

    void moved_note_takes_its_marks_with_it()
    {
        auto db = written_diary();
        NoteSearch search(*db);
        const VersionedNote shown = db->load_note(1, day("2025-05-05"));
        // User and date change in one call. The version passed is that of the note as it was
        // shown, and the move is refused if the stored note no longer matches it.
        QCOMPARE(int(db->move_note(1, day("2025-05-05"), 2, day("2025-05-04"), shown.version).outcome),
                 int(CorrectionOutcome::Done));
        QVERIFY(!db->load_note(1, day("2025-05-05")).note);
        const VersionedNote moved = db->load_note(2, day("2025-05-04"));
        QVERIFY(moved.note);
        QCOMPARE(moved.note->emotion, QStringLiteral("자전거 배웠다"));
        QCOMPARE(moved.note->mood_high, QStringList{QStringLiteral("기쁜")});
        QCOMPARE(db->get_dates_with_notes(1), (QList<QDate>{day("2024-05-05"), day("2026-05-05")}));
        QVERIFY(db->get_dates_with_notes(2).contains(day("2025-05-04")));
        // The mood moves along with the note: user 1 drops from 2 to 1, and user 2, whose own note
        // has no moods, rises from 0 to 1.
        QCOMPARE(count_of(db->get_mood_statistics_filtered(1, ALL_TIME).second, QStringLiteral("기쁜")), 1);
        QCOMPARE(count_of(db->get_mood_statistics_filtered(2, ALL_TIME).second, QStringLiteral("기쁜")), 1);
        QCOMPARE(db->earlier_years_same_day(1, day("2026-05-05")), QList<QDate>{day("2024-05-05")});
        QCOMPARE(found(search, QStringLiteral("자전거")), QStringList{QStringLiteral("바다 2025-05-04 아빠")});
        QCOMPARE(search_index_differences(diary_path()), QString());
    }

    void a_move_needs_a_free_place_and_the_note_shown_data()
    {
        QTest::addColumn<QDate>("to_day");
        QTest::addColumn<qint64>("to_user");
        QTest::addColumn<bool>("changed_meanwhile");
        QTest::addColumn<int>("outcome");
        // The note being moved is user 1's of 2025-05-05. User 2 already has a note on 2026-05-05,
        // and in the next row user 1 has one on 2024-05-05; neither may be overwritten.
        QTest::newRow("place taken") << day("2026-05-05") << qint64(2) << false << int(CorrectionOutcome::PlaceTaken);
        QTest::newRow("own note elsewhere") << day("2024-05-05") << qint64(1) << false
                                            << int(CorrectionOutcome::PlaceTaken);
        QTest::newRow("no such user") << day("2026-01-01") << qint64(9) << false << int(CorrectionOutcome::NotFound);
        // The target day is free and the user exists, so the stale version is the only reason left
        // to refuse.
        QTest::newRow("changed meanwhile") << day("2026-01-01") << qint64(1) << true
                                           << int(CorrectionOutcome::ChangedMeanwhile);
    }
    void a_move_needs_a_free_place_and_the_note_shown()
    {
        QFETCH(QDate, to_day);
        QFETCH(qint64, to_user);
        QFETCH(bool, changed_meanwhile);
        QFETCH(int, outcome);
        auto db = written_diary();
        const VersionedNote shown = db->load_note(1, day("2025-05-05"));
        // Overwrites the note after its version was read, which leaves `shown.version` out of
        // date.
        if (changed_meanwhile)
            save_over(*db, 1, note_of(QStringLiteral("2025-05-05"), DAD, QStringLiteral("다른 창에서 고침")));
        // Taken after the overwrite above, so that the comparison at the end covers only what the
        // refused move did.
        const QList<QVariantList> before = RawDb(diary_path()).rows("SELECT user_id, date, emotion_text FROM notes");
        QCOMPARE(int(db->move_note(1, day("2025-05-05"), to_user, to_day, shown.version).outcome), outcome);
        QCOMPARE(RawDb(diary_path()).rows("SELECT user_id, date, emotion_text FROM notes"), before);
    }

    void deleted_note_is_gone_everywhere()
    {
        auto db = written_diary();
        NoteSearch search(*db);
        const VersionedNote shown = db->load_note(1, day("2024-05-05"));
        QCOMPARE(int(db->delete_note(1, day("2024-05-05"), shown.version).outcome), int(CorrectionOutcome::Done));
        QVERIFY(!db->load_note(1, day("2024-05-05")).note);
        QVERIFY(found(search, QStringLiteral("놀이공원")).isEmpty());
        QCOMPARE(db->get_dates_with_notes(1), (QList<QDate>{day("2025-05-05"), day("2026-05-05")}));
        // "피곤한" was a low mood of the deleted note alone, so its count falls to 0.
        QCOMPARE(count_of(db->get_mood_statistics_filtered(1, ALL_TIME).first, QStringLiteral("피곤한")), 0);
        QCOMPARE(db->earlier_years_same_day(1, day("2026-05-05")), QList<QDate>{day("2025-05-05")});
        QCOMPARE(search_index_differences(diary_path()), QString());
        // Deleted once: a second time finds nothing.
        QCOMPARE(int(db->delete_note(1, day("2024-05-05"), shown.version).outcome), int(CorrectionOutcome::NotFound));
    }

    void a_note_changed_meanwhile_is_not_deleted()
    {
        auto db = written_diary();
        const VersionedNote shown = db->load_note(1, day("2024-05-05"));
        save_over(*db, 1, note_of(QStringLiteral("2024-05-05"), MOM, QStringLiteral("다른 창에서 고침")));
        QCOMPARE(int(db->delete_note(1, day("2024-05-05"), shown.version).outcome),
                 int(CorrectionOutcome::ChangedMeanwhile));
        QCOMPARE(db->load_note(1, day("2024-05-05")).note->emotion, QStringLiteral("다른 창에서 고침"));
    }

    void a_damaged_diary_takes_no_correction()
    {
        auto db = written_diary();
        const VersionedNote shown = db->load_note(1, day("2024-05-05"));
        // Users and observers get an empty third column because the parts of a UNION ALL must have
        // the same number of columns.
        const QList<QVariantList> before = RawDb(diary_path()).rows(
            "SELECT user_id, date, observer_name FROM notes UNION ALL SELECT id, name, '' FROM users "
            "UNION ALL SELECT id, name, '' FROM observers");
        // Only this DatabaseManager is told of the damage; the file itself stays whole, so RawDb
        // can still read it for the comparison at the end.
        db->mark_damaged(QStringLiteral("database disk image is malformed"));
        // The calls use names, users and notes that exist. User 2 has a note and could not be
        // removed anyway, yet that call too must throw for the damage instead of returning
        // HasNotes.
        const std::function<void()> corrections[] = {
            [&] { db->rename_user(1, QStringLiteral("새 이름")); },
            [&] { db->rename_observer(MOM, QStringLiteral("새 이름")); },
            [&] { db->remove_observer(QStringLiteral("선생님")); },
            [&] { db->remove_user(2); },
            [&] { db->move_note(1, day("2024-05-05"), 1, day("2024-05-06"), shown.version); },
            [&] { db->delete_note(1, day("2024-05-05"), shown.version); },
        };
        for (const auto& correct : corrections) {
            try {
                correct();
                QFAIL("a damaged diary took a correction");
            } catch (const StoreError& e) {
                // Only the start of the message is compared, which leaves open what follows it.
                QVERIFY(e.message().startsWith(QStringLiteral("일기 파일이 손상되어 읽기 전용으로 열려 있습니다.")));
            }
        }
        QCOMPARE(RawDb(diary_path()).rows("SELECT user_id, date, observer_name FROM notes UNION ALL "
                                          "SELECT id, name, '' FROM users UNION ALL SELECT id, name, '' FROM observers"),
                 before);
    }

    void corrected_diary_keeps_its_layout()
    {
        // Older versions open a diary whose tables, columns, indexes and
        // triggers are the ones they know: corrections add none.
        QString before;
        {
            auto db = written_diary();
            // Taken after written_diary has built the search index, so whatever the index needs in
            // the schema is already part of the snapshot.
            before = schema_of(diary_path());
            db->rename_user(1, QStringLiteral("하늘이"));
            db->rename_observer(MOM, QStringLiteral("어머니"));
            db->remove_observer(QStringLiteral("선생님"));
            // The version is loaded within the call itself, after the renames, so it is that of
            // the note as it stands now.
            db->move_note(1, day("2025-05-05"), 1, day("2025-05-06"), db->load_note(1, day("2025-05-05")).version);
            db->delete_note(2, day("2026-05-05"), db->load_note(2, day("2026-05-05")).version);
        }
        QCOMPARE(schema_of(diary_path()), before);
        // The first DatabaseManager was closed at the end of the block above, so this one opens
        // the corrected file afresh.
        DatabaseManager reopened(diary_path());
        QVERIFY(!reopened.damaged());
        // Still three: user 1's note only moved to another day, and the deleted note was user 2's.
        QCOMPARE(reopened.get_dates_with_notes(1).size(), 3);
        QCOMPARE(RawDb(diary_path()).rows("PRAGMA integrity_check").value(0).value(0).toString(), QStringLiteral("ok"));
    }

    void copy_before_a_delete_is_listed_and_kept()
    {
        auto db = written_diary();
        const DiaryBackup backup(diary_path());
        const QDateTime now(QDate(2026, 5, 5), QTime(9, 30));
        // The time is passed in, not taken from the clock, so the test can make copies two minutes
        // and whole days apart without waiting.
        const BackupOutcome first = backup.make_copy_before_change(now);
        QCOMPARE(int(first.status), int(BackupStatus::Done));
        // Asked again the same day, it is made again: each deletion has its own.
        const BackupOutcome second = backup.make_copy_before_change(now.addSecs(120));
        QCOMPARE(int(second.status), int(BackupStatus::Done));
        const QList<BackupEntry> listed = backup.list_copies();
        QCOMPARE(listed.size(), 2);
        // The newest copy is listed first, so this is the one made at 9:32.
        QCOMPARE(listed.first().path, QFileInfo(second.path).absoluteFilePath());
        QCOMPARE(int(listed.first().kind), int(BackupEntry::Kind::BeforeDelete));
        // The copy holds the whole diary, three notes of user 1 and one of user 2, not just a note
        // about to be deleted.
        QCOMPARE(listed.first().notes, 4);
        QVERIFY(QFileInfo(second.path).fileName().endsWith(QStringLiteral("-지우기-전.db")));
        // No day's automatic copy, and no retention deletes them: a copy
        // that holds a deleted note stays until it is removed by hand.
        QVERIFY(!backup.made_on(now.date()));
        QVERIFY(backup.automatic_copies().isEmpty());
        // Settings that keep as little as possible, so that a copy retention is able to delete
        // would go.
        BackupSettings keep_one;
        keep_one.retention.always_kept = 1;
        keep_one.retention.daily = 1;
        keep_one.retention.weekly = 0;
        keep_one.retention.size_factor = 1;
        const DiaryBackup strict(diary_path(), keep_one);
        QCOMPARE(int(strict.make_daily_copy(now.addDays(1)).status), int(BackupStatus::Done));
        QCOMPARE(int(strict.make_daily_copy(now.addDays(2)).status), int(BackupStatus::Done));
        // Three are left: both copies made before a delete, and one daily copy. The daily copy of
        // the second day has pushed out that of the first, which shows that retention did run.
        QCOMPARE(backup.list_copies().size(), 3);
    }
};

QTEST_GUILESS_MAIN(TestCorrections)
#include "tst_corrections.moc"
