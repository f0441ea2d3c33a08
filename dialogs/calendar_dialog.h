#pragma once

#include <QCalendarWidget>
#include <QDate>
#include <QDialog>
#include <QSet>
#include <QString>

#include <optional>

class DatabaseManager;
class CalendarDialog;

// A month calendar whose day cells are painted by the dialog that owns it.
class MarkedCalendar : public QCalendarWidget
{
    Q_OBJECT

public:
    explicit MarkedCalendar(CalendarDialog* owner, QWidget* parent = nullptr);

    // The calendar's own drawing of a cell, before any mark goes over it.
    void paint_plain_cell(QPainter* painter, const QRect& rect, QDate date) const;

protected:
    void paintCell(QPainter* painter, const QRect& rect, QDate date) const override;

private:
    CalendarDialog* owner_;
};

// Shows one user's month calendar with a pink circle on every day that holds
// a note; a mouse click on a day picks it and closes the dialog.
class CalendarDialog : public QDialog
{
    Q_OBJECT

public:
    // Reads the user's note dates once, here; throws StoreError when it cannot.
    CalendarDialog(DatabaseManager& db, qint64 user_id, QWidget* parent = nullptr);

    void paint_cell_highlight(QPainter* painter, const QRect& rect, QDate date) const;
    void on_date_clicked(QDate date);

    DatabaseManager& db;
    qint64 user_id;
    std::optional<QDate> selected_date;
    MarkedCalendar* calendar = nullptr;
    QSet<QString> marked_dates;
};
