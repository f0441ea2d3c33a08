/*
 * Turns a period into a readable title and a suggested file name, each with its own wording for a
 * day, a month, a year or all records. Only the file name includes the two names, cleaned first.
 */
#include "report/period_names.h"

#include <QDate>

namespace {

QString file_name_part(QString name)
{
    // Replacement is one for one, so "a/b" becomes "a_b" and the length stays the same; a percent
    // sign passes through.
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    for (QChar& c : name) {
        if (refused.contains(c))
            c = QLatin1Char('_');
    }
    return name;
}

} // namespace

QString period_label(const Period& period)
{
    const QDate reference = period.reference();
    switch (period.kind()) {
    case Period::Kind::Date:
        return QStringLiteral("%1년 %2월 %3일").arg(reference.year()).arg(reference.month()).arg(reference.day());
    case Period::Kind::Month:
        return QStringLiteral("%1년 %2월").arg(reference.year()).arg(reference.month());
    case Period::Kind::Year:
        return QStringLiteral("%1년").arg(reference.year());
    case Period::Kind::All:
        break;
    }
    return QStringLiteral("전체 기록");
}

QString pdf_file_name(const Period& period, const QString& user, const QString& observer)
{
    const QDate reference = period.reference();
    const QString u = file_name_part(user);
    const QString o = file_name_part(observer);
    switch (period.kind()) {
    case Period::Kind::Date:
        return QStringLiteral("%1_%2_%3_도란일기.pdf").arg(reference.toString(QStringLiteral("yyyy-MM-dd")), u, o);
    case Period::Kind::Month:
        // The month is padded to two digits, so March gives "03" and names sort by date. The
        // numbers go in first and both names together last, so a "%4" in a user name is not taken
        // for a placeholder.
        return QStringLiteral("%1_%2_%3_%4_도란일기.pdf")
            .arg(reference.year())
            .arg(reference.month(), 2, 10, QLatin1Char('0'))
            .arg(u, o);
    case Period::Kind::Year:
        return QStringLiteral("%1년전체_%2_%3_도란일기.pdf").arg(reference.year()).arg(u, o);
    case Period::Kind::All:
        break;
    }
    return QStringLiteral("%1_%2_전체기록_도란일기.pdf").arg(u, o);
}
