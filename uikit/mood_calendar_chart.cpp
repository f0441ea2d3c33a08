// The mood calendar: a month's days tinted by their balance of mood words,
// the legend of its tints, which day is under the pointer, and the calendar
// read out as text.
#include "uikit/mood_charts.h"
#include "uikit/mood_chart_ink.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>

#include <algorithm>
#include <functional>

namespace {

using namespace mood_ink;

// ---- the calendar's geometry ----

struct CalendarLayout
{
    // Three bands stacked from top to bottom over the full width; without a title the first has no
    // height and the header starts at the area's top.
    QRectF title;
    QRectF header;
    QRectF grid;
    qreal cell_w = 0;
    qreal cell_h = 0;
};

// Enough for any month: 31 days starting on a Saturday take 6 + 31 = 37 cells, which need a sixth
// row. Keeping it fixed gives the cells the same height in every month.
constexpr int CALENDAR_WEEKS = 6;

// In proportions of the area alone, so that finding a day needs no font.
CalendarLayout calendar_layout(const QRectF& area, bool with_title)
{
    CalendarLayout l;
    const qreal title_rows = with_title ? 1.0 : 0.0;
    const qreal header_rows = 0.7;
    // The height of one week row, by which the title and header are measured too. With a title an
    // area 770 high is split into 7.7 rows of 100: title 100, header 70, grid 600.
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
    // Qt counts Monday as 1 and Sunday as 7, so the remainder moves Sunday to column 0 and leaves
    // Saturday at 6.
    return day.dayOfWeek() % 7;
}

QRectF cell_rect(const CalendarLayout& l, const QDate& first_of_month, const QDate& day)
{
    // Cells are counted from the grid's top left, with the blanks before the 1st included. In a
    // month starting on a Wednesday (column 3) the 15th is 3 + 14 = 17: row 2, column 3.
    const int index = column_of(first_of_month) + int(first_of_month.daysTo(day));
    return QRectF(l.grid.left() + (index % 7) * l.cell_w, l.grid.top() + (index / 7) * l.cell_h, l.cell_w, l.cell_h);
}

// None stands for a day without a note, NoWords for a note in which no mood word was counted.
enum class Tint { None, Rising, Falling, Both, NoWords };

// The test for no words comes first, since 0 and 0 would otherwise pass as a tie. None is never
// returned: whoever finds no entry for a day picks it.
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

// The inset and the corner radius follow the shorter side, so a cell that is not square still gets
// even gaps and round corners. A cell of 100 by 50 is inset by 4, leaving a tile of 92 by 42.
QPainterPath tile_path(const QRectF& cell)
{
    const qreal inset = std::min(cell.width(), cell.height()) * 0.08;
    const QRectF tile = cell.adjusted(inset, inset, -inset, -inset);
    const qreal radius = std::min(tile.width(), tile.height()) * 0.22;
    QPainterPath path;
    path.addRoundedRect(tile, radius, radius);
    return path;
}

// Fills first and strokes the edge afterwards, so that the line lies on top of the colour. Leaves
// the painter's own pen and brush as they were.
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
        // Intersecting with the tile's path keeps the rounded corners, which the plain triangles
        // would overshoot.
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
    // The soft ink is what a note without words keeps; the other tints replace it below.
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

// The order matters: mood_legend_text() pairs these entries by position with its own list of
// looks, so both must be changed together.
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
        // An entry at the start of a line is never moved, so one wider than the whole width stays
        // there instead of leaving an empty line above it. With a width of 300, a font height of
        // 20 and texts 150 wide, an entry takes 22 + 8 + 150 = 180; the next would start at 204
        // and end at 384, so it wraps.
        if (x > left && x + entry_width > left + width) {
            x = left;
            y += line;
        }
        const QRectF swatch(x, y + (line - side) / 2, side, side);
        const QRectF text(swatch.right() + fm.height() * 0.4, y, text_width, line);
        place(entry, swatch, text);
        x += entry_width + fm.height() * 1.2;
    }
    // The last line is counted in full: two lines of 26 give 52.
    return y + line - top;
}

} // namespace

// Paints nothing for a year and month that make no valid date. Days of other months in the list
// are passed over, and the painter's state is restored at the end.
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
    // The rule under the weekdays grows with the font as measured on the painter's device, and is
    // never thinner than one unit.
    p.setPen(QPen(GRID_LINE, std::max<qreal>(1.0, metrics(font, p.device()).height() / 16)));
    p.drawLine(QPointF(l.header.left(), l.header.bottom()), QPointF(l.header.right(), l.header.bottom()));

    // Keyed by day of the month; if a date comes twice, the later entry replaces the earlier.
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
        // Days with a note get the darker ink and a bold number, so they differ from the rest by
        // more than the tint.
        p.setPen(it == by_day.cend() ? SOFT_INK : INK);
        QFont number = font;
        number.setBold(it != by_day.cend());
        p.setFont(number);
        p.drawText(cell, Qt::AlignCenter, QString::number(day));
    }
    p.restore();
}

// The reverse of cell_rect(). The area and with_title must be those the calendar was painted with,
// or the rows are shifted.
QDate mood_calendar_day_at(const QRectF& area, int year, int month, const QPointF& point, bool with_title)
{
    const QDate first(year, month, 1);
    if (!first.isValid())
        return {};
    const CalendarLayout l = calendar_layout(area, with_title);
    // An area without width or height is turned away here, before the divisions below.
    if (!l.grid.contains(point) || l.cell_w <= 0 || l.cell_h <= 0)
        return {};
    // A point exactly on the grid's right or bottom edge still counts as inside and would give
    // column 7 or row 6; clamping puts it in the last cell.
    const int column = std::clamp(int((point.x() - l.grid.left()) / l.cell_w), 0, 6);
    const int row = std::clamp(int((point.y() - l.grid.top()) / l.cell_h), 0, CALENDAR_WEEKS - 1);
    // With the 1st on a Wednesday, row 2 and column 3 give 14 + 3 - 3 + 1 = 15. The blank cell at
    // the top left gives -2, which the range check below refuses, as it does cells after the
    // month's end.
    const int day = row * 7 + column - column_of(first) + 1;
    if (day < 1 || day > first.daysInMonth())
        return {};
    return QDate(year, month, day);
}

// Gives the whole cell, not the smaller tile drawn inside it, so it matches the ground on which
// mood_calendar_day_at() finds the same day.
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
                      // Makes up for the inset that tile_path() takes off: a swatch of 22 grows to
                      // 26.4, loses about 2.1 on each side and is drawn at about 22 again.
                      paint_tile(p, swatch.adjusted(-grow, -grow, grow, grow), entry.tint);
                      p.setPen(INK);
                      p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, entry.text);
                  });
    p.restore();
}

// Runs the same layout as the painting with nothing to place, so the height agrees with what is
// drawn as long as width, font and device are the same.
qreal mood_legend_height(qreal width, const QFont& font, const QPaintDevice* device)
{
    return layout_legend(0, 0, width, metrics(font, device), [](const LegendEntry&, const QRectF&, const QRectF&) {});
}

QString mood_legend_text()
{
    // One look for each legend entry, in the order of legend_entries().
    static const QStringList looks = {QStringLiteral("초록"), QStringLiteral("분홍"),
                                      QStringLiteral("분홍과 초록 반반"), QStringLiteral("점선 테두리")};
    QStringList parts;
    const QList<LegendEntry> entries = legend_entries();
    for (int i = 0; i < entries.size(); ++i)
        parts << QStringLiteral("%1: %2").arg(looks.at(i), entries.at(i).text);
    return parts.join(QStringLiteral(", "));
}

// Lines follow the order of the given list, which is not sorted here.
QString mood_calendar_text(int year, int month, const QList<DayBalance>& days)
{
    QStringList lines;
    lines << QStringLiteral("%1년 %2월").arg(year).arg(month);
    // Counted apart from the lines, because the heading is already among them and the list may
    // hold only days of other months.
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
