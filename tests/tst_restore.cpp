// Restoring a diary from a copy: only a whole diary of ours is taken, the
// diary as it was is kept beside the copies, and a failure at any point
// leaves the diary exactly as it was.
#include "store/diary_backup.h"
#include "store/file_sync.h"
#include "support/backups.h"
#include "support/diaries.h"
#include "support/faulty_vfs.h"
#include "support/files.h"
#include "support/raw_db.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Handed to make_daily_copy() and restore_from() in place of the real clock, so that the name of
// the kept diary is known beforehand: five past nine in the evening of 15 December 2026 is the
// 2026-12-15-2105 in KEPT_NAME.
const QDateTime NOW(QDate(2026, 12, 15), QTime(21, 5));
// The second copy of the diary: the first is the automatic one made in init().
const QString KEPT_NAME = QStringLiteral("DoranDiary-2026-12-15-2105-2번-복원-전.db");

} // namespace

// Qt Test calls init() before each test function and again before each data row, so no test sees a
// diary that another one restored or spoiled. A test starts with two states of one diary: the copy
// as it was a day earlier, and the diary that has moved on since. That difference is what shows
// whether a restore took place.
class TestRestore : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The new folder exists before the assignment destroys the old one, which removes the
        // previous test's files with it.
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        diary = dir->filePath(QStringLiteral("DoranDiary.db"));
        folder = dir->filePath(QStringLiteral("백업"));
        make_diary(diary);
        DiaryBackup backup(diary);
        // The copy is dated 14 December at 21:05, a day before NOW, so it is older than anything a
        // restore keeps at NOW.
        const BackupOutcome made = backup.make_daily_copy(NOW.addDays(-1));
        QCOMPARE(int(made.status), int(BackupStatus::Done));
        copy = made.path;
        // The diary moves on after the copy: a note more, one changed.
        DatabaseManager db(diary);
        // Both saves change the diary only, so all_notes(diary) and all_notes(copy) now differ.
        // The connection goes when init() returns, before the test function reads the diary's
        // bytes.
        QVERIFY(save_over(db, 1, QStringLiteral("2026-12-15"), FIXTURE_OBSERVER, QStringLiteral("복원하면 사라질 글"),
                             QString(), QString(), {}, {}, std::nullopt));
        QVERIFY(save_over(db, 1, today_text(), FIXTURE_OBSERVER, QStringLiteral("고쳐 쓴 글"), QString(), QString(),
                             {}, {}, noise(50'000, 9)));
    }

    // The notes of the diary and of the copy are read first, because the restore replaces one of
    // them. Afterwards the rows must have changed places: the diary holds what the copy held, and
    // the kept file holds what the diary held.
    void restoreReplacesTheDiaryAndKeepsTheOldOne()
    {
        const QList<QVariantList> before = all_notes(diary);
        const QList<QVariantList> in_copy = all_notes(copy);
        const QByteArray copy_bytes = file_bytes(copy);

        const BackupOutcome outcome = DiaryBackup(diary).restore_from(copy, NOW);
        QCOMPARE(int(outcome.status), int(BackupStatus::Done));
        QCOMPARE(outcome.path, QDir(folder).filePath(KEPT_NAME));
        QCOMPARE(all_notes(diary), in_copy);
        QCOMPARE(all_notes(outcome.path), before);
        QCOMPARE(integrity_of(outcome.path), QStringLiteral("ok"));
        // The diary and the kept file are compared by their notes, but the copy by its bytes: it
        // is only a source, so not even a header field in it may change.
        QCOMPARE(file_bytes(copy), copy_bytes);
        // Both folders are searched, as a file half written could be left beside the diary as well
        // as among the copies.
        QCOMPARE(unfinished_files(dir->path()), QStringList());
        QCOMPARE(unfinished_files(folder), QStringList());

        // The restored diary is one the program works with, and the kept
        // one can be restored in turn.
        {
            // This note is in neither the copy nor the kept diary, so the second restore below has
            // to make it disappear again. The block closes the database before that restore
            // starts.
            DatabaseManager db(diary);
            QVERIFY(save_over(db, 1, QStringLiteral("2026-12-16"), FIXTURE_OBSERVER, QStringLiteral("복원 뒤"),
                                 QString(), QString(), {}, {}, std::nullopt));
        }
        const QList<BackupEntry> listed = DiaryBackup(diary).list_copies();
        // The two are the copy of the 14th and the diary kept on the 15th, and the later one comes
        // first.
        QCOMPARE(listed.size(), 2);
        QCOMPARE(int(listed.first().kind), int(BackupEntry::Kind::BeforeRestore));
        QCOMPARE(listed.first().notes, before.size());
        // The clock of this second restore reads 21:06, a minute past the 2105 in the first kept
        // file's name.
        QCOMPARE(int(DiaryBackup(diary).restore_from(outcome.path, NOW.addSecs(60)).status), int(BackupStatus::Done));
        QCOMPARE(all_notes(diary), before);
    }

    // A diary of the first version is taken, and upgraded as it is when opened.
    void restoreFromAnOlderDiary()
    {
        // The test works on a copy of the old diary in its own folder. The bytes are compared
        // because the upgrade belongs to the restored diary and must not be carried out in the
        // chosen file.
        const QString old = copy_test_data(QStringLiteral("old_layout.db"), dir->filePath(QStringLiteral("old.db")));
        const QByteArray old_bytes = file_bytes(old);
        QCOMPARE(int(DiaryBackup(diary).restore_from(old, NOW).status), int(BackupStatus::Done));
        QCOMPARE(file_bytes(old), old_bytes);
        DatabaseManager db(diary);
        QCOMPARE(stored_note(db, 1, QStringLiteral("2024-05-05"))->emotion, QStringLiteral("옛 기록"));
    }

    // The kind selects how the test below builds the chosen file. The reason is only the start of
    // the expected message, so the rows for damaged, cut and missing files can leave out the
    // details that follow.
    void refusesWhatIsNotAWholeDiary_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        // The English words in brackets are SQLite's own message for a file that does not begin as
        // a database.
        QTest::newRow("a letter") << "text" << "도란일기 데이터베이스가 아닙니다 (file is not a database).";
        // SQLite takes a file of no bytes for a valid database without tables, so this row fails
        // at the missing notes table, just as another program's database does.
        QTest::newRow("an empty file") << "empty" << "도란일기 데이터베이스가 아닙니다 (notes 테이블이 없습니다).";
        QTest::newRow("another program's database") << "foreign" << "도란일기 데이터베이스가 아닙니다 (notes 테이블이 없습니다).";
        QTest::newRow("a stranger's trigger") << "trigger" << "도란일기 데이터베이스가 아닙니다 (notes 테이블에 알 수 없는 트리거가 있습니다: undo).";
        QTest::newRow("texts kept as numbers")
            << "numeric" << "도란일기 데이터베이스가 아닙니다 (notes 테이블의 열 형식이 다릅니다: learning_text NUMERIC).";
        QTest::newRow("names that may be doubled")
            << "names" << "도란일기 데이터베이스가 아닙니다 (observers 테이블에 (name) 고유 제약이 없습니다).";
        QTest::newRow("damaged pages") << "damaged" << "파일이 손상되었습니다";
        QTest::newRow("cut short") << "cut" << "파일이 손상되었습니다";
        QTest::newRow("the diary itself") << "self" << "지금 쓰고 있는 일기 파일입니다.";
        QTest::newRow("the diary through a link") << "link" << "지금 쓰고 있는 일기 파일입니다.";
        QTest::newRow("no such file") << "missing" << "파일이 없습니다";
        // Chosen with "다른 파일…" too: looked at, never opened, so a pipe
        // cannot make the restore wait for ever.
        QTest::newRow("a named pipe") << "pipe" << "도란일기 데이터베이스가 아닙니다 (이름 있는 파이프입니다).";
        QTest::newRow("a link to a named pipe") << "pipe link" << "도란일기 데이터베이스가 아닙니다 (이름 있는 파이프입니다).";
        QTest::newRow("a device") << "device" << "도란일기 데이터베이스가 아닙니다 (장치 파일입니다).";
        QTest::newRow("a socket") << "socket" << "도란일기 데이터베이스가 아닙니다 (소켓입니다).";
        QTest::newRow("a folder") << "folder" << "도란일기 데이터베이스가 아닙니다 (폴더입니다).";
    }

    // Builds the chosen file, records the state of everything the restore could touch, and then
    // expects a refusal with the right reason and no change anywhere. A failed check returns from
    // the function, so the state has to be recorded before the restore.
    void refusesWhatIsNotAWholeDiary()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QString chosen = dir->filePath(QStringLiteral("chosen.db"));
        if (kind == QLatin1String("text")) {
            // The line takes 38 bytes in UTF-8, so 200 of them make 7600 bytes, far more than
            // SQLite's header of 100. The file is refused for what it contains and not for being
            // short.
            write_file(chosen, QStringLiteral("오늘은 비가 왔다. Not a diary.\n").repeated(200).toUtf8());
        } else if (kind == QLatin1String("empty")) {
            write_file(chosen, {});
        } else if (kind == QLatin1String("foreign")) {
            RawDb other(chosen);
            QVERIFY(other.exec("CREATE TABLE recipes (name TEXT, steps TEXT); INSERT INTO recipes VALUES ('김치', '…')"));
        } else if (kind == QLatin1String("trigger")) {
            // A whole copy of the diary with one thing added, so that nothing but the trigger can
            // be the reason. Brought in with the diary, it would empty the notes at the next
            // insert.
            QVERIFY(QFile::copy(copy, chosen));
            QVERIFY(RawDb(chosen).exec("CREATE TRIGGER undo AFTER INSERT ON notes BEGIN DELETE FROM notes; END"));
        } else if (kind == QLatin1String("numeric") || kind == QLatin1String("names")) {
            // Another tool's copy of the diary with other column types, its
            // notes in it: every text that looks like a number would change.
            RawDb other(chosen);
            // In the first schema a NUMERIC column turns the text '007' into the number 7. The
            // second differs from a proper diary in that observers.name lacks UNIQUE, so the same
            // name could be entered twice.
            QVERIFY(other.exec(kind == QLatin1String("numeric")
                                   ? "CREATE TABLE users (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT UNIQUE);"
                                     "CREATE TABLE observers (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT UNIQUE);"
                                     "CREATE TABLE notes (id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER, date TEXT, "
                                     "observer_name TEXT, emotion_text TEXT, growth_text TEXT, learning_text NUMERIC, "
                                     "mood_low TEXT, mood_high TEXT, photo_data BLOB, UNIQUE(user_id, date));"
                                     "INSERT INTO notes (user_id, date, learning_text) VALUES (1, '2026-12-01', '007')"
                                   : "CREATE TABLE users (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT UNIQUE);"
                                     "CREATE TABLE observers (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT);"
                                     "CREATE TABLE notes (id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER, date TEXT, "
                                     "observer_name TEXT, emotion_text TEXT, growth_text TEXT, learning_text TEXT, "
                                     "mood_low TEXT, mood_high TEXT, photo_data BLOB, UNIQUE(user_id, date))"));
        } else if (kind == QLatin1String("damaged")) {
            make_large_diary(chosen, 30, 20'000);
            damage_diary(chosen);
        } else if (kind == QLatin1String("cut")) {
            make_large_diary(chosen, 30, 20'000);
            QFile f(chosen);
            // The first half keeps its header, so the file still looks like a database from its
            // start, and only the pages that are gone can give it away.
            QVERIFY(f.resize(f.size() / 2));
        } else if (kind == QLatin1String("self")) {
            // The extra "/./" makes the path differ as text from the diary's own, so comparing the
            // two strings would not be enough to recognise the file.
            chosen = dir->path() + QStringLiteral("/./DoranDiary.db");
        } else if (kind == QLatin1String("link")) {
            QVERIFY(QFile::link(diary, chosen));
        } else if (kind == QLatin1String("pipe link")) {
            QVERIFY(QFile::link(make_special_file(QStringLiteral("pipe"), dir->filePath(QStringLiteral("pipe"))), chosen));
        } else if (kind != QLatin1String("missing")) {
            // Pipe, device, socket and folder end up here, and the test goes on with the path that
            // make_special_file() returns. For "missing" nothing is made, so chosen names no file.
            chosen = make_special_file(kind, chosen);
        }
        // The watch has to be in place before the restore to notice a reader. It is made for
        // "pipe" and for "pipe link", and stays null for the other kinds.
        const std::unique_ptr<PipeWatch> pipe =
            kind.startsWith(QLatin1String("pipe")) ? std::make_unique<PipeWatch>(chosen) : nullptr;
        const QByteArray diary_bytes = file_bytes(diary);
        // isFile() follows links and is false for a pipe, a folder or a missing file. Without this
        // the test itself would open the pipe in file_bytes() and could wait there for ever.
        const bool regular = QFileInfo(chosen).isFile();
        const QByteArray chosen_bytes = regular ? file_bytes(chosen) : QByteArray();
        const QStringList folder_before = entries(folder);

        const BackupOutcome outcome = DiaryBackup(diary).restore_from(chosen, NOW);
        QCOMPARE(int(outcome.status), int(BackupStatus::Failed));
        QVERIFY2(outcome.reason.startsWith(reason), qPrintable(outcome.reason));
        QVERIFY(!pipe || !pipe->reader_came());
        QCOMPARE(file_bytes(diary), diary_bytes);
        if (regular)
            QCOMPARE(file_bytes(chosen), chosen_bytes);
        // The refusal has to come before the diary is kept, since a kept copy would be a new entry
        // in this folder.
        QCOMPARE(entries(folder), folder_before);
        QCOMPARE(unfinished_files(dir->path()), QStringList());
    }

    // A diary reached through a symbolic link, as one kept in a synced
    // folder often is: the restored diary goes into the file the link leads
    // to, the link stays as it was, and a save through it lands there.
    void restoreThroughALinkKeepsTheLink_data()
    {
        // The text as it is written into the link. It is empty for the absolute case because
        // init() makes the temporary folder only after these rows have been built, so the test
        // fills the path in.
        QTest::addColumn<QString>("link_text");
        QTest::newRow("relative") << QStringLiteral("../cloud/real.db");
        QTest::newRow("absolute") << QString();
        QTest::newRow("to another link") << QStringLiteral("../cloud/link.db");
    }

    void restoreThroughALinkKeepsTheLink()
    {
        QFETCH(QString, link_text);
        const QString home = dir->filePath(QStringLiteral("home"));
        const QString cloud = dir->filePath(QStringLiteral("cloud"));
        const QString real = cloud + QStringLiteral("/real.db");
        QDir().mkpath(home);
        QDir().mkpath(cloud);
        QVERIFY(QFile::rename(diary, real));
        // This second link is made for every row. In the last row the way to the diary is
        // home/DoranDiary.db, then cloud/link.db, then real.db.
        QVERIFY(QFile::link(QStringLiteral("real.db"), cloud + QStringLiteral("/link.db")));
        if (link_text.isEmpty())
            link_text = real;
        const QString link = home + QStringLiteral("/DoranDiary.db");
        QVERIFY(QFile::link(link_text, link));
        const QList<QVariantList> before = all_notes(real);
        const QList<QVariantList> in_copy = all_notes(copy);
        const QStringList in_cloud = entries(cloud);

        const BackupOutcome outcome = DiaryBackup(link).restore_from(copy, NOW);
        QVERIFY2(outcome.status == BackupStatus::Done, qPrintable(outcome.reason));
        QVERIFY(QFileInfo(link).isSymbolicLink());
        // readlink() writes no terminating zero, so the buffer starts zeroed and its last byte is
        // held back. The link is read this way because QFileInfo would give an absolute target and
        // hide a relative link having been rewritten.
        char target[4096] = {};
        QVERIFY(::readlink(QFile::encodeName(link).constData(), target, sizeof(target) - 1) > 0);
        QCOMPARE(QFile::decodeName(target), link_text);
        QCOMPARE(all_notes(real), in_copy);
        QCOMPARE(all_notes(outcome.path), before);
        // The kept diary goes beside the link that the program was given, not into the folder of
        // the file behind it. That is why cloud has to list the same entries as before.
        QCOMPARE(QFileInfo(outcome.path).absolutePath(), home + QStringLiteral("/백업"));
        QCOMPARE(entries(cloud), in_cloud);
        QCOMPARE(entries(home), (QStringList{QStringLiteral("DoranDiary.db"), QStringLiteral("백업")}));

        {
            DatabaseManager db(link);
            QVERIFY(save_over(db, 1, QStringLiteral("2001-02-03"), FIXTURE_OBSERVER, QStringLiteral("링크로 쓴 글"),
                                 QString(), QString(), {}, {}, std::nullopt));
        }
        QCOMPARE(all_notes(real).size(), in_copy.size() + 1);
    }

    // Every write, sync and deletion SQLite makes on the way fails in turn,
    // as a full disk or a failing one would make it: until the restore goes
    // through, the diary is byte for byte what it was and nothing
    // unfinished is left.
    void failureHalfwayLeavesTheDiaryAsItWas_data()
    {
        QTest::addColumn<int>("code");
        QTest::newRow("disk full") << int(SQLITE_FULL);
        QTest::newRow("input/output error") << int(SQLITE_IOERR_WRITE);
    }

    // Each round lets operation n fail and checks that nothing was lost, then moves on to n + 1.
    // The diary is still unchanged after a failed round, so every round starts from the same diary
    // and the same copy.
    void failureHalfwayLeavesTheDiaryAsItWas()
    {
        QFETCH(int, code);
        const QByteArray diary_bytes = file_bytes(diary);
        const QByteArray copy_bytes = file_bytes(copy);
        const QList<QVariantList> in_copy = all_notes(copy);
        int failures = 0;
        for (int n = 1; n < 500; ++n) {
            BackupOutcome outcome;
            {
                // The faulty file layer lives in this block only, so the checks after it read the
                // files without injected failures.
                FaultyVfs::Installed faulty;
                FaultyVfs::fail_at(n, code);
                outcome = DiaryBackup(diary).restore_from(copy, NOW);
                // No failure was met, which means that the restore needed fewer than n operations.
                // This is the round that has to succeed, and it ends the loop.
                if (FaultyVfs::failures() == 0) {
                    QCOMPARE(int(outcome.status), int(BackupStatus::Done));
                    break;
                }
            }
            ++failures;
            QVERIFY2(outcome.status != BackupStatus::Done, qPrintable(QStringLiteral("operation %1").arg(n)));
            QCOMPARE(file_bytes(diary), diary_bytes);
            QCOMPARE(file_bytes(copy), copy_bytes);
            QCOMPARE(unfinished_files(dir->path()), QStringList());
            QCOMPARE(unfinished_files(folder), QStringList());
            // A kept copy from a failed attempt may stay; it is whole.
            if (QFileInfo::exists(QDir(folder).filePath(KEPT_NAME)))
                QCOMPARE(file_bytes(QDir(folder).filePath(KEPT_NAME)), diary_bytes);
        }
        // If the restore did not go through the faulty layer at all, the first round would already
        // succeed and the test would prove nothing. More than ten failed rounds rule that out.
        QVERIFY(failures > 10);
        QCOMPARE(all_notes(diary), in_copy);
    }

    void cancelledRestoreLeavesTheDiary_data()
    {
        // The point of the whole progress, in thousandths, at which the callback asks to stop: 100
        // is early, in the first stage, and 700 is in the second.
        QTest::addColumn<int>("stop_at_permille");
        QTest::newRow("while the chosen diary is copied") << 100;
        QTest::newRow("while the diary is kept") << 700;
    }

    void cancelledRestoreLeavesTheDiary()
    {
        QFETCH(int, stop_at_permille);
        const QString big = dir->filePath(QStringLiteral("big.db"));
        make_large_diary(big, 40, 30'000);
        {
            // The diary itself is made large too, because the second stage has to last long enough
            // to be interrupted.
            DatabaseManager db(diary);
            QVERIFY(save_over(db, 1, QStringLiteral("2026-01-01"), QString(), QStringLiteral("크게"), QString(),
                                 QString(), {}, {}, noise(1'000'000, 4)));
        }
        const QByteArray diary_bytes = file_bytes(diary);
        BackupSettings settings;
        // Small steps make the progress advance finely enough to stop inside a stage.
        settings.copy.pages_per_step = 8;
        // The callback returns true to go on. With a limit of 700, 69 of 100 gives 690 and
        // continues, while 70 of 100 gives 700 and cancels.
        const BackupOutcome outcome = DiaryBackup(diary, settings).restore_from(
            big, NOW, [&](qint64 done, qint64 total) { return done * 1000 / total < stop_at_permille; });
        QCOMPARE(int(outcome.status), int(BackupStatus::Cancelled));
        QCOMPARE(file_bytes(diary), diary_bytes);
        QVERIFY(!QFileInfo::exists(QDir(folder).filePath(KEPT_NAME)));
        QCOMPARE(unfinished_files(dir->path()), QStringList());
        QCOMPARE(unfinished_files(folder), QStringList());
    }

    void anotherCopyOfTheProgramAtWork()
    {
        // The lock's path is asked of DiaryBackup itself, so the test holds the very file a
        // restore would have to lock. It is held until the function returns, and the restore must
        // answer Busy without touching the diary.
        ExclusiveLock other(DiaryBackup(diary).names().lock_file());
        QVERIFY(other.try_lock());
        const QByteArray diary_bytes = file_bytes(diary);
        QCOMPARE(int(DiaryBackup(diary).restore_from(copy, NOW).status), int(BackupStatus::Busy));
        QCOMPARE(file_bytes(diary), diary_bytes);
    }

private:
    // A pointer, so that init() can put a new folder in place of the old one for each test.
    std::unique_ptr<QTemporaryDir> dir;
    QString diary;
    QString folder;
    // Path of the copy that init() made in folder, and the source of most restores here.
    QString copy;
};

QTEST_GUILESS_MAIN(TestRestore)
#include "tst_restore.moc"
