#include "app/doran_diary_app.h"

#include "app/edit_actions.h"
#include "app/export_action.h"
#include "app/find_actions.h"
#include "app/merge_actions.h"
#include "app/name_lists.h"
#include "app/note_form.h"
#include "app/review_actions.h"
#include "app/backup_actions.h"
#include "uikit/app_info.h"
#include "uikit/resource_text.h"
#include "uikit/screen_fit.h"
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

// The window's parts put in place: the menus, the keys, the form in its
// scroll area and the action row below it.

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

} // namespace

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
    connect(file_menu->addAction(QStringLiteral("다른 일기 합치기…")), &QAction::triggered, merges_,
            &MergeActions::merge_other_diary);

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
