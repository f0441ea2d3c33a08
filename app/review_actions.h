#pragma once

#include "app/action_context.h"

#include <QDate>
#include <QObject>

class QWidget;

// The ways of looking back over the diary: the calendar of written days, the
// mood statistics of a period, the guide and the about box.
class ReviewActions : public QObject
{
    Q_OBJECT

public:
    explicit ReviewActions(const ActionContext& context);

    void open_calendar();
    void show_statistics();
    void show_help_guide();
    void show_about();

signals:
    // A day was picked in the calendar, or among the days of a mood word.
    void day_picked(const QDate& day);

private:
    ActionContext ctx_;
};
