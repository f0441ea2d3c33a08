/*
 * Merges another diary file into the open one and announces conflict copies found beside it. A
 * merge keeps a fixed order: refuse a damaged diary, settle the form, choose the file, preview,
 * let the person decide, copy the diary, apply. A step that fails or is declined returns before
 * the later ones run. Separately, folder changes restart a timer, and its timeout compares the
 * copies found with told_ and emits a notice for new ones.
 */
#include "app/merge_actions.h"

#include "app/backup_actions.h"
#include "dialogs/merge_dialog.h"
#include "photo/stored_photo.h"
#include "store/database_manager.h"
#include "store/diary_merge.h"
#include "store/file_sync.h"
#include "uikit/prompts.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QTimer>

namespace {

const QString TITLE = QStringLiteral("다른 일기 합치기");
const QString NOTICE = QStringLiteral("알림");
const QString ERROR_TITLE = QStringLiteral("오류");
const QString UNCHANGED = QStringLiteral("지금의 일기는 그대로입니다.");
// Enough buttons for the copies a sync tool leaves in a season; any more are
// reached through the file dialog, which opens in the same folder.
constexpr int OFFERED_COPIES = 3;

QString file_name(const QString& path)
{
    return QFileInfo(path).fileName();
}

// "노트 3개 추가, 1개 바꿈, 1개 합침"
QString what_changed(const MergeResult& result, const MergePreview& preview)
{
    QStringList parts;
    if (result.added > 0)
        parts << QStringLiteral("노트 %1개 추가").arg(result.added);
    // The noun leads only the first part: with none added, 2 replaced and 1 joined, the text is
    // "노트 2개 바꿈, 1개 합침".
    if (result.replaced > 0)
        parts << QStringLiteral("%1%2개 바꿈").arg(parts.isEmpty() ? QStringLiteral("노트 ") : QString()).arg(result.replaced);
    if (result.joined > 0)
        parts << QStringLiteral("%1%2개 합침").arg(parts.isEmpty() ? QStringLiteral("노트 ") : QString()).arg(result.joined);
    const qsizetype names = preview.new_users.size() + preview.new_observers.size();
    if (names > 0)
        parts << QStringLiteral("이름 %1개 추가").arg(names);
    if (parts.isEmpty())
        parts << QStringLiteral("노트는 모두 이쪽 그대로");
    return parts.join(QStringLiteral(", "));
}

// Opening and comparing two diaries of years takes a moment: the pointer
// says so meanwhile.
class BusyPointer
{
public:
    BusyPointer() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    // Runs on a throw too, so the wait pointer is gone before a catch block opens its message.
    ~BusyPointer() { QGuiApplication::restoreOverrideCursor(); }
    // Qt keeps override cursors on a stack: a copied object would pop one more than was pushed.
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

} // namespace

MergeActions::MergeActions(const MergeWindow& window)
    : QObject(window.window)
    , w_(window)
    , watcher_(new QFileSystemWatcher(this))
    , settle_(new QTimer(this))
{
    setObjectName(QStringLiteral("merge_actions"));
    settle_->setSingleShot(true);
    settle_->setInterval(400);
    connect(settle_, &QTimer::timeout, this, &MergeActions::look_for_conflict_copies);
    // Each change starts the 400 ms again: changes at 0, 100 and 300 ms lead to a single look at
    // 700 ms.
    connect(watcher_, &QFileSystemWatcher::directoryChanged, settle_, qOverload<>(&QTimer::start));
}

void MergeActions::watch_beside_diary()
{
    const QString folder = QFileInfo(w_.db.path()).absolutePath();
    // Another diary in the same folder keeps the watch already set.
    if (folder != watched_folder_) {
        if (!watched_folder_.isEmpty())
            watcher_->removePath(watched_folder_);
        watched_folder_ = folder;
        // A folder that cannot be watched (gone, or too many watches) is
        // still looked at each time a diary opens.
        watcher_->addPath(folder);
    }
    // Looked at directly, without the timer, because a copy may have been there before the watch
    // began.
    look_for_conflict_copies();
}

void MergeActions::look_for_conflict_copies()
{
    const QStringList copies = find_conflict_copies(w_.db.path());
    QStringList fresh;
    for (const QString& copy : copies) {
        if (!told_.contains(copy))
            fresh << copy;
    }
    // A copy merged and removed, should it come back, is news again.
    told_ = QSet<QString>(copies.begin(), copies.end());
    // told_ is already up to date at this point, so vanished copies are forgotten even when there
    // is nothing to announce.
    if (fresh.isEmpty())
        return;
    // Three new copies give the first one's name followed by "외 2개", two more.
    const QString named = fresh.size() == 1 ? file_name(fresh.first())
                                            : QStringLiteral("%1 외 %2개").arg(file_name(fresh.first())).arg(fresh.size() - 1);
    emit notice(QStringLiteral("🔀 동기화 충돌 사본이 있어요: %1 — 파일 → 다른 일기 합치기…로 합칠 수 있어요").arg(named));
}

QString MergeActions::choose_other_diary()
{
    const QString folder = QFileInfo(w_.db.path()).absolutePath();
    const QStringList copies = find_conflict_copies(w_.db.path());
    if (!copies.isEmpty()) {
        QStringList buttons;
        for (const QString& copy : copies.mid(0, OFFERED_COPIES))
            buttons << file_name(copy);
        const QString other = QStringLiteral("다른 파일 고르기…");
        buttons << other << QStringLiteral("취소");
        const QString text = copies.size() == 1
                                 ? QStringLiteral("이 일기 옆에 동기화 프로그램이 남긴 충돌 사본이 있어요.\n"
                                                  "이 사본을 합칠까요, 다른 파일을 고를까요?")
                                 : QStringLiteral("이 일기 옆에 동기화 프로그램이 남긴 충돌 사본이 %1개 있어요.\n"
                                                  "어느 것을 합칠까요?")
                                       .arg(copies.size());
        const int answer = Prompts::current().choose(w_.window, TITLE, text, buttons);
        // The last two buttons are the file dialog and cancel, so a lower answer is also an index
        // into copies: two copies make four buttons, and 0 or 1 picks a copy.
        if (answer >= 0 && answer < buttons.size() - 2)
            return copies.at(answer);
        // value() gives an empty string for an index outside the list, so an answer of -1 ends
        // here just as cancel does.
        if (buttons.value(answer) != other)
            return {};
    }
    return Prompts::current().open_file_name(w_.window, QStringLiteral("합칠 일기 고르기"), folder,
                                             QStringLiteral("도란일기 파일 (*.db);;모든 파일 (*)"));
}

void MergeActions::merge_other_diary()
{
    if (w_.db.damaged()) {
        // The store's refusal is called for the wording of its exception; the merge stops here
        // whether or not it throws.
        try {
            w_.db.refuse_writes_when_damaged();
        } catch (const StoreError& e) {
            ask::warning(w_.window, NOTICE, e.message());
        }
        return;
    }
    // The merge may rewrite the note on the form: what was typed is asked
    // about before, never lost after.
    if (!w_.settle_form())
        return;
    const QString other = choose_other_diary();
    if (other.isEmpty())
        return;
    if (same_file(other, w_.db.path())) {
        ask::warning(w_.window, NOTICE,
                     QStringLiteral("지금 열려 있는 일기입니다. 합칠 다른 일기 파일을 골라주세요."));
        return;
    }

    // Declared outside the try because the dialog, its photo callback and apply_merge all use it
    // afterwards.
    MergePreview preview;
    try {
        BusyPointer busy;
        preview = preview_merge(w_.db, other);
    } catch (const StoreError& e) {
        ask::critical(w_.window, ERROR_TITLE,
                      QStringLiteral("'%1'을(를) 합치지 않았습니다:\n%2\n\n%3").arg(file_name(other), e.message(), UNCHANGED));
        return;
    }
    // New names alone are enough to go on: no new note but one new observer still opens the
    // dialog.
    if (preview.added == 0 && preview.conflicts == 0 && preview.new_users.isEmpty() && preview.new_observers.isEmpty()) {
        ask::information(w_.window, NOTICE,
                         QStringLiteral("'%1'에서 가져올 것이 없습니다. 그 일기의 노트는 모두 이 일기에도 있어요.")
                             .arg(file_name(other)));
        return;
    }

    DatabaseManager& db = w_.db;
    // The callback holds db and preview by reference; both outlive the dialog, which is local to
    // this call.
    MergeDialog dialog(
        preview,
        [&db, &preview](int item, bool there) {
            try {
                const std::optional<QByteArray> bytes = merge_photo(db, preview, item, there);
                return bytes ? decode_stored_photo(*bytes) : QImage();
            } catch (const StoreError&) {
                // The thumbnail says it cannot be read; the merge itself
                // meets the same file again and reports it there.
                return QImage();
            }
        },
        w_.window);
    // Accepting is not enough by itself: one note still undecided stops the merge before anything
    // is written.
    if (Prompts::current().exec_dialog(dialog) != QDialog::Accepted || dialog.undecided() > 0)
        return;

    // Made only after the decisions, so that a cancelled dialog leaves no copy behind, and before
    // the write, which does not start without it.
    const std::optional<QString> copy = w_.backups.make_copy_before_merge();
    if (!copy)
        return;
    MergeResult result;
    try {
        BusyPointer busy;
        result = apply_merge(w_.db, preview, dialog.decisions());
    } catch (const StoreError& e) {
        // An exception is turned into a result that is not done, so both ways of failing share the
        // message below.
        result.done = false;
        result.reason = e.message();
    }
    if (!result.done) {
        ask::critical(w_.window, ERROR_TITLE,
                      QStringLiteral("합치지 못했습니다:\n%1\n\n%2").arg(result.reason, UNCHANGED));
        return;
    }
    // Emitted first, so that directly connected listeners have followed the merged diary before
    // the success line is announced.
    emit diary_merged();
    emit notice(QStringLiteral("✅ 합쳤습니다: %1 (합치기 전 일기: %2)")
                    .arg(what_changed(result, preview), QDir::toNativeSeparators(file_name(*copy))));
}
