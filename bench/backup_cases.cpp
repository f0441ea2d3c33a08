// The backup of the decade-long diary: how long the whole copy takes against
// copying the file's bytes, and how long a save takes while it runs.
#include "bench_support.h"
#include "store/database_manager.h"
#include "store/diary_backup.h"
#include "store/file_sync.h"

#include <QDate>
#include <QFile>
#include <QSemaphore>
#include <QThread>

#include <algorithm>
#include <atomic>

namespace {

// A save may wait this long at most, backup or not.
constexpr double SAVE_BUDGET_MS = 100.0;

double elapsed_ms(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// The floor: the file's bytes read and written in large blocks, then synced.
void plain_copy(const QString& from, const QString& to)
{
    QFile::remove(to);
    if (!QFile::copy(from, to) || !sync_file(to))
        throw BenchFailure(QStringLiteral("cannot copy %1 to %2").arg(from, to));
}

QList<CaseLine> backup_case(BenchContext& ctx)
{
    const SampleDiaryPlan plan = ctx.large_plan();
    const QString diary = ctx.diary(plan);
    const QString ours_target = ctx.scratch_path(QStringLiteral("backup.db"));
    const QString plain_target = ctx.scratch_path(QStringLiteral("plain.db"));
    const DiaryBackup backup(diary);

    // Each side once before timing, so both find the diary in the page cache.
    std::vector<double> ours;
    std::vector<double> base;
    for (int r = 0; r < ctx.reps(2, 1) + 1; ++r) {
        // Both sides write to a name that is free, as the daily copy does:
        // freeing the last round's six gigabytes is not part of either.
        QFile::remove(ours_target);
        QElapsedTimer timer;
        timer.start();
        const BackupOutcome outcome = backup.make_copy_to(ours_target);
        const double ours_ms = elapsed_ms(timer);
        if (outcome.status != BackupStatus::Done)
            throw BenchFailure(QStringLiteral("the backup failed: %1").arg(outcome.reason));
        timer.restart();
        plain_copy(diary, plain_target);
        const double base_ms = elapsed_ms(timer);
        if (r > 0) {
            ours.push_back(ours_ms);
            base.push_back(base_ms);
        }
        QFile::remove(plain_target);
    }
    if (QFileInfo(ours_target).size() != QFileInfo(diary).size())
        throw BenchFailure(QStringLiteral("the copy is not the size of the diary"));
    QFile::remove(ours_target);
    const Comparison c{median(ours), median(base)};
    // SQLite reads and writes each 4 KiB page with a call of its own, and the
    // check reads the copy once more, where the system copies in large
    // blocks: five times the floor is what that costs on the reference machine.
    CaseLine line = time_line(QStringLiteral("backup"), c, Goal::most(5.0));
    line.detail = QStringLiteral("%1 of diary: online backup in steps, quick_check of the copy, sync, rename, "
                                 "against a plain copy of the bytes and a sync; %2 times each")
                      .arg(format_bytes(double(QFileInfo(diary).size())))
                      .arg(ours.size());
    return {line};
}

// Saves made one after another while the backup runs on a thread of its own,
// as the window runs it; each save is timed alone. The same notes are saved
// again with the content they have, so the cached diary stays the same.
QList<CaseLine> backup_save_case(BenchContext& ctx)
{
    const SampleDiaryPlan plan = ctx.large_plan();
    const QString diary = ctx.diary(plan);
    DatabaseManager db(diary);
    const qint64 user = db.get_users().value(0).id;
    std::vector<NoteData> notes;
    for (int k = 0; k < 20; ++k) {
        if (const std::optional<NoteData> note = db.load_note(user, plan.last_day.addDays(-k * 37)).note)
            notes.push_back(*note);
    }
    if (notes.empty())
        throw BenchFailure(QStringLiteral("no notes to save in %1").arg(diary));
    auto save = [&](int i) {
        const NoteData& n = notes.at(size_t(i) % notes.size());
        QElapsedTimer timer;
        timer.start();
        if (!save_replacing(db, user, n))
            throw BenchFailure(QStringLiteral("a save failed on %1").arg(n.stored_date));
        return elapsed_ms(timer);
    };

    std::vector<double> alone;
    for (int i = 0; i < 10; ++i)
        alone.push_back(save(i));

    BackupSettings settings;
    // Every save starts the copy again; the saves stop long before this.
    settings.copy.max_restarts = 1000;
    const DiaryBackup backup(diary, settings);
    const QString target = ctx.scratch_path(QStringLiteral("backup-during-saves.db"));
    QSemaphore started;
    std::atomic<bool> running{true};
    std::atomic<int> restarts{0};
    BackupOutcome outcome;
    QElapsedTimer backup_timer;
    backup_timer.start();
    std::unique_ptr<QThread> worker(QThread::create([&] {
        qint64 last_done = -1;
        outcome = backup.make_copy_to(target, [&](qint64 done, qint64 total) {
            // The check of the finished copy reports one step of one.
            if (total <= 1)
                return true;
            if (last_done < 0)
                started.release();
            else if (done < last_done)
                ++restarts;
            last_done = done;
            return true;
        });
        running = false;
    }));
    worker->start();
    started.acquire();

    // A save every 50 ms while the copy runs, ten at most: a person saves
    // far less often, and each save starts the copy again.
    std::vector<double> during;
    for (int i = 0; i < 10 && running; ++i) {
        QThread::msleep(50);
        if (running)
            during.push_back(save(i));
    }
    worker->wait();
    const double backup_ms = elapsed_ms(backup_timer);
    QFile::remove(target);
    if (outcome.status != BackupStatus::Done)
        throw BenchFailure(QStringLiteral("the backup during saves failed: %1").arg(outcome.reason));
    if (during.empty())
        throw BenchFailure(QStringLiteral("the backup was over before the first save"));

    const double longest = *std::max_element(during.begin(), during.end());
    const double longest_alone = *std::max_element(alone.begin(), alone.end());
    // The floor is the same saves with no copy running; the goal is the
    // wait a save may have, on our time alone.
    CaseLine line = time_line(QStringLiteral("backup-save"), {longest, longest_alone}, Goal::within_ms(SAVE_BUDGET_MS));
    line.detail = QStringLiteral("longest of %1 saves while the backup ran (median %2), against the longest of the "
                                 "same saves with no copy running (median %3); the backup took %4 with %5 new "
                                 "starts")
                      .arg(during.size())
                      .arg(format_ms(median(during)), format_ms(median(alone)), format_ms(backup_ms))
                      .arg(restarts.load());
    return {line};
}

} // namespace

QList<BenchCase> backup_cases()
{
    return {{QStringLiteral("backup"), backup_case}, {QStringLiteral("backup-save"), backup_save_case}};
}
