#pragma once

#include "store/moods.h"
#include "store/period.h"

#include <QDate>
#include <QList>

class DatabaseManager;

// How finely the course of a span is cut: a bar per day, per week (Monday to
// Sunday) or per month.
enum class TrendStep { Day, Week, Month };

// A span of up to 31 days goes by day, up to 183 days by week (the first and
// last weeks clipped to the span), anything longer by month.
TrendStep trend_step_for(const QDate& first, const QDate& last);

// One step of the course: its days and what the notes of those days hold.
// "falling" counts the words chosen under "기운이 떨어질 때" (mood_low),
// "rising" those under "기운이 차오를 때" (mood_high).
struct TrendBucket
{
    QDate first;
    QDate last;
    int falling = 0;
    int rising = 0;
    int notes = 0;
};

// The course of one user's mood words over a period, counted by the same
// rules as the statistics: every segment of a stored mood text is a word, so
// the totals are the sums of the statistics' counts for the same period.
struct MoodTrend
{
    // The span shown: the period's days; for all time, the first to the last
    // note (invalid when there is none).
    QDate first, last;
    TrendStep step = TrendStep::Day;
    // Every step of the span in order, empty ones included.
    QList<TrendBucket> buckets;
    int falling_total = 0, rising_total = 0, notes = 0;
    // Notes with a photo; counted only when asked (see PhotoCount).
    int photos = 0;
    // Notes whose stored date is no day (only another tool writes such): they
    // are in the totals, as in the statistics, but in no bucket.
    int undated_notes = 0;
    // At most three words each, ranked as the statistics window ranks them:
    // most chosen first, equal counts in the order first met.
    MoodCounts top_falling, top_rising;
    bool empty() const { return notes == 0; }
};

// One day with a note of the user, and the words chosen on it.
struct DayBalance
{
    QDate date;
    int falling = 0;
    int rising = 0;
};

// Whether a trend counts the notes with a photo. The dates and mood words
// come from an index alone; telling whether a note has a photo takes a look
// at each note's own row (never its photo's bytes), twenty times as long
// over ten years: the statistics window does without.
enum class PhotoCount { Counted, Skipped };

// Reads the trend of `period`. Throws StoreError.
MoodTrend read_mood_trend(DatabaseManager& db, qint64 user_id, const Period& period,
                          PhotoCount photos = PhotoCount::Counted);

// The days with a note of the user in [first, last], ascending. Throws StoreError.
QList<DayBalance> read_day_balances(DatabaseManager& db, qint64 user_id, const QDate& first, const QDate& last);

// The words a statistics box ranks first, at most `count` of them.
MoodCounts top_mood_words(MoodCounts counts, int count = 3);
