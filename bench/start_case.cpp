// Opening the main window on the decade-long diary against an empty one:
// nothing done at start-up may grow with the diary.
#include "bench_support.h"
#include "app/doran_diary_app.h"

#include <QApplication>

namespace {

double construct_ms(const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    auto window = std::make_unique<DoranDiaryApp>(path);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    window.reset();
    QApplication::processEvents();
    return ms;
}

QList<CaseLine> start_case(BenchContext& ctx)
{
    const QString large = ctx.diary(ctx.large_plan());
    const QString empty = ctx.scratch_path(QStringLiteral("empty.db"));
    { DatabaseManager create(empty); }

    // The first window of a process pays for fonts and styles once.
    construct_ms(empty);
    construct_ms(large);
    std::vector<double> ours;
    std::vector<double> base;
    for (int r = 0; r < ctx.reps(15, 2); ++r) {
        if (r % 2 == 0) {
            ours.push_back(construct_ms(large));
            base.push_back(construct_ms(empty));
        } else {
            base.push_back(construct_ms(empty));
            ours.push_back(construct_ms(large));
        }
    }
    const Comparison c{median(ours), median(base)};
    CaseLine line = time_line(QStringLiteral("start"), c, Goal::most(1.20));
    line.detail = QStringLiteral("main window constructed offscreen, %1 times each").arg(ours.size());
    return {line};
}

} // namespace

QList<BenchCase> start_cases()
{
    return {{QStringLiteral("start"), start_case}};
}
