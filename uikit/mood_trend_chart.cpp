// The trend chart: bars of the falling and rising words of every step, its
// legend, count lines and dates, where a step is under the pointer, and the
// words that say a step or the whole chart.
#include "uikit/mood_charts.h"
#include "uikit/mood_chart_ink.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

using namespace mood_ink;

// Callers pass the result of crosses_years() as with_year, so the year is written only where the
// month and day alone could be read as either year.
QString month_day(const QDate& day, bool with_year)
{
    if (with_year)
        return QStringLiteral("%1년 %2월 %3일").arg(day.year()).arg(day.month()).arg(day.day());
    return QStringLiteral("%1월 %2일").arg(day.month()).arg(day.day());
}

// An invalid first or last date counts as not crossing, so dates are then written without their
// year.
bool crosses_years(const MoodTrend& trend)
{
    return trend.first.isValid() && trend.last.isValid() && trend.first.year() != trend.last.year();
}

// ---- the trend chart's geometry, shared by painting and finding a step ----

struct TrendLayout
{
    QRectF legend; // the two colours' names
    QRectF plot;   // the bars, zero at its bottom
    QRectF dates;  // the dates under the bars
    // The width of one step, 0 when there are no buckets; whoever divides by it tests for that
    // first.
    qreal column = 0;
    // trend_layout() keeps top a multiple of tick and both at least 1, so the last count line
    // falls on the plot's top edge and dividing by top is never a division by zero.
    int top = 1;   // the count at the plot's top
    int tick = 1;  // between two count lines
};

// A step between count lines of 1, 2 or 5 times a power of ten, so that at
// most `lines` of them stand above zero.
int tick_for(int highest, int lines)
{
    // The layout passes 0 when the plot is only one line high, since 1 / 1.6 truncates to 0; one
    // count line is still wanted then.
    lines = std::max(lines, 1);
    for (qint64 power = 1;; power *= 10) {
        for (const int unit : {1, 2, 5}) {
            const qint64 tick = unit * power;
            // Rounds the number of lines up. With highest 23 and 5 lines, a tick of 1 needs 23
            // lines, 2 needs 12, and 5 needs 5, so 5 is taken. The sum is done in 64 bits because
            // tick is a qint64.
            if ((highest + tick - 1) / tick <= lines)
                return int(tick);
        }
        if (power > 100'000'000)
            return highest;
    }
}

// Lays out legend, plot and dates from top to bottom, in multiples of the font's line height.
// Painting, hit testing and the step rectangle all call this, so a change of proportions here
// moves all three together.
TrendLayout trend_layout(const QRectF& area, const MoodTrend& trend, const QFontMetricsF& fm)
{
    TrendLayout l;
    const qreal line = fm.height();
    l.legend = QRectF(area.left(), area.top(), area.width(), line * 1.5);
    // Starts at 1 rather than 0, so that a trend of zero counts still gets a top to divide by.
    int highest = 1;
    for (const TrendBucket& b : trend.buckets)
        highest = std::max({highest, b.falling, b.rising});
    const qreal plot_top = l.legend.bottom() + line * 0.6;
    const qreal dates_height = line * 2.4;
    // A very low area still leaves the plot one line of height; the dates then run past the area's
    // bottom.
    const qreal plot_height = std::max<qreal>(area.bottom() - dates_height - plot_top, line);
    l.tick = tick_for(highest, std::min(5, int(plot_height / (line * 1.6))));
    // Rounds the highest count up to a whole tick: 23 with a tick of 5 gives 25. The column of
    // counts below is measured from this number, so top has to be known before the plot's left
    // edge.
    l.top = ((highest + l.tick - 1) / l.tick) * l.tick;
    const qreal counts_width = fm.horizontalAdvance(QString::number(l.top)) + line * 0.6;
    l.plot = QRectF(area.left() + counts_width, plot_top, std::max<qreal>(area.width() - counts_width - line * 0.4, 1),
                    plot_height);
    l.dates = QRectF(l.plot.left(), l.plot.bottom(), l.plot.width(), dates_height);
    l.column = trend.buckets.isEmpty() ? 0 : l.plot.width() / trend.buckets.size();
    return l;
}

// The first line of a step's date under the axis: the day, the week's first
// day, the month.
QString axis_label(const MoodTrend& trend, const TrendBucket& b)
{
    switch (trend.step) {
    case TrendStep::Day:
        return QString::number(b.first.day());
    case TrendStep::Week:
        return QStringLiteral("%1일").arg(b.first.day());
    case TrendStep::Month:
        return QStringLiteral("%1월").arg(b.first.month());
    }
    return {};
}

// The second line, where what the first leaves out changes: the month under
// days and weeks, the year under months.
QString axis_context(const MoodTrend& trend, int index)
{
    const TrendBucket& b = trend.buckets.at(index);
    const TrendBucket* before = index > 0 ? &trend.buckets.at(index - 1) : nullptr;
    // Months show the year under the first bucket and wherever the year differs from the bucket
    // before.
    if (trend.step == TrendStep::Month) {
        if (!before || before->first.year() != b.first.year())
            return QStringLiteral("%1년").arg(b.first.year());
        return {};
    }
    // The year is compared as well as the month, so the same month of another year still counts as
    // a change.
    if (before && before->first.month() == b.first.month() && before->first.year() == b.first.year())
        return {};
    // Days from 30 December 2024 to 2 January 2025 get "2024년 12월" under the first and "2025년 1월"
    // under 1 January. Within a single year the month stands alone.
    if (crosses_years(trend) && (!before || before->first.year() != b.first.year()))
        return QStringLiteral("%1년 %2월").arg(b.first.year()).arg(b.first.month());
    return QStringLiteral("%1월").arg(b.first.month());
}

// Every how many steps a date is written under the axis, so that none
// overlaps its neighbour; months go by quarters, halves or whole years.
int label_every(const MoodTrend& trend, const TrendLayout& l, const QFontMetricsF& fm)
{
    if (l.column <= 0)
        return 1;
    qreal widest = 0;
    for (const TrendBucket& b : trend.buckets)
        widest = std::max(widest, fm.horizontalAdvance(axis_label(trend, b)));
    // The widest label plus one and a half characters of air, in columns, rounded up. A need of 42
    // over columns of 12 is 3.5, so every 4th step; the branches below then make that 5 for days,
    // and leave 4 for months and weeks.
    const int every = std::max(1, int(std::ceil((widest + fm.averageCharWidth() * 1.5) / l.column)));
    // Each of these divides 12, so labelled() finds the same months in every year.
    if (trend.step == TrendStep::Month) {
        for (const int nice : {1, 2, 3, 4, 6, 12})
            if (every <= nice)
                return nice;
        // Past a year the interval grows by whole years: 13 becomes 24. Dividing by 12.0 keeps the
        // fraction that ceil needs.
        return 12 * int(std::ceil(every / 12.0));
    }
    if (trend.step == TrendStep::Day) {
        for (const int nice : {1, 2, 5, 7})
            if (every <= nice)
                return nice;
    }
    // Weeks, and days that need more than 7 steps, use the plain interval.
    return every;
}

bool labelled(const MoodTrend& trend, int index, int every)
{
    // Months are picked by the calendar and not by their index: every 3 gives months 1, 4, 7 and
    // 10 wherever the trend starts, and every 24 gives January of the even years. Days and weeks
    // count from the first bucket.
    if (trend.step == TrendStep::Month) {
        const QDate first = trend.buckets.at(index).first;
        if (every >= 12)
            return first.month() == 1 && first.year() % (every / 12) == 0;
        return (first.month() - 1) % every == 0;
    }
    return index % every == 0;
}

void paint_bar(QPainter& p, const QRectF& bar, const QColor& fill, const QColor& edge, qreal hair)
{
    // A count of zero draws nothing; its outline would otherwise leave a line on the axis.
    if (bar.height() <= 0)
        return;
    // On a bar up to three hairlines wide the outline would cover most of the fill, so it is left
    // out.
    p.setPen(bar.width() > 3 * hair ? QPen(edge, hair) : Qt::NoPen);
    p.setBrush(fill);
    p.drawRect(bar);
}

// Draws a swatch and its text at x, then moves x past both and a gap, so that the next call
// continues the row.
void paint_swatch_entry(QPainter& p, qreal& x, qreal y, qreal line, const QString& text, const QFontMetricsF& fm,
                        const std::function<void(const QRectF&)>& swatch)
{
    const qreal side = line * 0.8;
    swatch(QRectF(x, y + (line - side) / 2, side, side));
    x += side + line * 0.35;
    // Set after the swatch callback, which leaves its own edge pen on the painter.
    p.setPen(INK);
    p.drawText(QRectF(x, y, fm.horizontalAdvance(text) + 1, line), Qt::AlignLeft | Qt::AlignVCenter, text);
    x += fm.horizontalAdvance(text) + line;
}

} // namespace

// An empty result means that there is a chart to draw. Painting, hit testing and
// trend_bucket_rect() all ask here first, so none of them treats the message as a chart.
QString mood_trend_empty_text(const MoodTrend& trend)
{
    if (trend.falling_total + trend.rising_total == 0)
        return QStringLiteral("이 기간에는 기록된 기분 단어가 없어요.");
    // Words were recorded, but no note has a date to place them by.
    if (trend.buckets.isEmpty() || trend.undated_notes == trend.notes)
        return QStringLiteral("이 기간의 기록은 날짜를 읽을 수 없어 흐름을 그릴 수 없어요.");
    return {};
}

// A highlighted_bucket outside the buckets, such as the -1 of trend_bucket_at(), highlights
// nothing. The painter's state is restored on both ways out.
void paint_mood_trend(QPainter& p, const QRectF& area, const MoodTrend& trend, const QFont& font,
                      int highlighted_bucket)
{
    p.save();
    p.setFont(font);
    const QFontMetricsF fm = metrics(font, p.device());
    const QString empty = mood_trend_empty_text(trend);
    if (!empty.isEmpty()) {
        p.setPen(SOFT_INK);
        p.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, empty);
        p.restore();
        return;
    }
    const TrendLayout l = trend_layout(area, trend, fm);
    const qreal line = fm.height();
    // A pixel's line on the screen, as fine in proportion on a page of 300 dpi.
    const qreal hair = std::max<qreal>(1.0, line / 16);

    // The legend: which colour is which group.
    qreal x = l.plot.left();
    paint_swatch_entry(p, x, l.legend.top(), line * 1.2, QStringLiteral("기운이 떨어질 때"), fm, [&](const QRectF& r) {
        p.setPen(QPen(FALLING_EDGE, hair));
        p.setBrush(falling_colour());
        p.drawRect(r);
    });
    paint_swatch_entry(p, x, l.legend.top(), line * 1.2, QStringLiteral("기운이 차오를 때"), fm, [&](const QRectF& r) {
        p.setPen(QPen(RISING_EDGE, hair));
        p.setBrush(rising_colour());
        p.drawRect(r);
    });

    if (highlighted_bucket >= 0 && highlighted_bucket < trend.buckets.size()) {
        // Painted before the count lines and bars so that they stay visible on top of it. The
        // extra 1.2 lines reach down behind the step's date.
        const QRectF band(l.plot.left() + highlighted_bucket * l.column, l.plot.top(), l.column,
                          l.plot.height() + line * 1.2);
        p.fillRect(band, HIGHLIGHT);
        p.setPen(QPen(INK, 1.5 * hair));
        p.setBrush(Qt::NoBrush);
        p.drawRect(band);
    }

    // Count lines, and their counts on the left.
    for (int count = 0; count <= l.top; count += l.tick) {
        // With a top of 25 and a plot 210 high, count 5 lies 42 above the bottom. Multiplying the
        // height first keeps the division in floating point.
        const qreal y = l.plot.bottom() - l.plot.height() * count / l.top;
        p.setPen(QPen(count == 0 ? AXIS_LINE : GRID_LINE, hair));
        p.drawLine(QPointF(l.plot.left(), y), QPointF(l.plot.right(), y));
        p.setPen(SOFT_INK);
        p.drawText(QRectF(area.left(), y - line / 2, l.plot.left() - area.left() - line * 0.3, line),
                   Qt::AlignRight | Qt::AlignVCenter, QString::number(count));
    }

    // A pair of bars a step: falling on the left, rising on the right.
    // A few steps over a wide area keep bars of a bar's width, not slabs.
    const qreal bar = std::clamp<qreal>(l.column * 0.36, 0.5, line * 2.5);
    for (int i = 0; i < trend.buckets.size(); ++i) {
        const TrendBucket& b = trend.buckets.at(i);
        // The pair is set around the column's centre. A column of 40 with a line height of 20 has
        // bars of 14.4 and a gap of 1.2: falling covers 4.4 to 18.8 and rising 21.2 to 35.6. A
        // column of 200 would give 72, which is held at 50.
        const qreal centre = l.plot.left() + (i + 0.5) * l.column;
        const qreal gap = l.column * 0.03;
        const auto height = [&](int count) { return l.plot.height() * count / l.top; };
        paint_bar(p, QRectF(centre - gap - bar, l.plot.bottom() - height(b.falling), bar, height(b.falling)),
                  falling_colour(), FALLING_EDGE, hair);
        paint_bar(p, QRectF(centre + gap, l.plot.bottom() - height(b.rising), bar, height(b.rising)), rising_colour(),
                  RISING_EDGE, hair);
    }

    // Dates under the axis: a short one where there is room, the month or
    // year below it where it changes.
    const int every = label_every(trend, l, fm);
    // Far to the left, so that the first context is not pushed aside.
    qreal context_end = -1e9;
    for (int i = 0; i < trend.buckets.size(); ++i) {
        const qreal centre = l.plot.left() + (i + 0.5) * l.column;
        if (labelled(trend, i, every)) {
            // At 12 months or more each labelled step is a January, so the month would say
            // nothing; the year from axis_context() stands alone.
            if (!(trend.step == TrendStep::Month && every >= 12)) {
                p.setPen(QPen(AXIS_LINE, hair));
                p.drawLine(QPointF(centre, l.plot.bottom()), QPointF(centre, l.plot.bottom() + line * 0.2));
                p.setPen(i == highlighted_bucket ? INK : SOFT_INK);
                const QString label = axis_label(trend, trend.buckets.at(i));
                const qreal w = fm.horizontalAdvance(label) + 2;
                p.drawText(QRectF(centre - w / 2, l.dates.top() + line * 0.2, w, line), Qt::AlignCenter, label);
            }
        }
        const QString context = axis_context(trend, i);
        if (context.isEmpty())
            continue;
        const qreal w = fm.horizontalAdvance(context) + 2;
        // Starts at the column's left edge, or half a line after the context before it if that is
        // further right: a previous end of 100 and a line height of 20 move a start of 95 to 110.
        const qreal left = std::max(centre - l.column / 2, context_end + line * 0.5);
        // One that would leave the area is skipped without moving context_end.
        if (left + w > area.right() + 1)
            continue;
        p.setPen(INK);
        p.drawText(QRectF(left, l.dates.top() + line * 1.2, w, line), Qt::AlignLeft | Qt::AlignVCenter, context);
        context_end = left + w;
    }
    p.restore();
}

// Gives the step under a point, its dates included, or -1. Area and font must be those the chart
// was painted with, or the point is looked up in another layout.
int trend_bucket_at(const QRectF& area, const MoodTrend& trend, const QPointF& point, const QFont& font)
{
    if (!mood_trend_empty_text(trend).isEmpty())
        return -1;
    const TrendLayout l = trend_layout(area, trend, QFontMetricsF(font));
    if (l.column <= 0 || point.y() < l.plot.top() || point.y() > l.dates.bottom() || point.x() < l.plot.left()
        || point.x() >= l.plot.right())
        return -1;
    // With the plot starting at 36 and columns of 40, x = 130 gives 2.35 and so step 2.
    const int index = int((point.x() - l.plot.left()) / l.column);
    // Just inside the right edge, rounding in the division could give the number of buckets
    // itself.
    return std::clamp(index, 0, int(trend.buckets.size()) - 1);
}

// Covers the same height as trend_bucket_at() answers for, from the plot's top to the bottom of
// the dates. It is empty for an index out of range or when the chart shows its message.
QRectF trend_bucket_rect(const QRectF& area, const MoodTrend& trend, int bucket, const QFont& font)
{
    if (bucket < 0 || bucket >= trend.buckets.size() || !mood_trend_empty_text(trend).isEmpty())
        return {};
    const TrendLayout l = trend_layout(area, trend, QFontMetricsF(font));
    return QRectF(l.plot.left() + bucket * l.column, l.plot.top(), l.column, l.dates.bottom() - l.plot.top());
}

// A month always carries its year; days and weeks do so only when the trend crosses years. A week
// is named by its first day.
QString trend_bucket_label(const MoodTrend& trend, int bucket)
{
    if (bucket < 0 || bucket >= trend.buckets.size())
        return {};
    const TrendBucket& b = trend.buckets.at(bucket);
    switch (trend.step) {
    case TrendStep::Day:
        return month_day(b.first, crosses_years(trend));
    case TrendStep::Week:
        return month_day(b.first, crosses_years(trend)) + QStringLiteral(" 주");
    case TrendStep::Month:
        return QStringLiteral("%1년 %2월").arg(b.first.year()).arg(b.first.month());
    }
    return {};
}

QString trend_bucket_description(const MoodTrend& trend, int bucket)
{
    if (bucket < 0 || bucket >= trend.buckets.size())
        return {};
    const TrendBucket& b = trend.buckets.at(bucket);
    const QString label = trend_bucket_label(trend, bucket);
    // Only a step without notes is called empty; one whose notes hold no mood words is told with
    // counts of 0.
    if (b.notes == 0)
        return QStringLiteral("%1: 기록 없음").arg(label);
    return QStringLiteral("%1: 기운이 떨어질 때 %2개, 기운이 차오를 때 %3개 (노트 %4개)")
        .arg(label)
        .arg(b.falling)
        .arg(b.rising)
        .arg(b.notes);
}

QString mood_trend_table_text(const MoodTrend& trend)
{
    QStringList lines;
    // Asks for notes, not for words as mood_trend_empty_text() does, so notes without any mood
    // word still give a table, with zeros.
    if (trend.notes == 0)
        return QStringLiteral("이 기간에는 기록된 기분 단어가 없어요.");
    const QChar tab(QLatin1Char('\t'));
    const QString step_name = trend.step == TrendStep::Day    ? QStringLiteral("날짜")
                              : trend.step == TrendStep::Week ? QStringLiteral("주")
                                                              : QStringLiteral("달");
    lines << QStringList{step_name, QStringLiteral("기운이 떨어질 때"), QStringLiteral("기운이 차오를 때"),
                         QStringLiteral("노트")}
                 .join(tab);
    for (int i = 0; i < trend.buckets.size(); ++i) {
        const TrendBucket& b = trend.buckets.at(i);
        lines << QStringList{trend_bucket_label(trend, i), QString::number(b.falling), QString::number(b.rising),
                             QString::number(b.notes)}
                     .join(tab);
    }
    // The totals come from the trend and are not summed from the rows, which have no place for
    // undated notes.
    lines << QStringList{QStringLiteral("합계"), QString::number(trend.falling_total),
                         QString::number(trend.rising_total), QString::number(trend.notes)}
                 .join(tab);
    if (trend.undated_notes > 0)
        lines << QStringLiteral("날짜를 읽을 수 없는 노트 %1개는 합계에만 들어 있어요.").arg(trend.undated_notes);
    return lines.join(QLatin1Char('\n'));
}
