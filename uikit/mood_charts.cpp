#include "uikit/mood_charts.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

const QColor INK(0x5D, 0x5C, 0x61);
const QColor SOFT_INK(0x8C, 0x7B, 0x6B);
const QColor GRID_LINE(0xEE, 0xE6, 0xDA);
const QColor AXIS_LINE(0xC8, 0xBE, 0xB0);
const QColor HIGHLIGHT(0xF3, 0xEB, 0xDD);
// Darker edges of the two pastels, so that a bar stands out from the cream
// paper and from its neighbour of the other colour.
const QColor FALLING_EDGE(0xE5, 0x7F, 0x84);
const QColor RISING_EDGE(0x6F, 0xBF, 0x9F);

QFontMetricsF metrics(const QFont& font, const QPaintDevice* device)
{
    return device ? QFontMetricsF(font, device) : QFontMetricsF(font);
}

QString month_day(const QDate& day, bool with_year)
{
    if (with_year)
        return QStringLiteral("%1년 %2월 %3일").arg(day.year()).arg(day.month()).arg(day.day());
    return QStringLiteral("%1월 %2일").arg(day.month()).arg(day.day());
}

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
    qreal column = 0;
    int top = 1;   // the count at the plot's top
    int tick = 1;  // between two count lines
};

// A step between count lines of 1, 2 or 5 times a power of ten, so that at
// most `lines` of them stand above zero.
int tick_for(int highest, int lines)
{
    lines = std::max(lines, 1);
    for (qint64 power = 1;; power *= 10) {
        for (const int unit : {1, 2, 5}) {
            const qint64 tick = unit * power;
            if ((highest + tick - 1) / tick <= lines)
                return int(tick);
        }
        if (power > 100'000'000)
            return highest;
    }
}

TrendLayout trend_layout(const QRectF& area, const MoodTrend& trend, const QFontMetricsF& fm)
{
    TrendLayout l;
    const qreal line = fm.height();
    l.legend = QRectF(area.left(), area.top(), area.width(), line * 1.5);
    int highest = 1;
    for (const TrendBucket& b : trend.buckets)
        highest = std::max({highest, b.falling, b.rising});
    const qreal plot_top = l.legend.bottom() + line * 0.6;
    const qreal dates_height = line * 2.4;
    const qreal plot_height = std::max<qreal>(area.bottom() - dates_height - plot_top, line);
    l.tick = tick_for(highest, std::min(5, int(plot_height / (line * 1.6))));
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
    if (trend.step == TrendStep::Month) {
        if (!before || before->first.year() != b.first.year())
            return QStringLiteral("%1년").arg(b.first.year());
        return {};
    }
    if (before && before->first.month() == b.first.month() && before->first.year() == b.first.year())
        return {};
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
    const int every = std::max(1, int(std::ceil((widest + fm.averageCharWidth() * 1.5) / l.column)));
    if (trend.step == TrendStep::Month) {
        for (const int nice : {1, 2, 3, 4, 6, 12})
            if (every <= nice)
                return nice;
        return 12 * int(std::ceil(every / 12.0));
    }
    if (trend.step == TrendStep::Day) {
        for (const int nice : {1, 2, 5, 7})
            if (every <= nice)
                return nice;
    }
    return every;
}

bool labelled(const MoodTrend& trend, int index, int every)
{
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
    if (bar.height() <= 0)
        return;
    p.setPen(bar.width() > 3 * hair ? QPen(edge, hair) : Qt::NoPen);
    p.setBrush(fill);
    p.drawRect(bar);
}

void paint_swatch_entry(QPainter& p, qreal& x, qreal y, qreal line, const QString& text, const QFontMetricsF& fm,
                        const std::function<void(const QRectF&)>& swatch)
{
    const qreal side = line * 0.8;
    swatch(QRectF(x, y + (line - side) / 2, side, side));
    x += side + line * 0.35;
    p.setPen(INK);
    p.drawText(QRectF(x, y, fm.horizontalAdvance(text) + 1, line), Qt::AlignLeft | Qt::AlignVCenter, text);
    x += fm.horizontalAdvance(text) + line;
}

// ---- the calendar's geometry ----

struct CalendarLayout
{
    QRectF title;
    QRectF header;
    QRectF grid;
    qreal cell_w = 0;
    qreal cell_h = 0;
};

constexpr int CALENDAR_WEEKS = 6;

// In proportions of the area alone, so that finding a day needs no font.
CalendarLayout calendar_layout(const QRectF& area, bool with_title)
{
    CalendarLayout l;
    const qreal title_rows = with_title ? 1.0 : 0.0;
    const qreal header_rows = 0.7;
    const qreal unit = area.height() / (CALENDAR_WEEKS + header_rows + title_rows);
    l.title = QRectF(area.left(), area.top(), area.width(), unit * title_rows);
    l.header = QRectF(area.left(), l.title.bottom(), area.width(), unit * header_rows);
    l.grid = QRectF(area.left(), l.header.bottom(), area.width(), unit * CALENDAR_WEEKS);
    l.cell_w = area.width() / 7;
    l.cell_h = unit;
    return l;
}

// Sunday first, as calendars on a Korean wall are.
int column_of(const QDate& day)
{
    return day.dayOfWeek() % 7;
}

QRectF cell_rect(const CalendarLayout& l, const QDate& first_of_month, const QDate& day)
{
    const int index = column_of(first_of_month) + int(first_of_month.daysTo(day));
    return QRectF(l.grid.left() + (index % 7) * l.cell_w, l.grid.top() + (index / 7) * l.cell_h, l.cell_w, l.cell_h);
}

enum class Tint { None, Rising, Falling, Both, NoWords };

Tint tint_of(const DayBalance& d)
{
    if (d.falling == 0 && d.rising == 0)
        return Tint::NoWords;
    if (d.rising > d.falling)
        return Tint::Rising;
    if (d.falling > d.rising)
        return Tint::Falling;
    return Tint::Both;
}

QPainterPath tile_path(const QRectF& cell)
{
    const qreal inset = std::min(cell.width(), cell.height()) * 0.08;
    const QRectF tile = cell.adjusted(inset, inset, -inset, -inset);
    const qreal radius = std::min(tile.width(), tile.height()) * 0.22;
    QPainterPath path;
    path.addRoundedRect(tile, radius, radius);
    return path;
}

void paint_tile(QPainter& p, const QRectF& cell, Tint tint)
{
    const QPainterPath path = tile_path(cell);
    const QRectF tile = path.boundingRect();
    switch (tint) {
    case Tint::None:
        return;
    case Tint::Rising:
        p.fillPath(path, rising_colour());
        break;
    case Tint::Falling:
        p.fillPath(path, falling_colour());
        break;
    case Tint::Both: {
        // Cut from corner to corner: pink above, green below.
        QPainterPath upper;
        upper.moveTo(tile.topLeft());
        upper.lineTo(tile.topRight());
        upper.lineTo(tile.bottomLeft());
        upper.closeSubpath();
        QPainterPath lower;
        lower.moveTo(tile.topRight());
        lower.lineTo(tile.bottomRight());
        lower.lineTo(tile.bottomLeft());
        lower.closeSubpath();
        p.fillPath(path.intersected(upper), falling_colour());
        p.fillPath(path.intersected(lower), rising_colour());
        break;
    }
    case Tint::NoWords:
        break;
    }
    // Edges darker than the pastels, so that a tinted day stands out from
    // the paper; a note without words is a dashed ring.
    const qreal edge = std::max<qreal>(1.0, std::min(tile.width(), tile.height()) * 0.03);
    QPen pen(SOFT_INK, edge);
    switch (tint) {
    case Tint::Rising:
        pen.setColor(RISING_EDGE);
        break;
    case Tint::Falling:
        pen.setColor(FALLING_EDGE);
        break;
    case Tint::Both:
        pen.setColor(AXIS_LINE);
        break;
    case Tint::NoWords:
        pen.setStyle(Qt::DashLine);
        break;
    case Tint::None:
        break;
    }
    p.strokePath(path, pen);
}

struct LegendEntry
{
    Tint tint;
    QString text;
};

QList<LegendEntry> legend_entries()
{
    return {
        {Tint::Rising, QStringLiteral("기운이 차오를 때가 더 많은 날")},
        {Tint::Falling, QStringLiteral("기운이 떨어질 때가 더 많은 날")},
        {Tint::Both, QStringLiteral("둘이 같은 날")},
        {Tint::NoWords, QStringLiteral("기분 단어 없는 기록")},
    };
}

// Lays the legend's entries out in lines of `width`; calls `place` for each
// with its swatch and text rectangles; returns the height taken.
qreal layout_legend(qreal left, qreal top, qreal width, const QFontMetricsF& fm,
                    const std::function<void(const LegendEntry&, const QRectF&, const QRectF&)>& place)
{
    const qreal line = fm.height() * 1.3;
    const qreal side = fm.height() * 1.1;
    qreal x = left;
    qreal y = top;
    for (const LegendEntry& entry : legend_entries()) {
        const qreal text_width = fm.horizontalAdvance(entry.text) + 1;
        const qreal entry_width = side + fm.height() * 0.4 + text_width;
        if (x > left && x + entry_width > left + width) {
            x = left;
            y += line;
        }
        const QRectF swatch(x, y + (line - side) / 2, side, side);
        const QRectF text(swatch.right() + fm.height() * 0.4, y, text_width, line);
        place(entry, swatch, text);
        x += entry_width + fm.height() * 1.2;
    }
    return y + line - top;
}

} // namespace

QColor falling_colour()
{
    return QColor(0xFF, 0xB7, 0xB2);
}

QColor rising_colour()
{
    return QColor(0xB5, 0xEA, 0xD7);
}

QString mood_trend_empty_text(const MoodTrend& trend)
{
    if (trend.falling_total + trend.rising_total == 0)
        return QStringLiteral("이 기간에는 기록된 기분 단어가 없어요.");
    if (trend.buckets.isEmpty() || trend.undated_notes == trend.notes)
        return QStringLiteral("이 기간의 기록은 날짜를 읽을 수 없어 흐름을 그릴 수 없어요.");
    return {};
}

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
        const QRectF band(l.plot.left() + highlighted_bucket * l.column, l.plot.top(), l.column,
                          l.plot.height() + line * 1.2);
        p.fillRect(band, HIGHLIGHT);
        p.setPen(QPen(INK, 1.5 * hair));
        p.setBrush(Qt::NoBrush);
        p.drawRect(band);
    }

    // Count lines, and their counts on the left.
    for (int count = 0; count <= l.top; count += l.tick) {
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
    qreal context_end = -1e9;
    for (int i = 0; i < trend.buckets.size(); ++i) {
        const qreal centre = l.plot.left() + (i + 0.5) * l.column;
        if (labelled(trend, i, every)) {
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
        const qreal left = std::max(centre - l.column / 2, context_end + line * 0.5);
        if (left + w > area.right() + 1)
            continue;
        p.setPen(INK);
        p.drawText(QRectF(left, l.dates.top() + line * 1.2, w, line), Qt::AlignLeft | Qt::AlignVCenter, context);
        context_end = left + w;
    }
    p.restore();
}

int trend_bucket_at(const QRectF& area, const MoodTrend& trend, const QPointF& point, const QFont& font)
{
    if (!mood_trend_empty_text(trend).isEmpty())
        return -1;
    const TrendLayout l = trend_layout(area, trend, QFontMetricsF(font));
    if (l.column <= 0 || point.y() < l.plot.top() || point.y() > l.dates.bottom() || point.x() < l.plot.left()
        || point.x() >= l.plot.right())
        return -1;
    const int index = int((point.x() - l.plot.left()) / l.column);
    return std::clamp(index, 0, int(trend.buckets.size()) - 1);
}

QRectF trend_bucket_rect(const QRectF& area, const MoodTrend& trend, int bucket, const QFont& font)
{
    if (bucket < 0 || bucket >= trend.buckets.size() || !mood_trend_empty_text(trend).isEmpty())
        return {};
    const TrendLayout l = trend_layout(area, trend, QFontMetricsF(font));
    return QRectF(l.plot.left() + bucket * l.column, l.plot.top(), l.column, l.dates.bottom() - l.plot.top());
}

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
    if (b.notes == 0)
        return QStringLiteral("%1: 기록 없음").arg(label);
    return QStringLiteral("%1: 기운이 떨어질 때 %2개, 기운이 차오를 때 %3개 (노트 %4개)")
        .arg(label)
        .arg(b.falling)
        .arg(b.rising)
        .arg(b.notes);
}

void paint_mood_calendar(QPainter& p, const QRectF& area, int year, int month, const QList<DayBalance>& days,
                         const QFont& font, bool with_title)
{
    const QDate first(year, month, 1);
    if (!first.isValid())
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    const CalendarLayout l = calendar_layout(area, with_title);

    if (with_title) {
        QFont bold = font;
        bold.setBold(true);
        p.setFont(bold);
        p.setPen(INK);
        p.drawText(l.title, Qt::AlignCenter, QStringLiteral("%1년 %2월").arg(year).arg(month));
    }
    p.setFont(font);
    static const QStringList weekdays = {QStringLiteral("일"), QStringLiteral("월"), QStringLiteral("화"),
                                         QStringLiteral("수"), QStringLiteral("목"), QStringLiteral("금"),
                                         QStringLiteral("토")};
    for (int c = 0; c < 7; ++c) {
        p.setPen(c == 0 ? FALLING_EDGE : SOFT_INK);
        p.drawText(QRectF(l.header.left() + c * l.cell_w, l.header.top(), l.cell_w, l.header.height()), Qt::AlignCenter,
                   weekdays.at(c));
    }
    p.setPen(QPen(GRID_LINE, std::max<qreal>(1.0, metrics(font, p.device()).height() / 16)));
    p.drawLine(QPointF(l.header.left(), l.header.bottom()), QPointF(l.header.right(), l.header.bottom()));

    QHash<int, DayBalance> by_day;
    for (const DayBalance& d : days) {
        if (d.date.year() == year && d.date.month() == month)
            by_day.insert(d.date.day(), d);
    }
    for (int day = 1; day <= first.daysInMonth(); ++day) {
        const QDate date(year, month, day);
        const QRectF cell = cell_rect(l, first, date);
        const auto it = by_day.constFind(day);
        paint_tile(p, cell, it == by_day.cend() ? Tint::None : tint_of(*it));
        p.setPen(it == by_day.cend() ? SOFT_INK : INK);
        QFont number = font;
        number.setBold(it != by_day.cend());
        p.setFont(number);
        p.drawText(cell, Qt::AlignCenter, QString::number(day));
    }
    p.restore();
}

QDate mood_calendar_day_at(const QRectF& area, int year, int month, const QPointF& point, bool with_title)
{
    const QDate first(year, month, 1);
    if (!first.isValid())
        return {};
    const CalendarLayout l = calendar_layout(area, with_title);
    if (!l.grid.contains(point) || l.cell_w <= 0 || l.cell_h <= 0)
        return {};
    const int column = std::clamp(int((point.x() - l.grid.left()) / l.cell_w), 0, 6);
    const int row = std::clamp(int((point.y() - l.grid.top()) / l.cell_h), 0, CALENDAR_WEEKS - 1);
    const int day = row * 7 + column - column_of(first) + 1;
    if (day < 1 || day > first.daysInMonth())
        return {};
    return QDate(year, month, day);
}

QRectF mood_calendar_day_rect(const QRectF& area, int year, int month, const QDate& day, bool with_title)
{
    const QDate first(year, month, 1);
    if (!first.isValid() || !day.isValid() || day.year() != year || day.month() != month)
        return {};
    return cell_rect(calendar_layout(area, with_title), first, day);
}

void paint_mood_legend(QPainter& p, const QRectF& area, const QFont& font)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setFont(font);
    const QFontMetricsF fm = metrics(font, p.device());
    layout_legend(area.left(), area.top(), area.width(), fm,
                  [&](const LegendEntry& entry, const QRectF& swatch, const QRectF& text) {
                      // The swatch is a calendar tile seen whole.
                      const qreal grow = swatch.width() * 0.1;
                      paint_tile(p, swatch.adjusted(-grow, -grow, grow, grow), entry.tint);
                      p.setPen(INK);
                      p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, entry.text);
                  });
    p.restore();
}

qreal mood_legend_height(qreal width, const QFont& font, const QPaintDevice* device)
{
    return layout_legend(0, 0, width, metrics(font, device), [](const LegendEntry&, const QRectF&, const QRectF&) {});
}

QString mood_legend_text()
{
    static const QStringList looks = {QStringLiteral("초록"), QStringLiteral("분홍"),
                                      QStringLiteral("분홍과 초록 반반"), QStringLiteral("점선 테두리")};
    QStringList parts;
    const QList<LegendEntry> entries = legend_entries();
    for (int i = 0; i < entries.size(); ++i)
        parts << QStringLiteral("%1: %2").arg(looks.at(i), entries.at(i).text);
    return parts.join(QStringLiteral(", "));
}

QString mood_trend_table_text(const MoodTrend& trend)
{
    QStringList lines;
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
    lines << QStringList{QStringLiteral("합계"), QString::number(trend.falling_total),
                         QString::number(trend.rising_total), QString::number(trend.notes)}
                 .join(tab);
    if (trend.undated_notes > 0)
        lines << QStringLiteral("날짜를 읽을 수 없는 노트 %1개는 합계에만 들어 있어요.").arg(trend.undated_notes);
    return lines.join(QLatin1Char('\n'));
}

QString mood_calendar_text(int year, int month, const QList<DayBalance>& days)
{
    QStringList lines;
    lines << QStringLiteral("%1년 %2월").arg(year).arg(month);
    int shown = 0;
    for (const DayBalance& d : days) {
        if (d.date.year() != year || d.date.month() != month)
            continue;
        ++shown;
        QString balance;
        switch (tint_of(d)) {
        case Tint::Rising:
            balance = QStringLiteral("기운이 차오를 때가 더 많음");
            break;
        case Tint::Falling:
            balance = QStringLiteral("기운이 떨어질 때가 더 많음");
            break;
        case Tint::Both:
            balance = QStringLiteral("둘이 같음");
            break;
        case Tint::NoWords:
        case Tint::None:
            balance = QStringLiteral("기분 단어 없음");
            break;
        }
        lines << QStringLiteral("%1일: %2 (기운이 떨어질 때 %3개, 기운이 차오를 때 %4개)")
                     .arg(d.date.day())
                     .arg(balance)
                     .arg(d.falling)
                     .arg(d.rising);
    }
    if (shown == 0)
        lines << QStringLiteral("이 달에는 기록이 없어요.");
    return lines.join(QLatin1Char('\n'));
}
