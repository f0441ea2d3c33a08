/*
 * Tells the person that the open diary is damaged and offers to restore its newest automatic copy;
 * the window's own steps for showing an opened or restored diary follow at the end. A damage
 * report or a newly opened diary clears told_ and posts a check, which waits while a modal dialog
 * is open and then calls tell. A refused write calls tell at once. A successful restore reopens
 * the store, emits restored and posts the check again for the restored file.
 */
#include "app/damaged_diary.h"

#include "app/doran_diary_app.h"
#include "app/find_actions.h"
#include "app/merge_actions.h"
#include "app/name_lists.h"
#include "app/note_form.h"
#include "dialogs/backup_progress_dialog.h"
#include "dialogs/backup_worker.h"
#include "dialogs/restore_dialog.h"
#include "store/database_manager.h"
#include "store/diary_backup.h"
#include "uikit/prompts.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

namespace {

const QString DAMAGED = QStringLiteral("일기 파일이 손상되었습니다. 읽기 전용으로 열었으며, 이 파일에는 아무것도 쓰지 않습니다.");
const QString RESTORE = QStringLiteral("복원하기");
// A box over a dialog the person is using would be answered before it is read.
constexpr int WAIT_FOR_DIALOG_MS = 300;

} // namespace

DamagedDiary::DamagedDiary(QWidget* window, DatabaseManager& db)
    : QObject(window)
    , window_(window)
    , db_(db)
    , worker_(new BackupWorker(this))
{
    setObjectName(QStringLiteral("damaged_diary"));
    // Runs inside the operation that met the damage: only takes note.
    db_.on_damage([this] {
        told_ = false;
        tell_when_idle();
    });
}

void DamagedDiary::opened()
{
    told_ = false;
    tell_when_idle();
}

void DamagedDiary::tell_when_idle()
{
    // One check is pending at a time, so several reports in a row lead to one box.
    if (waiting_)
        return;
    waiting_ = true;
    // The zero delay lets the store operation that reported the damage return first; the box then
    // opens from the event loop.
    QTimer::singleShot(0, this, [this] {
        waiting_ = false;
        // Asked again when the timer fires, since a refused write may have shown the box in the
        // meantime.
        if (!db_.damaged() || told_)
            return;
        if (QApplication::activeModalWidget()) {
            // Set again for the longer wait, so that a report during it starts no second chain of
            // timers. It is cleared just before tell_when_idle, which would otherwise return at
            // once.
            waiting_ = true;
            QTimer::singleShot(WAIT_FOR_DIALOG_MS, this, [this] {
                waiting_ = false;
                tell_when_idle();
            });
            return;
        }
        tell(false);
    });
}

bool DamagedDiary::refuses_writing()
{
    if (!db_.damaged())
        return false;
    // Shown at each refused write, whether or not told_ is set, because the person has to learn
    // that this note was not saved.
    tell(true);
    return true;
}

void DamagedDiary::tell(bool after_a_save)
{
    // Set before a box opens: the box runs an event loop, where a pending check would otherwise
    // put a second one over it.
    told_ = true;
    QString text = DAMAGED + QStringLiteral("\n(%1)").arg(db_.damage());
    if (after_a_save)
        text += QStringLiteral("\n\n이번 기록은 저장하지 않았습니다. 쓴 내용은 화면에 그대로 있습니다.");
    const QList<StoredCopy> copies = DiaryBackup(db_.path()).automatic_copies();
    if (copies.isEmpty()) {
        ask::critical(window_, QStringLiteral("오류"),
                      text + QStringLiteral("\n\n복원할 백업이 없습니다. 읽을 수 있는 기록은 그대로 볼 수 있습니다."));
        return;
    }
    // Relies on automatic_copies listing the newest first.
    const StoredCopy& newest = copies.first();
    const BackupEntry entry{newest.path, BackupEntry::Kind::Automatic, newest.taken, newest.number, newest.size};
    text += QStringLiteral("\n\n가장 최근 백업(%1)으로 복원할까요?\n손상된 일기는 백업 폴더에 '…-복원-전.db'로 남겨 둡니다.")
                .arg(describe_taken(entry));
    // The answer is an index into the list of choices: 0 is RESTORE, and anything else leaves the
    // diary damaged and read only.
    if (Prompts::current().choose(window_, QStringLiteral("오류"), text, {RESTORE, QStringLiteral("나중에")}) == 0)
        restore_newest(newest.path);
}

bool DamagedDiary::restore_newest(const QString& copy)
{
    const DiaryBackup backup(db_.path());
    const QDateTime now = QDateTime::currentDateTime();
    const BackupOutcome outcome =
        run_with_progress(window_, *worker_, QStringLiteral("백업에서 복원"), QStringLiteral("🔄 일기를 되돌리는 중이에요…"),
                          [backup, copy, now](const CopyProgress& progress) {
                              return backup.restore_from(copy, now, progress);
                          });
    if (outcome.status == BackupStatus::Cancelled) {
        ask::information(window_, QStringLiteral("알림"), QStringLiteral("복원을 취소했습니다. 일기는 그대로입니다."));
        return false;
    }
    if (outcome.status != BackupStatus::Done) {
        ask::critical(window_, QStringLiteral("오류"),
                      QStringLiteral("복원하지 못했습니다:\n%1\n\n지금의 일기는 그대로입니다.").arg(outcome.reason));
        return false;
    }
    const QString kept = QDir::toNativeSeparators(outcome.path);
    try {
        // The store still reads the file that was replaced until it reopens.
        db_.switch_database(db_.path());
    } catch (const StoreError& e) {
        ask::critical(window_, QStringLiteral("오류"),
                      QStringLiteral("복원한 일기를 열지 못했습니다: %1\n손상된 일기는 %2에 있습니다.").arg(e.message(), kept));
        return false;
    }
    emit restored();
    ask::information(window_, QStringLiteral("완료"),
                     QStringLiteral("백업에서 복원했습니다.\n손상된 일기는 여기에 남겨 두었습니다:\n%1").arg(kept));
    // Clears told_ and checks the restored file as well: should it be marked damaged too, a new
    // box follows.
    opened();
    return true;
}

// ---------------------------------------------------------------- the window's part

void DoranDiaryApp::show_opened_diary()
{
    // Only posts a check, so the box comes after the lists below have been filled.
    damaged_->opened();
    try {
        fill_lists();
    } catch (const StoreError&) {
        // Damage met while reading is not fatal: the diary stays open without the unreadable note.
        // Other store errors go on to the caller.
        if (!db_.damaged())
            throw;
        forget_unreadable_note();
    }
    find_->prepare_index();
    merges_->watch_beside_diary();
}

void DoranDiaryApp::take_restored_diary(bool keep_form)
{
    if (keep_form && user_ && has_unsaved_changes()) {
        // The unsaved text stays on the form, while the names and the note's version are read
        // anew, because the old version belonged to the replaced file.
        reporting_store_errors([this] {
            names_->refresh();
            loaded_version_ = db_.load_note(*user_, form_->date()).version;
            note_unreadable_ = false;
        });
        find_->prepare_index();
        // Needed here because this branch skips show_opened_diary, which makes the same call.
        damaged_->opened();
    } else {
        reporting_store_errors([this] { show_opened_diary(); });
    }
}
