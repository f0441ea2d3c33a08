#pragma once

#include "store/mood_trend.h"

#include <QColor>
#include <QDate>
#include <QFont>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;
class QPaintDevice;

// The mood charts, drawn only through a QPainter: the same code paints them
// on the screen and, as vectors with real text, into a PDF. Sizes follow the
// given area and font, measured on the painter's device.

// The two groups' colours, as the mood boxes and buttons show them.
QColor falling_colour(); // "기운이 떨어질 때": pink
QColor rising_colour();  // "기운이 차오를 때": green

// Bars of the falling and rising words of every step of `trend`, with its
// own small legend above, counts on the left and Korean dates below. A trend
// without words is one sentence instead of empty axes. The bar group
// `highlighted_bucket` is marked (hover, keyboard).
void paint_mood_trend(QPainter& p, const QRectF& area, const MoodTrend& trend, const QFont& font,
                      int highlighted_bucket = -1);
// The step under `point` of a trend painted into `area` with `font`; -1 when none.
int trend_bucket_at(const QRectF& area, const MoodTrend& trend, const QPointF& point, const QFont& font = QFont());
// Where step `bucket` is painted: its column, from the legend to the dates.
QRectF trend_bucket_rect(const QRectF& area, const MoodTrend& trend, int bucket, const QFont& font = QFont());

// A step's name in Korean: "3월 14일", "3월 9일 주", "2026년 3월"; with the
// year for days and weeks of a span that is not within one year.
QString trend_bucket_label(const MoodTrend& trend, int bucket);
// What hovering or the keyboard says of a step:
// "3월 14일: 기운이 떨어질 때 2개, 기운이 차오를 때 5개 (노트 1개)".
QString trend_bucket_description(const MoodTrend& trend, int bucket);
// The sentence a trend without words shows instead of a chart; empty when
// there is a chart to draw.
QString mood_trend_empty_text(const MoodTrend& trend);

// A month as a calendar, Sunday first, six weeks high, each day with a note
// tinted by its balance: more rising words green, more falling pink, as many
// of both split across, a note without words ringed; days without a note plain.
void paint_mood_calendar(QPainter& p, const QRectF& area, int year, int month, const QList<DayBalance>& days,
                         const QFont& font, bool with_title = true);
// The day of the month under `point` of a calendar painted into `area`; an
// invalid date when none.
QDate mood_calendar_day_at(const QRectF& area, int year, int month, const QPointF& point, bool with_title = true);
// Where a day of the month is painted; an empty rectangle for a day of another month.
QRectF mood_calendar_day_rect(const QRectF& area, int year, int month, const QDate& day, bool with_title = true);

// What the calendar's tints mean, flowing over as many lines as `area` needs.
void paint_mood_legend(QPainter& p, const QRectF& area, const QFont& font);
// The height the legend takes at `width`, measured on `device` (the screen when none).
qreal mood_legend_height(qreal width, const QFont& font, const QPaintDevice* device = nullptr);
// The legend's entries as read out: "초록: 기운이 차오를 때가 더 많은 날, ...".
QString mood_legend_text();

// The text alternative of a trend chart: a plain table, one line a step
// (tab between columns), a header line and a line of totals.
QString mood_trend_table_text(const MoodTrend& trend);
// The text alternative of a mood calendar: one line a day with a note.
QString mood_calendar_text(int year, int month, const QList<DayBalance>& days);

// A place in a ranking of words as every list of them shows it: a medal for
// the first three, "4." and on after them.
QString rank_mark(int rank);
