#pragma once

#include <QDate>
#include <QObject>

class DatabaseManager;
class NameLists;
class NoteForm;
class QWidget;

// The ways of looking back over the diary: the calendar of written days, the
// mood statistics of a period, the guide and the about box.
class ReviewActions : public QObject
{
    Q_OBJECT

public:
    ReviewActions(DatabaseManager& db, const NameLists& names, const NoteForm& form, QWidget* dialog_parent);

    void open_calendar();
    void show_statistics();
    void show_help_guide();
    void show_about();

signals:
    // A day was picked in the calendar.
    void day_picked(const QDate& day);

private:
    DatabaseManager& db_;
    const NameLists& names_;
    const NoteForm& form_;
    QWidget* dialog_parent_;
};
