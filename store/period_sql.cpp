/*
 * Builds and binds one SELECT over a user's notes: the user id takes placeholder 1, so the range's
 * values start at 2, a month's two bounds at 2 and 3.
 */
#include "store/period_sql.h"

#include "store/sqlite_handles.h"

QByteArray period_sql(const char* columns, const PeriodRange& range, bool in_date_order)
{
    QString sql = QStringLiteral("SELECT %1 FROM notes WHERE user_id = ?").arg(QLatin1String(columns))
                  + range.clause;
    if (in_date_order)
        sql += QStringLiteral(" ORDER BY date");
    return sql.toUtf8();
}

void bind_period(Statement& stmt, qint64 user_id, const PeriodRange& range)
{
    stmt.bind(1, user_id);
    for (int i = 0; i < range.params.size(); ++i)
        stmt.bind(i + 2, range.params.at(i));
}
