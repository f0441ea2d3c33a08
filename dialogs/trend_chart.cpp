// The trend chart as a widget: a step marked by hovering or the keys, said
// by tooltip and accessible name, and opened by a click, Enter or Space.
#include "dialogs/mood_trend_view.h"

#include "dialogs/chart_focus.h"
#include "uikit/mood_charts.h"

#include <QKeyEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

using namespace chart_focus;

// The body reads trend_, not the parameter, which has been moved from by then.
TrendChart::TrendChart(MoodTrend trend, QWidget* parent)
    : QWidget(parent)
    , trend_(std::move(trend))
{
    setObjectName(QStringLiteral("trend_chart"));
    // Without tracking, move events would come only while a button is held, and hovering would
    // mark nothing.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    // A text here stands in for the graph, so the chart then takes neither focus nor the hand
    // cursor.
    const bool drawn = mood_trend_empty_text(trend_).isEmpty();
    setFocusPolicy(drawn ? Qt::StrongFocus : Qt::NoFocus);
    if (drawn)
        setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("감정 흐름 그래프"));
    setAccessibleDescription(mood_trend_table_text(trend_));
}

QSize TrendChart::sizeHint() const
{
    return {500, 240};
}

QSize TrendChart::minimumSizeHint() const
{
    return {260, 180};
}

// Painting, hit testing and tooltips all use this area, so a step is found where it is drawn. A
// widget of 500 by 240 leaves 488 by 230.
QRectF TrendChart::chart_area() const
{
    return QRectF(rect()).adjusted(6, 6, -6, -4);
}

QRectF TrendChart::bucket_rect(int bucket) const
{
    return trend_bucket_rect(chart_area(), trend_, bucket, font());
}

void TrendChart::set_highlighted(int bucket)
{
    // -1 means no step is marked. Mapping comes before the comparison, so an index out of range
    // emits nothing when nothing was marked.
    if (bucket < -1 || bucket >= trend_.buckets.size())
        bucket = -1;
    if (bucket == highlighted_)
        return;
    highlighted_ = bucket;
    update();
    // Screen readers hear the focused chart's name change as it moves.
    setAccessibleName(bucket < 0 ? QStringLiteral("감정 흐름 그래프")
                                 : QStringLiteral("감정 흐름 그래프, %1").arg(trend_bucket_description(trend_, bucket)));
    emit highlight_changed(bucket);
}

void TrendChart::say_highlighted(bool with_tooltip)
{
    if (!with_tooltip || highlighted_ < 0)
        return;
    // The keys have no pointer position, so the tooltip is placed at the middle of the step's
    // column.
    const QRect column = bucket_rect(highlighted_).toAlignedRect();
    QToolTip::showText(mapToGlobal(column.center()), trend_bucket_description(trend_, highlighted_), this, column);
}

void TrendChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    paint_mood_trend(p, chart_area(), trend_, font(), highlighted_);
    if (hasFocus()) {
        p.setPen(QPen(FOCUS_RING, 1.5, Qt::DashLine));
        // A brush still set from painting the chart would fill the frame and cover it.
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
}

void TrendChart::mouseMoveEvent(QMouseEvent* event)
{
    const int bucket = trend_bucket_at(chart_area(), trend_, event->position(), font());
    // Acts on a change of step, so moving within one column does not show the tooltip again at
    // each event.
    if (bucket != highlighted_) {
        set_highlighted(bucket);
        if (bucket < 0)
            QToolTip::hideText();
        else
            QToolTip::showText(event->globalPosition().toPoint(), trend_bucket_description(trend_, bucket), this,
                               bucket_rect(bucket).toAlignedRect());
    }
    QWidget::mouseMoveEvent(event);
}

void TrendChart::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const int bucket = trend_bucket_at(chart_area(), trend_, event->position(), font());
        if (bucket >= 0) {
            // Marked before the signal, so the chart already shows the step while its listeners
            // run.
            set_highlighted(bucket);
            emit bucket_opened(bucket);
            return;
        }
    }
    QWidget::mousePressEvent(event);
}

void TrendChart::leaveEvent(QEvent* event)
{
    // The keyboard's mark stays where the keys put it.
    if (!hasFocus())
        set_highlighted(-1);
    QWidget::leaveEvent(event);
}

void TrendChart::keyPressEvent(QKeyEvent* event)
{
    const int last = int(trend_.buckets.size()) - 1;
    if (last < 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Without a mark the keys count from step 0, so Right goes to step 1.
    const int at = std::max(highlighted_, 0);
    int to = -2;
    switch (event->key()) {
    case Qt::Key_Left:
        to = std::max(at - 1, 0);
        break;
    case Qt::Key_Right:
        to = std::min(at + 1, last);
        break;
    case Qt::Key_Home:
        to = 0;
        break;
    case Qt::Key_End:
        to = last;
        break;
    case Qt::Key_PageUp:
        // Paging moves 7 steps and stops at the ends: of 12 steps, from index 8, Page Up gives 1
        // and Page Down gives 11.
        to = std::max(at - 7, 0);
        break;
    case Qt::Key_PageDown:
        to = std::min(at + 7, last);
        break;
    default:
        if (opening_key(event->key()) && highlighted_ >= 0) {
            emit bucket_opened(highlighted_);
            return;
        }
        // Other keys go on to the base class, so that Escape, for one, can still reach the dialog.
        QWidget::keyPressEvent(event);
        return;
    }
    set_highlighted(to);
    // Also runs when the mark could not move: Right on the last step shows its tooltip again.
    say_highlighted(true);
}

void TrendChart::focusInEvent(QFocusEvent* event)
{
    // A mark that is already there, from the pointer or an earlier visit, is kept.
    if (highlighted_ < 0 && !trend_.buckets.isEmpty()) {
        // The first step with a note: the one worth hearing first.
        int first = 0;
        // With notes of 0, 0 and 3 this finds index 2; if no step has a note, index 0 is marked.
        for (int i = 0; i < trend_.buckets.size(); ++i) {
            if (trend_.buckets.at(i).notes > 0) {
                first = i;
                break;
            }
        }
        set_highlighted(first);
    }
    update();
    QWidget::focusInEvent(event);
}

void TrendChart::focusOutEvent(QFocusEvent* event)
{
    // Removes the focus frame; the marked step itself stays.
    update();
    QWidget::focusOutEvent(event);
}
