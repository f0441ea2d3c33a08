#include "app/doran_diary_app.h"

#include "app/damaged_diary.h"
#include "app/diary_claim.h"
#include "app/edit_actions.h"
#include "app/export_action.h"
#include "app/find_actions.h"
#include "app/merge_actions.h"
#include "app/name_lists.h"
#include "app/note_form.h"
#include "app/review_actions.h"
#include "app/backup_actions.h"
#include "uikit/app_info.h"
#include "uikit/prompts.h"
#include "uikit/resource_text.h"
#include "uikit/screen_fit.h"
#include "uikit/spoken_text.h"

#include <QAction>
#include <QBoxLayout>
#include <QGridLayout>
#include <QCloseEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>

namespace {

// SQLite's reason goes on a line of its own, so that the first line reads
// the same whatever went wrong.
QString failed_save_text(const QString& reason)
{
    const QString failed = QStringLiteral("저장 중 문제가 발생했습니다.");
    return reason.isEmpty() ? failed : failed + QLatin1Char('\n') + reason;
}

} // namespace

DoranDiaryApp::DoranDiaryApp(const QString& db_path, QWidget* parent)
    : QMainWindow(parent)
    , db_(db_path)
    , form_(new NoteForm(this))
    , names_(new NameLists(db_, this))
    , review_(new ReviewActions({db_, *names_, *form_, this}))
    , export_(new ExportAction({db_, *names_, *form_, this}))
    , find_(new FindActions({db_, *names_, *form_, this}))
    , backups_(new BackupActions(this, db_))
    , damaged_(new DamagedDiary(this, db_))
{
    connect(form_, &NoteForm::date_button_clicked, review_, &ReviewActions::open_calendar);
    connect(review_, &ReviewActions::day_picked, this, [this](const QDate& day) { navigate_to(user_, day); });
    connect(names_, &NameLists::user_changed, this, [this] {
        // Staying with the form puts the list back on the user it stands for.
        if (!navigate_to(names_->current_user_id(), form_->date()))
            names_->show_user(user_);
    });
    connect(names_, &NameLists::user_added, this, [this](qint64 id) {
        // The new name shows in the list whether or not the form is left for it.
        reporting_store_errors([this] { names_->refresh(); });
        navigate_to(id, form_->date());
    });
    edit_ = new EditActions({db_, *names_, *backups_, this, [this] { return user_; }, [this] { return form_->date(); },
                             [this] { return loaded_version_; }, [this] { return settle_form(); }});
    connect(edit_, &EditActions::diary_corrected, this, &DoranDiaryApp::show_corrected);
    connect(edit_, &EditActions::names_renamed, this, [this] { reporting_store_errors([this] { names_->refresh(); }); });
    connect(find_, &FindActions::note_chosen, this,
            [this](qint64 user, const QDate& date) { navigate_to(user, date); });
    connect(damaged_, &DamagedDiary::restored, this, [this] { take_restored_diary(true); });
    merges_ = new MergeActions({db_, *backups_, this, [this] { return settle_form(); }});
    connect(merges_, &MergeActions::diary_merged, this, [this] { show_corrected(user_, form_->date()); });
    connect_safe_copies();
    init_ui();
    show_opened_diary();
}

DoranDiaryApp::~DoranDiaryApp() = default;

std::optional<qint64> DoranDiaryApp::current_user() const
{
    return user_;
}

QDate DoranDiaryApp::current_date() const
{
    return form_->date();
}

void DoranDiaryApp::go_days(int days)
{
    const QDate day = form_->date().addDays(days);
    if (day >= NoteForm::earliest_date() && day <= NoteForm::latest_date())
        navigate_to(user_, day);
}

void DoranDiaryApp::closeEvent(QCloseEvent* event)
{
    if (confirm_leave())
        event->accept();
    else
        event->ignore();
}

void DoranDiaryApp::hold_claim(std::unique_ptr<DiaryClaim> claim)
{
    claim_ = std::move(claim);
    if (!claim_)
        return;
    connect(claim_.get(), &DiaryClaim::raise_requested, this, &DoranDiaryApp::bring_to_front);
    claim_->cover_created_file();
}

void DoranDiaryApp::bring_to_front()
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void DoranDiaryApp::reporting_store_errors(const std::function<void()>& step)
{
    try {
        step();
    } catch (const StoreError& e) {
        forget_unreadable_note();
        ask::critical(this, QStringLiteral("오류"), QStringLiteral("기록을 불러오지 못했습니다: %1").arg(e.message()));
    }
}

void DoranDiaryApp::forget_unreadable_note()
{
    form_->clear();
    note_unreadable_ = true;
}

bool DoranDiaryApp::has_unsaved_changes() const
{
    // Another observer alone changes a note on file; on a day without one it
    // would only start an empty note, which is nothing to lose.
    return form_->is_changed() || (!loaded_version_.is_none() && names_->current_observer() != shown_observer_);
}

bool DoranDiaryApp::confirm_leave()
{
    if (!has_unsaved_changes())
        return true;
    const QString save = QStringLiteral("저장");
    const QString discard = QStringLiteral("저장 안 함");
    const QStringList buttons{save, discard, QStringLiteral("취소")};
    const QString answer = buttons.value(Prompts::current().choose(
        this, QStringLiteral("알림"), QStringLiteral("저장하지 않은 내용이 있습니다.\n저장할까요?"), buttons));
    if (answer == save)
        return save_data();
    return answer == discard;
}

bool DoranDiaryApp::settle_form()
{
    if (!confirm_leave())
        return false;
    if (has_unsaved_changes())
        reporting_store_errors([this] { fill_form(); });
    return true;
}

bool DoranDiaryApp::adopt_form(qint64 user, const QDate& date)
{
    bool adopted = false;
    reporting_store_errors([&] {
        VersionedNote on_file = db_.load_note(user, date);
        if (on_file.note)
            return;
        user_ = user;
        names_->show_user(user);
        form_->set_date(date);
        loaded_version_ = on_file.version;
        note_unreadable_ = false;
        find_->show_this_day(user_, date);
        adopted = true;
    });
    return adopted;
}

void DoranDiaryApp::show_corrected(std::optional<qint64> user, const QDate& date)
{
    reporting_store_errors([this, user, date] {
        names_->refresh();
        if (user)
            names_->show_user(user);
        form_->set_date(date);
        show_chosen_users_note();
    });
}

bool DoranDiaryApp::navigate_to(std::optional<qint64> user, const QDate& date)
{
    // Without a user the form stands for nothing on file: what was typed
    // goes along to another day, and to the first user when one comes.
    if (!user_ && !note_unreadable_) {
        if (!user) {
            form_->set_date(date);
            find_->show_this_day(std::nullopt, QDate());
            return true;
        }
        if (adopt_form(*user, date))
            return true;
    }
    if (!confirm_leave())
        return false;
    reporting_store_errors([this, user, date] {
        user_ = user;
        names_->show_user(user);
        form_->set_date(date);
        fill_form();
    });
    return true;
}

void DoranDiaryApp::load_lists()
{
    if (confirm_leave())
        reporting_store_errors([this] { fill_lists(); });
}

void DoranDiaryApp::load_data()
{
    navigate_to(user_, form_->date());
}

void DoranDiaryApp::mark_shown()
{
    form_->mark_unchanged();
    shown_observer_ = names_->current_observer();
}

void DoranDiaryApp::fill_lists()
{
    names_->fill();
    show_chosen_users_note();
}

void DoranDiaryApp::show_chosen_users_note()
{
    user_ = names_->current_user_id();
    if (user_) {
        fill_form();
        return;
    }
    form_->clear();
    loaded_version_ = {};
    mark_shown();
    find_->show_this_day(std::nullopt, QDate());
}

void DoranDiaryApp::fill_form()
{
    find_->show_this_day(user_, form_->date());
    if (!user_) {
        note_unreadable_ = false;
        loaded_version_ = {};
        mark_shown();
        return;
    }
    VersionedNote loaded = db_.load_note(*user_, form_->date());
    note_unreadable_ = false;
    loaded_version_ = loaded.version;
    if (!loaded.note) {
        form_->clear();
    } else {
        if (!loaded.note->observer.isEmpty())
            names_->show_observer(loaded.note->observer);
        form_->show_note(*loaded.note);
    }
    mark_shown();
}

NoteData DoranDiaryApp::note_on_form() const
{
    NoteData note = form_->note();
    note.observer = names_->current_observer();
    return note;
}

SaveResult DoranDiaryApp::write_note(const NoteData& note, const NoteVersion& expected)
{
    try {
        return db_.save_note(*user_, note, expected);
    } catch (const StoreError& e) {
        // Whatever got past save_note's own handling is a failed save all the same.
        return {SaveOutcome::Failed, {}, e.message()};
    }
}

bool DoranDiaryApp::save_data()
{
    if (damaged_->refuses_writing())
        return false;
    if (!user_) {
        // The way to a first user is offered here, and what was typed is
        // saved as that user's note once the name is added.
        const QString add = QStringLiteral("사용자 추가");
        if (Prompts::current().choose(this, QStringLiteral("알림"), QStringLiteral("노트 사용자를 선택하거나 추가해주세요!"),
                                      {add, QStringLiteral("확인")})
            != 0)
            return false;
        names_->add_new_user();
        if (!user_)
            return false;
    }
    if (note_unreadable_) {
        ask::warning(this, QStringLiteral("알림"),
                     QStringLiteral("이 날의 기록을 불러오지 못해 저장하지 않았습니다.\n"
                                    "사용자나 날짜를 다시 골라 기록을 불러온 뒤 저장해주세요."));
        return false;
    }
    const NoteData note = note_on_form();
    SaveResult result = write_note(note, loaded_version_);
    // Another program (or a copy on another path of the same file) wrote
    // this day's note since it was loaded: replacing it is the user's call.
    while (result.outcome == SaveOutcome::ChangedMeanwhile) {
        const QString replace = QStringLiteral("바꾸기");
        const int answer = Prompts::current().choose(
            this, QStringLiteral("알림"),
            QStringLiteral("다른 곳에서 이 날의 기록이 바뀌었습니다.\n지금 내용으로 바꿀까요?"),
            {replace, QStringLiteral("취소")});
        if (answer != 0)
            return false;
        // Checked against what the user was just told of, so a change in
        // the moment since is asked about again.
        result = write_note(note, result.version);
    }
    if (result.outcome != SaveOutcome::Saved) {
        if (!damaged_->refuses_writing())
            ask::critical(this, QStringLiteral("에러"), failed_save_text(result.reason));
        return false;
    }
    loaded_version_ = result.version;
    mark_shown();
    backups_->after_successful_save();
    ask::information(this, QStringLiteral("성공"), QStringLiteral("오늘의 도란일기가 저장되었습니다! 📝"));
    return true;
}

void DoranDiaryApp::load_database_file()
{
    const QString path = Prompts::current().open_file_name(
        this, QStringLiteral("데이터베이스 불러오기"), QString(),
        QStringLiteral("Database Files (*.db);;All Files (*)"));
    if (path.isEmpty())
        return;
    // A diary open in another window is shown there, not opened twice; this
    // window keeps its own.
    std::unique_ptr<DiaryClaim> next_claim;
    if (!claim_ || !claim_->covers(path)) {
        ClaimResult taken = DiaryClaim::take(path);
        if (taken.open_elsewhere)
            return;
        next_claim = std::move(taken.claim);
    }
    if (!confirm_leave())
        return;
    bool switched = false;
    try {
        db_.switch_database(path);
        switched = true;
        if (next_claim)
            hold_claim(std::move(next_claim));
        show_opened_diary();
        ask::information(this, QStringLiteral("완료"),
                         QStringLiteral("데이터베이스가 로드되었습니다:\n%1").arg(path));
    } catch (const StoreError& e) {
        // A file that did not open leaves the previous diary and its form as
        // they were; a failure after the switch leaves a form of neither file.
        if (switched)
            forget_unreadable_note();
        ask::critical(this, QStringLiteral("오류"), QStringLiteral("데이터베이스 로드 실패: %1").arg(e.message()));
    }
}

// ---------------------------------------------------------------- finding and copies

void DoranDiaryApp::connect_safe_copies()
{
    // The status bar is made on the first word about a copy, so that a
    // window that has nothing to say keeps its whole height for the form,
    // and it goes again whenever its message is cleared (the progress
    // ended, a menu's hint passed) instead of staying as an empty strip.
    const auto say = [this](const QString& text) {
        auto* bar = findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly);
        if (!bar) {
            if (text.isEmpty())
                return;
            bar = statusBar();
            connect(bar, &QStatusBar::messageChanged, bar,
                    [bar](const QString& shown) { bar->setVisible(!shown.isEmpty()); });
        }
        bar->showMessage(text);
    };
    connect(backups_, &BackupActions::notice, this, say);
    connect(merges_, &MergeActions::notice, this, say);
    connect(backups_, &BackupActions::automatic_progress, this, [this, say](int percent) {
        if (percent < 0)
            say(QString());
        else
            say(QStringLiteral("💾 자동 백업 중… %1%").arg(percent));
    });
    connect(backups_, &BackupActions::diary_replaced, this, [this] { take_restored_diary(keep_form_on_restore_); });
}
