// Starting the program. "start": from process start to the first painted,
// idle main window on the decade-long diary, each start a fresh process,
// against the same for the main window built plainly (the same widgets,
// fonts and emoji texts, no style sheet and no diary) on the same platform;
// a minimal Qt Widgets window's start is shown beside them.
// "start-diary-size": the main window built on that diary against an empty
// one, since nothing done at start-up may grow with the diary.
#include "bench_support.h"
#include "first_paint.h"
#include "app/doran_diary_app.h"
#include "app/start_up.h"

#include <QApplication>
#include <QCoreApplication>
#include <QProcess>

#include <cstring>

namespace {

const char* const START_CHILD = "--start-child";
const QByteArray PAINTED = QByteArray(FIRST_PAINT_LINE);

// What the program does from its first line up to the first painted window.
std::unique_ptr<QWidget> program_window(QApplication& app, const QString& diary)
{
    prepare_application(app);
    StartedWindow started = start_main_window(diary);
    return std::move(started.window);
}

double start_ms(const QString& kind, const QString& diary)
{
    QProcess child;
    // The platform's notes on every start would bury the table; they are
    // shown when a start fails.
    child.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    if (kind == QLatin1String("floor"))
        child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/doran-plain-window"), {});
    else if (kind == QLatin1String("minimal"))
        child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/doran-minimal-window"), {});
    else
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(START_CHILD), diary});
    QByteArray out;
    while (!out.contains(PAINTED) && child.waitForReadyRead(60'000))
        out += child.readAllStandardOutput();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    child.waitForFinished(60'000);
    if (!out.contains(PAINTED))
        throw BenchFailure(QStringLiteral("the %1 window never painted in a child process: %2")
                               .arg(kind, QString::fromLocal8Bit(child.readAllStandardError())));
    return ms;
}

QList<CaseLine> start_case(BenchContext& ctx)
{
    const QString large = ctx.diary(ctx.large_plan());
    // The first start pays for the disk and, on an older diary, for the
    // index of mood words; a person pays for that once.
    start_ms(QStringLiteral("ours"), large);
    start_ms(QStringLiteral("floor"), large);
    start_ms(QStringLiteral("minimal"), large);
    std::vector<double> ours;
    std::vector<double> base;
    std::vector<double> minimal;
    for (int r = 0; r < ctx.reps(20, 2); ++r) {
        // Each in turn first, so that none of them always follows another.
        const int first = r % 3;
        for (int k = 0; k < 3; ++k) {
            switch ((first + k) % 3) {
            case 0:
                ours.push_back(start_ms(QStringLiteral("ours"), large));
                break;
            case 1:
                base.push_back(start_ms(QStringLiteral("floor"), large));
                break;
            default:
                minimal.push_back(start_ms(QStringLiteral("minimal"), large));
            }
        }
    }
    CaseLine line = time_line(QStringLiteral("start"), {median(ours), median(base)}, Goal::most(1.2));
    line.detail = QStringLiteral("process start to the first painted idle window, %1 starts each; the floor is "
                                 "the main window built plainly (same widgets, layout, fonts and emoji texts; no "
                                 "style sheet, no diary) in a program of its own; a one-label window: %2 ms (%3x)")
                      .arg(ours.size())
                      .arg(median(minimal), 0, 'f', 1)
                      .arg(median(ours) / median(minimal), 0, 'f', 2);
    return {line};
}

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

QList<CaseLine> start_size_case(BenchContext& ctx)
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
    CaseLine line = time_line(QStringLiteral("start-diary-size"), c, Goal::most(1.20));
    line.detail = QStringLiteral("main window constructed offscreen, %1 times each").arg(ours.size());
    return {line};
}

} // namespace

bool is_start_child(int argc, char* argv[])
{
    return argc == 3 && std::strcmp(argv[1], START_CHILD) == 0;
}

int start_child_main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const std::unique_ptr<QWidget> window = program_window(app, QString::fromLocal8Bit(argv[2]));
    if (!window)
        return 1;
    FirstPaint watch(window.get());
    app.installEventFilter(&watch);
    window->show();
    return app.exec();
}

QList<BenchCase> start_cases()
{
    return {{QStringLiteral("start"), start_case}, {QStringLiteral("start-diary-size"), start_size_case}};
}
