// The trend view of the statistics window and its heading line; the chart
// widget is in trend_chart.cpp, the calendar widget in mood_calendar_view.cpp.
#include "dialogs/mood_trend_view.h"

#include "dialogs/measured_sizes.h"
#include "uikit/mood_charts.h"
#include "uikit/spoken_text.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// A group's three most chosen words, in a box of its colour.
QFrame* top_words_box(const QString& title, const MoodCounts& words, const QString& name)
{
    auto* box = new QFrame;
    box->setObjectName(name);
    auto* layout = new QVBoxLayout(box);
    layout->setSpacing(4);
    // Emoji are decoded anew each time a label measures them: these texts
    // are measured once per process, as the ranked words' are.
    auto* heading = new MeasuredLabel(title);
    heading->setObjectName(QStringLiteral("trend_words_heading"));
    layout->addWidget(heading);
    // An empty group still gets its box and heading, with a line in place of the words, so the two
    // boxes stay side by side.
    if (words.isEmpty()) {
        auto* none = new QLabel(QStringLiteral("기록 없음"));
        none->setObjectName(QStringLiteral("trend_words_none"));
        layout->addWidget(none);
    }
    for (int i = 0; i < words.size(); ++i) {
        const auto& [word, count] = words.at(i);
        auto* row = new MeasuredLabel(QStringLiteral("%1 %2 %3회").arg(rank_mark(i + 1), word).arg(count));
        // Words come from the file as stored; markup in one is shown, not run.
        row->setTextFormat(Qt::PlainText);
        row->setObjectName(QStringLiteral("trend_word"));
        // The rank is given as a plain number here, while the visible text uses rank_mark().
        row->setAccessibleName(QStringLiteral("%1위 %2 %3회").arg(i + 1).arg(word).arg(count));
        layout->addWidget(row);
    }
    // Keeps the words at the top when the box beside it holds more of them and is taller.
    layout->addStretch(1);
    return box;
}

// Reads the tab-separated text back into cells. The first line with four cells becomes the header,
// the rest the body, so a change to the format of mood_trend_table_text() changes this table too.
QTableWidget* figures_table(const MoodTrend& trend)
{
    // The same rows and columns as the text alternative, so that what is
    // read out and what is seen cannot differ.
    const QStringList lines = mood_trend_table_text(trend).split(QLatin1Char('\n'));
    QList<QStringList> rows;
    for (const QString& line : lines) {
        const QStringList cells = line.split(QLatin1Char('\t'));
        // Drops lines that are not table rows, such as a blank one at the end. Empty cells survive
        // the split, so a row with a missing figure still counts four.
        if (cells.size() == 4)
            rows << cells;
    }
    auto* table = new QTableWidget;
    table->setObjectName(QStringLiteral("trend_table"));
    table->setAccessibleName(QStringLiteral("감정 흐름 표"));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    // With no header line there is nothing to name the columns, and rows.first() on an empty list
    // would be invalid.
    if (rows.isEmpty())
        return table;
    table->setColumnCount(4);
    table->setHorizontalHeaderLabels(rows.first());
    // The header is no body row: 13 lines make 12 rows, and line r goes to row r - 1. The size has
    // to be set before the items, since setItem() does not accept a cell outside the table.
    table->setRowCount(int(rows.size()) - 1);
    for (int r = 1; r < rows.size(); ++r) {
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem(rows.at(r).at(c));
            // The first column holds the step's name and stays left-aligned; the figures line up
            // on the right.
            if (c > 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(r - 1, c, item);
        }
    }
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    return table;
}

QString shown_day(const QDate& day)
{
    return QStringLiteral("%1년 %2월 %3일").arg(day.year()).arg(day.month()).arg(day.day());
}

} // namespace

QString trend_span_text(const MoodTrend& trend)
{
    QStringList parts;
    // One day is written once, and within a year the second date drops its year. From 30 December
    // 2025 to 2 January 2026 both dates are written in full. If either date is invalid, the line
    // is the note count alone.
    if (trend.first.isValid() && trend.last.isValid()) {
        if (trend.first == trend.last)
            parts << shown_day(trend.first);
        else if (trend.first.year() == trend.last.year())
            parts << QStringLiteral("%1 – %2월 %3일")
                         .arg(shown_day(trend.first))
                         .arg(trend.last.month())
                         .arg(trend.last.day());
        else
            parts << QStringLiteral("%1 – %2").arg(shown_day(trend.first), shown_day(trend.last));
    }
    parts << QStringLiteral("노트 %1개").arg(trend.notes);
    return parts.join(QStringLiteral(" · "));
}

// The chart keeps its own copy of the trend, and the handlers below read it from there, because
// the parameter is gone when they run. The labels and word boxes take their texts once, so a
// different period needs a new view.
MoodTrendView::MoodTrendView(MoodTrend trend, std::optional<MonthDays> month, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("trend_view"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    auto* span = new QLabel(trend_span_text(trend));
    span->setObjectName(QStringLiteral("trend_span"));
    span->setAlignment(Qt::AlignCenter);
    layout->addWidget(span);

    auto* totals = new MeasuredLabel(QStringLiteral("😟 기운이 떨어질 때 %1개 · 😀 기운이 차오를 때 %2개")
                                  .arg(trend.falling_total)
                                  .arg(trend.rising_total));
    totals->setObjectName(QStringLiteral("trend_totals"));
    totals->setAlignment(Qt::AlignCenter);
    layout->addWidget(totals);

    // An empty sentence means there are bars to draw. Otherwise the hint about pointing at bars is
    // left out and the table button is not offered.
    const bool drawn = mood_trend_empty_text(trend).isEmpty();
    // Copied, not moved: the top words are still read from `trend` further down.
    chart_ = new TrendChart(trend);
    chart_or_table_ = new QStackedWidget;
    chart_or_table_->setObjectName(QStringLiteral("trend_chart_or_table"));
    // The chart is page 0. The table, added later, becomes page 1, and the toggle relies on these
    // numbers; another page put in between would break it.
    chart_or_table_->addWidget(chart_);
    layout->addWidget(chart_or_table_);

    auto* under_chart = new QHBoxLayout;
    figures_ = new QLabel(drawn ? QStringLiteral("막대를 가리키거나 ← → 키로 옮기면 그 숫자를 알려 줘요.") : QString());
    figures_->setObjectName(QStringLiteral("trend_figures"));
    figures_->setWordWrap(true);
    under_chart->addWidget(figures_, 1);
    table_toggle_ = new QPushButton(QStringLiteral("표로 보기"));
    table_toggle_->setObjectName(QStringLiteral("trend_table_toggle"));
    table_toggle_->setCheckable(true);
    // In a dialog a push button is otherwise an auto-default one, and Enter could press it
    // unasked.
    table_toggle_->setAutoDefault(false);
    table_toggle_->setAccessibleDescription(QStringLiteral("그래프의 숫자를 표로 보여 줍니다"));
    under_chart->addWidget(table_toggle_, 0, Qt::AlignTop);
    // Without a chart its sentence is all there is to read.
    table_toggle_->setVisible(drawn);
    layout->addLayout(under_chart);
    connect(table_toggle_, &QPushButton::toggled, this, [this](bool as_table) {
        // Made when first asked for: ten years by month are 120 rows.
        if (as_table && !table_) {
            table_ = figures_table(chart_->trend());
            chart_or_table_->addWidget(table_);
        }
        chart_or_table_->setCurrentIndex(as_table ? 1 : 0);
        // The line speaks of the bars; the table holds every figure itself.
        figures_->setVisible(!as_table);
        table_toggle_->setText(as_table ? QStringLiteral("그래프로 보기") : QStringLiteral("표로 보기"));
    });
    // A negative bucket means no step is marked. The line then keeps the last figures instead of
    // going blank.
    connect(chart_, &TrendChart::highlight_changed, this, [this](int bucket) {
        if (bucket >= 0)
            figures_->setText(trend_bucket_description(chart_->trend(), bucket));
    });
    // Passed straight on, so the owner of the view can listen to it without knowing the chart.
    connect(chart_, &TrendChart::bucket_opened, this, &MoodTrendView::bucket_opened);

    auto* words = new QHBoxLayout;
    words->setSpacing(10);
    words->addWidget(top_words_box(QStringLiteral("😟 기운이 떨어질 때"), trend.top_falling,
                                   QStringLiteral("trend_low_words")),
                     1);
    words->addWidget(top_words_box(QStringLiteral("😀 기운이 차오를 때"), trend.top_rising,
                                   QStringLiteral("trend_high_words")),
                     1);
    layout->addLayout(words);

    // Without a month calendar_ stays null, and so does what calendar() returns; callers have to
    // check it. The days can be moved out because `month` is this constructor's own copy and is
    // not read again.
    if (month) {
        auto* heading = new MeasuredLabel(QStringLiteral("🗓️ 기분 달력"));
        heading->setObjectName(QStringLiteral("trend_calendar_heading"));
        layout->addWidget(heading);
        calendar_ = new MoodCalendarView(month->year, month->month, std::move(month->days));
        layout->addWidget(calendar_);
        connect(calendar_, &MoodCalendarView::day_opened, this, &MoodTrendView::day_opened);
    }
    // Takes the spare height, so the parts above stay together at the top of a tall window.
    layout->addStretch(1);
    // Last, so that the labels of the word boxes and the calendar heading are already part of the
    // view it is given. The table, made later, is not among them and gets its accessible name in
    // figures_table().
    name_decorated_texts(this);
}
