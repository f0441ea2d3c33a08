// The backup and restore flows as the window runs them: what they ask, what
// they say, and that the store is reopened on a restored diary.
#include "app/backup_actions.h"
#include "dialogs/backup_progress_dialog.h"
#include "dialogs/backup_worker.h"
#include "dialogs/restore_dialog.h"
#include "store/database_manager.h"
#include "store/file_sync.h"
#include "support/backups.h"
#include "support/diaries.h"
#include "support/fake_prompts.h"
#include "support/files.h"
#include "support/raw_db.h"
#include "support/read_only.h"

#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

namespace {

// The clock handed to nearly every BackupActions here. File names and dialog texts are compared in
// full, so they must come from this time: 09:30 on 2026-12-15 gives the "2026-12-15-0930" in a
// copy's name.
const QDateTime NOW(QDate(2026, 12, 15), QTime(9, 30));

// Reads the cells as a person sees them, left to right. Each cell of the row must hold an item,
// since item() returns null for an unset one and the call on it would crash.
QStringList row_texts(const QTableWidget* table, int row)
{
    QStringList texts;
    for (int column = 0; column < table->columnCount(); ++column)
        texts << table->item(row, column)->text();
    return texts;
}

} // namespace

// Each test puts a BackupActions over a DatabaseManager on a small diary in a temporary folder,
// triggers one action and then looks at three things: the messages and notices, the files in the
// backup folder, and the notes read back. Dialogs pass through the FakePrompts installed by
// init(), whose on_dialog hook stands in for the person. Automatic copies run beside the test, so
// those tests wait on a signal spy before looking at the result.
class TestBackupDialogs : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test and before each row of a data-driven one, so no row sees
    // files or answers from the one before.
    void init()
    {
        // Assigning the new folder also deletes the last test's folder with all that is in it.
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        diary = dir->filePath(QStringLiteral("DoranDiary.db"));
        // Only the path is set; the folder is not made here. Tests that need it beforehand create
        // it, and others accept that it does not exist.
        folder = dir->filePath(QStringLiteral("백업"));
        make_diary(diary);
        fake = FakePrompts::install();
        // The progress dialog runs for real: it closes itself when the copy ends.
        fake->on_dialog = [this](QDialog& dialog) {
            if (qobject_cast<BackupProgressDialog*>(&dialog))
                return dialog.exec();
            // A message box is answered without being shown. Its text is kept so that a test can
            // check what was asked, and the value returned stands for the button pressed.
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                confirmations << box->text();
                return int(confirm);
            }
            // Without a handler the restore dialog counts as closed with nothing chosen, so a test
            // that does not expect it cannot restore by accident.
            if (auto* restore = qobject_cast<RestoreDialog*>(&dialog))
                return on_restore_dialog ? on_restore_dialog(*restore) : int(QDialog::Rejected);
            return int(QDialog::Rejected);
        };
        confirm = QMessageBox::Yes;
        confirmations.clear();
        // The handlers set by tests capture their local variables by reference. One left over
        // would reach into a finished test.
        on_restore_dialog = nullptr;
    }

    // Runs after a failed test too, so the fake never stays installed past the test it was made
    // for.
    void cleanup() { Prompts::install(nullptr); }

    void backupOnRequestSaysWhereItWent()
    {
        QWidget window;
        DatabaseManager db(diary);
        BackupActions actions(&window, db);
        actions.set_clock([] { return NOW; });
        const QString target = dir->filePath(QStringLiteral("usb/내 백업.db"));
        QDir().mkpath(dir->filePath(QStringLiteral("usb")));
        // The answer has to be queued before the action starts, because the save prompt is asked
        // for in the middle of the call.
        fake->save_answers << target;

        actions.make_backup_on_request();
        // The suggested name takes its date from the clock that was set, and the suggested place
        // is the diary's own folder, not the backup folder.
        QCOMPARE(fake->last_save_dir, dir->filePath(QStringLiteral("DoranDiary-백업-2026-12-15.db")));
        QVERIFY(fake->asked_titles.contains(QStringLiteral("백업 만들기")));
        expect_last(fake, Prompts::Icon::Information, QStringLiteral("완료"),
                    QStringLiteral("백업을 만들었습니다:\n%1").arg(target));
        // Compares the notes rather than the bytes, since a good copy of a database need not be
        // the same file byte for byte.
        QCOMPARE(all_notes(target), all_notes(diary));
    }

    void cancelledBackupOnRequestLeavesNothing()
    {
        // A big diary together with one page a step makes the copy long enough for the cancel to
        // arrive before it is finished.
        make_large_diary(dir->filePath(QStringLiteral("big.db")), 60, 50'000);
        QWidget window;
        DatabaseManager db(dir->filePath(QStringLiteral("big.db")));
        BackupSettings settings;
        settings.copy.pages_per_step = 1;
        BackupActions actions(&window, db, settings);
        const QString target = dir->filePath(QStringLiteral("백업본.db"));
        fake->save_answers << target;
        // The cancel button, pressed as soon as the dialog shows.
        fake->on_dialog = [](QDialog& dialog) {
            auto* progress = qobject_cast<BackupProgressDialog*>(&dialog);
            if (!progress)
                return int(QDialog::Rejected);
            progress->cancel_button()->click();
            return dialog.exec();
        };
        actions.make_backup_on_request();
        expect_last(fake, Prompts::Icon::Information, QStringLiteral("알림"), QStringLiteral("백업을 취소했습니다."));
        QVERIFY(!QFileInfo::exists(target));
        // The target lies directly in the temporary folder, so that is where a half-written file
        // would have stayed.
        QCOMPARE(unfinished_files(dir->path()), QStringList());
    }

    void restoreFromTheList()
    {
        // Made straight through DiaryBackup, a day before NOW, so the list has one known row:
        // 2026-12-14 at 09:30.
        const BackupOutcome made = DiaryBackup(diary).make_daily_copy(NOW.addDays(-1));
        QCOMPARE(int(made.status), int(BackupStatus::Done));
        QWidget window;
        DatabaseManager db(diary);
        // Written after the backup. It must be gone from the restored diary and still be in the
        // copy kept from before the restore.
        QVERIFY(save_over(db, 1, QStringLiteral("2001-02-03"), FIXTURE_OBSERVER, QStringLiteral("되돌리면 사라질 글"),
                             QString(), QString(), {}, {}, std::nullopt));
        BackupActions actions(&window, db);
        actions.set_clock([] { return NOW; });
        QSignalSpy replaced(&actions, &BackupActions::diary_replaced);
        int rows = -1;
        QStringList shown;
        // Runs inside restore_from_backup(). It only collects values, which are checked after the
        // call: QCOMPARE leaves with a bare return on failure, and that does not fit a lambda
        // returning int.
        on_restore_dialog = [&](RestoreDialog& dialog) {
            rows = dialog.table()->rowCount();
            shown = row_texts(dialog.table(), 0);
            dialog.restore_button()->click();
            return dialog.result();
        };

        QVERIFY(actions.restore_from_backup());
        QCOMPARE(rows, 1);
        // The row counts 3 notes, the diary as it was before the extra note was saved.
        QCOMPARE(shown, (QStringList{QStringLiteral("2026-12-14"), QStringLiteral("09:30"), QStringLiteral("3개"),
                                     describe_size(QFileInfo(made.path).size()), QStringLiteral("자동 백업")}));
        QCOMPARE(confirmations.size(), 1);
        QVERIFY2(confirmations.first().startsWith(QStringLiteral("2026-12-14 09:30의 백업(으)로 일기를 되돌립니다.")),
                 qPrintable(confirmations.first()));
        QCOMPARE(replaced.count(), 1);
        // Yesterday's copy was this diary's first, so the one made just before restoring carries
        // number 2. Its name also says what it was made for.
        const QString kept = QDir(folder).filePath(QStringLiteral("DoranDiary-2026-12-15-0930-2번-복원-전.db"));
        expect_last(fake, Prompts::Icon::Information, QStringLiteral("완료"),
                    QStringLiteral("백업에서 복원했습니다.\n복원 전의 일기는 여기에 남겨 두었습니다:\n%1").arg(kept));
        // The store reads the restored diary, and a save lands in it.
        QVERIFY(!stored_note(db, 1, QStringLiteral("2001-02-03")));
        QVERIFY(save_over(db, 1, QStringLiteral("2001-02-04"), FIXTURE_OBSERVER, QStringLiteral("복원 뒤에 쓴 글"),
                             QString(), QString(), {}, {}, std::nullopt));
        // Read past the store, from the file itself: the 3 restored notes and the one just saved
        // make 4. A store still holding the old file would leave 3 here, or 5 had the lost note
        // survived.
        QCOMPARE(RawDb(diary).rows("SELECT count(*) FROM notes").value(0).value(0).toInt(), 4);
        QCOMPARE(stored_note(DatabaseManager(kept), 1, QStringLiteral("2001-02-03"))->emotion,
                 QStringLiteral("되돌리면 사라질 글"));
    }

    void restoreFromAnotherFile_data()
    {
        QTest::addColumn<QString>("kind");
        // The button travels as an int and is cast back in the test.
        QTest::addColumn<int>("answer");
        // Why the file is not taken; none for a diary.
        QTest::addColumn<QString>("refusal");
        // The empty refusal marks a file that is a real diary; with it, only the answer decides
        // whether the restore happens.
        QTest::newRow("a diary, confirmed") << "diary" << int(QMessageBox::Yes) << QString();
        QTest::newRow("a diary, not confirmed") << "diary" << int(QMessageBox::No) << QString();
        // The text in brackets is SQLite's own message for a file without a database header.
        QTest::newRow("a letter") << "letter" << int(QMessageBox::Yes)
                                  << "도란일기 데이터베이스가 아닙니다 (file is not a database).";
        QTest::newRow("a named pipe") << "pipe" << int(QMessageBox::Yes)
                                      << "도란일기 데이터베이스가 아닙니다 (이름 있는 파이프입니다).";
        QTest::newRow("a device") << "device" << int(QMessageBox::Yes)
                                  << "도란일기 데이터베이스가 아닙니다 (장치 파일입니다).";
    }

    // One body serves three outcomes: restored, declined by the person, or refused with a reason.
    // In the last two the diary must be left untouched and usable.
    void restoreFromAnotherFile()
    {
        QFETCH(QString, kind);
        QFETCH(int, answer);
        QFETCH(QString, refusal);
        QString other = dir->filePath(QStringLiteral("다른 일기.db"));
        if (kind == QLatin1String("diary"))
            make_large_diary(other, 5, 1000);
        else if (kind == QLatin1String("letter"))
            write_file(other, QByteArray("오늘은 비가 왔다.\n").repeated(100));
        else
            other = make_special_file(kind, other);
        // Opening a named pipe for reading blocks until a writer comes, which would freeze the
        // window. The watch tells whether anyone tried, so the file's kind has to be found out
        // without opening it.
        const std::unique_ptr<PipeWatch> pipe =
            kind == QLatin1String("pipe") ? std::make_unique<PipeWatch>(other) : nullptr;
        QWidget window;
        DatabaseManager db(diary);
        BackupActions actions(&window, db);
        actions.set_clock([] { return NOW; });
        confirm = QMessageBox::StandardButton(answer);
        fake->file_answers << other;
        bool list_empty = false;
        on_restore_dialog = [&](RestoreDialog& dialog) {
            // With no copies the table is empty and the restore button disabled, yet the button
            // for another file must still work.
            list_empty = dialog.table()->rowCount() == 0 && !dialog.restore_button()->isEnabled();
            dialog.other_file_button()->click();
            return dialog.result();
        };
        // Taken after the store has opened the diary, so that anything written on opening is not
        // mistaken for a change made by the restore.
        const QByteArray before = file_bytes(diary);

        const bool restored = actions.restore_from_backup();
        QVERIFY(list_empty);
        // Of the five rows only the first, a diary answered with Yes, may return true.
        QCOMPARE(restored, refusal.isEmpty() && answer == QMessageBox::Yes);
        if (restored) {
            QVERIFY(confirmations.first().startsWith(QStringLiteral("'다른 일기.db'(으)로 일기를 되돌립니다.")));
            // This text belongs to the other diary. Finding it through the same db object shows
            // that the store was reopened on the restored file.
            QCOMPARE(stored_note(db, 1, QStringLiteral("2020-01-05"))->emotion, QStringLiteral("큰 일기 4"));
            return;
        }
        QCOMPARE(file_bytes(diary), before);
        // A restore that does not happen must not leave a copy from before it either.
        QVERIFY(!QFileInfo::exists(folder) || finished_copies(folder).isEmpty());
        QVERIFY(!pipe || !pipe->reader_came());
        if (!refusal.isEmpty()) {
            expect_last(fake, Prompts::Icon::Critical, QStringLiteral("오류"),
                        QStringLiteral("복원하지 못했습니다:\n%1\n\n지금의 일기는 그대로입니다.").arg(refusal));
        }
        // The store must still accept a save after a refused or declined restore, which shows it
        // was not left closed.
        QVERIFY(save_over(db, 1, QStringLiteral("2026-12-16"), FIXTURE_OBSERVER, QStringLiteral("그대로"), QString(),
                             QString(), {}, {}, std::nullopt));
    }

    void automaticCopyOnceADay()
    {
        QWidget window;
        DatabaseManager db(diary);
        BackupActions actions(&window, db);
        QDateTime now = NOW;
        actions.set_clock([&] { return now; });
        QSignalSpy notices(&actions, &BackupActions::notice);
        QSignalSpy progress(&actions, &BackupActions::automatic_progress);

        actions.after_successful_save();
        // The save's hook returns while the copy is still being made, so saving never waits for a
        // backup.
        QVERIFY(actions.automatic_copy_running());
        QVERIFY(notices.wait(10'000));
        QCOMPARE(notices.first().first().toString(),
                 QStringLiteral("💾 오늘의 자동 백업을 만들었습니다: DoranDiary-2026-12-15-0930-1번.db"));
        // A last progress value of -1 says that no copy is running any more.
        QCOMPARE(progress.last().first().toInt(), -1);
        QCOMPARE(all_notes(QDir(folder).filePath(QStringLiteral("DoranDiary-2026-12-15-0930-1번.db"))), all_notes(diary));

        // 10:30 on the same day. The date decides, not the hours gone by, so no copy starts; the
        // next day brings the second one.
        now = NOW.addSecs(3600);
        actions.after_successful_save();
        QVERIFY(!actions.automatic_copy_running());
        now = NOW.addDays(1);
        actions.after_successful_save();
        QVERIFY(notices.wait(10'000));
        QCOMPARE(finished_copies(folder).size(), 2);
    }

    void notEnoughSpaceIsSaidOnce()
    {
        QWidget window;
        DatabaseManager db(diary);
        BackupSettings settings;
        // 2 to the power of 60 bytes, more than a disk has free, so the space check fails on any
        // machine. The cast comes first because shifting a plain int that far is undefined.
        settings.free_space_margin = qint64(1) << 60;
        BackupActions actions(&window, db, settings);
        actions.set_clock([] { return NOW; });
        QSignalSpy notices(&actions, &BackupActions::notice);

        actions.after_successful_save();
        QVERIFY(notices.wait(10'000));
        QVERIFY2(notices.first().first().toString().startsWith(
                     QStringLiteral("⚠️ 오늘의 자동 백업을 건너뛰었습니다: 저장 공간이 부족합니다 (필요: ")),
                 qPrintable(notices.first().first().toString()));
        actions.after_successful_save();
        QVERIFY(!actions.automatic_copy_running());
        // Lets a notice still waiting in the event queue arrive, or the count of 1 would prove
        // nothing.
        QCoreApplication::processEvents();
        QCOMPARE(notices.count(), 1);
        QCOMPARE(finished_copies(folder), QStringList());
        // Automatic copies speak through notices alone; a message box would interrupt someone who
        // only saved a note.
        QVERIFY(fake->messages.isEmpty());
    }

    // Days of a clock that runs right, jumps to 2099 and comes back: each
    // day the status bar names a copy that is there and holds the diary as
    // saved, and the restore dialog offers the copy made last first.
    void wrongClockThroughTheWindowActions()
    {
        QWidget window;
        DatabaseManager db(diary);
        BackupActions actions(&window, db);
        QDateTime now;
        actions.set_clock([&] { return now; });
        QSignalSpy notices(&actions, &BackupActions::notice);
        QList<QDate> days;
        // 2 to 6 November, then two days in 2099, then 7 and 8 November: nine days in the order
        // they are lived through.
        for (int i = 0; i < 5; ++i)
            days << QDate(2026, 11, 2).addDays(i);
        days << QDate(2099, 3, 1) << QDate(2099, 3, 2) << QDate(2026, 11, 7) << QDate(2026, 11, 8);
        for (const QDate& day : days) {
            now = QDateTime(day, QTime(9, 30));
            // The same note is overwritten with the day's date, so each day's diary differs from
            // the last and an older copy under the reported name would fail the comparison.
            QVERIFY(save_over(db, 1, QStringLiteral("2001-01-01"), FIXTURE_OBSERVER, day.toString(Qt::ISODate),
                                 QString(), QString(), {}, {}, std::nullopt));
            // Without this, first() would go on returning the first day's notice.
            notices.clear();
            actions.after_successful_save();
            QVERIFY(notices.wait(10'000));
            const QString said = notices.first().first().toString();
            const QString prefix = QStringLiteral("💾 오늘의 자동 백업을 만들었습니다: ");
            QVERIFY2(said.startsWith(prefix), qPrintable(said));
            const QString made = QDir(folder).filePath(said.mid(prefix.size()));
            QVERIFY2(QFileInfo::exists(made), qPrintable(said));
            QCOMPARE(all_notes(made), all_notes(diary));
        }

        QStringList first_row;
        on_restore_dialog = [&](RestoreDialog& dialog) {
            // Reads the row the dialog has selected by itself, which is the one a hurried person
            // would restore.
            first_row = row_texts(dialog.table(), dialog.table()->currentRow());
            return int(QDialog::Rejected);
        };
        QVERIFY(!actions.restore_from_backup());
        // The copy of 8 November was made last, though two others carry dates in 2099. Sorting by
        // date alone would put those on top.
        QCOMPARE(first_row.mid(0, 2), (QStringList{QStringLiteral("2026-11-08"), QStringLiteral("09:30")}));
    }

    // A teacher opens one class's diary, then loads another's: each gets
    // its copy of the day, also when the second is saved while the first
    // one's copy still runs.
    void eachDiaryGetsItsOwnDailyCopy_data()
    {
        QTest::addColumn<bool>("while_copying");
        QTest::newRow("one after the other") << false;
        QTest::newRow("the second saved while the first is copied") << true;
    }

    void eachDiaryGetsItsOwnDailyCopy()
    {
        QFETCH(bool, while_copying);
        const QString second = dir->filePath(QStringLiteral("2반.db"));
        make_large_diary(diary, 30, 30'000);
        make_diary(second);
        QWidget window;
        DatabaseManager db(diary);
        BackupSettings settings;
        // One page a step keeps the first copy running when the second diary is saved; 256 lets it
        // finish quickly when the test waits for it.
        settings.copy.pages_per_step = while_copying ? 1 : 256;
        BackupActions actions(&window, db, settings);
        actions.set_clock([] { return NOW; });
        QSignalSpy notices(&actions, &BackupActions::notice);

        actions.after_successful_save();
        if (!while_copying)
            QVERIFY(notices.wait(30'000));
        QVERIFY(actions.automatic_copy_running() == while_copying);
        db.switch_database(second);
        actions.after_successful_save();
        // Counts notices instead of waiting for the next one, because one row starts here with a
        // notice already received and the other with none.
        QTRY_COMPARE_WITH_TIMEOUT(notices.count(), 2, 20'000);
        QVERIFY(!actions.automatic_copy_running());
        QCOMPARE(notices.at(0).first().toString(),
                 QStringLiteral("💾 오늘의 자동 백업을 만들었습니다: DoranDiary-2026-12-15-0930-1번.db"));
        // Both copies lie in the same folder and both have number 1, so numbers are counted for
        // each diary separately.
        QCOMPARE(notices.at(1).first().toString(),
                 QStringLiteral("💾 오늘의 자동 백업을 만들었습니다: 2반-2026-12-15-0930-1번.db"));
        QCOMPARE(all_notes(QDir(folder).filePath(QStringLiteral("2반-2026-12-15-0930-1번.db"))), all_notes(second));
        // Back to the first: its copy of the day is there.
        db.switch_database(diary);
        // The day's copy is remembered per diary: having copied the second one since must not make
        // the first look uncopied.
        actions.after_successful_save();
        QVERIFY(!actions.automatic_copy_running());
    }

    // A copy that cannot be made is said in the status bar once a day, with
    // its reason, and tried again the next day.
    void failedCopyIsSaidOnceADay()
    {
        // The folder has to exist before it can be made read-only.
        QDir().mkpath(folder);
        QWidget window;
        DatabaseManager db(diary);
        BackupActions actions(&window, db);
        QDateTime now = NOW;
        actions.set_clock([&] { return now; });
        QSignalSpy notices(&actions, &BackupActions::notice);
        {
            // Holds the folder read-only until the end of this block; the third day, after it,
            // relies on the folder being writable again.
            ReadOnlyGuard guard(folder);
            if (!guard.active())
                QSKIP("cannot make a folder read-only here (root without the immutable attribute)");
            for (int day = 0; day < 2; ++day) {
                now = NOW.addDays(day);
                actions.after_successful_save();
                QVERIFY(notices.wait(10'000));
                // A second save on the same day neither tries again nor repeats the notice, so the
                // count is 1 after the first day and 2 after the second.
                actions.after_successful_save();
                QVERIFY(!actions.automatic_copy_running());
                QCoreApplication::processEvents();
                QCOMPARE(notices.count(), day + 1);
                QVERIFY2(notices.last().first().toString().startsWith(
                             QStringLiteral("⚠️ 자동 백업을 만들지 못했습니다: 백업 폴더에 쓸 수 없습니다: ")),
                         qPrintable(notices.last().first().toString()));
            }
        }
        now = NOW.addDays(2);
        actions.after_successful_save();
        QVERIFY(notices.wait(10'000));
        QVERIFY(notices.last().first().toString().startsWith(QStringLiteral("💾 오늘의 자동 백업을 만들었습니다: ")));
        QVERIFY(fake->messages.isEmpty());
    }

    void damagedDiaryIsSaidAtOnce()
    {
        make_large_diary(diary, 30, 20'000);
        // Made while the diary is still sound. It is the copy that must survive the failed one.
        const BackupOutcome yesterday = DiaryBackup(diary).make_daily_copy(NOW.addDays(-1));
        QCOMPARE(int(yesterday.status), int(BackupStatus::Done));
        damage_diary(diary);
        QWidget window;
        DatabaseManager db(diary);
        BackupActions actions(&window, db);
        actions.set_clock([] { return NOW; });
        QSignalSpy notices(&actions, &BackupActions::notice);
        actions.after_successful_save();
        QVERIFY(notices.wait(10'000));
        QCOMPARE(notices.first().first().toString(),
                 QStringLiteral("일기 파일이 손상되었습니다. 자동 백업을 만들며 검사해 보니 일기에 읽을 수 없는 부분이 "
                                "있어요. 지난 백업은 그대로 두었어요."));
        // Yesterday's copy is the only one: the damaged diary has not been copied, and nothing
        // older was removed to make room.
        QCOMPARE(finished_copies(folder), QStringList{QFileInfo(yesterday.path).fileName()});
        QVERIFY(fake->messages.isEmpty());
    }

    // The window closing while the day's copy runs (here held up by another
    // program writing the diary) asks the copy to stop and does not wait for
    // it; nothing named like a copy is left, and the next opening's copy is
    // whole.
    void closingDuringTheDailyCopy()
    {
        make_large_diary(diary, 40, 20'000);
        // A page a step, as a diary of gigabytes takes thousands of steps.
        BackupSettings settings;
        settings.copy.pages_per_step = 1;
        // Held by pointers so that both can be destroyed halfway through the test, as closing the
        // window does.
        auto window = std::make_unique<QWidget>();
        auto db = std::make_unique<DatabaseManager>(diary);
        // Owned by the window as its parent and deleted along with it, so this pointer must not be
        // used after window.reset().
        auto* actions = new BackupActions(window.get(), *db, settings);
        actions->set_clock([] { return NOW; });
        QSignalSpy notices(actions, &BackupActions::notice);
        {
            RawDb writer(diary);
            // SQLite's exclusive transaction keeps the copy waiting until the ROLLBACK, which
            // makes the moment of closing certain.
            QVERIFY(writer.exec("BEGIN EXCLUSIVE"));
            actions->after_successful_save();
            // The copy has taken the backup folder and waits for the diary.
            QTRY_VERIFY(!entries(folder).isEmpty());
            QTest::qWait(100);
            QVERIFY(actions->automatic_copy_running());
            // The window goes first because it takes the actions with it, and they refer to the
            // store.
            window.reset();
            db.reset();
            // Gone without waiting for the copy, which still holds its folder.
            ExclusiveLock held(DiaryBackup(diary).names().lock_file());
            // The lock cannot be had, so the copy was still alive when the window was gone:
            // closing did not wait for it.
            QVERIFY(!held.try_lock());
            QCOMPARE(finished_copies(folder), QStringList());
            QVERIFY(writer.exec("ROLLBACK"));
        }
        // The person has left, so the stopped copy reports nothing.
        QCOMPARE(notices.size(), 0);
        // The copy let go of ends by itself, as it would after the window's
        // process had ended.
        ExclusiveLock folder_lock(DiaryBackup(diary).names().lock_file());
        // Getting the lock means the copy has ended, so the folder can be looked at. It is given
        // back at once, as the next copy needs it.
        QTRY_VERIFY(folder_lock.try_lock());
        folder_lock.unlock();
        QCOMPARE(unfinished_files(folder), QStringList());
        QCOMPARE(finished_copies(folder), QStringList());

        QWidget reopened;
        DatabaseManager again(diary);
        BackupActions next(&reopened, again);
        // Ten minutes later gives 0940 in the name. The number is still 1, because the stopped
        // copy left no file to count.
        next.set_clock([] { return NOW.addSecs(600); });
        QSignalSpy next_notices(&next, &BackupActions::notice);
        next.after_successful_save();
        QVERIFY(next_notices.wait(10'000));
        QCOMPARE(next_notices.first().first().toString(),
                 QStringLiteral("💾 오늘의 자동 백업을 만들었습니다: DoranDiary-2026-12-15-0940-1번.db"));
        QCOMPARE(all_notes(QDir(folder).filePath(QStringLiteral("DoranDiary-2026-12-15-0940-1번.db"))), all_notes(diary));
        QCOMPARE(unfinished_files(folder), QStringList());
    }

    // A worker going away while its job cannot stop (a long fsync, the
    // removal of a large file): one a person watches is waited for; one in
    // the background is let go, and its end reaches nobody.
    void workerGoingAwayDuringAJob_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("waits");
        QTest::newRow("watched") << int(BackupWorker::Kind::Watched) << true;
        QTest::newRow("in the background") << int(BackupWorker::Kind::Background) << false;
    }

    void workerGoingAwayDuringAJob()
    {
        QFETCH(int, kind);
        QFETCH(bool, waits);
        // The job uses these by reference from another thread, so they must outlive it, even when
        // the worker does not.
        QSemaphore unblock;
        std::atomic<bool> job_ended{false};
        std::atomic<bool> unblocked{false};
        auto worker = std::make_unique<BackupWorker>(nullptr, BackupWorker::Kind(kind));
        QSignalSpy progressed(worker.get(), &BackupWorker::progressed);
        QVERIFY(worker->start([&](const CopyProgress& progress) {
            progress(1, 2);
            unblock.acquire();
            // Told to stop, as every job is asked before it is let go.
            const bool go_on = progress(2, 2);
            BackupOutcome outcome;
            outcome.status = go_on ? BackupStatus::Done : BackupStatus::Cancelled;
            job_ended = true;
            return outcome;
        }));
        // Makes sure the job is really under way, so the worker is not destroyed before it has
        // begun.
        QTRY_COMPARE(progressed.size(), 1);
        // Lets the job go on after a while, should the worker wait for it.
        std::thread later([&] {
            QThread::msleep(1500);
            unblocked = true;
            unblock.release();
        });
        worker.reset();
        // A watched worker's destructor returns only after the 1500 ms release, so both flags are
        // true. A background one returns at once, long before the release, and both are still
        // false.
        QCOMPARE(bool(unblocked), waits);
        QCOMPARE(bool(job_ended), waits);
        later.join();
        // A job that was let go is still running here and refers to this function's variables, so
        // the test may not return before it ends.
        QTRY_VERIFY(job_ended);
        // Its end, posted to no one, is nothing for the event loop.
        QCoreApplication::processEvents();
    }

private:
    std::unique_ptr<QTemporaryDir> dir;
    QString diary;
    QString folder;
    FakePrompts* fake = nullptr;
    QMessageBox::StandardButton confirm = QMessageBox::Yes;
    QStringList confirmations;
    // What the person does in the restore dialog; the value returned becomes the dialog's result.
    std::function<int(RestoreDialog&)> on_restore_dialog;
};

// Builds the application object the widgets need. The moc file is included below because the
// Q_OBJECT class is declared in a source file, not a header.
QTEST_MAIN(TestBackupDialogs)
#include "tst_backup_dialogs.moc"
