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

QString date_text(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

Period::Kind kind_of(const QString& mode)
{
    if (mode == QLatin1String("date"))
        return Period::Kind::Date;
    if (mode == QLatin1String("month"))
        return Period::Kind::Month;
    if (mode == QLatin1String("year"))
        return Period::Kind::Year;
    return Period::Kind::All;
}

} // namespace

Period::Period(Kind kind, const QDate& reference)
    : kind_(kind)
    , reference_(reference)
{
}

Period Period::from_mode(const QString& mode, const QDate& reference)
{
    return Period(kind_of(mode), reference);
}

PeriodRange Period::range() const
{
    if (kind_ == Kind::All)
        return {};
    // A day, month or year around no date holds no notes.
    if (!reference_.isValid())
        return {QStringLiteral(" AND 0"), {}};
    const int year = reference_.year();
    switch (kind_) {
    case Kind::Date:
        return {QStringLiteral(" AND date = ?"), {date_text(reference_)}};
    case Kind::Month:
        return {QStringLiteral(" AND date >= ? AND date < ?"),
                {first_of_month(year, reference_.month()), first_of_next_month(year, reference_.month())}};
    case Kind::Year:
        return {QStringLiteral(" AND date >= ? AND date < ?"), {first_of_month(year, 1), first_of_next_month(year, 12)}};
    case Kind::All:
        break;
    }
    return {};
}
