#include "app/note_form.h"

#include "app/editor_text.h"
#include "app/last_folders.h"
#include "app/photo_drop_label.h"
#include "photo/photo_processing.h"
#include "photo/stored_photo.h"
#include "store/moods.h"
#include "uikit/mood_grid.h"
#include "uikit/prompts.h"

#include <QAction>
#include <QBoxLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>
#include <QtMath>

namespace {

const QString PHOTO_PLACEHOLDER = QStringLiteral("사진을 드래그하거나\n클릭하세요");

// The fewest lines a text box shows: fewer, and a few sentences of a day
// already have to be scrolled through to be read again. The form scrolls
// instead, on a screen too low for all of it.
constexpr int SHOWN_LINES = 5;

class TextBoxEditor : public QTextEdit
{
public:
    QSize minimumSizeHint() const override
    {
        // Five lines of Hangul as the editor lays them out, in the font the
        // style sheet gives, with the border and padding that make up the frame.
        QTextDocument lines;
        lines.setDefaultFont(font());
        lines.setDocumentMargin(document()->documentMargin());
        lines.setPlainText(QStringList(SHOWN_LINES, QStringLiteral("가")).join(QLatin1Char('\n')));
        const QMargins around = viewportMargins();
        return {QTextEdit::minimumSizeHint().width(),
                qCeil(lines.size().height()) + 2 * frameWidth() + around.top() + around.bottom()};
    }
};

QGroupBox* make_text_group(const QString& title, QTextEdit*& editor, const QString& placeholder,
                           const QString& name)
{
    auto* group = new QGroupBox(title);
    group->setObjectName(name + QStringLiteral("_group"));
    editor = new TextBoxEditor;
    editor->setObjectName(name + QStringLiteral("_text"));
    // Notes are plain text: what is typed is what is stored, markup included.
    editor->setAcceptRichText(false);
    editor->setPlaceholderText(placeholder);
    // A diary text has no use for tab characters, while a keyboard user has
    // to be able to leave the box: Tab moves on, as everywhere else.
    editor->setTabChangesFocus(true);
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(editor);
    return group;
}

// Shows `text` in the box, and says so, on a line under the editor, when
// only its beginning is in the editor. The line is made the first time it
// is needed, so that a form of ordinary notes has nothing more in it.
void show_text(NoteForm::TextBox& box, const QString& text)
{
    const qsizetype kept_aside = set_editor_text(box.editor, text);
    if (kept_aside == 0) {
        if (box.cut_line)
            box.cut_line->hide();
        box.editor->setAccessibleDescription(box.editor->placeholderText());
        return;
    }
    if (!box.cut_line) {
        box.cut_line = new QLabel;
        QString name = box.editor->objectName();
        box.cut_line->setObjectName(name.replace(QStringLiteral("_text"), QStringLiteral("_cut_line")));
        box.cut_line->setProperty("class", QStringLiteral("CutLine"));
        box.cut_line->setWordWrap(true);
        box.editor->parentWidget()->layout()->addWidget(box.cut_line);
    }
    const QLocale korean(QLocale::Korean, QLocale::SouthKorea);
    box.cut_line->setText(QStringLiteral("글이 길어 앞의 %1자만 보여요. 뒤의 %2자는 그대로 저장돼요.")
                              .arg(korean.toString(text.size() - kept_aside), korean.toString(kept_aside)));
    box.cut_line->show();
    box.editor->setAccessibleDescription(box.cut_line->text());
}

// The editors are named by their box titles; the question each box asks is
// shown only while it is empty, so it is offered as the description.
void name_editor(QTextEdit* editor, const QString& name)
{
    editor->setAccessibleName(name);
    editor->setAccessibleDescription(editor->placeholderText());
}

} // namespace

NoteForm::NoteForm(QWidget* dialog_parent)
    : QObject(dialog_parent)
    , dialog_parent_(dialog_parent)
    , date_(QDate::currentDate())
{
    setObjectName(QStringLiteral("note_form"));
}

QDate NoteForm::earliest_date()
{
    return QDate(1752, 9, 14);
}

QDate NoteForm::latest_date()
{
    return QDate(9999, 12, 31);
}

void NoteForm::add_date_picker(QBoxLayout* row)
{
    row->addWidget(new QLabel(QStringLiteral("📅 날짜:")));
    date_btn_ = new QPushButton;
    date_btn_->setObjectName(QStringLiteral("date_btn"));
    date_btn_->setProperty("class", QStringLiteral("DateBtn"));
    date_btn_->setFixedWidth(180);
    date_btn_->setCursor(Qt::PointingHandCursor);
    date_btn_->setAccessibleDescription(QStringLiteral("달력을 열어 다른 날짜를 고릅니다."));
    connect(date_btn_, &QPushButton::clicked, this, &NoteForm::date_button_clicked);
    row->addWidget(date_btn_);
    set_date(date_);
}

void NoteForm::name_calendar_key(const QString& key)
{
    date_btn_->setToolTip(QStringLiteral("달력 열기 (%1)").arg(key));
    date_btn_->setAccessibleDescription(QStringLiteral("달력을 열어 다른 날짜를 고릅니다. (%1)").arg(key));
}

void NoteForm::set_date(const QDate& date)
{
    date_ = date;
    date_btn_->setText(QStringLiteral("📅 ") + date.toString(QStringLiteral("yyyy년 MM월 dd일"))
                       + QStringLiteral(" ▼"));
    // Spoken without the leading zeros, which a screen reader reads out as digits.
    date_btn_->setAccessibleName(QStringLiteral("날짜: ") + date.toString(QStringLiteral("yyyy년 M월 d일")));
}

void NoteForm::add_body(QBoxLayout* page)
{
    auto* grid = new QGridLayout;
    grid->setSpacing(20);
    grid->addWidget(make_text_group(QStringLiteral("😊 감정"), emotion_.editor,
                                    QStringLiteral("오늘의 감정은 어땠나요?"), QStringLiteral("emotion")),
                    0, 0);
    grid->addWidget(make_text_group(QStringLiteral("🌱 성장다짐"), growth_.editor,
                                    QStringLiteral("더 나은 나를 위해 건네는 다짐 한마디는?"), QStringLiteral("growth")),
                    0, 1);
    page->addLayout(grid, 1);

    auto* middle = new QHBoxLayout;
    middle->addWidget(make_text_group(QStringLiteral("💡 오늘의 배움"), learning_.editor,
                                      QStringLiteral("오늘 새롭게 배우거나 깨달은 점은 무엇인가요?"),
                                      QStringLiteral("learning")),
                      1);
    middle->addWidget(make_photo_group(), 1);
    page->addLayout(middle);

    auto* moods = new QHBoxLayout;
    moods->addWidget(
        make_mood_frame(QStringLiteral("기운이 떨어질 때 😟"), MOODS_LOW, QStringLiteral("low"), low_buttons_));
    moods->addWidget(
        make_mood_frame(QStringLiteral("기운이 차오를 때 😀"), MOODS_HIGH, QStringLiteral("high"), high_buttons_));
    page->addLayout(moods);

    set_accessibility();
}

QGroupBox* NoteForm::make_photo_group()
{
    auto* group = new QGroupBox(QStringLiteral("📷 오늘의 추억"));
    group->setObjectName(QStringLiteral("photo_group"));
    auto* layout = new QVBoxLayout(group);
    auto* row = new QHBoxLayout;
    photo_label_ = new PhotoDropLabel;
    photo_label_->setObjectName(QStringLiteral("photo_label"));
    photo_label_->setText(PHOTO_PLACEHOLDER);
    photo_label_->setFixedSize(200, 150);
    photo_label_->setCursor(Qt::PointingHandCursor);
    photo_label_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(photo_label_, &PhotoDropLabel::left_pressed, this, &NoteForm::select_photo);
    connect(photo_label_, &PhotoDropLabel::photo_dropped, this, &NoteForm::take_photo_file);
    connect(photo_label_, &PhotoDropLabel::activated, this, &NoteForm::select_photo);
    connect(photo_label_, &QWidget::customContextMenuRequested, this, &NoteForm::show_photo_context_menu);
    row->addStretch();
    row->addWidget(photo_label_);
    row->addStretch();
    layout->addLayout(row);
    auto* hint = new QLabel(QStringLiteral("(드래그/클릭: 추가 / 우클릭: 삭제)"));
    hint->setObjectName(QStringLiteral("photo_hint"));
    hint->setAlignment(Qt::AlignCenter);
    layout->addWidget(hint);
    return group;
}

QWidget* NoteForm::make_mood_frame(const QString& heading, const QStringList& words, const QString& type,
                                   QList<QPushButton*>& buttons)
{
    auto* frame = new QFrame;
    frame->setObjectName(type + QStringLiteral("_frame"));
    auto* layout = new QVBoxLayout(frame);
    layout->addWidget(new QLabel(heading));
    auto* grid = new QGridLayout;
    grid->setObjectName(type + QStringLiteral("_grid"));
    buttons = add_mood_buttons(grid, words, [this, &type](QPushButton* btn) {
        btn->setProperty("type", type);
        btn->setProperty("class", QStringLiteral("MoodBtn"));
        btn->setCursor(Qt::PointingHandCursor);
        btn->setFixedHeight(35);
        connect(btn, &QPushButton::clicked, this, [btn] { repolish(btn); });
    });
    walk_with_arrow_keys(buttons);
    layout->addLayout(grid);
    return frame;
}

void NoteForm::set_accessibility()
{
    name_editor(emotion_.editor, QStringLiteral("감정"));
    name_editor(growth_.editor, QStringLiteral("성장다짐"));
    name_editor(learning_.editor, QStringLiteral("오늘의 배움"));

    photo_label_->setAccessibleName(QStringLiteral("오늘의 추억 사진"));
    describe_photo_box(false);

    // The word itself is the name; which of the two lists it belongs to is
    // shown only by the frame around it.
    const struct
    {
        const QList<QPushButton*>& buttons;
        QString list;
    } grids[] = {{low_buttons_, QStringLiteral("기운이 떨어질 때")},
                 {high_buttons_, QStringLiteral("기운이 차오를 때")}};
    for (const auto& [buttons, list] : grids) {
        for (QPushButton* btn : buttons) {
            btn->setAccessibleName(btn->text());
            btn->setAccessibleDescription(list);
        }
    }
}

void NoteForm::describe_photo_box(bool has_photo)
{
    photo_label_->setAccessibleDescription(
        has_photo ? QStringLiteral("사진이 있습니다. Enter나 스페이스 키로 다른 사진을 고르고, "
                                   "메뉴 키로 사진을 삭제합니다.")
                  : QStringLiteral("사진이 없습니다. Enter나 스페이스 키로 사진 파일을 고르거나, "
                                   "사진 파일을 끌어다 놓으세요."));
}

QList<QWidget*> NoteForm::date_tab_stops() const
{
    return {date_btn_};
}

QList<QWidget*> NoteForm::body_tab_stops() const
{
    // Top to bottom, left to right, as the form reads.
    QList<QWidget*> order = {emotion_.editor, growth_.editor, learning_.editor, photo_label_};
    for (QPushButton* btn : low_buttons_ + high_buttons_)
        order.append(btn);
    return order;
}

NoteData NoteForm::note() const
{
    NoteData note;
    note.date = date_;
    note.emotion = editor_text(emotion_.editor);
    note.growth = editor_text(growth_.editor);
    note.learning = editor_text(learning_.editor);
    note.mood_low = checked_words(low_buttons_);
    note.mood_high = checked_words(high_buttons_);
    note.photo_data = photo_bytes_;
    return note;
}

void NoteForm::clear()
{
    show_note(NoteData());
}

bool NoteForm::is_changed() const
{
    const NoteData now = note();
    return now.emotion != unchanged_.emotion || now.growth != unchanged_.growth
           || now.learning != unchanged_.learning || now.mood_low != unchanged_.mood_low
           || now.mood_high != unchanged_.mood_high || now.photo_data != unchanged_.photo_data;
}

void NoteForm::mark_unchanged()
{
    unchanged_ = note();
}

void NoteForm::show_note(const NoteData& note)
{
    // Each control goes straight to what the note holds, without passing
    // through an empty form: nothing is changed twice and redrawn, and a
    // word checked on both days is left alone.
    show_text(emotion_, note.emotion);
    show_text(growth_, note.growth);
    show_text(learning_, note.learning);

    photo_bytes_.reset();
    if (note.photo_data && !note.photo_data->isEmpty())
        photo_bytes_ = note.photo_data;
    const QImage image = photo_bytes_ ? decode_stored_photo(*photo_bytes_) : QImage();
    if (!image.isNull())
        show_thumbnail(image);
    else
        show_photo_placeholder();

    check_words(low_buttons_, note.mood_low);
    check_words(high_buttons_, note.mood_high);
    mark_unchanged();
}

void NoteForm::show_photo_placeholder()
{
    // Picture first, then text: setting a pixmap clears the text.
    photo_label_->setPixmap(QPixmap());
    photo_label_->setText(PHOTO_PLACEHOLDER);
    describe_photo_box(false);
}

void NoteForm::show_thumbnail(const QImage& image)
{
    // Fitted in device pixels, so the thumbnail stays sharp on scaled screens.
    const qreal ratio = photo_label_->devicePixelRatioF();
    QPixmap thumbnail = QPixmap::fromImage(
        image.scaled(photo_label_->size() * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    thumbnail.setDevicePixelRatio(ratio);
    photo_label_->setPixmap(thumbnail); // also clears the placeholder text
    describe_photo_box(true);
}

void NoteForm::select_photo()
{
    const QString path = Prompts::current().open_file_name(dialog_parent_, QStringLiteral("사진 선택"),
                                                           start_folder(FileKind::Photo), photo_file_dialog_filter());
    if (path.isEmpty())
        return;
    remember_folder(FileKind::Photo, path);
    take_photo_file(path);
}

void NoteForm::take_photo_file(const QString& path)
{
    const PhotoReading photo = read_photo(path);
    if (!photo) {
        ask::warning(dialog_parent_, QStringLiteral("오류"), photo.refusal());
        return;
    }
    show_thumbnail(photo->image);
    photo_bytes_ = photo->png_bytes;
}

void NoteForm::show_photo_context_menu(const QPoint& pos)
{
    QMenu menu(dialog_parent_);
    QAction* remove = menu.addAction(QStringLiteral("사진 삭제"));
    if (Prompts::current().exec_menu(menu, photo_label_->mapToGlobal(pos)) == remove) {
        photo_bytes_.reset();
        show_photo_placeholder();
    }
}
