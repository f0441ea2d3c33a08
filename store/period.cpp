#include "store/period.h"

namespace {

QString first_of_month(int year, int month)
{
    return QStringLiteral("%1-%2-01")
        .arg(year, 4, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'));
}

// The exclusive end of a month. After December of 9999 the next year would
// need a fifth digit, and "10000-01-01" sorts before every "9999-…" text;
// "9999-13-01" sorts after all of that year's dates instead.
QString first_of_next_month(int year, int month)
{
    if (month < 12)
        return first_of_month(year, month + 1);
    if (year >= 9999)
        return first_of_month(year, 13);
    return first_of_month(year + 1, 1);
}

} // namespace

PeriodRange PeriodRange::of(const QString& mode, int year, int month, const QString& specific_date)
{
    if (mode == QLatin1String("date"))
        return {QStringLiteral(" AND date = ?"), {specific_date}};
    if (mode == QLatin1String("month"))
        return {QStringLiteral(" AND date >= ? AND date < ?"),
                {first_of_month(year, month), first_of_next_month(year, month)}};
    if (mode == QLatin1String("year"))
        return {QStringLiteral(" AND date >= ? AND date < ?"),
                {first_of_month(year, 1), first_of_next_month(year, 12)}};
    return {};
}
