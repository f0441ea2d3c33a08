/*
 * Turns raw timings into printable result lines and supplies the sample diaries that the timings
 * run on. A case asks the context for a plan and then for that plan's diary, which is generated on
 * first use and found in the cache folder afterwards. It times its work against a floor in
 * alternating batches, whose medians become a line with a goal. The cache folder outlives the run,
 * while the scratch folder goes with the context.
 */
#include "bench_support.h"
#include "tools/sample_diary/sample_random.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

QString Goal::text() const
{
    const QString sign = at_most ? QStringLiteral("<=") : QStringLiteral(">=");
    return in_ms ? sign + QString::number(limit, 'f', 0) + QStringLiteral("ms") : sign + QString::number(limit, 'f', 2);
}

QString format_ms(double ms)
{
    // Keeps about three significant digits: 0.1234 gives 0.123ms, 5.678 gives 5.68ms, 45.67 gives
    // 45.7ms and 250.4 gives 250ms.
    const int decimals = ms < 1 ? 3 : ms < 10 ? 2 : ms < 100 ? 1 : 0;
    return QString::number(ms, 'f', decimals) + QStringLiteral("ms");
}

QString format_bytes(double bytes)
{
    if (bytes >= 1024.0 * 1024.0)
        return QString::number(bytes / (1024.0 * 1024.0), 'f', 1) + QStringLiteral("MB");
    return QString::number(bytes / 1024.0, 'f', 1) + QStringLiteral("kB");
}

BenchContext::BenchContext(bool quick, const QString& cache_dir)
    : quick_(quick)
    , cache_dir_(cache_dir)
{
    if (!QDir().mkpath(cache_dir_))
        throw BenchFailure(QStringLiteral("cannot create the cache folder %1").arg(cache_dir_));
    // The scratch folder was already created as a member before this body runs; here its success
    // is only checked.
    if (!scratch_.isValid())
        throw BenchFailure(QStringLiteral("cannot create a temporary folder"));
}

QString BenchContext::scratch_path(const QString& name) const
{
    return scratch_.filePath(name);
}

SampleDiaryPlan BenchContext::large_plan() const
{
    SampleDiaryPlan plan;
    if (quick_) {
        plan.users = 2;
        plan.years = 1;
        plan.photo_share = 0.3;
        plan.photo_pool = 3;
    } else {
        plan.users = 3;
        plan.observers = 3;
        plan.years = 10;
        plan.photo_share = 0.85;
        plan.photo_pool = 60;
    }
    return plan;
}

QString BenchContext::diary(const SampleDiaryPlan& plan)
{
    // An existing file is returned without being opened, so whatever changes a diary's content has
    // to change the plan's key too.
    const QString path = QDir(cache_dir_).filePath(QStringLiteral("sample-%1.db").arg(plan.key()));
    if (QFileInfo::exists(path))
        return path;
    std::fprintf(stderr, "writing the sample diary %s (once; later runs reuse it)\n", qPrintable(path));
    QElapsedTimer clock;
    clock.start();
    // Starts at -1 so that 0% is printed as well. Later calls that round down to the same percent
    // print nothing more.
    int last_percent = -1;
    const SampleDiaryReport report = write_sample_diary(plan, path, [&](qint64 done, qint64 total) {
        const int percent = int(done * 100 / total);
        if (percent % 10 == 0 && percent != last_percent) {
            last_percent = percent;
            std::fprintf(stderr, "  %d%%\n", percent);
        }
    });
    std::fprintf(stderr, "  %lld notes, %lld photos, %s of photos, %.0f s\n", report.notes, report.photos,
                 qPrintable(format_bytes(double(report.photo_bytes))), clock.elapsed() / 1000.0);
    return path;
}

// Takes a copy, so sorting leaves the caller's order alone. An even count averages the middle two:
// 4, 1, 3, 2 gives 2.5. No values give 0.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

Comparison compare_alternating(int rounds, int per_round, const std::function<void(int)>& ours,
                               const std::function<void(int)>& base)
{
    std::vector<double> ours_ms;
    std::vector<double> base_ms;
    auto batch = [&](const std::function<void(int)>& op, std::vector<double>& into) {
        for (int i = 0; i < per_round; ++i) {
            QElapsedTimer timer;
            timer.start();
            op(i);
            into.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    };
    for (int r = 0; r < rounds; ++r) {
        // The side that goes first changes each round (ours, base, base, ours), so neither gains
        // from always running second.
        if (r % 2 == 0) {
            batch(ours, ours_ms);
            batch(base, base_ms);
        } else {
            batch(base, base_ms);
            batch(ours, ours_ms);
        }
    }
    return {median(ours_ms), median(base_ms)};
}

CaseLine time_line(const QString& name, const Comparison& c, Goal goal)
{
    // The unrounded time is kept beside its text, because a goal in milliseconds is judged on it.
    // Side conditions and detail stay at their defaults for the caller to fill in.
    CaseLine line;
    line.name = name;
    line.ours = format_ms(c.ours_ms);
    line.baseline = format_ms(c.base_ms);
    line.ratio = c.ratio();
    line.ours_ms = c.ours_ms;
    line.goal = goal;
    return line;
}

QStringList random_dates(const SampleDiaryPlan& plan, int count, quint64 seed)
{
    SampleRandom rng(seed);
    const QDate first = plan.first_day();
    // Both end days count: the 1st to the 3rd is 2 days apart, plus 1 makes 3.
    const int days = int(first.daysTo(plan.last_day)) + 1;
    QStringList dates;
    // Repeated draws are dropped, so the second condition is what ends the loop when more dates
    // are asked for than the diary has days; the list is then shorter than count.
    while (dates.size() < count && dates.size() < days) {
        const QString date = first.addDays(rng.below(days)).toString(QStringLiteral("yyyy-MM-dd"));
        if (!dates.contains(date))
            dates << date;
    }
    return dates;
}
