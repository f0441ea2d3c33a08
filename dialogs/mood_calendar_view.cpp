// The mood calendar as a widget: the month's tinted days over the legend,
// a day reached by the pointer or the arrow keys, a day with a note opened.
#include "dialogs/mood_trend_view.h"

#include "dialogs/chart_focus.h"
#include "uikit/mood_charts.h"

#include <QKeyEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

using namespace chart_focus;

// Shows one month as a grid of days above a legend and lets the pointer or the keys reach a day.
// Both areas are worked out from the widget's current size whenever needed, so painting, hit
// testing and tooltips agree after a resize. The mouse and key handlers turn input into a date and
// pass it to focus_day(), which keeps the marked day in focused_. A day that has a note is
// announced through day_opened; opening it is left to the receiver.
MoodCalendarView::MoodCalendarView(int year, int month, QList<DayBalance> days, QWidget* parent)
    : QWidget(parent)
    , year_(year)
    , month_(month)
    , days_(std::move(days))
{
    setObjectName(QStringLiteral("mood_calendar"));
    // Without tracking, move events arrive only while a button is held, and hovering would show no
    // tooltip.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("기분 달력"));
    setAccessibleDescription(mood_calendar_text(year_, month_, days_) + QLatin1Char('\n') + mood_legend_text());
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The legend is measured at the width legend_area() gives it, 6 pixels in from each side; the two
// must change together. At width 500 a day is about 44.3 high, the month part about 341, and the
// legend's height for 488 plus 16 is added.
int MoodCalendarView::heightForWidth(int width) const
{
    // Days a little wider than high, as on a wall calendar.
    const qreal day_height = width / 7.0 * 0.62;
    return int(day_height * 7.7 + mood_legend_height(width - 12, font()) + 16);
}

QSize MoodCalendarView::sizeHint() const
{
    return {500, heightForWidth(500)};
}

QSize MoodCalendarView::minimumSizeHint() const
{
    return {260, heightForWidth(260)};
}

QRectF MoodCalendarView::legend_area() const
{
    const qreal height = mood_legend_height(width() - 12, font());
    return QRectF(6, this->height() - height - 4, width() - 12, height);
}

// The month takes what the legend leaves: it starts 4 below the top and ends 6 above the legend.
// With a height of 400 and a legend of 40, the legend starts at 356 and the month runs from 4 to
// 350.
QRectF MoodCalendarView::calendar_area() const
{
    return QRectF(6, 4, width() - 12, legend_area().top() - 10);
}

QRectF MoodCalendarView::day_rect(const QDate& day) const
{
    return mood_calendar_day_rect(calendar_area(), year_, month_, day);
}

// Also asked about the invalid date that comes from a pointer outside the days; it matches nothing
// as long as days_ holds no invalid date.
bool MoodCalendarView::has_note(const QDate& day) const
{
    return std::any_of(days_.cbegin(), days_.cend(), [&](const DayBalance& d) { return d.date == day; });
}

QString MoodCalendarView::day_description(const QDate& day) const
{
    for (const DayBalance& d : days_) {
        if (d.date == day)
            return QStringLiteral("%1월 %2일: 기운이 떨어질 때 %3개, 기운이 차오를 때 %4개")
                .arg(day.month())
                .arg(day.day())
                .arg(d.falling)
                .arg(d.rising);
    }
    return QStringLiteral("%1월 %2일: 기록 없음").arg(day.month()).arg(day.day());
}

// Dates outside the shown month are ignored, so focused_ is either invalid or a day of this month.
// The accessible name changes with it, which lets a screen reader say the day.
void MoodCalendarView::focus_day(const QDate& day)
{
    if (!day.isValid() || day.year() != year_ || day.month() != month_)
        return;
    focused_ = day;
    setAccessibleName(QStringLiteral("기분 달력, %1").arg(day_description(day)));
    update();
}

void MoodCalendarView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    paint_mood_calendar(p, calendar_area(), year_, month_, days_, font());
    paint_mood_legend(p, legend_area(), font());
    // focused_ outlives the loss of focus; just the ring goes, and it returns on the same day.
    if (hasFocus() && focused_.isValid()) {
        p.setPen(QPen(FOCUS_RING, 2, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        // The pen is 2 wide and centred on the outline, so drawing 1 pixel further in keeps the
        // whole ring inside the day.
        p.drawRoundedRect(day_rect(focused_).adjusted(1, 1, -1, -1), 5, 5);
    }
}

void MoodCalendarView::mouseMoveEvent(QMouseEvent* event)
{
    const QDate day = mood_calendar_day_at(calendar_area(), year_, month_, event->position());
    setCursor(has_note(day) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // The day's rectangle is passed along so that Qt hides the tip once the pointer leaves that
    // day.
    if (day.isValid())
        QToolTip::showText(event->globalPosition().toPoint(), day_description(day), this, day_rect(day).toAlignedRect());
    else
        QToolTip::hideText();
    QWidget::mouseMoveEvent(event);
}

// A left click marks any day but opens only one with a note; other presses go on to the base
// class.
void MoodCalendarView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const QDate day = mood_calendar_day_at(calendar_area(), year_, month_, event->position());
        if (day.isValid()) {
            focus_day(day);
            if (has_note(day)) {
                emit day_opened(day);
                return;
            }
        }
    }
    QWidget::mousePressEvent(event);
}

void MoodCalendarView::keyPressEvent(QKeyEvent* event)
{
    const QDate at = focused_.isValid() ? focused_ : QDate(year_, month_, 1);
    int step = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        step = -1;
        break;
    case Qt::Key_Right:
        step = 1;
        break;
    case Qt::Key_Up:
        step = -7;
        break;
    case Qt::Key_Down:
        step = 7;
        break;
    default:
        if (opening_key(event->key()) && has_note(at)) {
            emit day_opened(at);
            return;
        }
        QWidget::keyPressEvent(event);
        return;
    }
    // Plain date arithmetic, checked against the month afterwards. Up from the 15th gives the 8th;
    // Down from 28 March gives 4 April, so the mark stays put. The key counts as handled either
    // way and does not scroll a surrounding area.
    const QDate to = at.addDays(step);
    if (to.year() == year_ && to.month() == month_) {
        focus_day(to);
        QToolTip::showText(mapToGlobal(day_rect(to).center().toPoint()), day_description(to), this,
                           day_rect(to).toAlignedRect());
    }
}

void MoodCalendarView::focusInEvent(QFocusEvent* event)
{
    // Chosen on the first focus only, so coming back keeps the earlier day. If the first entry lay
    // outside the month, focus_day() would refuse it and the keys would start from the 1st.
    if (!focused_.isValid())
        focus_day(days_.isEmpty() ? QDate(year_, month_, 1) : days_.first().date);
    update();
    QWidget::focusInEvent(event);
}

void MoodCalendarView::focusOutEvent(QFocusEvent* event)
{
    update();
    QWidget::focusOutEvent(event);
}
