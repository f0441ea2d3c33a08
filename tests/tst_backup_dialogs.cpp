// The backup and restore flows as the window runs them: what they ask, what
// they say, and that the store is reopened on a restored diary.
#include "dialogs/backup_actions.h"
#include "dialogs/backup_progress_dialog.h"
#include "dialogs/restore_dialog.h"
#include "store/database_manager.h"
#include "support/backups.h"
#include "support/diaries.h"
#include "support/fake_prompts.h"
#include "support/files.h"

#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QDateTime NOW(QDate(2026, 12, 15), QTime(9, 30));

QStringList row_texts(const QTableWidget* table, int row)
{
    QStringList texts;
    for (int column = 0; column < table->columnCount(); ++column)
        texts << table->item(row, column)->text();
    return texts;
}

} // namespace

class TestBackupDialogs : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        diary = dir->filePath(QStringLiteral("DoranDiary.db"));
        folder = dir->filePath(QStringLiteral("백업"));
        make_diary(diary);
        fake = FakePrompts::install();
        // The progress dialog runs for real: it closes itself when the copy ends.
        fake->on_dialog = [this](QDialog& dialog) {
            if (qobject_cast<BackupProgressDialog*>(&dialog))
                return dialog.exec();
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                confirmations << box->text();
                return int(confirm);
            }
            if (auto* restore = qobject_cast<RestoreDialog*>(&dialog))
                return on_restore_dialog ? on_restore_dialog(*restore) : int(QDialog::Rejected);
            return int(QDialog::Rejected);
        };
        confirm = QMessageBox::Yes;
        confirmations.clear();
        on_restore_dialog = nullptr;
    }

    void cleanup() { Prompts::install(nullptr); }

    void backupOnRequestSaysWhereItWent()
    {
        QWidget window;
        DatabaseManager db(diary);
        BackupActions actions(&window, db);
        actions.set_clock([] { return NOW; });
        const QString target = dir->filePath(QStringLiteral("usb/내 백업.db"));
        QDir().mkpath(dir->filePath(QStringLiteral("usb")));
        fake->save_answers << target;

        actions.make_backup_on_request();
        QCOMPARE(fake->last_save_dir, dir->filePath(QStringLiteral("DoranDiary-백업-2026-12-15.db")));
        QVERIFY(fake->asked_titles.contains(QStringLiteral("백업 만들기")));
        expect_last(fake, Prompts::Icon::Information, QStringLiteral("완료"),
                    QStringLiteral("백업을 만들었습니다:\n%1").arg(target));
        QCOMPARE(all_notes(target), all_notes(diary));
    }

    void cancelledBackupOnRequestLeavesNothing()
    {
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
        QCOMPARE(unfinished_files(dir->path()), QStringList());
    }

    void restoreFromTheList()
    {
        const BackupOutcome made = DiaryBackup(diary).make_daily_copy(NOW.addDays(-1));
        QCOMPARE(int(made.status), int(BackupStatus::Done));
        QWidget window;
        DatabaseManager db(diary);
        QVERIFY(save_over(db, 1, QStringLiteral("2001-02-03"), FIXTURE_OBSERVER, QStringLiteral("되돌리면 사라질 글"),
                             QString(), QString(), {}, {}, std::nullopt));
        BackupActions actions(&window, db);
        actions.set_clock([] { return NOW; });
        QSignalSpy replaced(&actions, &BackupActions::diary_replaced);
        int rows = -1;
        QStringList shown;
        on_restore_dialog = [&](RestoreDialog& dialog) {
            rows = dialog.table()->rowCount();
            shown = row_texts(dialog.table(), 0);
            dialog.restore_button()->click();
            return dialog.result();
        };

        QVERIFY(actions.restore_from_backup());
        QCOMPARE(rows, 1);
        QCOMPARE(shown, (QStringList{QStringLiteral("2026-12-14"), QStringLiteral("09:30"), QStringLiteral("3개"),
                                     describe_size(QFileInfo(made.path).size()), QStringLiteral("자동 백업")}));
        QCOMPARE(confirmations.size(), 1);
        QVERIFY2(confirmations.first().startsWith(QStringLiteral("2026-12-14 09:30의 백업(으)로 일기를 되돌립니다.")),
                 qPrintable(confirmations.first()));
        QCOMPARE(replaced.count(), 1);
        const QString kept = QDir(folder).filePath(QStringLiteral("DoranDiary-2026-12-15-0930-복원-전.db"));
        expect_last(fake, Prompts::Icon::Information, QStringLiteral("완료"),
                    QStringLiteral("백업에서 복원했습니다.\n복원 전의 일기는 여기에 남겨 두었습니다:\n%1").arg(kept));
        // The store reads the restored diary, and a save lands in it.
        QVERIFY(!stored_note(db, 1, QStringLiteral("2001-02-03")));
        QVERIFY(save_over(db, 1, QStringLiteral("2001-02-04"), FIXTURE_OBSERVER, QStringLiteral("복원 뒤에 쓴 글"),
                             QString(), QString(), {}, {}, std::nullopt));
        QCOMPARE(RawDb(diary).rows("SELECT count(*) FROM notes").value(0).value(0).toInt(), 4);
        QCOMPARE(stored_note(DatabaseManager(kept), 1, QStringLiteral("2001-02-03"))->emotion,
                 QStringLiteral("되돌리면 사라질 글"));
    }

    void restoreFromAnotherFile_data()
    {
        QTest::addColumn<bool>("a_diary");
        QTest::addColumn<int>("answer");
        QTest::newRow("a diary, confirmed") << true << int(QMessageBox::Yes);
        QTest::newRow("a diary, not confirmed") << true << int(QMessageBox::No);
        QTest::newRow("a letter") << false << int(QMessageBox::Yes);
    }

    void restoreFromAnotherFile()
    {
        QFETCH(bool, a_diary);
        QFETCH(int, answer);
        const QString other = dir->filePath(QStringLiteral("다른 일기.db"));
        if (a_diary)
            make_large_diary(other, 5, 1000);
        else
            write_file(other, QByteArray("오늘은 비가 왔다.\n").repeated(100));
        QWidget window;
        DatabaseManager db(diary);
        BackupActions actions(&window, db);
        actions.set_clock([] { return NOW; });
        confirm = QMessageBox::StandardButton(answer);
        fake->file_answers << other;
        bool list_empty = false;
        on_restore_dialog = [&](RestoreDialog& dialog) {
            list_empty = dialog.table()->rowCount() == 0 && !dialog.restore_button()->isEnabled();
            dialog.other_file_button()->click();
            return dialog.result();
        };
        const QByteArray before = file_bytes(diary);

        const bool restored = actions.restore_from_backup();
        QVERIFY(list_empty);
        QCOMPARE(restored, a_diary && answer == QMessageBox::Yes);
        if (restored) {
            QVERIFY(confirmations.first().startsWith(QStringLiteral("'다른 일기.db'(으)로 일기를 되돌립니다.")));
            QCOMPARE(stored_note(db, 1, QStringLiteral("2020-01-05"))->emotion, QStringLiteral("큰 일기 4"));
            return;
        }
        QCOMPARE(file_bytes(diary), before);
        QVERIFY(!QFileInfo::exists(folder) || finished_copies(folder).isEmpty());
        if (!a_diary) {
            expect_last(fake, Prompts::Icon::Critical, QStringLiteral("오류"),
                        QStringLiteral("복원하지 못했습니다:\n도란일기 데이터베이스가 아닙니다 (file is not a "
                                       "database).\n\n지금의 일기는 그대로입니다."));
        }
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
        QVERIFY(actions.automatic_copy_running());
        QVERIFY(notices.wait(10'000));
        QCOMPARE(notices.first().first().toString(),
                 QStringLiteral("💾 오늘의 자동 백업을 만들었습니다: DoranDiary-2026-12-15-0930.db"));
        QCOMPARE(progress.last().first().toInt(), -1);
        QCOMPARE(all_notes(QDir(folder).filePath(QStringLiteral("DoranDiary-2026-12-15-0930.db"))), all_notes(diary));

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
        QCoreApplication::processEvents();
        QCOMPARE(notices.count(), 1);
        QCOMPARE(finished_copies(folder), QStringList());
        QVERIFY(fake->messages.isEmpty());
    }

private:
    std::unique_ptr<QTemporaryDir> dir;
    QString diary;
    QString folder;
    FakePrompts* fake = nullptr;
    QMessageBox::StandardButton confirm = QMessageBox::Yes;
    QStringList confirmations;
    std::function<int(RestoreDialog&)> on_restore_dialog;
};

QTEST_MAIN(TestBackupDialogs)
#include "tst_backup_dialogs.moc"
