#include "report/pdf_report_widget.h"

#include "store/moods.h"
#include "report/report_photo.h"
#include "uikit/app_info.h"
#include "uikit/mood_grid.h"
#include "uikit/resource_text.h"

#include <QDate>
#include <QFontMetricsF>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QStringList WEEKDAYS = {
    QStringLiteral("월"), QStringLiteral("화"), QStringLiteral("수"), QStringLiteral("목"),
    QStringLiteral("금"), QStringLiteral("토"), QStringLiteral("일"),
};

// The page's mood buttons keep the size of the design, so a long word
// ("호기심이생기는", "믿음이생기는") is written smaller instead: in bold, as a
// chosen word is drawn, it keeps clear of the button's border (2 pixels when
// chosen) by a few pixels on each side, on the page as on any screen.
const QSize MOOD_BUTTON_SIZE(85, 35);
constexpr int MOOD_FONT_PX = 13;
constexpr int SMALLEST_MOOD_FONT_PX = 8;
constexpr qreal MOOD_TEXT_ROOM = 85 - 2 * 2 - 2 * 4;

int fitting_font_px(const QPushButton& btn)
{
    QFont font = btn.font();
    font.setBold(true);
    for (int px = MOOD_FONT_PX; px > SMALLEST_MOOD_FONT_PX; --px) {
        font.setPixelSize(px);
        if (QFontMetricsF(font).horizontalAdvance(btn.text()) <= MOOD_TEXT_ROOM)
            return px;
    }
    return SMALLEST_MOOD_FONT_PX;
}

// A note's text fills its box and is cut off at the box's edge: however long
// it is, it never takes room from the other boxes or the mood buttons.
class PageText : public QLabel
{
public:
    using QLabel::QLabel;
    bool hasHeightForWidth() const override { return false; }
};

// The start of `text` that is all a box of `box` pixels in `font` can show.
// A box shows at most one paragraph per line, and no line holds more
// characters than it is pixels wide, so a note of megabytes is cut to a few
// thousand characters, well past the last one that shows: the page looks the
// same, and is not laid out for seconds to show a few hundred of them.
QString visible_part(const QString& text, const QSize& box, const QFont& font)
{
    const qsizetype lines = qsizetype(box.height() / std::max(1.0, QFontMetricsF(font).lineSpacing())) + 2;
    qsizetype cut = std::min(text.size(), lines * std::max(1, box.width()));
    qsizetype paragraph_end = -1;
    for (qsizetype i = 0; i < lines; ++i) {
        paragraph_end = text.indexOf(QLatin1Char('\n'), paragraph_end + 1);
        if (paragraph_end < 0)
            break;
    }
    if (paragraph_end >= 0)
        cut = std::min(cut, paragraph_end);
    // Never half of a character that takes two UTF-16 units.
    if (cut > 0 && cut < text.size() && text.at(cut - 1).isHighSurrogate())
        --cut;
    return cut == text.size() ? text : text.left(cut);
}

// Sets what of `text` shows in `label`, as it stands laid out on the page.
void show_text(QLabel* label, const QString& text, const QSize& box)
{
    label->setText(visible_part(text, box, label->font()));
}

// The box is named `name`, its text `name`_text, for the page's style sheet.
QGroupBox* make_text_group(const QString& title, const QString& name, QLabel*& label)
{
    auto* group = new QGroupBox(title);
    group->setObjectName(name);
    auto* layout = new QVBoxLayout(group);
    label = new PageText(QStringLiteral("내용"));
    label->setObjectName(name + QStringLiteral("_text"));
    label->setWordWrap(true);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // Notes are plain text; guessing rich text would swallow words written in
    // angle brackets.
    label->setTextFormat(Qt::PlainText);
    // The text keeps to the top of the box by its alignment, as a stretch
    // below it would, but may use the whole box.
    layout->addWidget(label);
    return group;
}

// The frame is named `name`; its heading and buttons are styled as its parts.
QWidget* make_mood_frame(const QString& name, const QString& heading, QGridLayout*& grid)
{
    auto* frame = new QFrame;
    frame->setObjectName(name);
    auto* layout = new QVBoxLayout(frame);
    auto* label = new QLabel(heading);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    grid = new QGridLayout;
    layout->addLayout(grid);
    return frame;
}

} // namespace

ReportError::ReportError(const QString& message)
    : std::runtime_error(message.toStdString())
    , message_(message)
{
}

PDFReportWidget::PDFReportWidget()
{
    setFixedSize(900, 1150);
    // The page is of the dialogs' cream paper, with its own parts' rules.
    setStyleSheet(resource_text(QStringLiteral("paper.qss")));
    init_ui();
}

void PDFReportWidget::init_ui()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->setSpacing(15);

    auto* banner = new QLabel(QStringLiteral("도란일기"));
    banner->setObjectName(QStringLiteral("report_banner"));
    banner->setAlignment(Qt::AlignCenter);
    layout->addWidget(banner);

    // The header's texts change width from note to note; in a box of its own
    // they are laid out again without the rest of the page.
    header_ = new QWidget;
    auto* header = new QHBoxLayout(header_);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(layout->spacing());
    header->addStretch();
    date_label_ = new QLabel(QStringLiteral("2026년 01월 01일"));
    date_label_->setObjectName(QStringLiteral("report_date"));
    obs_label_ = new QLabel(QStringLiteral("관찰자: 엄마"));
    obs_label_->setObjectName(QStringLiteral("report_observer"));
    user_label_ = new QLabel(QStringLiteral("사용자: 아이"));
    user_label_->setObjectName(QStringLiteral("report_user"));
    for (QLabel* label : {date_label_, obs_label_, user_label_}) {
        // Names are the user's own text, never markup.
        label->setTextFormat(Qt::PlainText);
        header->addWidget(label);
    }
    header->addStretch();
    layout->addWidget(header_);

    layout->addSpacing(10);

    auto* first_grid = new QGridLayout;
    first_grid->addWidget(make_text_group(QStringLiteral("😊 감정"), QStringLiteral("report_emotion"), t_emo_), 0, 0);
    first_grid->addWidget(make_text_group(QStringLiteral("🌱 성장다짐"), QStringLiteral("report_growth"), t_grow_),
                          0, 1);
    layout->addLayout(first_grid, 2);

    auto* second_grid = new QGridLayout;
    second_grid->addWidget(
        make_text_group(QStringLiteral("💡 오늘의 배움"), QStringLiteral("report_learning"), t_learn_), 0, 0);
    g_photo_ = new QGroupBox(QStringLiteral("📷 오늘의 추억"));
    g_photo_->setObjectName(QStringLiteral("report_memory"));
    auto* photo_layout = new QVBoxLayout(g_photo_);
    t_photo_ = new ReportPhoto;
    t_photo_->setObjectName(QStringLiteral("report_photo"));
    t_photo_->setAlignment(Qt::AlignCenter);
    photo_layout->addWidget(t_photo_);
    second_grid->addWidget(g_photo_, 0, 1);
    layout->addLayout(second_grid, 3);

    layout->addSpacing(10);

    auto* mood_row = new QHBoxLayout;
    QGridLayout* low_grid = nullptr;
    mood_row->addWidget(make_mood_frame(QStringLiteral("report_low_moods"), QStringLiteral("😟 기운이 떨어질 때"),
                                        low_grid));
    low_buttons_ = make_btns(MOODS_LOW, low_grid);
    QGridLayout* high_grid = nullptr;
    mood_row->addWidget(make_mood_frame(QStringLiteral("report_high_moods"), QStringLiteral("😀 기운이 차오를 때"),
                                        high_grid));
    high_buttons_ = make_btns(MOODS_HIGH, high_grid);
    layout->addLayout(mood_row);

    auto* footer = new QLabel(QString::fromUtf8(DORAN_REPORT_FOOTER));
    footer->setObjectName(QStringLiteral("report_footer"));
    footer->setAlignment(Qt::AlignRight);
    layout->addWidget(footer);
    fit_mood_words();
}

void PDFReportWidget::fit_mood_words()
{
    // Measured in the font the page's rules give, which reach a button only
    // once it is on the page.
    for (QPushButton* btn : low_buttons_ + high_buttons_) {
        btn->ensurePolished();
        const int px = fitting_font_px(*btn);
        if (px != MOOD_FONT_PX)
            btn->setStyleSheet(QStringLiteral("font-size: %1px;").arg(px));
    }
}

QList<QPushButton*> PDFReportWidget::make_btns(const QStringList& texts, QGridLayout* grid)
{
    // The buttons take their look, and the checked one its list's colours,
    // from the frame of their list.
    return add_mood_buttons(grid, texts, [](QPushButton* btn) { btn->setFixedSize(MOOD_BUTTON_SIZE); });
}

void PDFReportWidget::update_content(const NoteData& note_data, const QString& user_name)
{
    update_content(note_data, user_name, DecodedPhoto::from_stored(note_data.photo_data));
}

void PDFReportWidget::update_content(const NoteData& note_data, const QString& user_name, const DecodedPhoto& photo)
{
    const QDate date = note_data.date;
    if (!date.isValid())
        throw ReportError(QStringLiteral("날짜를 읽을 수 없는 기록이 있습니다 ('%1').").arg(note_data.stored_date));

    date_label_->setText(QStringLiteral("%1년 %2월 %3일 (%4)")
                            .arg(date.year())
                            .arg(date.month())
                            .arg(date.day())
                            .arg(WEEKDAYS.at(date.dayOfWeek() - 1)));
    // The boxes keep their size whatever they hold; they and the fonts are
    // final once the page is polished and laid out.
    fix_layout();
    const QString observer = note_data.observer.isEmpty() ? QStringLiteral("미지정") : note_data.observer;
    show_text(obs_label_, QStringLiteral("관찰자: %1").arg(observer), size());
    show_text(user_label_, QStringLiteral("사용자: %1").arg(user_name), size());
    header_->layout()->activate();

    show_text(t_emo_, note_data.emotion, t_emo_->size());
    show_text(t_grow_, note_data.growth, t_grow_->size());
    show_text(t_learn_, note_data.learning, t_learn_->size());

    t_photo_->show_photo(photo);

    check_words(low_buttons_, note_data.mood_low);
    check_words(high_buttons_, note_data.mood_high);
}

void PDFReportWidget::fix_layout()
{
    if (layout_fixed_)
        return;
    ensurePolished();
    layout()->activate();
    // A widget never shown lays out its boxes' insides only when painted;
    // here they are laid out at once, parents first, to know their sizes.
    for (QWidget* child : findChildren<QWidget*>()) {
        if (child->layout())
            child->layout()->activate();
    }
    // Every box that changes with the note keeps the size it was laid out
    // with, so that a change stays within it: a new text or photo never lays
    // out the whole page again, which would measure every text on it.
    for (QWidget* box : {header_, static_cast<QWidget*>(t_emo_), static_cast<QWidget*>(t_grow_),
                         static_cast<QWidget*>(t_learn_), static_cast<QWidget*>(t_photo_)})
        box->setFixedSize(box->size());
    layout_fixed_ = true;
}
