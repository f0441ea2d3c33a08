#pragma once

#include "store/diary_backup.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

// Runs one long copy (a backup or a restore) off the GUI thread, so that the
// window keeps painting and saving while a large diary is copied. Progress
// and the end arrive as signals on the GUI thread.
class BackupWorker : public QObject
{
    Q_OBJECT

public:
    using Job = std::function<BackupOutcome(const CopyProgress&)>;

    explicit BackupWorker(QObject* parent = nullptr);
    // Asks a running job to stop and waits for it: a copy is never left
    // running behind a closed window.
    ~BackupWorker() override;

    // False while another job runs.
    bool start(Job job);
    bool running() const { return thread_ != nullptr; }
    // The job stops at its next step and removes what it wrote.
    void cancel() { cancelled_ = true; }
    // Cancels, waits, and returns the job's outcome at once; `finished` is
    // not signalled for it any more.
    BackupOutcome stop();

signals:
    // Thousandths of the work done.
    void progressed(int permille);
    void finished(const BackupOutcome& outcome);

private:
    void end_of_job(int generation);

    std::unique_ptr<QThread> thread_;
    std::atomic<bool> cancelled_{false};
    std::atomic<int> last_permille_{-1};
    BackupOutcome outcome_;
    // Tells the end of the job running now from that of one already stopped.
    int generation_ = 0;
};
