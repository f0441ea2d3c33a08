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
// date, or all time. Everything that depends on which span it is (the notes
// it selects, its titles and the export's file name) is decided here.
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
    // The heading of the mood statistics over the period.
    QString statistics_title() const;
    // The period in a PDF's document title.
    QString label() const;
    // The suggested name of a PDF of the period. The names become part of a
    // path, so characters that common file systems refuse are replaced.
    QString file_name(const QString& user, const QString& observer) const;

private:
    Kind kind_;
    QDate reference_;
};
