// Waits a person feels while the day's automatic backup of the decade-long
// diary runs behind the main window: picking days, and closing the window.
// The backup is started as the window starts it, by the day's first save,
// into a backup folder of the run's own (the diary is reached through a
// link there, so that the cached diary's folder gets no copies).
#include "bench_support.h"
#include "app/doran_diary_app.h"
#include "uikit/prompts.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <memory>

namespace {

// What a person waits for after picking a day, and after closing the window.
constexpr double PICK_BUDGET_MS = 100.0;
constexpr double CLOSE_BUDGET_MS = 100.0;

// Answers every question at once, as a person who only reads them would.
class SilentPrompts : public Prompts
{
public:
    void message(QWidget*, Icon, const QString&, const QString&) override {}
    int inform_with_offers(QWidget*, const QString&, const QString&, const QStringList&) override { return -1; }
    int choose(QWidget*, const QString&, const QString&, const QStringList& buttons) override
    {
        return int(buttons.size()) - 1;
    }
};

class QuietPrompts
{
public:
    QuietPrompts() { Prompts::install(std::make_unique<SilentPrompts>()); }
    ~QuietPrompts() { Prompts::install(nullptr); }
    QuietPrompts(const QuietPrompts&) = delete;
    QuietPrompts& operator=(const QuietPrompts&) = delete;
};

double elapsed_ms(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Turns the event loop for `ms`, as the window does between a person's clicks.
void idle_for(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
}

// The diary reached through a link in a folder of its own, whose backup
// folder is the run's.
QString linked_diary(BenchContext& ctx, const QString& name)
{
    const QString diary = QFileInfo(ctx.diary(ctx.large_plan())).absoluteFilePath();
    const QString folder = ctx.scratch_path(name);
    QDir().mkpath(folder);
    const QString link = QDir(folder).filePath(QStringLiteral("DoranDiary.db"));
    if (!QFileInfo::exists(link) && !QFile::link(diary, link))
        throw BenchFailure(QStringLiteral("cannot link %1 in %2").arg(diary, folder));
    return link;
}

QStringList files_in_backup_folder(const QString& diary_link)
{
    return QDir(QDir(QFileInfo(diary_link).absolutePath()).filePath(QStringLiteral("백업")))
        .entryList(QDir::Files | QDir::Hidden);
}

bool copy_in_progress(const QString& diary_link)
{
    const QStringList files = files_in_backup_folder(diary_link);
    return std::any_of(files.begin(), files.end(), [](const QString& f) { return f.endsWith(QLatin1String(".part")); });
}

// Waits until what a closed window's copy left behind has gone, so that the
// next measurement does not share the disk with it.
void wait_for_partials_gone(const QString& diary_link)
{
    QElapsedTimer timer;
    timer.start();
    while (copy_in_progress(diary_link)) {
        if (timer.elapsed() > 120'000)
            throw BenchFailure(QStringLiteral("an interrupted copy was never cleared away"));
        QThread::msleep(50);
    }
    // The copy lets go of the backup folder's lock just after.
    QThread::msleep(200);
}

// The days with a photo among random days of the plan, for the first user.
QList<QDate> photo_days(BenchContext& ctx, DatabaseManager& db, qint64 user, int wanted, quint64 seed)
{
    QList<QDate> days;
    for (const QString& date : random_dates(ctx.large_plan(), wanted * 4, seed)) {
        const QDate day = QDate::fromString(date, Qt::ISODate);
        const std::optional<NoteData> note = db.load_note(user, day).note;
        if (note && note->photo_data)
            days << day;
        if (days.size() == wanted)
            break;
    }
    if (days.isEmpty())
        throw BenchFailure(QStringLiteral("no day with a photo in the sample diary"));
    return days;
}

qint64 first_user(DatabaseManager& db)
{
    const QList<NamedEntry> users = db.get_users();
    if (users.isEmpty())
        throw BenchFailure(QStringLiteral("the sample diary has no users"));
    return users.first().id;
}

// Shows the window, moves it to a day with a note and saves that note as it
// is, which starts the day's automatic copy; returns once the copy is
// writing its file.
void start_daily_copy(DoranDiaryApp& window, qint64 user, const QDate& day, const QString& diary_link)
{
    window.navigate_to(user, day);
    if (!window.save_data())
        throw BenchFailure(QStringLiteral("the save that starts the daily copy failed"));
    QElapsedTimer timer;
    timer.start();
    while (!copy_in_progress(diary_link)) {
        if (timer.elapsed() > 30'000)
            throw BenchFailure(QStringLiteral("the daily copy did not start after a save"));
        idle_for(10);
    }
}

double timed_pick(DoranDiaryApp& window, qint64 user, const QDate& day)
{
    QElapsedTimer timer;
    timer.start();
    window.navigate_to(user, day);
    QApplication::processEvents();
    return elapsed_ms(timer);
}

QList<CaseLine> day_pick_during_backup_case(BenchContext& ctx)
{
    const QuietPrompts quiet;
    const QString link = linked_diary(ctx, QStringLiteral("picks-during-backup"));
    auto window = std::make_unique<DoranDiaryApp>(link);
    window->show();
    idle_for(100);
    const qint64 user = first_user(window->diary());
    const QList<QDate> days = photo_days(ctx, window->diary(), user, ctx.reps(40, 6), 47);

    // The same picks at the same pace without a backup, after a first round
    // that brings their pages into memory as the round during it finds them.
    std::vector<double> alone;
    for (int round = 0; round < 2; ++round) {
        for (const QDate& day : days) {
            const double ms = timed_pick(*window, user, day);
            if (round == 1)
                alone.push_back(ms);
            idle_for(50);
        }
    }

    start_daily_copy(*window, user, days.first(), link);
    idle_for(500);
    std::vector<double> during;
    for (const QDate& day : days) {
        if (!copy_in_progress(link))
            break;
        during.push_back(timed_pick(*window, user, day));
        idle_for(150);
    }
    const bool still_copying = copy_in_progress(link);
    window.reset();
    wait_for_partials_gone(link);
    // The quick run's diary of a year may be copied within the picks.
    if (during.empty() || (!ctx.quick() && (qsizetype(during.size()) < days.size() || !still_copying)))
        throw BenchFailure(QStringLiteral("the copy ended before the picks did"));

    const double slowest = *std::max_element(during.begin(), during.end());
    const double slowest_alone = *std::max_element(alone.begin(), alone.end());
    CaseLine line;
    line.name = QStringLiteral("day-pick-during-backup");
    line.ours = format_ms(slowest);
    line.baseline = format_ms(slowest_alone);
    line.ratio = slowest / slowest_alone;
    line.ours_ms = slowest;
    line.goal = Goal::within_ms(PICK_BUDGET_MS);
    line.detail = QStringLiteral("the slowest of %1 days with a photo picked in the main window while the day's "
                                 "automatic copy of the %2 diary runs (median %3), against the same picks without "
                                 "it (median %4)")
                      .arg(during.size())
                      .arg(format_bytes(double(QFileInfo(QFileInfo(link).symLinkTarget()).size())),
                           format_ms(median(during)), format_ms(median(alone)));
    return {line};
}

QList<CaseLine> close_during_backup_case(BenchContext& ctx)
{
    const QuietPrompts quiet;
    const QString link = linked_diary(ctx, QStringLiteral("close-during-backup"));
    const auto close_window = [](std::unique_ptr<DoranDiaryApp>& window) {
        QElapsedTimer timer;
        timer.start();
        window->close();
        window.reset();
        return elapsed_ms(timer);
    };

    std::vector<double> alone;
    std::vector<double> during;
    // Closed a moment into the copy, and once it is well under way.
    const QList<int> moments = ctx.quick() ? QList<int>{200} : QList<int>{300, 3000, 8000};
    for (const int moment : moments) {
        auto window = std::make_unique<DoranDiaryApp>(link);
        window->show();
        idle_for(100);
        const qint64 user = first_user(window->diary());
        alone.push_back(close_window(window));

        window = std::make_unique<DoranDiaryApp>(link);
        window->show();
        idle_for(100);
        start_daily_copy(*window, user, photo_days(ctx, window->diary(), user, 1, 53).first(), link);
        idle_for(moment);
        if (!copy_in_progress(link) && !ctx.quick())
            throw BenchFailure(QStringLiteral("the copy ended before the window was closed"));
        const bool was_copying = copy_in_progress(link);
        during.push_back(close_window(window));
        wait_for_partials_gone(link);
        // The copy never finished, so none may be named like one.
        for (const QString& file : files_in_backup_folder(link)) {
            if (was_copying && file.endsWith(QLatin1String(".db")))
                throw BenchFailure(QStringLiteral("a closed window's copy was kept as %1").arg(file));
        }
    }
    const double slowest = *std::max_element(during.begin(), during.end());
    const double slowest_alone = *std::max_element(alone.begin(), alone.end());
    CaseLine line;
    line.name = QStringLiteral("close-during-backup");
    line.ours = format_ms(slowest);
    line.baseline = format_ms(slowest_alone);
    line.ratio = slowest / slowest_alone;
    line.ours_ms = slowest;
    line.goal = Goal::within_ms(CLOSE_BUDGET_MS);
    QStringList each;
    for (size_t i = 0; i < during.size(); ++i)
        each << QStringLiteral("%1 after %2 ms").arg(format_ms(during[i])).arg(moments.at(qsizetype(i)));
    line.detail = QStringLiteral("the main window closed and gone while the day's automatic copy runs (%1), "
                                 "against closing it without a copy")
                      .arg(each.join(QStringLiteral(", ")));
    return {line};
}

} // namespace

QList<BenchCase> wait_cases()
{
    return {
        {QStringLiteral("day-pick-during-backup"), day_pick_during_backup_case},
        {QStringLiteral("close-during-backup"), close_during_backup_case},
    };
}
