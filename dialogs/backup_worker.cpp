#include "dialogs/backup_worker.h"

#include <QMetaObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

// How long a worker going away waits for a job in the background to stop
// before it lets the job finish alone: a copy step ends well within it,
// an fsync or the removal of a large file does not.
constexpr auto LET_GO_AFTER = std::chrono::milliseconds(30);

// The copy of a large diary reads and writes gigabytes: behind the window,
// it takes the processor and the disk only when the window does not want them.
void yield_to_everything_else()
{
#ifdef Q_OS_LINUX
    // Both apply to the calling thread alone. The disk's lowest class
    // ("idle") is not taken: a copy step that waits for the disk holds the
    // diary's read lock, and a save would wait with it for as long as
    // anything else keeps the disk busy.
    setpriority(PRIO_PROCESS, 0, 19);
    constexpr int IOPRIO_WHO_PROCESS = 1;
    constexpr int IOPRIO_CLASS_BEST_EFFORT = 2;
    constexpr int IOPRIO_CLASS_SHIFT = 13;
    constexpr int LOWEST_LEVEL = 7;
    syscall(SYS_ioprio_set, IOPRIO_WHO_PROCESS, 0, (IOPRIO_CLASS_BEST_EFFORT << IOPRIO_CLASS_SHIFT) | LOWEST_LEVEL);
#endif
}

} // namespace

struct BackupWorker::Run
{
    std::thread thread;
    std::atomic<bool> cancelled{false};
    std::atomic<int> last_permille{-1};
    std::mutex mutex;
    std::condition_variable ended_now;
    // Null once the worker let go of the job.
    BackupWorker* owner = nullptr;
    bool ended = false;
    BackupOutcome outcome;

    // Whether the job ended within `wait`.
    bool wait_for_end(std::chrono::milliseconds wait)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return ended_now.wait_for(lock, wait, [this] { return ended; });
    }
    void wait_for_end()
    {
        std::unique_lock<std::mutex> lock(mutex);
        ended_now.wait(lock, [this] { return ended; });
    }
};

BackupWorker::BackupWorker(QObject* parent, Kind kind)
    : QObject(parent)
    , kind_(kind)
{
}

BackupWorker::~BackupWorker()
{
    if (!run_)
        return;
    if (kind_ == Kind::Watched) {
        stop();
        return;
    }
    cancel();
    if (run_->wait_for_end(LET_GO_AFTER)) {
        run_->thread.join();
        return;
    }
    std::lock_guard<std::mutex> lock(run_->mutex);
    run_->owner = nullptr;
    run_->thread.detach();
}

void BackupWorker::cancel()
{
    if (run_)
        run_->cancelled = true;
}

bool BackupWorker::start(Job job)
{
    if (running())
        return false;
    auto run = std::make_shared<Run>();
    run->owner = this;
    const bool background = kind_ == Kind::Background;
    // The thread holds the run, never the worker: it reaches the worker only
    // through `owner`, under the run's lock.
    run->thread = std::thread([run, job = std::move(job), background] {
        if (background)
            yield_to_everything_else();
        const CopyProgress progress = [&run](qint64 done, qint64 total) {
            const int permille = total > 0 ? int(qBound<qint64>(qint64(0), done * 1000 / total, qint64(1000))) : 0;
            // One signal per thousandth at most: a large copy takes a million steps.
            if (run->last_permille.exchange(permille) != permille) {
                std::lock_guard<std::mutex> lock(run->mutex);
                if (BackupWorker* owner = run->owner)
                    QMetaObject::invokeMethod(owner, [owner, permille] { emit owner->progressed(permille); },
                                              Qt::QueuedConnection);
            }
            return !run->cancelled;
        };
        BackupOutcome outcome = job(progress);
        std::lock_guard<std::mutex> lock(run->mutex);
        run->outcome = std::move(outcome);
        run->ended = true;
        run->ended_now.notify_all();
        if (BackupWorker* owner = run->owner)
            QMetaObject::invokeMethod(owner, [owner, run] { owner->end_of_job(run); }, Qt::QueuedConnection);
    });
    run_ = std::move(run);
    return true;
}

void BackupWorker::end_of_job(const std::shared_ptr<Run>& run)
{
    // The end of a job already stopped, or of one before it.
    if (run != run_)
        return;
    run_->thread.join();
    last_outcome_ = run_->outcome;
    run_.reset();
    emit finished(last_outcome_);
}

BackupOutcome BackupWorker::stop()
{
    if (!run_)
        return last_outcome_;
    cancel();
    run_->wait_for_end();
    run_->thread.join();
    last_outcome_ = run_->outcome;
    run_.reset();
    return last_outcome_;
}
