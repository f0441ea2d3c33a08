#include "app/doran_diary_app.h"

#include "store/moods.h"
#include "uikit/app_info.h"
#include "app/editor_text.h"
#include "app/photo_drop_label.h"
#include "uikit/prompts.h"
#include "report/pdf_report_widget.h"
#include "uikit/resource_text.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

const QString PHOTO_PLACEHOLDER = QStringLiteral("사진을 드래그하거나\n클릭하세요");

QPushButton* make_class_button(const QString& text, const char* style_class)
{
    auto* btn = new QPushButton(text);
    btn->setProperty("class", QString::fromLatin1(style_class));
    return btn;
}

QGroupBox* make_text_group(const QString& title, const QString& style, QTextEdit*& editor,
                           const QString& placeholder)
{
    auto* group = new QGroupBox(title);
    group->setStyleSheet(style);
    editor = new QTextEdit;
    // Notes are plain text: what is typed is what is stored, markup included.
    editor->setAcceptRichText(false);
    editor->setPlaceholderText(placeholder);
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(editor);
    return group;
}

} // namespace

DoranDiaryApp::DoranDiaryApp(const QString& db_path, QWidget* parent)
    : QMainWindow(parent)
    , db(db_path)
    , pdf_report_widget(std::make_unique<PDFReportWidget>())
{
    init_ui();
    fill_lists();
}

DoranDiaryApp::~DoranDiaryApp() = default;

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
    auto* main_layout = new QVBoxLayout(content);
    main_layout->setContentsMargins(30, 30, 30, 30);
    main_layout->setSpacing(15);
    main_layout->addLayout(create_top_bar());
    main_layout->addLayout(create_title_row());
    main_layout->addLayout(create_text_grid(), 1);
    main_layout->addLayout(create_middle_row());
    main_layout->addLayout(create_mood_row());
    main_layout->addLayout(create_action_row());
    scroll->setWidget(content);
    content->setAutoFillBackground(false); // setWidget turned it on

    set_accessibility();
    set_tab_order();
}

void DoranDiaryApp::create_menu_bar()
{
    QMenu* file_menu = menuBar()->addMenu(QStringLiteral("File"));
    QAction* load_action = file_menu->addAction(QStringLiteral("Load Database"));
    load_action->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    connect(load_action, &QAction::triggered, this, &DoranDiaryApp::load_database_file);

    QMenu* help_menu = menuBar()->addMenu(QStringLiteral("Help"));
    connect(help_menu->addAction(QStringLiteral("사용 설명서 (Guide)")), &QAction::triggered, this,
            &DoranDiaryApp::show_help_guide);
    connect(help_menu->addAction(QStringLiteral("About")), &QAction::triggered, this,
            &DoranDiaryApp::show_about);
}

QLayout* DoranDiaryApp::create_top_bar()
{
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("📅 날짜:")));

    hidden_date = new QDateEdit(this);
    hidden_date->hide();
    hidden_date->setDate(QDate::currentDate());

    date_btn = make_class_button(QStringLiteral("날짜 선택"), "DateBtn");
    date_btn->setFixedWidth(180);
    date_btn->setCursor(Qt::PointingHandCursor);
    connect(date_btn, &QPushButton::clicked, this, &DoranDiaryApp::open_calendar_popup);
    row->addWidget(date_btn);
    update_date_btn_text();
    row->addStretch();

    auto* observer_heading = new QLabel(QStringLiteral("👀 관찰자:"));
    row->addWidget(observer_heading);
    observer_combo = new QComboBox;
    observer_heading->setBuddy(observer_combo); // on Linux, screen readers name a list by its label
    observer_combo->setFixedWidth(120);
    row->addWidget(observer_combo);
    add_observer_btn = make_class_button(QStringLiteral("+"), "AddBtn");
    add_observer_btn->setFixedSize(30, 30);
    connect(add_observer_btn, &QPushButton::clicked, this, &DoranDiaryApp::add_new_observer);
    row->addWidget(add_observer_btn);
    row->addSpacing(20);

    auto* user_heading = new QLabel(QStringLiteral("👤 사용자:"));
    row->addWidget(user_heading);
    user_combo = new QComboBox;
    user_heading->setBuddy(user_combo); // on Linux, screen readers name a list by its label
    user_combo->setFixedWidth(120);
    connect(user_combo, &QComboBox::currentIndexChanged, this, &DoranDiaryApp::on_user_changed);
    row->addWidget(user_combo);
    add_user_btn = make_class_button(QStringLiteral("+"), "AddBtn");
    add_user_btn->setFixedSize(30, 30);
    connect(add_user_btn, &QPushButton::clicked, this, &DoranDiaryApp::add_new_user);
    row->addWidget(add_user_btn);
    return row;
}

QLayout* DoranDiaryApp::create_title_row()
{
    auto* row = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("도란일기"));
    title->setObjectName(QStringLiteral("MainTitle"));
    title->setAlignment(Qt::AlignCenter);
    row->addStretch();
    row->addWidget(title);
    row->addStretch();
    return row;
}

QLayout* DoranDiaryApp::create_text_grid()
{
    auto* grid = new QGridLayout;
    grid->setSpacing(20);
    emotion_group = make_text_group(QStringLiteral("😊 감정"),
                                    QStringLiteral("QGroupBox { color: #FFB7B2; border-color: #FFB7B2; }"),
                                    emotion_text, QStringLiteral("오늘의 감정은 어땠나요?"));
    growth_group = make_text_group(QStringLiteral("🌱 성장다짐"),
                                   QStringLiteral("QGroupBox { color: #B5EAD7; border-color: #B5EAD7; }"),
                                   growth_text,
                                   QStringLiteral("더 나은 나를 위해 건네는 다짐 한마디는?"));
    grid->addWidget(emotion_group, 0, 0);
    grid->addWidget(growth_group, 0, 1);
    return grid;
}

QLayout* DoranDiaryApp::create_middle_row()
{
    auto* row = new QHBoxLayout;
    learning_group = make_text_group(QStringLiteral("💡 오늘의 배움"),
                                     QStringLiteral("QGroupBox { color: #C7CEEA; border-color: #C7CEEA; }"),
                                     learning_text,
                                     QStringLiteral("오늘 새롭게 배우거나 깨달은 점은 무엇인가요?"));
    row->addWidget(learning_group, 1);

    photo_group = new QGroupBox(QStringLiteral("📷 오늘의 추억"));
    photo_group->setStyleSheet(QStringLiteral("QGroupBox { color: #7F8C8D; border-color: #BDC3C7; }"));
    auto* photo_layout = new QVBoxLayout(photo_group);
    auto* photo_row = new QHBoxLayout;
    photo_label = new PhotoDropLabel;
    photo_label->setText(PHOTO_PLACEHOLDER);
    photo_label->setFixedSize(200, 150);
    photo_label->setCursor(Qt::PointingHandCursor);
    photo_label->setContextMenuPolicy(Qt::CustomContextMenu);
    photo_label->on_mouse_press = [this](QMouseEvent* event) { select_photo_click(event); };
    photo_label->on_photo_dropped = [this](const QString& path) { process_photo_file(path); };
    photo_label->on_activate = [this] { select_photo(); };
    connect(photo_label, &QWidget::customContextMenuRequested, this,
            &DoranDiaryApp::show_photo_context_menu);
    photo_row->addStretch();
    photo_row->addWidget(photo_label);
    photo_row->addStretch();
    photo_layout->addLayout(photo_row);
    auto* hint = new QLabel(QStringLiteral("(드래그/클릭: 추가 / 우클릭: 삭제)"));
    hint->setAlignment(Qt::AlignCenter);
    hint->setStyleSheet(QStringLiteral("font-size: 11px; color: #AAA; margin-top: 5px;"));
    photo_layout->addWidget(hint);
    row->addWidget(photo_group, 1);
    return row;
}

QWidget* DoranDiaryApp::create_mood_frame(const QString& frame_style, const QString& heading,
                                          const QStringList& moods, const QString& m_type,
                                          QGridLayout*& grid, QList<QPushButton*>& storage)
{
    auto* frame = new QFrame;
    frame->setStyleSheet(frame_style);
    auto* layout = new QVBoxLayout(frame);
    layout->addWidget(new QLabel(heading));
    grid = new QGridLayout;
    create_mood_buttons(moods, grid, m_type, storage);
    layout->addLayout(grid);
    return frame;
}

QLayout* DoranDiaryApp::create_mood_row()
{
    auto* row = new QHBoxLayout;
    row->addWidget(create_mood_frame(QStringLiteral("background-color: #FFF5F5; border-radius: 15px;"),
                                     QStringLiteral("기운이 떨어질 때 😟"), MOODS_LOW,
                                     QStringLiteral("low"), low_grid, low_buttons));
    row->addWidget(create_mood_frame(QStringLiteral("background-color: #F1F8E9; border-radius: 15px;"),
                                     QStringLiteral("기운이 차오를 때 😀"), MOODS_HIGH,
                                     QStringLiteral("high"), high_grid, high_buttons));
    return row;
}

QLayout* DoranDiaryApp::create_action_row()
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    save_btn = make_class_button(QStringLiteral("💾 기록 저장하기"), "ActionBtn");
    save_btn->setCursor(Qt::PointingHandCursor);
    connect(save_btn, &QPushButton::clicked, this, &DoranDiaryApp::save_data);
    row->addWidget(save_btn);
    row->addSpacing(15);

    stat_btn = make_class_button(QStringLiteral("📊 통계 보기"), "StatBtn");
    stat_btn->setCursor(Qt::PointingHandCursor);
    connect(stat_btn, &QPushButton::clicked, this, &DoranDiaryApp::show_statistics);
    row->addWidget(stat_btn);
    row->addSpacing(15);

    pdf_btn = new QPushButton(QStringLiteral("📄 PDF 내보내기"));
    pdf_btn->setCursor(Qt::PointingHandCursor);
    pdf_btn->setStyleSheet(QStringLiteral("background-color: #E0A6B6; color: white; border-radius: 10px;"
                                          "padding: 10px 20px; font-weight: bold; font-size: 15px;"));
    connect(pdf_btn, &QPushButton::clicked, this, &DoranDiaryApp::export_pdf);
    row->addWidget(pdf_btn);
    row->addStretch();
    return row;
}

void DoranDiaryApp::create_mood_buttons(const QStringList& mood_list, QGridLayout* grid,
                                        const QString& m_type, QList<QPushButton*>& btn_storage)
{
    int row = 0;
    int col = 0;
    for (const QString& mood : mood_list) {
        auto* btn = new QPushButton(mood);
        btn->setCheckable(true);
        btn->setProperty("type", m_type);
        btn->setProperty("class", QStringLiteral("MoodBtn"));
        btn->setCursor(Qt::PointingHandCursor);
        btn->setFixedHeight(35);
        connect(btn, &QPushButton::clicked, this, [this, btn] { update_button_style(btn); });
        grid->addWidget(btn, row, col);
        if (++col > 3) {
            col = 0;
            ++row;
        }
        btn_storage.append(btn);
    }
}

void DoranDiaryApp::update_button_style(QPushButton* btn)
{
    // Property selectors such as [checked="true"] are only evaluated on polish.
    QStyle* style = btn->style();
    style->unpolish(btn);
    style->polish(btn);
}

// ---------------------------------------------------------------- editing

void DoranDiaryApp::update_date_btn_text()
{
    date_btn->setText(QStringLiteral("📅 ") + hidden_date->date().toString(QStringLiteral("yyyy년 MM월 dd일"))
                      + QStringLiteral(" ▼"));
    // Spoken without the leading zeros, which a screen reader reads out as digits.
    date_btn->setAccessibleName(
        QStringLiteral("날짜: ") + hidden_date->date().toString(QStringLiteral("yyyy년 M월 d일")));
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
    reset_form();
    note_unreadable = true;
}

void DoranDiaryApp::load_lists()
{
    reporting_store_errors([this] { fill_lists(); });
}

void DoranDiaryApp::fill_lists()
{
    // Without blocking, clearing and refilling would run on_user_changed for
    // every intermediate index; the explicit load below takes their place.
    user_combo->blockSignals(true);
    user_combo->clear();
    for (const NamedEntry& user : db.get_users())
        user_combo->addItem(user.name, user.id);
    user_combo->blockSignals(false);

    observer_combo->blockSignals(true);
    observer_combo->clear();
    for (const NamedEntry& observer : db.get_observers())
        observer_combo->addItem(observer.name);
    observer_combo->blockSignals(false);

    if (user_combo->count() > 0) {
        select_current_user();
        fill_form();
    } else {
        current_user_id.reset();
        reset_form();
    }
}

void DoranDiaryApp::on_user_changed()
{
    reporting_store_errors([this] {
        select_current_user();
        fill_form();
    });
}

void DoranDiaryApp::select_current_user()
{
    const QVariant data = user_combo->currentData();
    if (data.isValid())
        current_user_id = data.toLongLong();
    else
        current_user_id.reset();
}

void DoranDiaryApp::show_photo_placeholder()
{
    // Picture first, then text: setting a pixmap clears the text.
    photo_label->setPixmap(QPixmap());
    photo_label->setText(PHOTO_PLACEHOLDER);
    describe_photo_box(false);
}

void DoranDiaryApp::show_thumbnail(const QImage& image)
{
    // Fitted in device pixels, so the thumbnail stays sharp on scaled screens.
    const qreal ratio = photo_label->devicePixelRatioF();
    QPixmap thumbnail = QPixmap::fromImage(
        image.scaled(photo_label->size() * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    thumbnail.setDevicePixelRatio(ratio);
    photo_label->setPixmap(thumbnail); // also clears the placeholder text
    describe_photo_box(true);
}

void DoranDiaryApp::reset_form()
{
    emotion_text->clear();
    growth_text->clear();
    learning_text->clear();
    current_photo_bytes.reset();
    show_photo_placeholder();
    for (QPushButton* btn : low_buttons + high_buttons) {
        btn->setChecked(false);
        update_button_style(btn);
    }
}

void DoranDiaryApp::load_data()
{
    reporting_store_errors([this] { fill_form(); });
}

void DoranDiaryApp::fill_form()
{
    if (!current_user_id) {
        note_unreadable = false;
        return;
    }
    const std::optional<NoteData> note =
        db.load_note(*current_user_id, hidden_date->date().toString(QStringLiteral("yyyy-MM-dd")));
    note_unreadable = false;
    reset_form();
    if (!note)
        return;

    if (!note->observer.isEmpty()) {
        int index = observer_combo->findText(note->observer, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index < 0) {
            observer_combo->addItem(note->observer);
            index = observer_combo->count() - 1;
        }
        observer_combo->setCurrentIndex(index);
    }

    set_editor_text(emotion_text, note->emotion);
    set_editor_text(growth_text, note->growth);
    set_editor_text(learning_text, note->learning);

    if (note->photo_data && !note->photo_data->isEmpty()) {
        // Bytes that do not decode are kept all the same, so saving again
        // writes them back unchanged.
        current_photo_bytes = note->photo_data;
        QImage image;
        if (image.loadFromData(*note->photo_data))
            show_thumbnail(image);
    }

    for (QPushButton* btn : std::as_const(low_buttons)) {
        if (note->mood_low.contains(btn->text())) {
            btn->setChecked(true);
            update_button_style(btn);
        }
    }
    for (QPushButton* btn : std::as_const(high_buttons)) {
        if (note->mood_high.contains(btn->text())) {
            btn->setChecked(true);
            update_button_style(btn);
        }
    }
}

void DoranDiaryApp::save_data()
{
    if (!current_user_id) {
        ask::warning(this, QStringLiteral("알림"), QStringLiteral("노트 사용자를 선택하거나 추가해주세요!"));
        return;
    }
    if (note_unreadable) {
        ask::warning(this, QStringLiteral("알림"),
                     QStringLiteral("이 날의 기록을 불러오지 못해 저장하지 않았습니다.\n"
                                    "사용자나 날짜를 다시 골라 기록을 불러온 뒤 저장해주세요."));
        return;
    }
    auto checked_words = [](const QList<QPushButton*>& buttons) {
        QStringList words;
        for (const QPushButton* btn : buttons) {
            if (btn->isChecked())
                words << btn->text();
        }
        return words;
    };
    bool saved = false;
    try {
        saved = db.save_note(*current_user_id, hidden_date->date().toString(QStringLiteral("yyyy-MM-dd")),
                             observer_combo->currentText(), editor_text(emotion_text),
                             editor_text(growth_text), editor_text(learning_text),
                             checked_words(low_buttons), checked_words(high_buttons),
                             current_photo_bytes);
    } catch (const StoreError&) {
        // Whatever got past save_note's own handling is a failed save all the same.
    }
    if (saved)
        ask::information(this, QStringLiteral("성공"), QStringLiteral("오늘의 도란일기가 저장되었습니다! 📝"));
    else
        ask::critical(this, QStringLiteral("에러"), QStringLiteral("저장 중 문제가 발생했습니다."));
}

std::optional<QString> DoranDiaryApp::ask_new_name(const QString& title, const QString& label,
                                                  const QString& failure,
                                                  std::optional<qint64> (DatabaseManager::*add)(const QString&))
{
    const std::optional<QString> name = Prompts::current().get_text(this, title, label);
    if (!name || name->isEmpty())
        return std::nullopt;
    std::optional<qint64> id;
    try {
        id = (db.*add)(*name);
    } catch (const StoreError& e) {
        ask::critical(this, QStringLiteral("오류"), failure.arg(e.message()));
        return std::nullopt;
    }
    if (!id) {
        ask::warning(this, QStringLiteral("오류"), QStringLiteral("이미 존재하는 이름입니다."));
        return std::nullopt;
    }
    return name;
}

void DoranDiaryApp::add_new_user()
{
    const std::optional<QString> name =
        ask_new_name(QStringLiteral("사용자 추가"), QStringLiteral("노트 사용자 이름을 입력하세요:"),
                     QStringLiteral("사용자 추가 실패: %1"), &DatabaseManager::add_user);
    if (!name)
        return;
    load_lists();
    const int index = user_combo->findText(*name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        user_combo->setCurrentIndex(index);
}

void DoranDiaryApp::add_new_observer()
{
    const std::optional<QString> name =
        ask_new_name(QStringLiteral("관찰자 추가"), QStringLiteral("감정 관찰자 이름을 입력하세요:"),
                     QStringLiteral("관찰자 추가 실패: %1"), &DatabaseManager::add_observer);
    if (!name)
        return;
    observer_combo->addItem(*name);
    observer_combo->setCurrentIndex(observer_combo->count() - 1);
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
        db.switch_database(path);
        switched = true;
        fill_lists();
        fill_form();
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
