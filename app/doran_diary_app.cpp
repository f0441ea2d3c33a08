#include "app/doran_diary_app.h"

#include "app/export_action.h"
#include "app/find_actions.h"
#include "app/name_lists.h"
#include "app/note_form.h"
#include "app/review_actions.h"
#include "dialogs/backup_actions.h"
#include "uikit/app_info.h"
#include "uikit/prompts.h"
#include "uikit/resource_text.h"
#include "uikit/spoken_text.h"

#include <QAction>
#include <QBoxLayout>
#include <QGridLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>

namespace {

QPushButton* make_action_button(const QString& text, const QString& spoken, const char* name)
{
    auto* btn = new QPushButton(text);
    btn->setObjectName(QLatin1String(name));
    btn->setCursor(Qt::PointingHandCursor);
    btn->setAccessibleName(spoken);
    return btn;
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
{
    connect(form_, &NoteForm::date_button_clicked, review_, &ReviewActions::open_calendar);
    connect(review_, &ReviewActions::day_picked, this, [this](const QDate& day) { navigate_to(user_, day); });
    connect(names_, &NameLists::user_changed, this,
            [this] { navigate_to(names_->current_user_id(), form_->date()); });
    connect(names_, &NameLists::user_added, this, [this](const QString& name) {
        load_lists();
        names_->select_user(name);
    });
    connect(find_, &FindActions::note_chosen, this, &DoranDiaryApp::show_found_note);
    connect_safe_copies();
    init_ui();
    fill_lists();
    find_->prepare_index();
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
    setGeometry(100, 100, 950, 950);
    setStyleSheet(resource_text(QStringLiteral("style.qss")));

    create_menu_bar();

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { border: none; background-color: transparent; }"));
    setCentralWidget(scroll);

    // The cream of the window shows through the scroll area and its page.
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    auto* page = new QVBoxLayout(content);
    page->setContentsMargins(30, 30, 30, 30);
    page->setSpacing(15);
    page->addLayout(create_top_bar());
    page->addLayout(create_title_row());
    form_->add_body(page);
    page->addLayout(create_action_row());
    scroll->setWidget(content);
    content->setAutoFillBackground(false); // setWidget turned it on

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
    connect(file_menu->addAction(QStringLiteral("백업에서 복원…")), &QAction::triggered, backups_,
            &BackupActions::restore_from_backup);

    QMenu* help_menu = menuBar()->addMenu(QStringLiteral("Help"));
    connect(help_menu->addAction(QStringLiteral("사용 설명서 (Guide)")), &QAction::triggered, review_,
            &ReviewActions::show_help_guide);
    connect(help_menu->addAction(QStringLiteral("About")), &QAction::triggered, review_,
            &ReviewActions::show_about);
}

QBoxLayout* DoranDiaryApp::create_top_bar()
{
    auto* row = new QHBoxLayout;
    form_->add_date_picker(row);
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
    save_btn_ = make_action_button(QStringLiteral("💾 기록 저장하기"), QStringLiteral("기록 저장하기"), "save_btn");
    save_btn_->setProperty("class", QStringLiteral("ActionBtn"));
    connect(save_btn_, &QPushButton::clicked, this, &DoranDiaryApp::save_data);
    row->addWidget(save_btn_);
    row->addSpacing(15);

    stat_btn_ = make_action_button(QStringLiteral("📊 통계 보기"), QStringLiteral("통계 보기"), "stat_btn");
    stat_btn_->setProperty("class", QStringLiteral("StatBtn"));
    connect(stat_btn_, &QPushButton::clicked, review_, &ReviewActions::show_statistics);
    row->addWidget(stat_btn_);
    row->addSpacing(15);

    pdf_btn_ = make_action_button(QStringLiteral("📄 PDF 내보내기"), QStringLiteral("PDF 내보내기"), "pdf_btn");
    pdf_btn_->setStyleSheet(QStringLiteral("background-color: #E0A6B6; color: white; border-radius: 10px;"
                                           "padding: 10px 20px; font-weight: bold; font-size: 15px;"));
    connect(pdf_btn_, &QPushButton::clicked, export_, &ExportAction::export_pdf);
    row->addWidget(pdf_btn_);
    row->addStretch();
    return row;
}

void DoranDiaryApp::set_tab_order()
{
    // The page scrolls to whatever takes focus; as a stop of its own it would
    // be a silent, nameless step before the first control.
    centralWidget()->setFocusPolicy(Qt::NoFocus);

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

void DoranDiaryApp::navigate_to(std::optional<qint64> user, const QDate& date)
{
    reporting_store_errors([this, user, date] {
        user_ = user;
        form_->set_date(date);
        fill_form();
    });
}

void DoranDiaryApp::load_lists()
{
    reporting_store_errors([this] { fill_lists(); });
}

void DoranDiaryApp::load_data()
{
    navigate_to(user_, form_->date());
}

void DoranDiaryApp::fill_lists()
{
    names_->fill();
    user_ = names_->current_user_id();
    if (user_) {
        fill_form();
    } else {
        form_->clear();
        find_->show_this_day(std::nullopt, QDate());
    }
}

void DoranDiaryApp::fill_form()
{
    find_->show_this_day(user_, form_->date());
    if (!user_) {
        note_unreadable_ = false;
        return;
    }
    const std::optional<NoteData> note =
        db_.load_note(*user_, form_->date().toString(QStringLiteral("yyyy-MM-dd")));
    note_unreadable_ = false;
    if (!note) {
        form_->clear();
        return;
    }
    if (!note->observer.isEmpty())
        names_->show_observer(note->observer);
    form_->show_note(*note);
}

void DoranDiaryApp::save_data()
{
    if (!user_) {
        ask::warning(this, QStringLiteral("알림"), QStringLiteral("노트 사용자를 선택하거나 추가해주세요!"));
        return;
    }
    if (note_unreadable_) {
        ask::warning(this, QStringLiteral("알림"),
                     QStringLiteral("이 날의 기록을 불러오지 못해 저장하지 않았습니다.\n"
                                    "사용자나 날짜를 다시 골라 기록을 불러온 뒤 저장해주세요."));
        return;
    }
    const NoteData note = form_->note();
    bool saved = false;
    try {
        saved = db_.save_note(*user_, note.date, names_->current_observer(), note.emotion, note.growth,
                              note.learning, note.mood_low, note.mood_high, note.photo_data);
    } catch (const StoreError&) {
        // Whatever got past save_note's own handling is a failed save all the same.
    }
    if (saved) {
        backups_->after_successful_save();
        ask::information(this, QStringLiteral("성공"), QStringLiteral("오늘의 도란일기가 저장되었습니다! 📝"));
    } else {
        ask::critical(this, QStringLiteral("에러"), QStringLiteral("저장 중 문제가 발생했습니다."));
    }
}

void DoranDiaryApp::load_database_file()
{
    const QString path = Prompts::current().open_file_name(
        this, QStringLiteral("데이터베이스 불러오기"), QString(),
        QStringLiteral("Database Files (*.db);;All Files (*)"));
    if (path.isEmpty())
        return;
    bool switched = false;
    try {
        db_.switch_database(path);
        switched = true;
        fill_lists();
        fill_form();
        find_->prepare_index();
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

void DoranDiaryApp::show_found_note(qint64 user, const QDate& date)
{
    navigate_to(user, date);
    // The form may have stayed where it was (a question on the way there
    // can be declined): the list follows only a form that moved.
    if (user_ == user && form_->date() == date)
        names_->show_user(user);
}

void DoranDiaryApp::connect_safe_copies()
{
    // The status bar is made on the first word about a copy, so that a
    // window that has nothing to say keeps its whole height for the form.
    connect(backups_, &BackupActions::notice, this, [this](const QString& text) { statusBar()->showMessage(text); });
    connect(backups_, &BackupActions::automatic_progress, this, [this](int percent) {
        if (percent < 0)
            statusBar()->clearMessage();
        else
            statusBar()->showMessage(QStringLiteral("💾 자동 백업 중… %1%").arg(percent));
    });
    connect(backups_, &BackupActions::diary_replaced, this, [this] {
        load_lists();
        find_->prepare_index();
    });
}
