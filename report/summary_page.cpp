#include "report/summary_page.h"

#include "report/period_names.h"
#include "store/database_manager.h"
#include "uikit/app_info.h"
#include "uikit/mood_charts.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace {

// The report page's paper, frames and inks.
const QColor PAPER(0xFD, 0xFB, 0xF7);
const QColor BANNER_INK(0xD2, 0x69, 0x1E);
const QColor BANNER_PAPER(0xFF, 0xFA, 0xCD);
const QColor HEADER_INK(0x55, 0x55, 0x55);
const QColor QUIET_INK(0x88, 0x88, 0x88);
const QColor FOOTER_INK(0xAA, 0xAA, 0xAA);
const QColor WORD_INK(0x33, 0x33, 0x33);

constexpr qreal MARGIN = 40;
constexpr qreal GAP = 12;
constexpr qreal BANNER_HEIGHT = 84;
constexpr qreal WORDS_HEIGHT = 170;
constexpr int SMALL_CALENDAR_COLUMNS = 6;

struct GroupLook
{
    QColor ink;
    QColor border;
};

// The trend in the colours of "💡 오늘의 배움", the calendar in those of
// "📷 오늘의 추억": neither takes the pink or green that stand for a group
// of words inside them.
const GroupLook TREND_LOOK{QColor(0xC7, 0x7D, 0xCC), QColor(0xE6, 0xB3, 0xE6)};
const GroupLook CALENDAR_LOOK{QColor(0x7F, 0x8C, 0x8D), QColor(0xBD, 0xC3, 0xC7)};

struct WordsLook
{
    QString heading;
    QColor heading_ink;
    QColor frame;
    QColor chip;
    QColor chip_border;
};

const WordsLook FALLING_LOOK{QStringLiteral("😟 기운이 떨어질 때"), QColor(0xE7, 0x4C, 0x3C), QColor(0xFF, 0xF5, 0xF5),
                             QColor(0xFF, 0xDA, 0xC1), QColor(0xFF, 0x9A, 0xA2)};
const WordsLook RISING_LOOK{QStringLiteral("😀 기운이 차오를 때"), QColor(0x27, 0xAE, 0x60), QColor(0xF1, 0xF8, 0xE9),
                            QColor(0xE2, 0xF0, 0xCB), QColor(0xB5, 0xEA, 0xD7)};


QFont page_font(int pixels, bool bold = false)
{
    QFont font(QStringLiteral("Malgun Gothic"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// `text`, shortened with "…" where it would run past `width`.
QString fitted(const QString& text, const QFont& font, qreal width)
{
    return QFontMetricsF(font).elidedText(text, Qt::ElideRight, width);
}

void draw_text(QPainter& p, const QRectF& box, int flags, const QString& text, const QFont& font, const QColor& ink)
{
    p.setFont(font);
    p.setPen(ink);
    p.drawText(box, flags, fitted(text, font, box.width()));
}

// A box of the report's kind: a dashed rounded frame with its title set
// into the top edge on the paper. Gives the room inside it.
QRectF draw_group(QPainter& p, const QRectF& box, const QString& title, const GroupLook& look)
{
    const QFont font = page_font(18, true);
    const qreal title_height = QFontMetricsF(font).height();
    const QRectF frame = box.adjusted(1, title_height / 2, -1, -1);
    p.setPen(QPen(look.border, 2, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(frame, 12, 12);

    const qreal title_width = QFontMetricsF(font).horizontalAdvance(title) + 10;
    const QRectF title_box(box.left() + 20, box.top(), title_width, title_height);
    p.fillRect(title_box, PAPER);
    draw_text(p, title_box, Qt::AlignCenter, title, font, look.ink);
    return frame.adjusted(14, title_height / 2 + 10, -14, -10);
}

void draw_banner(QPainter& p, const QRectF& box)
{
    p.setPen(Qt::NoPen);
    p.setBrush(BANNER_PAPER);
    p.drawRoundedRect(box, 20, 20);
    draw_text(p, box, Qt::AlignCenter, QStringLiteral("도란일기"), page_font(45, true), BANNER_INK);
}

// A figure in a small rounded tag: "📝 기록 31개".
qreal draw_tag(QPainter& p, const QPointF& at, const QString& text)
{
    const QFont font = page_font(15, true);
    const qreal width = QFontMetricsF(font).horizontalAdvance(text) + 28;
    const QRectF box(at, QSizeF(width, 32));
    p.setPen(QPen(QColor(0xE0, 0xD8, 0xCC), 1.5));
    p.setBrush(Qt::white);
    p.drawRoundedRect(box, 16, 16);
    draw_text(p, box, Qt::AlignCenter, text, font, HEADER_INK);
    return width;
}

void draw_tags(QPainter& p, const QRectF& row, const QStringList& texts)
{
    const QFont font = page_font(15, true);
    qreal total = 0;
    for (const QString& text : texts)
        total += QFontMetricsF(font).horizontalAdvance(text) + 28;
    total += GAP * (texts.size() - 1);
    qreal x = row.center().x() - total / 2;
    for (const QString& text : texts)
        x += draw_tag(p, QPointF(x, row.top()), text) + GAP;
}

QString korean_date(const QDate& day)
{
    return QStringLiteral("%1년 %2월 %3일").arg(day.year()).arg(day.month()).arg(day.day());
}

QList<DayBalance> days_of_month(const QList<DayBalance>& days, int year, int month)
{
    QList<DayBalance> of_month;
    for (const DayBalance& day : days) {
        if (day.date.year() == year && day.date.month() == month)
            of_month << day;
    }
    return of_month;
}

void draw_month_calendar(QPainter& p, const QRectF& area, const QDate& month, const QList<DayBalance>& days)
{
    // Seven columns as wide as a row of six weeks is tall reads as a
    // calendar; the rest of the width stays paper.
    const qreal width = std::min(area.width(), area.height() * 2.4);
    const QRectF calendar(area.center().x() - width / 2, area.top(), width, area.height());
    paint_mood_calendar(p, calendar, month.year(), month.month(), days, page_font(15), false);
}

// The twelve months of a year side by side, each a small calendar with its
// name, in the same tints: the year's heavy and light stretches at a glance.
void draw_year_calendars(QPainter& p, const QRectF& area, int year, const QList<DayBalance>& days)
{
    const int rows = (12 + SMALL_CALENDAR_COLUMNS - 1) / SMALL_CALENDAR_COLUMNS;
    const qreal gap = 10;
    const qreal width = (area.width() - gap * (SMALL_CALENDAR_COLUMNS - 1)) / SMALL_CALENDAR_COLUMNS;
    const qreal height = (area.height() - gap * (rows - 1)) / rows;
    for (int month = 1; month <= 12; ++month) {
        const int i = month - 1;
        const QRectF cell(area.left() + (i % SMALL_CALENDAR_COLUMNS) * (width + gap),
                          area.top() + (i / SMALL_CALENDAR_COLUMNS) * (height + gap), width, height);
        paint_mood_calendar(p, cell, year, month, days_of_month(days, year, month), page_font(10), true);
    }
}

// A group's words chosen most (the trend keeps three, ranked as the
// statistics rank them), in the look of chosen mood buttons, with a medal
// each and how often.
void draw_words(QPainter& p, const QRectF& box, const WordsLook& look, const MoodCounts& top, int total)
{
    p.setPen(Qt::NoPen);
    p.setBrush(look.frame);
    p.drawRoundedRect(box, 15, 15);
    const QRectF inside = box.adjusted(16, 12, -16, -12);
    draw_text(p, QRectF(inside.left(), inside.top(), inside.width(), 26), Qt::AlignCenter, look.heading,
              page_font(16, true), look.heading_ink);
    draw_text(p, QRectF(inside.left(), inside.top() + 28, inside.width(), 22), Qt::AlignCenter,
              QStringLiteral("고른 낱말 모두 %1번").arg(total), page_font(13), QUIET_INK);

    const QRectF words(inside.left(), inside.top() + 58, inside.width(), inside.height() - 58);
    if (top.isEmpty()) {
        draw_text(p, words, Qt::AlignCenter, QStringLiteral("기록 없음"), page_font(14), FOOTER_INK);
        return;
    }
    const qreal chip_height = std::min<qreal>(34, (words.height() - 2 * 6) / 3);
    const QFont font = page_font(14, true);
    for (int i = 0; i < std::min<qsizetype>(top.size(), 3); ++i) {
        const QRectF chip(words.left() + 20, words.top() + i * (chip_height + 6), words.width() - 40, chip_height);
        p.setPen(QPen(look.chip_border, 2));
        p.setBrush(look.chip);
        p.drawRoundedRect(chip, 8, 8);
        const QRectF text = chip.adjusted(12, 0, -12, 0);
        draw_text(p, QRectF(text.left(), text.top(), 30, text.height()), Qt::AlignVCenter | Qt::AlignLeft,
                  rank_mark(i + 1), font, WORD_INK);
        // Word and count in one run, so that they read and copy together.
        draw_text(p, text.adjusted(36, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                  QStringLiteral("%1 %2회").arg(top.at(i).first).arg(top.at(i).second), font, WORD_INK);
    }
}

} // namespace

PeriodSummary read_period_summary(DatabaseManager& db, qint64 user_id, const Period& period, const QString& user_name)
{
    PeriodSummary summary;
    summary.period = period;
    summary.user_name = user_name;
    summary.observers = db.observers_of_period(user_id, period);
    summary.trend = read_mood_trend(db, user_id, period);
    const QDate day = period.reference();
    if (period.kind() == Period::Kind::Month) {
        const QDate first(day.year(), day.month(), 1);
        summary.days = read_day_balances(db, user_id, first, first.addMonths(1).addDays(-1));
    } else if (period.kind() == Period::Kind::Year) {
        summary.days = read_day_balances(db, user_id, QDate(day.year(), 1, 1), QDate(day.year(), 12, 31));
    }
    return summary;
}

QString summary_observers(const QStringList& observers)
{
    QStringList names;
    for (const QString& observer : observers) {
        const QString name = observer.trimmed().isEmpty() ? QStringLiteral("미지정") : observer;
        if (!names.contains(name))
            names << name;
    }
    if (names.isEmpty())
        return QStringLiteral("미지정");
    constexpr int NAMED = 3;
    if (names.size() <= NAMED)
        return names.join(QStringLiteral(", "));
    return QStringLiteral("%1 외 %2명").arg(names.mid(0, NAMED).join(QStringLiteral(", "))).arg(names.size() - NAMED);
}

void paint_summary_page(QPainter& p, const QSize& page, const PeriodSummary& summary)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillRect(QRectF(QPointF(0, 0), QSizeF(page)), PAPER);

    const qreal left = MARGIN;
    const qreal width = page.width() - 2 * MARGIN;
    qreal y = MARGIN;
    draw_banner(p, QRectF(left, y, width, BANNER_HEIGHT));
    y += BANNER_HEIGHT + 15;

    draw_text(p, QRectF(left, y, width, 34), Qt::AlignCenter,
              QStringLiteral("%1 한눈에 보기").arg(period_label(summary.period)), page_font(24, true), BANNER_INK);
    y += 38;
    const MoodTrend& trend = summary.trend;
    if (summary.period.kind() == Period::Kind::All && trend.first.isValid()) {
        // All time says which days it spans.
        draw_text(p, QRectF(left, y, width, 22), Qt::AlignCenter,
                  QStringLiteral("%1 ~ %2").arg(korean_date(trend.first), korean_date(trend.last)), page_font(15),
                  QUIET_INK);
        y += 26;
    }
    draw_text(p, QRectF(left, y, width, 28), Qt::AlignCenter,
              QStringLiteral("사용자: %1      관찰자: %2").arg(summary.user_name, summary_observers(summary.observers)),
              page_font(18, true), HEADER_INK);
    y += 36;
    draw_tags(p, QRectF(left, y, width, 32),
              {QStringLiteral("📝 기록 %1개").arg(trend.notes), QStringLiteral("📷 사진 %1장").arg(trend.photos),
               QStringLiteral("😟 떨어질 때 %1번").arg(trend.falling_total),
               QStringLiteral("😀 차오를 때 %1번").arg(trend.rising_total)});
    y += 32 + 16;

    const Period::Kind kind = summary.period.kind();
    const bool month = kind == Period::Kind::Month;
    const bool year = kind == Period::Kind::Year;
    const qreal footer_top = page.height() - MARGIN - 20;
    const QFont legend_font = page_font(13);
    // A month or a year fills the page: the trend takes what its calendars,
    // the words and the legend leave. A day or all time has no calendar, and
    // a trend as tall as the page would only stretch its bars.
    const qreal calendar_height = month ? 300 : year ? 345 : 0;
    const qreal legend_height = calendar_height > 0 ? mood_legend_height(width, legend_font, p.device()) : 0;
    const qreal trend_height = calendar_height > 0
                                   ? footer_top - 6 - legend_height - 8 - WORDS_HEIGHT - 14 - calendar_height - 14 - y
                                   : 420;

    const QRectF trend_area = draw_group(p, QRectF(left, y, width, trend_height), QStringLiteral("📈 흐름"), TREND_LOOK);
    // A trend without words says so itself, in place of empty axes.
    paint_mood_trend(p, trend_area, trend, page_font(13));
    y += trend_height + 14;

    if (calendar_height > 0) {
        const QRectF calendar_area =
            draw_group(p, QRectF(left, y, width, calendar_height), QStringLiteral("📅 기분 달력"), CALENDAR_LOOK);
        const QDate day = summary.period.reference();
        if (month)
            draw_month_calendar(p, calendar_area, QDate(day.year(), day.month(), 1), summary.days);
        else
            draw_year_calendars(p, calendar_area, day.year(), summary.days);
        y += calendar_height + 14;
    }

    const qreal half = (width - 15) / 2;
    draw_words(p, QRectF(left, y, half, WORDS_HEIGHT), FALLING_LOOK, trend.top_falling, trend.falling_total);
    draw_words(p, QRectF(left + half + 15, y, half, WORDS_HEIGHT), RISING_LOOK, trend.top_rising,
               trend.rising_total);
    y += WORDS_HEIGHT + 8;

    // What the calendar's tints mean, under the calendar's page.
    if (calendar_height > 0)
        paint_mood_legend(p, QRectF(left, y, width, legend_height), legend_font);

    draw_text(p, QRectF(left, footer_top, width, 20), Qt::AlignRight | Qt::AlignVCenter,
              QString::fromUtf8(DORAN_REPORT_FOOTER), page_font(12), FOOTER_INK);
    p.restore();
}
