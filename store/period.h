#pragma once

#include <QString>
#include <QStringList>

// The date condition of a period mode ("date", "month", "year"; anything else
// means all notes), as an SQL fragment with "?" placeholders and the texts to
// bind to them, in order. Dates are "yyyy-MM-dd" texts, so text order is date
// order and half-open text ranges select whole months and years.
struct PeriodRange
{
    QString clause;      // e.g. " AND date >= ? AND date < ?", or empty
    QStringList params;  // values for the clause's placeholders

    static PeriodRange of(const QString& mode, int year, int month, const QString& specific_date);
};
