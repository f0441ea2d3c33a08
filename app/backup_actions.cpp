/*
 * Copies and restores the open diary through two workers: one makes the day's automatic copy in
 * the background, the other serves requests behind a progress dialog. A job captures its
 * DiaryBackup by value and ends in a BackupOutcome, whose status decides what is said: by the
 * notice signal for automatic copies, in a box for requested ones. A kept copy and a restore first
 * stop a running automatic copy and settle its outcome by calling automatic_copy_ended directly.
 * The table of tried days keeps automatic copies to one try per file and day, unless a try was
 * cancelled or found the folder busy.
 */
#include "app/backup_actions.h"

#include "dialogs/backup_progress_dialog.h"
#include "dialogs/backup_worker.h"
#include "dialogs/restore_dialog.h"
#include "store/database_manager.h"
#include "store/file_sync.h"
#include "uikit/desktop_open.h"
#include "uikit/prompts.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace {

const QString BACKUP_TITLE = QStringLiteral("백업 만들기");
const QString RESTORE_TITLE = QStringLiteral("백업에서 복원");
const QString DIARY_FILTER = QStringLiteral("도란일기 파일 (*.db);;모든 파일 (*)");

} // namespace

// The window is also the QObject parent, so it deletes this object with itself. The store is held
// by reference and has to outlive it.
BackupActions::BackupActions(QWidget* window, DatabaseManager& db, const BackupSettings& settings)
    : QObject(window)
    , window_(window)
    , db_(db)
    , settings_(settings)
    , clock_([] { return QDateTime::currentDateTime(); })
    , automatic_(new BackupWorker(this, BackupWorker::Kind::Background))
    , on_request_(new BackupWorker(this))
{
    // The ended copy is settled before the next one starts, because start_daily_copy overwrites
    // copying_, which automatic_copy_ended still reads.
    connect(automatic_, &BackupWorker::finished, this, [this](const BackupOutcome& outcome) {
        automatic_copy_ended(outcome);
        if (!waiting_.isEmpty())
            start_daily_copy(waiting_.takeFirst());
    });
    // The worker counts in thousandths: 457 is passed on as 45 percent, since integer division
    // drops the rest.
    connect(automatic_, &BackupWorker::progressed, this,
            [this](int permille) { emit automatic_progress(permille / 10); });
}

BackupActions::~BackupActions() = default;

bool BackupActions::automatic_copy_running() const
{
    return automatic_->running();
}

void BackupActions::after_successful_save()
{
    start_daily_copy(db_.path());
}

void BackupActions::start_daily_copy(const QString& diary)
{
    const QDateTime now = clock_();
    // Days are noted under the file the links lead to, so a diary opened through a link and by its
    // own path counts as one.
    const QString file = link_target(diary);
    // A file not yet in the table gives a null date, which differs from today's, so its copy goes
    // ahead.
    if (tried_on_.value(file) == now.date())
        return;
    // Tested before the day is noted: a diary that has to wait is not marked as tried, or the
    // later call from the finished handler would be turned away by the check above.
    if (automatic_->running()) {
        if (!waiting_.contains(diary))
            waiting_ << diary;
        return;
    }
    // Noted before made_on is asked, so a diary that already has today's copy is not looked up
    // again at each save.
    tried_on_.insert(file, now.date());
    DiaryBackup backup(diary, settings_);
    if (backup.made_on(now.date()))
        return;
    // Remembered for the end of the copy, when the window may have another diary open.
    copying_ = file;
    // The captured time dates the copy by the day that was checked above, even when the work runs
    // past midnight.
    automatic_->start([backup, now](const CopyProgress& progress) { return backup.make_daily_copy(now, progress); });
}

void BackupActions::automatic_copy_ended(const BackupOutcome& outcome)
{
    emit automatic_progress(-1);
    switch (outcome.status) {
    case BackupStatus::Done:
        emit notice(QStringLiteral("💾 오늘의 자동 백업을 만들었습니다: %1")
                        .arg(QDir::toNativeSeparators(QFileInfo(outcome.path).fileName())));
        break;
    case BackupStatus::NotEnoughSpace:
        emit notice(QStringLiteral("⚠️ 오늘의 자동 백업을 건너뛰었습니다: %1").arg(outcome.reason));
        break;
    case BackupStatus::Failed:
        emit notice(QStringLiteral("⚠️ 자동 백업을 만들지 못했습니다: %1").arg(outcome.reason));
        break;
    case BackupStatus::DiaryDamaged:
        emit notice(QStringLiteral("일기 파일이 손상되었습니다. 자동 백업을 만들며 검사해 보니 일기에 읽을 수 없는 "
                                   "부분이 있어요. 지난 백업은 그대로 두었어요."));
        // The copy was of the diary open here: from now on it is read only,
        // and the window offers the newest copy as for damage found at opening.
        if (copying_ == link_target(db_.path()) && !db_.damaged())
            db_.mark_damaged(outcome.reason);
        break;
    // Both of these drop the day's entry, so the file passes the once-a-day test again. After
    // Failed or NotEnoughSpace the entry stays, and saves on the same date start no further try.
    case BackupStatus::Cancelled:
        // Stopped for a backup or restore on request: the next save tries again.
    case BackupStatus::Busy:
        // Another window of this user is making it; should that one not
        // finish, the next save here tries again.
        tried_on_.remove(copying_);
        break;
    case BackupStatus::NotDue:
        break;
    }
}

void BackupActions::make_backup_on_request()
{
    const DiaryBackup backup(db_.path(), settings_);
    const QString suggested = QDir(QFileInfo(backup.names().diary()).absolutePath())
                                  .filePath(backup.names().on_request(clock_().date()));
    const QString target = Prompts::current().save_file_name(window_, BACKUP_TITLE, suggested, DIARY_FILTER);
    // No name was chosen: leaves without a message, as nothing was begun.
    if (target.isEmpty())
        return;
    const BackupOutcome outcome =
        run_with_progress(window_, *on_request_, BACKUP_TITLE, QStringLiteral("💾 백업을 만드는 중이에요…"),
                          [backup, target](const CopyProgress& progress) { return backup.make_copy_to(target, progress); });
    switch (outcome.status) {
    case BackupStatus::Done:
        // A copy is a diary, not a thing to look at: what may help is the
        // folder, to carry it on to a USB stick.
        tell_file_written(window_, QStringLiteral("백업을 만들었습니다:\n%1").arg(QDir::toNativeSeparators(outcome.path)),
                          outcome.path, false);
        break;
    case BackupStatus::Cancelled:
        ask::information(window_, QStringLiteral("알림"), QStringLiteral("백업을 취소했습니다."));
        break;
    // The remaining statuses, such as NotEnoughSpace or Busy, share one box; the reason in the
    // outcome tells them apart.
    default:
        ask::critical(window_, QStringLiteral("오류"), QStringLiteral("백업을 만들지 못했습니다:\n%1").arg(outcome.reason));
        break;
    }
}

std::optional<QString> BackupActions::make_copy_before_change()
{
    return make_kept_copy(false);
}

std::optional<QString> BackupActions::make_copy_before_merge()
{
    return make_kept_copy(true);
}

// The flag picks both the wording and the kind of copy. A path comes back only for Done, so a
// caller may delete or merge only when it holds one.
std::optional<QString> BackupActions::make_kept_copy(bool merge)
{
    // Both copies take the backup folder's lock; the daily one is made
    // again after the next save.
    if (automatic_->running())
        automatic_copy_ended(automatic_->stop());
    const DiaryBackup backup(db_.path(), settings_);
    const QDateTime now = clock_();
    const BackupOutcome outcome = run_with_progress(
        window_, *on_request_, BACKUP_TITLE,
        merge ? QStringLiteral("💾 합치기 전에 백업을 만드는 중이에요…") : QStringLiteral("💾 지우기 전에 백업을 만드는 중이에요…"),
        [backup, now, merge](const CopyProgress& progress) {
            return merge ? backup.make_copy_before_merge(now, progress) : backup.make_copy_before_change(now, progress);
        });
    switch (outcome.status) {
    case BackupStatus::Done:
        return outcome.path;
    case BackupStatus::Cancelled:
        ask::information(window_, QStringLiteral("알림"),
                         merge ? QStringLiteral("백업을 취소했습니다. 일기는 그대로입니다.")
                               : QStringLiteral("백업을 취소했습니다. 기록은 그대로입니다."));
        return std::nullopt;
    // Busy ends here too: unlike the automatic copy, a request is not tried again later, so the
    // person is told that nothing was deleted or merged.
    default:
        ask::critical(window_, QStringLiteral("오류"),
                      (merge ? QStringLiteral("백업을 만들지 못해 일기를 합치지 않았습니다:\n%1")
                             : QStringLiteral("백업을 만들지 못해 기록을 지우지 않았습니다:\n%1"))
                          .arg(outcome.reason));
        return std::nullopt;
    }
}

bool BackupActions::confirm_restore(const QString& chosen, const BackupEntry* entry)
{
    // With an entry the question names when the copy was taken; without one, it can only name the
    // file.
    const QString what = entry ? QStringLiteral("%1의 백업").arg(describe_taken(*entry))
                               : QStringLiteral("'%1'").arg(QFileInfo(chosen).fileName());
    QMessageBox box(QMessageBox::Question, RESTORE_TITLE,
                    QStringLiteral("%1(으)로 일기를 되돌립니다.\n"
                                   "지금의 일기는 백업 폴더에 '…-복원-전.db'로 남겨 둡니다.\n\n계속할까요?")
                        .arg(what),
                    QMessageBox::Yes | QMessageBox::No, window_);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("복원하기"));
    box.button(QMessageBox::No)->setText(QStringLiteral("취소"));
    // Enter on the freshly opened box means No, so replacing the diary takes a deliberate choice.
    box.setDefaultButton(QMessageBox::No);
    return Prompts::current().exec_dialog(box) == QMessageBox::Yes;
}

bool BackupActions::restore_from_backup()
{
    // A restore replaces the file the automatic copy reads from.
    if (automatic_->running())
        automatic_copy_ended(automatic_->stop());
    const DiaryBackup backup(db_.path(), settings_);
    // The copies are listed after the automatic copy was stopped, so none is being added by it
    // while the person chooses.
    RestoreDialog dialog(backup.list_copies(), window_);
    if (Prompts::current().exec_dialog(dialog) != QDialog::Accepted || dialog.chosen_path().isEmpty())
        return false;
    const QString chosen = dialog.chosen_path();
    if (!confirm_restore(chosen, dialog.chosen_entry()))
        return false;

    const QDateTime now = clock_();
    const BackupOutcome outcome =
        run_with_progress(window_, *on_request_, RESTORE_TITLE, QStringLiteral("🔄 일기를 되돌리는 중이에요…"),
                          [backup, chosen, now](const CopyProgress& progress) {
                              return backup.restore_from(chosen, now, progress);
                          });
    // Any status but Done leaves the store open as it is and sends no signal.
    if (outcome.status != BackupStatus::Done) {
        report_restore(outcome);
        return false;
    }
    try {
        // The store still reads the file that was replaced until it reopens.
        db_.switch_database(db_.path());
    } catch (const StoreError& e) {
        // The file has already been replaced at this point, so a failed reopening still signals
        // and returns true. The box gives the path of the earlier diary, the way back for the
        // person.
        ask::critical(window_, QStringLiteral("오류"),
                      QStringLiteral("복원한 일기를 열지 못했습니다: %1\n복원 전의 일기는 %2에 있습니다.")
                          .arg(e.message(), QDir::toNativeSeparators(outcome.path)));
        emit diary_replaced();
        return true;
    }
    // Sent before the message box, so that listeners are not left showing the old diary while the
    // box waits for an answer.
    emit diary_replaced();
    report_restore(outcome);
    return true;
}

void BackupActions::report_restore(const BackupOutcome& outcome)
{
    switch (outcome.status) {
    // For a restore, the outcome's path is where the earlier diary was kept, not the file that was
    // restored.
    case BackupStatus::Done:
        ask::information(window_, QStringLiteral("완료"),
                         QStringLiteral("백업에서 복원했습니다.\n복원 전의 일기는 여기에 남겨 두었습니다:\n%1")
                             .arg(QDir::toNativeSeparators(outcome.path)));
        break;
    case BackupStatus::Cancelled:
        ask::information(window_, QStringLiteral("알림"), QStringLiteral("복원을 취소했습니다. 일기는 그대로입니다."));
        break;
    default:
        ask::critical(window_, QStringLiteral("오류"),
                      QStringLiteral("복원하지 못했습니다:\n%1\n\n지금의 일기는 그대로입니다.").arg(outcome.reason));
        break;
    }
}
