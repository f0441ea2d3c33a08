#include "uikit/mood_charts.h"

// The two groups' colours and the ranking's marks; the trend chart is painted in mood_trend_chart.cpp,
// the mood calendar and its legend in mood_calendar_chart.cpp.

QColor falling_colour()
{
    return QColor(0xFF, 0xB7, 0xB2);
}

QColor rising_colour()
{
    return QColor(0xB5, 0xEA, 0xD7);
}

QString rank_mark(int rank)
{
    switch (rank) {
    case 1:
        return QStringLiteral("🥇");
    case 2:
        return QStringLiteral("🥈");
    case 3:
        return QStringLiteral("🥉");
    default:
        return QStringLiteral("%1.").arg(rank);
    }
}
