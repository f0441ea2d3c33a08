#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// The date condition of a period, as an SQL fragment with "?" placeholders
// and the texts to bind to them, in order.
struct PeriodRange
{
    QString clause;      // e.g. " AND date >= ? AND date < ?", or empty
    QStringList params;  // values for the clause's placeholders
};

// A span of one user's notes: the day, the month or the year of a reference
// date, or all time, and the notes it selects. What it is called on the
// screen and in a PDF is for the layers that show it.
class Period
{
public:
    enum class Kind { Date, Month, Year, All };

    Period(Kind kind, const QDate& reference);

    // The period chooser's words: "date", "month", "year"; any other text
    // means all time.
    static Period from_mode(const QString& mode, const QDate& reference);

    Kind kind() const { return kind_; }
    QDate reference() const { return reference_; }

    // Dates are "yyyy-MM-dd" texts, so text order is date order and half-open
    // text ranges select whole months and years.
    PeriodRange range() const;

private:
    Kind kind_;
    QDate reference_;
};
