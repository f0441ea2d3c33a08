/*
 * Ranks the mood words of a period in two boxes and can add a second view showing their course
 * over time. The constructor builds the ranking from finished counts; set_word_days and set_trend
 * come afterwards, if wanted, because they work on the widgets it made. The trend is read from the
 * store when its tab is first selected. Days picked from a word's list, a trend step's list or the
 * calendar all end in choose_day, which keeps the date, announces it and accepts the dialog.
 */
#include "dialogs/statistics_dialog.h"

#include "dialogs/measured_sizes.h"
#include "dialogs/mood_trend_view.h"
#include "dialogs/word_days_dialog.h"
#include "store/database_manager.h"
#include "store/mood_trend.h"
#include "uikit/mood_charts.h"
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
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Words outside the two vocabularies (only another tool writes them) are
// shown up to this many per box, the most frequent first: a file with tens of
// thousands of them would otherwise build a row of widgets for each.
constexpr int OTHER_WORDS_SHOWN = 20;

// Asks both lists whichever box is being filled, so a word of one vocabulary stored under the
// other still escapes the limit on other words.
bool in_vocabulary(const QString& word)
{
    return MOODS_LOW.contains(word) || MOODS_HIGH.contains(word);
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

    // The focus policy doubles as the mark of an openable row: a plain QWidget starts with
    // Qt::NoFocus, and mousePressEvent ignores clicks while that holds.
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
        // The opening keys are not passed on to the base class, since QDialog would answer Enter
        // by clicking its default button.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
            owner_->open_word_days(word_);
        else
            QWidget::keyPressEvent(event);
    }
    void focusInEvent(QFocusEvent* event) override
    {
        // paintEvent draws the frame by hasFocus(), so gaining or losing focus needs a repaint.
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
        // The 1.5 wide pen reaches 0.75 to either side of its path; the inset of 1 keeps the frame
        // from being clipped at the widget's edge.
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
        // The month is padded to two digits: March 2026 gives "📊 2026년 03월 감정 통계".
        return QStringLiteral("📊 %1년 %2월 감정 통계")
            .arg(reference.year())
            .arg(reference.month(), 2, 10, QLatin1Char('0'));
    case Period::Kind::Year:
        return QStringLiteral("📊 %1년 전체 감정 통계").arg(reference.year());
    // Leaves the switch for the heading below, which needs no reference date.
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
    layout_ = layout;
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
    // Kept for set_trend, which places its widgets by this one's index and hides it while the
    // trend shows.
    ranking_ = scroll;

    auto* close_btn = new QPushButton(QStringLiteral("닫기"));
    close_btn->setObjectName(QStringLiteral("statistics_close"));
    // A plain close accepts the dialog too, so the result alone does not tell that a day was
    // picked; chosen_date() stays empty in this case.
    connect(close_btn, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close_btn);

    name_decorated_texts(this);
}

// Sorts its own copy of the counts, taken by value. The box is returned without a parent, so the
// caller has to put it into a layout.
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
            // Skips rather than stops, because vocabulary words further down must still appear.
            // With 3 vocabulary words and 25 others, all 3 and the 20 most frequent others get
            // rows, ranked 1 to 23, and left_out ends at 5.
            if (others_shown == OTHER_WORDS_SHOWN) {
                ++left_out;
                continue;
            }
            ++others_shown;
        }
        // Equal counts still get successive ranks: counts of 5, 5 and 3 become 1, 2 and 3.
        ++i;
        const QString style_name = i <= 3 ? QStringLiteral("top_rank") : QStringLiteral("other_rank");
        auto* row = new WordRow(word, this);
        auto* row_layout = new QHBoxLayout(row);
        // Medals are colour emoji, decoded anew each time a label measures
        // them; the marks, words and counts repeat from window to window.
        auto* mark = new MeasuredLabel(rank_mark(i));
        // One width for medals and plain marks lines the words up from row to row.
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
        // The three texts go into a single arg() call, which fills the places in one pass; chained
        // calls would also replace a "%3" that happens to stand in a stored word.
        row->setAccessibleName(
            QStringLiteral("%1위 %2 %3회").arg(QString::number(i), word, QString::number(count)));
        layout->addWidget(row);
    }
    // Counts distinct words left out, not how often they were chosen.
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
            // WordRow has no Q_OBJECT, so findChildren cannot pick it out by type; the rows are
            // direct children of the box because its layout gave them that parent.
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
    // Both are asked before the date is dereferenced below; otherwise the statistics stay open as
    // they were.
    if (Prompts::current().exec_dialog(days) != QDialog::Accepted || !days.chosen_date())
        return;
    choose_day(*days.chosen_date());
}

void StatisticsDialog::set_trend(DatabaseManager& db, qint64 user_id, const Period& period)
{
    // Stored ahead of the check below, so a second call before the trend is first shown changes
    // what will be read without adding a second switch.
    db_ = &db;
    user_id_ = user_id;
    period_ = period;
    if (view_switch_)
        return;
    view_switch_ = new QTabBar;
    view_switch_->setObjectName(QStringLiteral("statistics_views"));
    view_switch_->setDrawBase(false);
    view_switch_->setExpanding(false);
    view_switch_->addTab(QStringLiteral("📊 순위"));
    view_switch_->addTab(QStringLiteral("📈 흐름"));
    view_switch_->setTabToolTip(1, QStringLiteral("기간 동안 기분 단어가 어떻게 바뀌었는지 봅니다"));
    for (int tab = 0; tab < view_switch_->count(); ++tab)
        view_switch_->setAccessibleTabName(tab, without_emoji(view_switch_->tabText(tab)));
    view_switch_->setAccessibleName(QStringLiteral("보기"));
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(view_switch_);
    row->addStretch(1);
    // Under the title, above the view it switches.
    layout_->insertLayout(layout_->indexOf(ranking_), row);

    trend_scroll_ = new QScrollArea;
    trend_scroll_->setObjectName(QStringLiteral("trend_scroll"));
    trend_scroll_->setWidgetResizable(true);
    trend_scroll_->hide();
    // The index is asked for again because the switch has moved the ranking: from 1, say, to 2,
    // which puts the trend at 3, before the close button.
    layout_->insertWidget(layout_->indexOf(ranking_) + 1, trend_scroll_);
    // Connected once both tabs exist, since adding the first one already makes it current and
    // emits this signal.
    connect(view_switch_, &QTabBar::currentChanged, this, [this](int index) {
        if (index == 1)
            build_trend_view();
        // The keyboard stays at the switch rather than being passed on to
        // "닫기" by the view it was in going away.
        QWidget* hidden = index == 1 ? static_cast<QWidget*>(ranking_) : trend_scroll_;
        // Has to be asked before the views change below, as hiding the focused widget moves the
        // focus on.
        QWidget* focused = focusWidget();
        if (focused && (focused == hidden || hidden->isAncestorOf(focused)))
            view_switch_->setFocus(Qt::OtherFocusReason);
        ranking_->setVisible(index == 0);
        trend_scroll_->setVisible(index == 1);
    });
}

void StatisticsDialog::show_ranking()
{
    // Goes through the tab bar, so that the tab, the visible view and the focus change together in
    // its slot; without a trend there is nothing to switch.
    if (view_switch_)
        view_switch_->setCurrentIndex(0);
}

void StatisticsDialog::show_trend()
{
    if (view_switch_)
        view_switch_->setCurrentIndex(1);
}

void StatisticsDialog::build_trend_view()
{
    // The scroll area's widget tells whether this has run. The failure label counts as well, so
    // the store is read for one attempt per dialog.
    if (trend_scroll_->widget() || !db_ || !period_)
        return;
    try {
        // The window shows no count of photos: it would cost more than the rest.
        MoodTrend trend = read_mood_trend(*db_, user_id_, *period_, PhotoCount::Skipped);
        std::optional<MoodTrendView::MonthDays> month;
        // Day balances are read for a single month only; for other periods `month` stays empty.
        if (period_->kind() == Period::Kind::Month && trend.first.isValid())
            month = MoodTrendView::MonthDays{trend.first.year(), trend.first.month(),
                                             read_day_balances(*db_, user_id_, trend.first, trend.last)};
        // `month` has taken its dates from `trend` by now, so `trend` can be moved. Both reads are
        // done before the view is made: a StoreError from them leaves trend_view_ null.
        trend_view_ = new MoodTrendView(std::move(trend), std::move(month));
        connect(trend_view_, &MoodTrendView::bucket_opened, this, &StatisticsDialog::open_bucket_days);
        // A calendar day is already one date and is chosen at once, whereas a step first lists its
        // days.
        connect(trend_view_, &MoodTrendView::day_opened, this,
                [this](const QDate& day) { choose_day(stored_date_text(day)); });
        trend_scroll_->setWidget(trend_view_);
    } catch (const StoreError& e) {
        auto* failed = new QLabel(QStringLiteral("흐름을 불러오는 중 문제가 발생했습니다: %1").arg(e.message()));
        failed->setObjectName(QStringLiteral("statistics_note"));
        failed->setWordWrap(true);
        failed->setTextFormat(Qt::PlainText);
        trend_scroll_->setWidget(failed);
    }
}

void StatisticsDialog::open_bucket_days(int bucket)
{
    if (!trend_view_ || !db_)
        return;
    const MoodTrend& trend = trend_view_->chart()->trend();
    if (bucket < 0 || bucket >= trend.buckets.size())
        return;
    QStringList dates;
    try {
        const TrendBucket& b = trend.buckets.at(bucket);
        // Read anew from the store, because a step may span several days and the list needs the
        // single dates.
        for (const DayBalance& day : read_day_balances(*db_, user_id_, b.first, b.last))
            dates << stored_date_text(day.date);
    } catch (const StoreError& e) {
        ask::critical(this, QStringLiteral("오류"),
                      QStringLiteral("기록을 불러오는 중 문제가 발생했습니다: %1").arg(e.message()));
        return;
    }
    // The SpanDays wrapper selects the constructor worded for days with a note instead of days of
    // a word.
    WordDaysDialog days(WordDaysDialog::SpanDays{trend_bucket_label(trend, bucket)}, dates, this);
    if (Prompts::current().exec_dialog(days) != QDialog::Accepted || !days.chosen_date())
        return;
    choose_day(*days.chosen_date());
}

void StatisticsDialog::choose_day(const QString& day)
{
    // Set before the signal and accept(), so that whoever reacts to either can already read
    // chosen_date().
    chosen_date_ = day;
    emit date_chosen(day);
    accept();
}
