/*
 * Carries out corrections to a diary: renaming and removing users and observers, and moving or
 * deleting the note on the form. Menu entries and context menus lead to the same six handlers,
 * which share one order: refuse a damaged diary, find what is selected, ask the user, write
 * through the database, then signal the result. Refusals by the database come back as an outcome
 * in CorrectionResult, while storage failures arrive as StoreError and are shown by run(). The
 * handlers keep no state between calls; they read the window's current user, date and note version
 * through the callbacks in EditWindow.
 */
#include "app/edit_actions.h"

#include "app/backup_actions.h"
#include "app/name_lists.h"
#include "app/note_form.h"
#include "dialogs/move_note_dialog.h"
#include "dialogs/restore_dialog.h"
#include "store/backup_plan.h"
#include "store/database_manager.h"
#include "store/diary_backup.h"
#include "uikit/prompts.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>

namespace {

const QString NOTICE = QStringLiteral("알림");
const QString ERROR_TITLE = QStringLiteral("오류");
const QString NO_USER = QStringLiteral("노트 사용자를 선택하거나 추가해주세요!");
const QString TAKEN = QStringLiteral("이미 존재하는 이름입니다.");

// Month and day are padded to two digits, so 5 March 2024 reads "2024년 03월 05일".
QString day_words(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy년 MM월 dd일"));
}

// The answer to a rename that was not made, or an empty text when it was.
QString refusal(const CorrectionResult& result, const QString& asked)
{
    // Callers test the returned text for emptiness, so each outcome other than Done has to give
    // some words, or the rename would be taken as made.
    switch (result.outcome) {
    case CorrectionOutcome::Done:
        return {};
    case CorrectionOutcome::EmptyName:
        return QStringLiteral("이름이 비어 있습니다. 이름을 입력해주세요!");
    case CorrectionOutcome::NameAlike:
        // Told why when the two differ only by what is not looked at.
        if (result.other == asked)
            return TAKEN;
        // With "Kim" in the list and "kim " asked for, the two texts differ, so the message adds
        // which existing name stood in the way. Asking for exactly "Kim" gets the short message.
        return TAKEN + QStringLiteral("\n'%1'와(과) 같은 이름으로 봅니다 (앞뒤 빈칸과 영문 대소문자는 가리지 않습니다).")
                           .arg(result.other);
    default:
        return QStringLiteral("그 이름을 찾지 못했습니다. 다른 곳에서 바뀌었을 수 있습니다.");
    }
}

} // namespace

// The window becomes the QObject parent and so deletes this object. The copied EditWindow still
// holds references to the database, the name lists and the backups, which must outlive it.
EditActions::EditActions(const EditWindow& window)
    : QObject(window.window)
    , w_(window)
{
    setObjectName(QStringLiteral("edit_actions"));
}

// The entries are connected without any check of their own and stay enabled; each handler decides
// when triggered whether it can go ahead.
void EditActions::add_menu(QMenuBar* bar)
{
    QMenu* menu = bar->addMenu(QStringLiteral("편집"));
    connect(menu->addAction(QStringLiteral("사용자 이름 바꾸기…")), &QAction::triggered, this, &EditActions::rename_user);
    connect(menu->addAction(QStringLiteral("사용자 지우기…")), &QAction::triggered, this, &EditActions::remove_user);
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("관찰자 이름 바꾸기…")), &QAction::triggered, this,
            &EditActions::rename_observer);
    connect(menu->addAction(QStringLiteral("관찰자 지우기…")), &QAction::triggered, this, &EditActions::remove_observer);
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("이 날의 기록 옮기기…")), &QAction::triggered, this, &EditActions::move_note);
    connect(menu->addAction(QStringLiteral("이 날의 기록 지우기…")), &QAction::triggered, this,
            &EditActions::delete_note);
}

void EditActions::add_context_menus(QWidget* date_button)
{
    using Handler = void (EditActions::*)();
    // Gives one widget a two-entry menu. The inner lambda runs long after this call has returned,
    // so it copies the texts and member pointers; capturing the reference parameters by reference
    // would leave them dangling.
    const auto offer = [this](QWidget* owner, const QString& first, Handler on_first, const QString& second,
                              Handler on_second) {
        owner->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(owner, &QWidget::customContextMenuRequested, this,
                [=, this](const QPoint& pos) {
                    // The entry chosen runs once the menu has closed, as the
                    // entries of the menu bar do.
                    QMenu menu(owner);
                    QAction* a = menu.addAction(first);
                    QAction* b = menu.addAction(second);
                    // Closing the menu without a choice matches neither entry, so nothing runs.
                    QAction* chosen = Prompts::current().exec_menu(menu, owner->mapToGlobal(pos));
                    if (chosen == a)
                        (this->*on_first)();
                    else if (chosen == b)
                        (this->*on_second)();
                });
    };
    offer(w_.names.user_list(), QStringLiteral("이름 바꾸기…"), &EditActions::rename_user, QStringLiteral("지우기…"),
          &EditActions::remove_user);
    offer(w_.names.observer_list(), QStringLiteral("이름 바꾸기…"), &EditActions::rename_observer,
          QStringLiteral("지우기…"), &EditActions::remove_observer);
    offer(date_button, QStringLiteral("이 날의 기록 옮기기…"), &EditActions::move_note,
          QStringLiteral("이 날의 기록 지우기…"), &EditActions::delete_note);
}

// True means the caller must stop. The wording comes from the StoreError that the database throws
// for a refused write, so the text is not repeated here; the answer is true even if nothing was
// thrown.
bool EditActions::refuse_when_damaged()
{
    if (!w_.db.damaged())
        return false;
    try {
        w_.db.refuse_writes_when_damaged();
    } catch (const StoreError& e) {
        ask::warning(w_.window, NOTICE, e.message());
    }
    return true;
}

// Callers only need to return on an empty result, since the warning has already been shown.
std::optional<qint64> EditActions::chosen_user()
{
    const std::optional<qint64> user = w_.user();
    if (!user)
        ask::warning(w_.window, NOTICE, NO_USER);
    return user;
}

// False means that the step threw and the user has been told. True only means that it did not
// throw: a correction may still have been turned down, so callers look at result.outcome as well.
// Exceptions other than StoreError pass through.
bool EditActions::run(const std::function<void()>& step)
{
    try {
        step();
        return true;
    } catch (const StoreError& e) {
        ask::critical(w_.window, ERROR_TITLE, QStringLiteral("고치지 못했습니다: %1").arg(e.message()));
        return false;
    }
}

// Uses the user and day the form stands for now; a handler that sends the form elsewhere emits the
// signal itself.
void EditActions::reload()
{
    emit diary_corrected(w_.user(), w_.date());
}

void EditActions::rename_user()
{
    if (refuse_when_damaged())
        return;
    const std::optional<qint64> user = chosen_user();
    if (!user)
        return;
    const QString old_name = w_.names.current_user_name();
    const std::optional<QString> name = Prompts::current().get_text(
        w_.window, QStringLiteral("사용자 이름 바꾸기"), QStringLiteral("'%1'의 새 이름을 입력하세요:").arg(old_name),
        old_name);
    // Cancelling and leaving the name untouched both end here silently. The comparison is exact,
    // so changing "kim" to "Kim" still goes to the database.
    if (!name || *name == old_name)
        return;
    CorrectionResult result;
    if (!run([&] { result = w_.db.rename_user(*user, *name); }))
        return;
    if (const QString refused = refusal(result, *name); !refused.isEmpty()) {
        ask::warning(w_.window, ERROR_TITLE, refused);
        return;
    }
    // The note on the form is the user's by id: what was typed stays.
    emit names_renamed();
}

// A name with notes is never removed; one without is, after the unsaved
// question and a confirmation.
bool EditActions::may_remove(int notes, const QString& refusal, const QString& question)
{
    // Notes are checked first, so a removal that cannot happen never troubles the user about
    // unsaved changes.
    if (notes > 0) {
        ask::warning(w_.window, NOTICE, refusal);
        return false;
    }
    if (!w_.settle_form())
        return false;
    const QStringList buttons{QStringLiteral("지우기"), QStringLiteral("취소")};
    // The answer is the index of the button: 0 is "지우기", and anything else leaves the name in
    // place.
    return Prompts::current().choose(w_.window, NOTICE, question, buttons) == 0;
}

void EditActions::remove_user()
{
    if (refuse_when_damaged())
        return;
    const std::optional<qint64> user = chosen_user();
    if (!user)
        return;
    const QString name = w_.names.current_user_name();
    int notes = 0;
    // This count serves the early refusal and its message. It can be out of date by the time the
    // user has confirmed, which is why the outcome is checked for HasNotes after the removal.
    if (!run([&] { notes = w_.db.count_user_notes(*user); }))
        return;
    if (!may_remove(notes,
                    QStringLiteral("'%1'의 기록이 %2개 있어 지울 수 없습니다.\n기록이 없는 이름만 지울 수 있습니다.")
                        .arg(name)
                        .arg(notes),
                    QStringLiteral("사용자 '%1'을(를) 목록에서 지울까요?\n이 이름으로 쓴 기록은 없습니다.").arg(name)))
        return;
    CorrectionResult result;
    if (!run([&] { result = w_.db.remove_user(*user); }))
        return;
    if (result.outcome == CorrectionOutcome::HasNotes)
        ask::warning(w_.window, NOTICE, QStringLiteral("그사이 '%1'의 기록이 생겨 지우지 않았습니다.").arg(name));
    // The form goes to the first user left (or none), on the same day.
    emit diary_corrected(result.outcome == CorrectionOutcome::Done ? std::nullopt : user, w_.date());
}

void EditActions::rename_observer()
{
    if (refuse_when_damaged())
        return;
    // Observers have no id here: the name itself is the key for counting, renaming and removing,
    // and an empty one means that none is selected.
    const QString old_name = w_.names.current_observer();
    if (old_name.isEmpty()) {
        ask::warning(w_.window, NOTICE, QStringLiteral("관찰자를 먼저 선택해주세요."));
        return;
    }
    // Notes keep their observer by name: the note on the form is rewritten.
    if (!w_.settle_form())
        return;
    const std::optional<QString> name = Prompts::current().get_text(
        w_.window, QStringLiteral("관찰자 이름 바꾸기"),
        QStringLiteral("'%1'의 새 이름을 입력하세요:\n이 관찰자가 쓴 기록에도 새 이름이 들어갑니다.").arg(old_name), old_name);
    if (!name || *name == old_name)
        return;
    CorrectionResult result;
    if (!run([&] { result = w_.db.rename_observer(old_name, *name); }))
        return;
    if (const QString refused = refusal(result, *name); !refused.isEmpty()) {
        ask::warning(w_.window, ERROR_TITLE, refused);
        return;
    }
    // The list takes result.name, the name reported by the database, rather than the text typed.
    // The entry is changed before the signal goes out, so its receivers find the new name in the
    // list.
    w_.names.rename_observer_entry(old_name, result.name);
    reload();
}

void EditActions::remove_observer()
{
    if (refuse_when_damaged())
        return;
    const QString name = w_.names.current_observer();
    if (name.isEmpty()) {
        ask::warning(w_.window, NOTICE, QStringLiteral("관찰자를 먼저 선택해주세요."));
        return;
    }
    int notes = 0;
    if (!run([&] { notes = w_.db.count_observer_notes(name); }))
        return;
    if (!may_remove(notes,
                    QStringLiteral("'%1'이(가) 쓴 기록이 %2개 있어 지울 수 없습니다.\n기록이 없는 이름만 지울 수 있습니다.")
                        .arg(name)
                        .arg(notes),
                    QStringLiteral("관찰자 '%1'을(를) 목록에서 지울까요?\n이 이름으로 쓴 기록은 없습니다.").arg(name)))
        return;
    CorrectionResult result;
    if (!run([&] { result = w_.db.remove_observer(name); }))
        return;
    // Only HasNotes keeps the entry; any other outcome drops it from the list. The form is
    // reloaded either way.
    if (result.outcome == CorrectionOutcome::HasNotes) {
        ask::warning(w_.window, NOTICE, QStringLiteral("그사이 '%1'이(가) 쓴 기록이 생겨 지우지 않았습니다.").arg(name));
    } else {
        w_.names.drop_observer_entry(name);
    }
    reload();
}

// The note on the form, as it was shown, once the unsaved question is
// answered; none, after saying so, on a day without one.
std::optional<EditActions::ShownNote> EditActions::shown_note(const QString& nothing_here)
{
    if (refuse_when_damaged())
        return std::nullopt;
    const std::optional<qint64> user = chosen_user();
    if (!user || !w_.settle_form())
        return std::nullopt;
    // The version is read only after settle_form, because saving there can change the note. A
    // version taken earlier could make the later move or delete look like a conflict.
    ShownNote note{*user, w_.date(), w_.shown_version()};
    if (note.version.is_none()) {
        ask::information(w_.window, NOTICE, nothing_here);
        return std::nullopt;
    }
    return note;
}

void EditActions::move_note()
{
    const std::optional<ShownNote> note = shown_note(QStringLiteral("이 날에는 옮길 기록이 없습니다."));
    if (!note)
        return;
    const std::optional<qint64> user = note->user;
    const QDate date = note->date;
    const NoteVersion shown = note->version;
    QList<NamedEntry> users;
    if (!run([&] { users = w_.db.get_users(); }))
        return;
    const QString name = w_.names.current_user_name();
    MoveNoteDialog dialog(QStringLiteral("'%1'의 %2 기록을 어디로 옮길까요?").arg(name, day_words(date)), users, *user,
                          date, NoteForm::earliest_date(), NoteForm::latest_date(), w_.window);
    if (Prompts::current().exec_dialog(dialog) != QDialog::Accepted)
        return;
    const std::optional<qint64> to_user = dialog.chosen_user();
    const QDate to_date = dialog.chosen_date();
    // Choosing the place the note already has is no move. The same day under another user, or
    // another day under the same user, goes on.
    if (!to_user || (*to_user == *user && to_date == date))
        return;
    CorrectionResult result;
    // Passing the version that was shown lets the database answer ChangedMeanwhile instead of
    // moving a note the user has not seen.
    if (!run([&] { result = w_.db.move_note(*user, date, *to_user, to_date, shown); }))
        return;
    switch (result.outcome) {
    case CorrectionOutcome::Done:
        // The form follows the note to its new place.
        emit diary_corrected(to_user, to_date);
        return;
    case CorrectionOutcome::PlaceTaken:
        ask::warning(w_.window, NOTICE,
                     QStringLiteral("'%1'의 %2에는 이미 기록이 있습니다.\n기록이 없는 날로만 옮길 수 있습니다.")
                         .arg(dialog.user_list->currentText(), day_words(to_date)));
        return;
    // Unlike PlaceTaken, which leaves the form alone, these outcomes mean the form may be out of
    // date, so it is reloaded after the warning.
    case CorrectionOutcome::ChangedMeanwhile:
    case CorrectionOutcome::NotFound:
    default:
        ask::warning(w_.window, NOTICE,
                     QStringLiteral("다른 곳에서 이 날의 기록이 바뀌어 옮기지 않았습니다.\n바뀐 기록을 다시 불러옵니다."));
        reload();
        return;
    }
}

void EditActions::delete_note()
{
    const std::optional<ShownNote> note = shown_note(QStringLiteral("이 날에는 지울 기록이 없습니다."));
    if (!note)
        return;
    const std::optional<qint64> user = note->user;
    const QDate date = note->date;
    const NoteVersion shown = note->version;
    // The copy comes first, so that the question can say where the note
    // will still be.
    const std::optional<QString> copy = w_.backups.make_copy_before_change();
    // Without a copy nothing is deleted. Once made, the copy stays even if the user then answers
    // no.
    if (!copy)
        return;
    const QString name = w_.names.current_user_name();
    const QStringList buttons{QStringLiteral("지우기"), QStringLiteral("취소")};
    // Named as the restore's list names it, by the time it was taken.
    const QString file = QFileInfo(*copy).fileName();
    QString taken = file;
    // A file name that cannot be read as a backup name is shown bare; otherwise the question gives
    // the description of its time with the file name in brackets.
    if (const std::optional<CopyName> read = BackupNames(w_.db.path()).read(file)) {
        BackupEntry entry;
        entry.taken = read->taken;
        entry.number = read->number;
        taken = QStringLiteral("%1 (%2)").arg(describe_taken(entry), file);
    }
    const QString question =
        QStringLiteral("'%1'의 %2 기록을 지울까요?\n\n"
                       "지우기 전에 일기를 백업해 두었습니다:\n%3\n"
                       "지운 기록은 File → \"백업에서 복원…\"에서 이 백업을 골라 되살릴 수 있습니다.")
            .arg(name, day_words(date), taken);
    if (Prompts::current().choose(w_.window, NOTICE, question, buttons) != 0)
        return;
    CorrectionResult result;
    if (!run([&] { result = w_.db.delete_note(*user, date, shown); }))
        return;
    // Every outcome but Done gets the same warning. The reload follows in both cases, so the form
    // shows what the diary now holds for that day.
    if (result.outcome != CorrectionOutcome::Done)
        ask::warning(w_.window, NOTICE,
                     QStringLiteral("다른 곳에서 이 날의 기록이 바뀌어 지우지 않았습니다.\n바뀐 기록을 다시 불러옵니다."));
    reload();
}
