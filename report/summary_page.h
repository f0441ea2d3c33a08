#pragma once

#include "store/mood_trend.h"
#include "store/period.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

class DatabaseManager;
class QPainter;

// What the first page of a period's PDF tells at a glance: whose days they
// were, who wrote them, how many notes and photos, how the moods went, and
// the words chosen most.
struct PeriodSummary
{
    Period period = Period(Period::Kind::All, QDate());
    QString user_name;
    // As the notes name them, the one with the most notes first.
    QStringList observers;
    MoodTrend trend;
    // Each day with a note, for the mood calendar of a month or the twelve
    // small ones of a year; empty for other periods.
    QList<DayBalance> days;
};

// Reads the period's figures: a few aggregate queries, never a photo, so
// that a summary of ten years costs no more memory than one of a month.
// Throws StoreError.
PeriodSummary read_period_summary(DatabaseManager& db, qint64 user_id, const Period& period,
                                  const QString& user_name);

// Paints the summary onto `painter` in the report page's pixels (`page`,
// the size of a note's page), in the report's look: shapes as shapes and
// text as text, so that it prints sharp and reads back as written.
void paint_summary_page(QPainter& painter, const QSize& page, const PeriodSummary& summary);

// The observers as the page names them: "미지정" for notes that name none,
// the first three and how many more.
QString summary_observers(const QStringList& observers);
