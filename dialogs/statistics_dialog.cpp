#include "dialogs/statistics_dialog.h"

#include "dialogs/measured_sizes.h"
#include "dialogs/word_days_dialog.h"
#include "uikit/prompts.h"
#include "uikit/resource_text.h"
#include "uikit/spoken_text.h"
#include "uikit/screen_fit.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Words outside the two vocabularies (only another tool writes them) are
// shown up to this many per box, the most frequent first: a file with tens of
// thousands of them would otherwise build a row of widgets for each.
constexpr int OTHER_WORDS_SHOWN = 20;

bool in_vocabulary(const QString& word)
{
    return MOODS_LOW.contains(word) || MOODS_HIGH.contains(word);
}

QString rank_mark(int rank)
{
    switch (rank) {
    case 1:
        return QStringLiteral("🥇");
    case 2:
        return QStringLiteral("🥈");
    case 3:
        return QStringLiteral("🥉");
    default:
        return QStringLiteral("%1.").arg(rank);
    }
}

// A word's row. It looks as any row until the dialog can list a word's days:
// then a click or Enter opens them, and keyboard focus shows as a dashed frame.
class WordRow : public QWidget
{
public:
    WordRow(QString word, StatisticsDialog* owner)
        : word_(std::move(word))
        , owner_(owner)
    {
    }

    void make_openable()
    {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (focusPolicy() != Qt::NoFocus && event->button() == Qt::LeftButton)
            owner_->open_word_days(word_);
        QWidget::mousePressEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
            owner_->open_word_days(word_);
        else
            QWidget::keyPressEvent(event);
    }
    void focusInEvent(QFocusEvent* event) override
    {
        update();
        QWidget::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        update();
        QWidget::focusOutEvent(event);
    }
    void paintEvent(QPaintEvent*) override
    {
        if (!hasFocus())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(QStringLiteral("#FFB7B2")), 1.5, Qt::DashLine));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }

private:
    QString word_;
    StatisticsDialog* owner_;
};

} // namespace

QString statistics_title(const Period& period)
{
    const QDate reference = period.reference();
    switch (period.kind()) {
    case Period::Kind::Date:
        return QStringLiteral("📊 %1 감정 통계").arg(reference.toString(QStringLiteral("yyyy-MM-dd")));
    case Period::Kind::Month:
        return QStringLiteral("📊 %1년 %2월 감정 통계")
            .arg(reference.year())
            .arg(reference.month(), 2, 10, QLatin1Char('0'));
    case Period::Kind::Year:
        return QStringLiteral("📊 %1년 전체 감정 통계").arg(reference.year());
    case Period::Kind::All:
        break;
    }
    return QStringLiteral("📊 전체 기간 감정 통계");
}

StatisticsDialog::StatisticsDialog(const QString& title_str, MoodCounts low_stats,
                                   MoodCounts high_stats, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("감정 통계"));
    fit_to_screen(*this, {QSize(550, 600), std::nullopt, true});
    setStyleSheet(resource_text(QStringLiteral("statistics.qss")));

    QVBoxLayout* layout = scrolling_content(*this);
    auto* title = new MeasuredLabel(title_str);
    title->setAlignment(Qt::AlignCenter);
    title->setObjectName(QStringLiteral("statistics_title"));
    layout->addWidget(title);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setObjectName(QStringLiteral("statistics_scroll"));
    auto* content = new QWidget;
    auto* content_layout = new QVBoxLayout(content);
    content_layout->addWidget(
        create_stat_box(QStringLiteral("😟 기운이 떨어질 때"), std::move(low_stats), QStringLiteral("low_moods")));
    content_layout->addWidget(
        create_stat_box(QStringLiteral("😀 기운이 차오를 때"), std::move(high_stats), QStringLiteral("high_moods")));
    scroll->setWidget(content);
    layout->addWidget(scroll);

    auto* close_btn = new QPushButton(QStringLiteral("닫기"));
    close_btn->setObjectName(QStringLiteral("statistics_close"));
    connect(close_btn, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close_btn);

    name_decorated_texts(this);
}

QGroupBox* StatisticsDialog::create_stat_box(const QString& title_text, MoodCounts stats,
                                             const QString& style_name)
{
    auto* box = new QGroupBox(title_text);
    box->setObjectName(style_name);
    auto* layout = new QVBoxLayout(box);
    layout->setSpacing(8);

    // Equal counts keep the order in which the words were first met.
    std::stable_sort(stats.begin(), stats.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });

    if (stats.isEmpty()) {
        auto* none = new QLabel(QStringLiteral("기록 없음"));
        none->setObjectName(QStringLiteral("statistics_note"));
        layout->addWidget(none);
        return box;
    }

    int others_shown = 0;
    qsizetype left_out = 0;
    int i = 0; // rank among the words shown
    for (const auto& [word, count] : std::as_const(stats)) {
        if (!in_vocabulary(word)) {
            if (others_shown == OTHER_WORDS_SHOWN) {
                ++left_out;
                continue;
            }
            ++others_shown;
        }
        ++i;
        const QString style_name = i <= 3 ? QStringLiteral("top_rank") : QStringLiteral("other_rank");
        auto* row = new WordRow(word, this);
        auto* row_layout = new QHBoxLayout(row);
        // Medals are colour emoji, decoded anew each time a label measures
        // them; the marks, words and counts repeat from window to window.
        auto* mark = new MeasuredLabel(rank_mark(i));
        mark->setFixedWidth(30);
        auto* word_label = new MeasuredLabel(word);
        // Words come from the file as stored; markup in one is shown, not run.
        word_label->setTextFormat(Qt::PlainText);
        auto* count_label = new MeasuredLabel(QStringLiteral("%1회").arg(count));
        count_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        for (QLabel* label : {mark, word_label, count_label}) {
            label->setObjectName(style_name);
            row_layout->addWidget(label);
        }
        // Medals are spoken as the rank they stand for; the row as one line.
        mark->setAccessibleName(QStringLiteral("%1위").arg(i));
        word_label->setAccessibleName(word); // as stored, emoji and all
        row->setAccessibleName(
            QStringLiteral("%1위 %2 %3회").arg(QString::number(i), word, QString::number(count)));
        layout->addWidget(row);
    }
    if (left_out > 0) {
        auto* more = new QLabel(QStringLiteral("그 밖의 단어 %1개는 표시하지 않았습니다.").arg(left_out));
        more->setObjectName(QStringLiteral("statistics_note"));
        layout->addWidget(more);
    }
    return box;
}

void StatisticsDialog::set_word_days(std::function<QStringList(const QString& word)> days_of_word)
{
    days_of_word_ = std::move(days_of_word);
    for (QGroupBox* box : findChildren<QGroupBox*>()) {
        for (QObject* child : box->children()) {
            if (auto* row = dynamic_cast<WordRow*>(child))
                row->make_openable();
        }
    }
}

void StatisticsDialog::open_word_days(const QString& word)
{
    if (!days_of_word_)
        return;
    WordDaysDialog days(word, days_of_word_(word), this);
    if (Prompts::current().exec_dialog(days) != QDialog::Accepted || !days.chosen_date())
        return;
    chosen_date_ = days.chosen_date();
    emit date_chosen(*chosen_date_);
    accept();
}
