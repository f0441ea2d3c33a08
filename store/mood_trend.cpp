/*
 * Turns one user's stored notes into a course of mood words over time and into balances per day.
 * read_mood_trend goes through the notes once, adding to the totals and the word tallies and
 * keeping the two counts of each readable day aside. The buckets come after that, because for all
 * time the span is known only once the last note has been read. read_day_balances counts words the
 * same way, but over a given range and without buckets. A note whose date cannot be read stays in
 * the trend's totals but enters no bucket and no balance.
 */
#include "store/mood_trend.h"

#include "store/database_manager.h"
#include "store/period_sql.h"
#include "store/sqlite_handles.h"

#include <algorithm>
#include <cstring>

namespace {

// Words in a stored mood text, as the statistics count them: every segment
// between commas, empty ones included; the empty text holds none.
int word_count(QByteArrayView stored)
{
    // The count below starts at one, so the empty text has to leave here. "a,,b" gives 3 and "a,"
    // gives 2, the same segments MoodTally::add counts; the totals match the tallies only while
    // both follow this rule.
    if (stored.isEmpty())
        return 0;
    int words = 1;
    const char* at = stored.data();
    const char* const end = at + stored.size();
    while ((at = static_cast<const char*>(std::memchr(at, ',', size_t(end - at))))) {
        ++words;
        ++at;
    }
    return words;
}

QDate last_of_month(const QDate& day)
{
    return QDate(day.year(), day.month(), day.daysInMonth());
}

// The days a period selects; for all time, none: they come from the notes.
std::pair<QDate, QDate> period_days(const Period& period)
{
    // Without a valid reference both days are invalid, which later leads to no buckets at all.
    const QDate reference = period.reference();
    if (!reference.isValid())
        return {};
    switch (period.kind()) {
    case Period::Kind::Date:
        return {reference, reference};
    case Period::Kind::Month:
        return {QDate(reference.year(), reference.month(), 1), last_of_month(reference)};
    case Period::Kind::Year:
        return {QDate(reference.year(), 1, 1), QDate(reference.year(), 12, 31)};
    case Period::Kind::All:
        break;
    }
    return {};
}

QList<TrendBucket> empty_buckets(const QDate& first, const QDate& last, TrendStep step)
{
    QList<TrendBucket> buckets;
    if (!first.isValid() || !last.isValid() || last < first)
        return buckets;
    // Each step begins the day after the previous one ended and the last is cut at the end of the
    // span. The buckets are therefore ascending, without gaps or overlaps, as the binary search in
    // read_mood_trend needs.
    for (QDate start = first; start.isValid() && start <= last;) {
        QDate end;
        switch (step) {
        case TrendStep::Day:
            end = start;
            break;
        case TrendStep::Week:
            // Days of the week run from 1 for Monday to 7 for Sunday: a span beginning on a
            // Wednesday gets a first step of 4 more days, up to Sunday, and later steps begin on
            // Mondays.
            end = start.addDays(7 - start.dayOfWeek());
            break;
        case TrendStep::Month:
            end = last_of_month(start);
            break;
        }
        end = std::min(end, last);
        buckets.append({start, end});
        start = end.addDays(1);
    }
    return buckets;
}

struct DatedWords
{
    QDate date;
    int falling;
    int rising;
};

} // namespace

TrendStep trend_step_for(const QDate& first, const QDate& last)
{
    if (!first.isValid() || !last.isValid())
        return TrendStep::Day;
    // Both ends count: March 1 to March 31 is 30 days apart but 31 days long, so a whole month
    // still goes by day.
    const qint64 days = first.daysTo(last) + 1;
    if (days <= 31)
        return TrendStep::Day;
    if (days <= 183)
        return TrendStep::Week;
    return TrendStep::Month;
}

MoodCounts top_mood_words(MoodCounts counts, int count)
{
    // Equal counts keep the order in which the words were first met.
    std::stable_sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    // Only ever shortened: resizing a shorter list would fill it up with empty words.
    if (counts.size() > count)
        counts.resize(count);
    return counts;
}

MoodTrend read_mood_trend(DatabaseManager& db, qint64 user_id, const Period& period, PhotoCount photos)
{
    MoodTrend trend;
    const PeriodRange range = period.range();
    // The date order is the statistics' too: it decides which of two equally
    // chosen words was met first.
    const bool with_photos = photos == PhotoCount::Counted && db.has_photo_column();
    // Both forms have a column 3, so the loop need not know which was chosen; the constant 0
    // counts no photo.
    const QByteArray sql =
        period_sql(with_photos ? "date, mood_low, mood_high, length(photo_data) > 0" : "date, mood_low, mood_high, 0",
                   range, true);
    QList<DatedWords> dated;
    MoodTally low;
    MoodTally high;
    {
        CachedStatement select(db.connection(), sql.constData());
        bind_period(*select, user_id, range);
        while (select->step()) {
            const QByteArrayView low_text = select->utf8(1);
            const QByteArrayView high_text = select->utf8(2);
            const int falling = word_count(low_text);
            const int rising = word_count(high_text);
            low.add(low_text);
            high.add(high_text);
            trend.falling_total += falling;
            trend.rising_total += rising;
            ++trend.notes;
            if (select->int64(3) != 0)
                ++trend.photos;
            const QDate day = date_from_stored(select->text(0));
            if (day.isValid())
                dated.append({day, falling, rising});
            else
                ++trend.undated_notes;
        }
    }
    trend.top_falling = top_mood_words(low.counts());
    trend.top_rising = top_mood_words(high.counts());

    if (period.kind() == Period::Kind::All) {
        // In date order, but a date of another form can sort among them.
        for (const DatedWords& d : std::as_const(dated)) {
            if (!trend.first.isValid() || d.date < trend.first)
                trend.first = d.date;
            if (!trend.last.isValid() || d.date > trend.last)
                trend.last = d.date;
        }
    } else {
        std::tie(trend.first, trend.last) = period_days(period);
    }
    trend.step = trend_step_for(trend.first, trend.last);
    trend.buckets = empty_buckets(trend.first, trend.last, trend.step);
    for (const DatedWords& d : std::as_const(dated)) {
        // Finds the first bucket that begins after the day, so the one before it is the only
        // candidate. With weeks from March 2, 9 and 16, March 11 finds the 16th and goes into the
        // week of the 9th.
        const auto after = std::upper_bound(trend.buckets.begin(), trend.buckets.end(), d.date,
                                            [](const QDate& day, const TrendBucket& b) { return day < b.first; });
        if (after == trend.buckets.begin())
            continue;
        TrendBucket& bucket = *(after - 1);
        if (d.date > bucket.last)
            continue;
        bucket.falling += d.falling;
        bucket.rising += d.rising;
        ++bucket.notes;
    }
    return trend;
}

QList<DayBalance> read_day_balances(DatabaseManager& db, qint64 user_id, const QDate& first, const QDate& last)
{
    QList<DayBalance> days;
    if (!first.isValid() || !last.isValid() || last < first)
        return days;
    // Both ends belong to the range. The bounds are compared with the stored dates as text, so
    // what comes back still has to prove itself a day.
    const PeriodRange range{QStringLiteral(" AND date >= ? AND date <= ?"),
                            {stored_date_text(first), stored_date_text(last)}};
    const QByteArray sql = period_sql("date, mood_low, mood_high", range, true);
    CachedStatement select(db.connection(), sql.constData());
    bind_period(*select, user_id, range);
    while (select->step()) {
        const QDate day = date_from_stored(select->text(0));
        // "2026-03-5" sorts among March's days, but is no day of them.
        if (!day.isValid())
            continue;
        days.append({day, word_count(select->utf8(1)), word_count(select->utf8(2))});
    }
    return days;
}
