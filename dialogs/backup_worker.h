#pragma once

#include "store/diary_backup.h"

#include <QObject>

#include <functional>
#include <memory>

// Runs one long copy (a backup or a restore) off the GUI thread, so that the
// window keeps painting and saving while a large diary is copied. Progress
// and the end arrive as signals on the GUI thread.
class BackupWorker : public QObject
{
    Q_OBJECT

public:
    using Job = std::function<BackupOutcome(const CopyProgress&)>;

    enum class Kind {
        // A person watches it with a progress dialog: it runs at full speed,
        // and a worker going away waits for it to stop.
        Watched,
        // Nobody waits for it (the day's automatic copy): it yields the
        // processor and the disk to everything else, and a worker going away
        // (the window closing) asks it to stop but lets it finish on its own.
        // Such a job must leave nothing half done under a name that counts.
        Background,
    };

    explicit BackupWorker(QObject* parent = nullptr, Kind kind = Kind::Watched);
    // Asks a running job to stop. A watched job is waited for: it is never
    // left running behind a closed window. A job in the background is waited
    // for only a moment; whatever it is still doing then (syncing or
    // removing gigabytes) it finishes alone, without this worker.
    ~BackupWorker() override;

    // False while another job runs.
    bool start(Job job);
    bool running() const { return run_ != nullptr; }
    // The job stops at its next step and removes what it wrote.
    void cancel();
    // Cancels, waits, and returns the job's outcome at once; `finished` is
    // not signalled for it any more.
    BackupOutcome stop();

signals:
    // Thousandths of the work done.
    void progressed(int permille);
    void finished(const BackupOutcome& outcome);

private:
    // One job's thread and what it shares with the worker; it outlives the
    // worker when a job in the background is let go.
    struct Run;

    void end_of_job(const std::shared_ptr<Run>& run);

    Kind kind_;
    std::shared_ptr<Run> run_;
    BackupOutcome last_outcome_;
};
