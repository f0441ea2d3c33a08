#include "app/doran_diary_app.h"

#include "app/damaged_diary.h"
#include "app/diary_claim.h"
#include "app/edit_actions.h"
#include "app/export_action.h"
#include "app/find_actions.h"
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

// The keys of the window's own buttons, named in their tooltips and in the guide.
const char* const SAVE_KEY = "Ctrl+S";
const char* const CALENDAR_KEY = "Ctrl+D";
const char* const STATISTICS_KEY = "Ctrl+T";
const char* const PDF_KEY = "Ctrl+P";

// The button's key is named where the pointer rests on it; a screen reader
// says it after the name, as the button's description.
QString with_key(const QString& what, const char* key)
{
    return QStringLiteral("%1 (%2)").arg(what, QLatin1String(key));
}

QPushButton* make_action_button(const QString& text, const QString& spoken, const char* name, const char* key)
{
    auto* btn = new QPushButton(text);
    btn->setObjectName(QLatin1String(name));
    btn->setCursor(Qt::PointingHandCursor);
    btn->setAccessibleName(spoken);
    btn->setToolTip(with_key(spoken, key));
    return btn;
}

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

void DoranDiaryApp::init_ui()
{
    setWindowTitle(QStringLiteral("%1 (%2)").arg(APP_TITLE, APP_VERSION));
    fit_to_screen(*this, {QSize(950, 950), QPoint(100, 100), false});
    setStyleSheet(resource_text(QStringLiteral("style.qss")));

    create_menu_bar();
    create_shortcuts();

    // The form scrolls on a screen too low for it; the action buttons stay
    // in sight below it, so that saving never needs a scroll first.
    auto* central = new QWidget;
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    setCentralWidget(central);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("form_scroll"));
    scroll->setWidgetResizable(true);
    column->addWidget(scroll, 1);

    // The cream of the window shows through the scroll area and its page.
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    auto* page = new QVBoxLayout(content);
    page->setContentsMargins(30, 30, 30, 10);
    page->setSpacing(15);
    page->addLayout(create_top_bar());
    page->addWidget(names_->first_step());
    page->addLayout(create_title_row());
    form_->add_body(page);
    scroll->setWidget(content);
    content->setAutoFillBackground(false); // setWidget turned it on

    auto* actions = create_action_row();
    actions->setContentsMargins(30, 10, 30, 15);
    actions->setSpacing(page->spacing());
    column->addLayout(actions);

    edit_->add_context_menus(findChild<QPushButton*>(QStringLiteral("date_btn")));
    name_decorated_texts(this);
    set_tab_order();
}

void DoranDiaryApp::create_menu_bar()
{
    QMenu* file_menu = menuBar()->addMenu(QStringLiteral("File"));
    QAction* load_action = file_menu->addAction(QStringLiteral("Load Database"));
    load_action->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    connect(load_action, &QAction::triggered, this, &DoranDiaryApp::load_database_file);
    QAction* find_action = file_menu->addAction(QStringLiteral("기록 찾기…"));
    find_action->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
    connect(find_action, &QAction::triggered, find_, &FindActions::open_search);
    file_menu->addSeparator();
    connect(file_menu->addAction(QStringLiteral("백업 만들기…")), &QAction::triggered, backups_,
            &BackupActions::make_backup_on_request);
    // A restore replaces the note the form stands for: unsaved changes are
    // asked about before, not lost after; a damaged diary cannot take them,
    // so they stay on the form over the restored diary.
    connect(file_menu->addAction(QStringLiteral("백업에서 복원…")), &QAction::triggered, this, [this] {
        keep_form_on_restore_ = db_.damaged();
        if (keep_form_on_restore_ || confirm_leave())
            backups_->restore_from_backup();
    });

    edit_->add_menu(menuBar());

    QMenu* help_menu = menuBar()->addMenu(QStringLiteral("Help"));
    QAction* guide_action = help_menu->addAction(QStringLiteral("사용 설명서 (Guide)"));
    guide_action->setShortcut(QKeySequence(Qt::Key_F1));
    connect(guide_action, &QAction::triggered, review_, &ReviewActions::show_help_guide);
    connect(help_menu->addAction(QStringLiteral("About")), &QAction::triggered, review_,
            &ReviewActions::show_about);
}

void DoranDiaryApp::create_shortcuts()
{
    // Keys of the window itself, not entries of the designed menus.
    const auto add_key = [this](const QKeySequence& key, const char* name, const std::function<void()>& run) {
        auto* action = new QAction(this);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(key);
        connect(action, &QAction::triggered, this, run);
        addAction(action);
    };
    add_key(QKeySequence(QLatin1String(SAVE_KEY)), "save_key", [this] { save_data(); });
    add_key(QKeySequence(QLatin1String(CALENDAR_KEY)), "calendar_key", [this] { review_->open_calendar(); });
    add_key(QKeySequence(QLatin1String(STATISTICS_KEY)), "statistics_key", [this] { review_->show_statistics(); });
    add_key(QKeySequence(QLatin1String(PDF_KEY)), "pdf_key", [this] { export_->export_pdf(); });
    add_key(QKeySequence(QStringLiteral("Ctrl+Q")), "quit_key", [this] { close(); });
    add_key(QKeySequence(QStringLiteral("Alt+Left")), "previous_day_key", [this] { go_days(-1); });
    add_key(QKeySequence(QStringLiteral("Alt+Right")), "next_day_key", [this] { go_days(1); });
    // The desktop's key for the menu bar: opens the first menu, whose
    // entries the arrow keys then walk.
    add_key(QKeySequence(Qt::Key_F10), "menu_key",
            [this] { menuBar()->setActiveAction(menuBar()->actions().value(0)); });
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

QBoxLayout* DoranDiaryApp::create_top_bar()
{
    auto* row = new QHBoxLayout;
    form_->add_date_picker(row);
    form_->name_calendar_key(QLatin1String(CALENDAR_KEY));
    row->addStretch();
    names_->add_to(row);
    return row;
}

QLayout* DoranDiaryApp::create_title_row()
{
    auto* row = new QGridLayout;
    row->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(QStringLiteral("도란일기"));
    title->setObjectName(QStringLiteral("MainTitle"));
    title->setAlignment(Qt::AlignCenter);
    row->addWidget(title, 0, 0, Qt::AlignHCenter);
    // The line about earlier years shares the title's cell, in the free
    // space at its left: shown or hidden, it moves nothing on the page.
    row->addWidget(find_->this_day_line(), 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    return row;
}

QBoxLayout* DoranDiaryApp::create_action_row()
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    save_btn_ = make_action_button(QStringLiteral("💾 기록 저장하기"), QStringLiteral("기록 저장하기"), "save_btn", SAVE_KEY);
    save_btn_->setProperty("class", QStringLiteral("ActionBtn"));
    connect(save_btn_, &QPushButton::clicked, this, &DoranDiaryApp::save_data);
    row->addWidget(save_btn_);
    row->addSpacing(15);

    stat_btn_ = make_action_button(QStringLiteral("📊 통계 보기"), QStringLiteral("통계 보기"), "stat_btn", STATISTICS_KEY);
    stat_btn_->setProperty("class", QStringLiteral("StatBtn"));
    connect(stat_btn_, &QPushButton::clicked, review_, &ReviewActions::show_statistics);
    row->addWidget(stat_btn_);
    row->addSpacing(15);

    pdf_btn_ = make_action_button(QStringLiteral("📄 PDF 내보내기"), QStringLiteral("PDF 내보내기"), "pdf_btn", PDF_KEY);
    connect(pdf_btn_, &QPushButton::clicked, export_, &ExportAction::export_pdf);
    row->addWidget(pdf_btn_);
    row->addStretch();
    return row;
}

void DoranDiaryApp::set_tab_order()
{
    // The page scrolls to whatever takes focus; as a stop of its own it would
    // be a silent, nameless step before the first control.
    findChild<QScrollArea*>(QStringLiteral("form_scroll"))->setFocusPolicy(Qt::NoFocus);

    // Top to bottom, left to right, as the form reads.
    const QList<QWidget*> order = form_->date_tab_stops() + QList<QWidget*>{find_->this_day_line()}
                                  + names_->tab_stops() + form_->body_tab_stops()
                                  + QList<QWidget*>{save_btn_, stat_btn_, pdf_btn_};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    // The window opens with focus on itself, so that nothing on the form is
    // drawn as focused before the user goes there; the first Tab reaches the
    // date button.
    setFocus();
}

// ---------------------------------------------------------------- the note shown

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
        user_ = names_->current_user_id();
        form_->set_date(date);
        if (user_) {
            fill_form();
        } else {
            form_->clear();
            loaded_version_ = {};
            mark_shown();
            find_->show_this_day(std::nullopt, QDate());
        }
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
    user_ = names_->current_user_id();
    if (user_) {
        fill_form();
    } else {
        form_->clear();
        loaded_version_ = {};
        mark_shown();
        find_->show_this_day(std::nullopt, QDate());
    }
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
    connect(backups_, &BackupActions::automatic_progress, this, [this, say](int percent) {
        if (percent < 0)
            say(QString());
        else
            say(QStringLiteral("💾 자동 백업 중… %1%").arg(percent));
    });
    connect(backups_, &BackupActions::diary_replaced, this, [this] { take_restored_diary(keep_form_on_restore_); });
}
