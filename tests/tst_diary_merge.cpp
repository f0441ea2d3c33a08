// Bringing another diary's notes into the open one, through the store: what
// the preview finds, what each answer writes, names matched by their key,
// other files refused untouched, and the copies sync tools leave beside a
// diary.
#include "store/database_manager.h"
#include "store/diary_backup.h"
#include "store/diary_merge.h"
#include "store/note_search.h"
#include "support/backups.h"
#include "support/diaries.h"
#include "support/faulty_vfs.h"
#include "support/files.h"
#include "support/raw_db.h"
#include "support/search_index.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString DAY = QStringLiteral("2026-03-02");

std::optional<QByteArray> photo_of(int seed)
{
    if (seed == 0)
        return std::nullopt;
    // Seeds 1 and 2 give photos of one size that differ from their first byte.
    return noise(seed <= 2 ? 30'000 : 30'000 + seed * 1000, quint32(seed));
}

// A diary with the child and observer of the fixture and, when `emotion`
// is not null, that child's note of DAY.
void make_with_note(const QString& path, const QString& emotion, int photo_seed,
                    const QString& user = FIXTURE_USER, const QString& observer = FIXTURE_OBSERVER)
{
    DatabaseManager db(path);
    const qint64 id = *db.add_user(user);
    db.add_observer(observer);
    if (!emotion.isNull())
        QVERIFY(save_over(db, id, DAY, observer, emotion, QStringLiteral("다짐"), QString(), {QStringLiteral("슬픈")},
                          {QStringLiteral("기쁜")}, photo_of(photo_seed)));
}

// What sqlite_master says of the tables every version of the program reads.
QList<QVariantList> old_tables(const QString& path)
{
    return RawDb(path).rows("SELECT type, name, sql FROM sqlite_master "
                            "WHERE tbl_name IN ('users', 'observers', 'notes') AND type != 'trigger' ORDER BY name");
}

} // namespace

class TestDiaryMerge : public QObject
{
    Q_OBJECT

private slots:
    void eachCaseAndAnswer_data()
    {
        QTest::addColumn<QString>("here");       // null: no note here
        QTest::addColumn<int>("here_photo");     // seed, 0: none
        QTest::addColumn<QString>("there");
        QTest::addColumn<int>("there_photo");
        QTest::addColumn<int>("kind");           // of the one item; -1: no item
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("photo_from_there");
        QTest::addColumn<QString>("emotion");    // afterwards; null: no note
        QTest::addColumn<int>("photo");
        QTest::addColumn<QList<int>>("counts");  // added, kept, same, conflicts
        QTest::addColumn<QList<int>>("written"); // added, replaced, joined

        const QString a = QStringLiteral("놀이터에서 그네를 탔다");
        const QString b = QStringLiteral("할머니 댁에 갔다");
        const int none = -1;
        const int undecided = int(MergeChoice::Undecided);
        QTest::newRow("only here") << a << 3 << QString() << 0 << none << undecided << false << a << 3
                                   << QList<int>{0, 1, 0, 0} << QList<int>{0, 0, 0};
        QTest::newRow("only there") << QString() << 0 << b << 4 << int(MergeKind::Added) << undecided << false << b << 4
                                    << QList<int>{1, 0, 0, 0} << QList<int>{1, 0, 0};
        QTest::newRow("identical") << a << 3 << a << 3 << none << undecided << false << a << 3
                                   << QList<int>{0, 0, 1, 0} << QList<int>{0, 0, 0};
        QTest::newRow("texts differ, this one") << a << 3 << b << 4 << int(MergeKind::Conflict) << int(MergeChoice::Here)
                                               << false << a << 3 << QList<int>{0, 0, 0, 1} << QList<int>{0, 0, 0};
        QTest::newRow("texts differ, the other") << a << 3 << b << 4 << int(MergeKind::Conflict)
                                                << int(MergeChoice::There) << false << b << 4
                                                << QList<int>{0, 0, 0, 1} << QList<int>{0, 1, 0};
        QTest::newRow("texts differ, both, this photo")
            << a << 3 << b << 4 << int(MergeKind::Conflict) << int(MergeChoice::Both) << false
            << a + QStringLiteral("\n\n") + b << 3 << QList<int>{0, 0, 0, 1} << QList<int>{0, 0, 1};
        QTest::newRow("only the photos differ, same size")
            << a << 1 << a << 2 << int(MergeKind::Conflict) << int(MergeChoice::Both) << true << a << 2
            << QList<int>{0, 0, 0, 1} << QList<int>{0, 0, 1};
        QTest::newRow("a photo only there") << a << 0 << a << 4 << int(MergeKind::Conflict) << int(MergeChoice::There)
                                           << false << a << 4 << QList<int>{0, 0, 0, 1} << QList<int>{0, 1, 0};
    }

    void eachCaseAndAnswer()
    {
        QFETCH(QString, here);
        QFETCH(int, here_photo);
        QFETCH(QString, there);
        QFETCH(int, there_photo);
        QFETCH(int, kind);
        QFETCH(int, choice);
        QFETCH(bool, photo_from_there);
        QFETCH(QString, emotion);
        QFETCH(int, photo);
        QFETCH(QList<int>, counts);
        QFETCH(QList<int>, written);

        QTemporaryDir dir;
        const QString here_path = dir.filePath(QStringLiteral("DoranDiary.db"));
        const QString there_path = dir.filePath(QStringLiteral("laptop.db"));
        make_with_note(here_path, here, here_photo);
        make_with_note(there_path, there, there_photo);
        const QByteArray other_bytes = file_bytes(there_path);

        DatabaseManager db(here_path);
        NoteSearch(db).build_search_index();
        const MergePreview preview = preview_merge(db, there_path);
        QCOMPARE((QList<int>{preview.added, preview.kept, preview.same, preview.conflicts}), counts);
        QCOMPARE(preview.items.size(), kind < 0 ? 0 : 1);
        QHash<int, MergeDecision> decisions;
        if (kind >= 0) {
            const MergeItem& item = preview.items.first();
            QCOMPARE(int(item.kind), kind);
            QCOMPARE(item.user, FIXTURE_USER);
            QCOMPARE(item.date, day_of(DAY));
            QCOMPARE(item.here.has_value(), !here.isNull());
            QVERIFY(item.there);
            QCOMPARE(item.there->note_without_photo.emotion, there);
            QVERIFY(!item.there->note_without_photo.photo_data);
            QCOMPARE(item.there->has_photo, there_photo != 0);
            // Thumbnails are read on demand, each from its own side.
            QCOMPARE(merge_photo(db, preview, 0, true), photo_of(there_photo));
            if (item.here)
                QCOMPARE(merge_photo(db, preview, 0, false), photo_of(here_photo));
            decisions.insert(0, {MergeChoice(choice), photo_from_there});
        }

        const MergeResult result = apply_merge(db, preview, decisions);
        QVERIFY2(result.done, qPrintable(result.reason));
        QCOMPARE((QList<int>{result.added, result.replaced, result.joined}), written);
        const std::optional<NoteData> note = stored_note(db, 1, DAY);
        QCOMPARE(note.has_value(), !emotion.isNull());
        if (note) {
            QCOMPARE(note->emotion, emotion);
            QCOMPARE(note->photo_data, photo_of(photo));
            QCOMPARE(note->observer, FIXTURE_OBSERVER);
        }
        // The calendar's marks and the search follow.
        QCOMPARE(db.get_dates_with_notes(1).size(), note ? 1 : 0);
        QCOMPARE(search_index_differences(here_path), QString());
        if (!emotion.isNull())
            QCOMPARE(NoteSearch(db).find(emotion.right(4)).size(), 1);
        QCOMPARE(file_bytes(there_path), other_bytes);

        // Everything is settled: merging the same file again has nothing to do.
        const MergePreview again = preview_merge(db, there_path);
        QCOMPARE(again.items.size(), 0);
        QCOMPARE(again.conflicts, 0);
        QCOMPARE(again.added, 0);
    }

    void namesMatchedByKey_data()
    {
        QTest::addColumn<QString>("here_user");
        QTest::addColumn<QString>("there_user");
        QTest::addColumn<QString>("here_observer");
        QTest::addColumn<QString>("there_observer");
        QTest::addColumn<QStringList>("new_users");
        QTest::addColumn<QStringList>("new_observers");

        const QString decomposed = QStringLiteral("하늘").normalized(QString::NormalizationForm_D);
        QTest::newRow("same names") << FIXTURE_USER << FIXTURE_USER << FIXTURE_OBSERVER << FIXTURE_OBSERVER
                                    << QStringList() << QStringList();
        QTest::newRow("letter case") << QStringLiteral("Alex") << QStringLiteral("alex") << QStringLiteral("Mom")
                                     << QStringLiteral("MOM") << QStringList() << QStringList();
        QTest::newRow("blanks around") << FIXTURE_USER << QStringLiteral(" 하늘  ") << FIXTURE_OBSERVER
                                       << QStringLiteral("엄마 ") << QStringList() << QStringList();
        QTest::newRow("Hangul in letters") << FIXTURE_USER << decomposed << FIXTURE_OBSERVER << FIXTURE_OBSERVER
                                           << QStringList() << QStringList();
        QTest::newRow("a child and an observer only there")
            << FIXTURE_USER << QStringLiteral("바다") << FIXTURE_OBSERVER << QStringLiteral("선생님")
            << QStringList{QStringLiteral("바다")} << QStringList{QStringLiteral("선생님")};
    }

    void namesMatchedByKey()
    {
        QFETCH(QString, here_user);
        QFETCH(QString, there_user);
        QFETCH(QString, here_observer);
        QFETCH(QString, there_observer);
        QFETCH(QStringList, new_users);
        QFETCH(QStringList, new_observers);

        QTemporaryDir dir;
        const QString here_path = dir.filePath(QStringLiteral("DoranDiary.db"));
        const QString there_path = dir.filePath(QStringLiteral("other.db"));
        make_with_note(here_path, QString(), 0, here_user, here_observer);
        make_with_note(there_path, QStringLiteral("바닷가 모래성"), 5, there_user, there_observer);

        DatabaseManager db(here_path);
        const MergePreview preview = preview_merge(db, there_path);
        QCOMPARE(preview.new_users, new_users);
        QCOMPARE(preview.new_observers, new_observers);
        QCOMPARE(preview.added, 1);
        QVERIFY(apply_merge(db, preview, {}).done);

        const QList<NamedEntry> users = db.get_users();
        QCOMPARE(users.size(), 1 + new_users.size());
        QCOMPARE(db.get_observers().size(), 1 + new_observers.size());
        // The note is the matching child's, its observer spelled as this diary spells them.
        const NamedEntry child = users.at(new_users.isEmpty() ? 0 : 1);
        QCOMPARE(child.name, new_users.isEmpty() ? here_user : new_users.first());
        const std::optional<NoteData> note = stored_note(db, child.id, DAY);
        QVERIFY(note);
        QCOMPARE(note->emotion, QStringLiteral("바닷가 모래성"));
        QCOMPARE(note->observer, new_observers.isEmpty() ? here_observer : new_observers.first());
        QCOMPARE(preview_merge(db, there_path).added, 0);
    }

    // Two computers that began from one file: a note changed on one side
    // only is taken without asking, in both directions; a note deleted on
    // one side is not brought back; only a note changed on both sides is asked about.
    void changesOnOneSideNeedNoAnswer()
    {
        QTemporaryDir dir;
        const QString school = dir.filePath(QStringLiteral("DoranDiary.db"));
        const QString home = dir.filePath(QStringLiteral("home.db"));
        {
            DatabaseManager db(school);
            db.add_user(FIXTURE_USER);
            db.add_observer(FIXTURE_OBSERVER);
            for (int day = 1; day <= 4; ++day)
                QVERIFY(save_over(db, 1, QStringLiteral("2026-03-0%1").arg(day), FIXTURE_OBSERVER,
                                  QStringLiteral("처음 %1").arg(day), {}, {}, {}, {}, photo_of(day + 2)));
        }
        QVERIFY(QFile::copy(school, home));
        {
            DatabaseManager db(school);
            QVERIFY(save_over(db, 1, QStringLiteral("2026-03-01"), FIXTURE_OBSERVER, QStringLiteral("학교에서 고침"),
                              {}, {}, {}, {}, photo_of(3)));
            QCOMPARE(int(db.delete_note(1, day_of(QStringLiteral("2026-03-03")),
                                        db.load_note(1, day_of(QStringLiteral("2026-03-03"))).version)
                             .outcome),
                     int(CorrectionOutcome::Done));
            QVERIFY(save_over(db, 1, QStringLiteral("2026-03-04"), FIXTURE_OBSERVER, QStringLiteral("학교 넷째 날"),
                              {}, {}, {}, {}, photo_of(6)));
        }
        {
            DatabaseManager db(home);
            QVERIFY(save_over(db, 1, QStringLiteral("2026-03-02"), FIXTURE_OBSERVER, QStringLiteral("집에서 고침"),
                              {}, {}, {}, {}, photo_of(4)));
            QVERIFY(save_over(db, 1, QStringLiteral("2026-03-04"), FIXTURE_OBSERVER, QStringLiteral("집 넷째 날"),
                              {}, {}, {}, {}, photo_of(6)));
        }

        DatabaseManager db(school);
        const MergePreview preview = preview_merge(db, home);
        QCOMPARE((QList<int>{preview.added, preview.kept, preview.same, preview.conflicts}),
                 (QList<int>{1, 2, 0, 1}));
        QCOMPARE(preview.items.size(), 2);
        QCOMPARE(preview.items.at(0).stored_date, QStringLiteral("2026-03-02"));
        QCOMPARE(int(preview.items.at(0).kind), int(MergeKind::Added));
        QVERIFY(preview.items.at(0).here);
        QCOMPARE(int(preview.items.at(1).kind), int(MergeKind::Conflict));
        const MergeResult result = apply_merge(db, preview, {{1, {MergeChoice::Both, false}}});
        QVERIFY2(result.done, qPrintable(result.reason));
        QCOMPARE(result.replaced, 1);
        QCOMPARE(stored_note(db, 1, QStringLiteral("2026-03-01"))->emotion, QStringLiteral("학교에서 고침"));
        QCOMPARE(stored_note(db, 1, QStringLiteral("2026-03-02"))->emotion, QStringLiteral("집에서 고침"));
        QVERIFY(!stored_note(db, 1, QStringLiteral("2026-03-03")));
        QCOMPARE(stored_note(db, 1, QStringLiteral("2026-03-04"))->emotion,
                 QStringLiteral("학교 넷째 날\n\n집 넷째 날"));
        QCOMPARE(preview_merge(db, home).items.size(), 0);

        // And back at home: everything the school decided comes without a question.
        DatabaseManager at_home(home);
        const MergePreview back = preview_merge(at_home, school);
        QCOMPARE(back.conflicts, 0);
        QVERIFY(apply_merge(at_home, back, {}).done);
        for (int day = 1; day <= 4; ++day) {
            const QString date = QStringLiteral("2026-03-0%1").arg(day);
            const std::optional<NoteData> mine = stored_note(at_home, 1, date);
            const std::optional<NoteData> theirs = stored_note(db, 1, date);
            QCOMPARE(mine.has_value(), theirs.has_value() || day == 3);
            if (theirs)
                QCOMPARE(mine->emotion, theirs->emotion);
        }
    }

    void undecidedOrChangedWritesNothing()
    {
        QTemporaryDir dir;
        const QString here_path = dir.filePath(QStringLiteral("DoranDiary.db"));
        const QString there_path = dir.filePath(QStringLiteral("other.db"));
        make_with_note(here_path, QStringLiteral("이쪽"), 3);
        make_with_note(there_path, QStringLiteral("저쪽"), 4);
        {
            DatabaseManager db(there_path);
            QVERIFY(save_over(db, 1, QStringLiteral("2026-03-05"), FIXTURE_OBSERVER, QStringLiteral("저쪽만"), {}, {},
                              {}, {}, std::nullopt));
        }
        DatabaseManager db(here_path);
        const MergePreview preview = preview_merge(db, there_path);
        QCOMPARE(preview.conflicts, 1);
        const QByteArray before = file_bytes(here_path);

        MergeResult result = apply_merge(db, preview, {});
        QVERIFY(!result.done);
        QVERIFY(result.reason.contains(QStringLiteral("정하지 않은")));
        QCOMPARE(file_bytes(here_path), before);

        // A save here after the preview: the answers were given about another note.
        QVERIFY(save_over(db, 1, DAY, FIXTURE_OBSERVER, QStringLiteral("그사이 고침"), {}, {}, {}, {}, std::nullopt));
        const QList<QVariantList> notes = all_notes(here_path);
        result = apply_merge(db, preview, {{0, {MergeChoice::There, false}}});
        QVERIFY(!result.done);
        QVERIFY(result.reason.contains(QStringLiteral("다시 미리")));
        QCOMPARE(all_notes(here_path), notes);
    }

    void fullDiskLeavesDiaryAsItWas()
    {
        QTemporaryDir dir;
        const QString here_path = dir.filePath(QStringLiteral("DoranDiary.db"));
        const QString there_path = dir.filePath(QStringLiteral("other.db"));
        make_with_note(here_path, QStringLiteral("이쪽"), 3);
        make_large_diary(there_path, 30, 50'000);
        const QList<QVariantList> notes = all_notes(here_path);
        FaultyVfs::Installed faulty;
        DatabaseManager db(here_path);
        const MergePreview preview = preview_merge(db, there_path);
        QCOMPARE(preview.added, 30);
        FaultyVfs::set_free_bytes(600'000);
        const MergeResult result = apply_merge(db, preview, {{0, {MergeChoice::There, false}}});
        FaultyVfs::heal();
        QVERIFY(!result.done);
        QVERIFY(!result.reason.isEmpty());
        QCOMPARE(all_notes(here_path), notes);
        QCOMPARE(integrity_of(here_path), QStringLiteral("ok"));
        // With room again it goes through.
        QVERIFY(apply_merge(db, preview, {}).done);
        QCOMPARE(db.get_dates_with_notes(1).size(), 31);
    }

    void otherFileRefusedUntouched_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("words");
        QTest::newRow("missing") << QStringLiteral("missing") << QStringLiteral("파일이 없습니다");
        QTest::newRow("empty file") << QStringLiteral("empty") << QStringLiteral("도란일기 데이터베이스가 아닙니다");
        QTest::newRow("text file") << QStringLiteral("text") << QStringLiteral("도란일기 데이터베이스가 아닙니다");
        QTest::newRow("another program's database") << QStringLiteral("foreign")
                                                    << QStringLiteral("도란일기 데이터베이스가 아닙니다");
        QTest::newRow("a stranger's trigger") << QStringLiteral("trigger")
                                              << QStringLiteral("알 수 없는 트리거");
        QTest::newRow("damaged pages") << QStringLiteral("damaged") << QStringLiteral("손상");
        QTest::newRow("a folder") << QStringLiteral("folder") << QStringLiteral("도란일기 데이터베이스가 아닙니다");
        QTest::newRow("the open diary itself") << QStringLiteral("itself") << QStringLiteral("지금 쓰고 있는");
    }

    void otherFileRefusedUntouched()
    {
        QFETCH(QString, kind);
        QFETCH(QString, words);
        QTemporaryDir dir;
        const QString here_path = dir.filePath(QStringLiteral("DoranDiary.db"));
        make_with_note(here_path, QStringLiteral("이쪽"), 3);
        const QString other_dir = dir.filePath(QStringLiteral("other"));
        QDir().mkpath(other_dir);
        QString other = QDir(other_dir).filePath(QStringLiteral("other.db"));
        if (kind == QLatin1String("empty"))
            write_file(other, {});
        else if (kind == QLatin1String("text"))
            write_file(other, QByteArray("이것은 일기가 아닙니다\n").repeated(300));
        else if (kind == QLatin1String("foreign"))
            RawDb(other).exec("CREATE TABLE notes (title TEXT, body TEXT); INSERT INTO notes VALUES ('a', 'b')");
        else if (kind == QLatin1String("trigger")) {
            make_with_note(other, QStringLiteral("저쪽"), 0);
            RawDb(other).exec("CREATE TRIGGER keep_out BEFORE INSERT ON notes BEGIN SELECT 1; END");
        } else if (kind == QLatin1String("damaged")) {
            make_large_diary(other, 20, 20'000);
            // The pages of the tables' roots, which every reading meets.
            for (int page = 2; page <= 6; ++page)
                overwrite_page(other, page, quint32(page));
        } else if (kind == QLatin1String("folder"))
            QDir().mkpath(other);
        else if (kind == QLatin1String("itself"))
            other = here_path;
        const QStringList listing = entries(other_dir);
        const QByteArray bytes = QFileInfo(other).isFile() ? file_bytes(other) : QByteArray();
        const QList<QVariantList> notes = all_notes(here_path);

        DatabaseManager db(here_path);
        try {
            preview_merge(db, other);
            QFAIL("refused file was read as a diary");
        } catch (const StoreError& e) {
            QVERIFY2(e.message().contains(words), qPrintable(e.message()));
        }
        QCOMPARE(entries(other_dir), listing);
        QCOMPARE(QFileInfo(other).isFile() ? file_bytes(other) : QByteArray(), bytes);
        QCOMPARE(all_notes(here_path), notes);
    }

    // Read and merged, yet nothing beside it or in it changes: not even the
    // files a diary in write-ahead mode gets when it is opened.
    void otherFileNeverChanged_data()
    {
        QTest::addColumn<bool>("wal");
        QTest::newRow("rollback journal") << false;
        QTest::newRow("write-ahead log") << true;
    }

    void otherFileNeverChanged()
    {
        QFETCH(bool, wal);
        QTemporaryDir dir;
        const QString here_path = dir.filePath(QStringLiteral("DoranDiary.db"));
        const QString other_dir = dir.filePath(QStringLiteral("sync"));
        QDir().mkpath(other_dir);
        const QString other = QDir(other_dir).filePath(QStringLiteral("DoranDiary (1).db"));
        make_with_note(here_path, QString(), 0);
        make_with_note(other, QStringLiteral("저쪽"), 4);
        if (wal)
            RawDb(other).exec("PRAGMA journal_mode = WAL");
        const QStringList listing = entries(other_dir);
        const QByteArray bytes = file_bytes(other);

        DatabaseManager db(here_path);
        const MergePreview preview = preview_merge(db, other);
        QCOMPARE(preview.added, 1);
        QVERIFY(merge_photo(db, preview, 0, true));
        QVERIFY(apply_merge(db, preview, {}).done);
        QCOMPARE(entries(other_dir), listing);
        QCOMPARE(file_bytes(other), bytes);
    }

    void mergedDiaryKeepsOldTables()
    {
        QTemporaryDir dir;
        const QString here_path = copy_test_data(QStringLiteral("old_layout.db"), dir.filePath(QStringLiteral("old.db")));
        const QString there_path = dir.filePath(QStringLiteral("other.db"));
        make_with_note(there_path, QStringLiteral("새 기록"), 4);
        {
            DatabaseManager upgraded(here_path);
        }
        const QList<QVariantList> before = old_tables(here_path);
        {
            DatabaseManager db(here_path);
            const MergePreview preview = preview_merge(db, there_path);
            QVERIFY(apply_merge(db, preview, {}).done);
        }
        QCOMPARE(old_tables(here_path), before);
        // No trigger or view of a new kind, which an older version would take for a stranger's.
        QCOMPARE(RawDb(here_path)
                     .rows("SELECT name FROM sqlite_master WHERE type IN ('trigger', 'view') "
                           "AND name NOT LIKE 'note\\_search\\_%' ESCAPE '\\'")
                     .size(),
                 0);
        QCOMPARE(integrity_of(here_path), QStringLiteral("ok"));
        DatabaseManager reopened(here_path);
        QVERIFY(!reopened.damaged());
    }

    // The copy made before a merge: listed for restoring as its own kind,
    // holding the diary as it was, and never deleted by the daily rules.
    void copyBeforeMergeListedAndKept()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("DoranDiary.db"));
        make_with_note(path, QStringLiteral("합치기 전"), 3);
        const QList<QVariantList> notes = all_notes(path);
        const QDateTime now(QDate(2026, 12, 18), QTime(10, 10));
        const BackupOutcome copy = DiaryBackup(path).make_copy_before_merge(now);
        QCOMPARE(int(copy.status), int(BackupStatus::Done));
        QCOMPARE(QFileInfo(copy.path).fileName(), QStringLiteral("DoranDiary-2026-12-18-1010-1번-합치기-전.db"));
        QCOMPARE(all_notes(copy.path), notes);

        BackupSettings keep_one;
        keep_one.retention.always_kept = 1;
        keep_one.retention.daily = 1;
        keep_one.retention.weekly = 0;
        keep_one.retention.size_factor = 1;
        const DiaryBackup strict(path, keep_one);
        for (int day = 1; day <= 3; ++day)
            QCOMPARE(int(strict.make_daily_copy(now.addDays(day)).status), int(BackupStatus::Done));
        const QList<BackupEntry> listed = strict.list_copies();
        QCOMPARE(listed.size(), 2);
        QCOMPARE(int(listed.last().kind), int(BackupEntry::Kind::BeforeMerge));
        QCOMPARE(listed.last().path, QFileInfo(copy.path).absoluteFilePath());
        QCOMPARE(listed.last().notes, 1);
    }

    void conflictCopiesFound_data()
    {
        QTest::addColumn<QString>("diary");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("found");

        const QString d = QStringLiteral("DoranDiary.db");
        QTest::newRow("Syncthing") << d << QStringLiteral("DoranDiary.sync-conflict-20261218-101010-ABCDEFG.db") << true;
        QTest::newRow("Nextcloud") << d << QStringLiteral("DoranDiary (conflicted copy 2026-12-18 101010).db") << true;
        QTest::newRow("Nextcloud with user") << d << QStringLiteral("DoranDiary (conflicted copy 민지 2026-12-18 101010).db") << true;
        QTest::newRow("Dropbox") << d << QStringLiteral("DoranDiary (Name's conflicted copy 2026-12-18).db") << true;
        QTest::newRow("Dropbox, second of a day") << d << QStringLiteral("DoranDiary (Name's conflicted copy 2026-12-18 (1)).db") << true;
        QTest::newRow("Google Drive") << d << QStringLiteral("DoranDiary (1).db") << true;
        QTest::newRow("OneDrive") << d << QStringLiteral("DoranDiary-PCNAME.db") << true;
        QTest::newRow("name with pattern letters") << QStringLiteral("우리 [집]*?.db")
                                                   << QStringLiteral("우리 [집]*?.sync-conflict-20261218-101010-ABCDEFG.db") << true;

        QTest::newRow("another diary's copy") << d << QStringLiteral("Other (1).db") << false;
        QTest::newRow("a pattern would match it") << QStringLiteral("우리 [집]*?.db") << QStringLiteral("우리 집X.sync-conflict-20261218-101010-ABCDEFG.db") << false;
        QTest::newRow("Syncthing, short device") << d << QStringLiteral("DoranDiary.sync-conflict-20261218-101010-ABC.db") << false;
        QTest::newRow("no date") << d << QStringLiteral("DoranDiary (conflicted copy).db") << false;
        QTest::newRow("not a number") << d << QStringLiteral("DoranDiary (x).db") << false;
        QTest::newRow("another ending") << d << QStringLiteral("DoranDiary (1).db.txt") << false;
        QTest::newRow("a copy made on request") << d << QStringLiteral("DoranDiary-백업-2026-12-18.db") << false;
        QTest::newRow("digits only after the hyphen") << d << QStringLiteral("DoranDiary-2026.db") << false;
        QTest::newRow("journal") << d << QStringLiteral("DoranDiary.db-journal") << false;
        QTest::newRow("name run on") << d << QStringLiteral("DoranDiary2.db") << false;
    }

    void conflictCopiesFound()
    {
        QFETCH(QString, diary);
        QFETCH(QString, name);
        QFETCH(bool, found);
        QTemporaryDir dir;
        const QString path = dir.filePath(diary);
        write_file(path, {});
        write_file(dir.filePath(name), {});
        QDir().mkpath(dir.filePath(QStringLiteral("백업")));
        const QStringList expected = found ? QStringList{QFileInfo(dir.filePath(name)).absoluteFilePath()} : QStringList();
        QCOMPARE(find_conflict_copies(path), expected);
    }
};

QTEST_GUILESS_MAIN(TestDiaryMerge)
#include "tst_diary_merge.moc"
