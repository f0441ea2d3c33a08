#pragma once

// The one way a query over a period of one user's notes is written, for the
// store's own sources: the notes an export writes, the words the statistics
// count and the figures of the trend are always the same notes.

#include "store/period.h"

#include <QByteArray>

class Statement;

// "SELECT <columns> FROM notes WHERE user_id = ?" and the period's clause,
// in date order when asked.
QByteArray period_sql(const char* columns, const PeriodRange& range, bool in_date_order);
// Binds the user and the period's values in the order period_sql placed them.
void bind_period(Statement& stmt, qint64 user_id, const PeriodRange& range);
