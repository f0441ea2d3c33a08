#include "period.h"

namespace {

QString first_of_month(int year, int month)
{
    return QStringLiteral("%1-%2-01")
        .arg(year, 4, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'));
}

} // namespace

PeriodRange PeriodRange::of(const QString& mode, int year, int month, const QString& specific_date)
{
    if (mode == QLatin1String("date"))
        return {QStringLiteral(" AND date = ?"), {specific_date}};
    if (mode == QLatin1String("month")) {
        const QString end = month == 12 ? first_of_month(year + 1, 1) : first_of_month(year, month + 1);
        return {QStringLiteral(" AND date >= ? AND date < ?"), {first_of_month(year, month), end}};
    }
    if (mode == QLatin1String("year"))
        return {QStringLiteral(" AND date >= ? AND date < ?"),
                {first_of_month(year, 1), first_of_month(year + 1, 1)}};
    return {};
}
