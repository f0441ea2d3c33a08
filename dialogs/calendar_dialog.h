#pragma once

#include <QCalendarWidget>
#include <QDate>
#include <QDialog>
#include <QSet>
#include <QString>

#include <optional>

class DatabaseManager;
class CalendarDialog;
class QTableView;

// A month calendar whose day cells are painted by the dialog that owns it.
class MarkedCalendar : public QCalendarWidget
{
    Q_OBJECT

public:
    explicit MarkedCalendar(CalendarDialog* owner, QWidget* parent = nullptr);

    // The calendar's own drawing of a cell, before any mark goes over it.
    void paint_plain_cell(QPainter* painter, const QRect& rect, QDate date) const;

    // The grid of days, with the weekday names on its first row.
    QTableView* day_grid() const;
    // The day a cell of the grid shows on the current page; none for the
    // weekday names.
    QDate date_of_cell(int row, int column) const;
    // A day as a screen reader says it: the full date, the weekday, and
    // whether a note is kept on it.
    QString spoken_day(QDate date) const;

protected:
    void paintCell(QPainter* painter, const QRect& rect, QDate date) const override;

private:
    CalendarDialog* owner_;
};

// Shows one user's month calendar with a pink circle on every day that holds
// a note. A mouse click on a day picks it and closes the dialog, and so do
// Enter and Space on the selected day; the arrows only move the selection.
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
    QSet<QDate> marked_dates;

protected:
    // Space on the grid of days picks the selected day.
    bool eventFilter(QObject* watched, QEvent* event) override;
};
