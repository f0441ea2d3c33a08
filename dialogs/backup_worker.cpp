#include "dialogs/backup_worker.h"

#include <QThread>

BackupWorker::BackupWorker(QObject* parent)
    : QObject(parent)
{
}

BackupWorker::~BackupWorker()
{
    if (running())
        stop();
}

bool BackupWorker::start(Job job)
{
    if (running())
        return false;
    cancelled_ = false;
    last_permille_ = -1;
    const int generation = ++generation_;
    const CopyProgress progress = [this](qint64 done, qint64 total) {
        const int permille = total > 0 ? int(qBound<qint64>(qint64(0), done * 1000 / total, qint64(1000))) : 0;
        // One signal per thousandth at most: a large copy takes a million steps.
        if (last_permille_.exchange(permille) != permille)
            QMetaObject::invokeMethod(this, [this, permille] { emit progressed(permille); }, Qt::QueuedConnection);
        return !cancelled_;
    };
    thread_.reset(QThread::create([this, job = std::move(job), progress, generation] {
        outcome_ = job(progress);
        QMetaObject::invokeMethod(this, [this, generation] { end_of_job(generation); }, Qt::QueuedConnection);
    }));
    thread_->start();
    return true;
}

void BackupWorker::end_of_job(int generation)
{
    if (generation != generation_ || !thread_)
        return;
    thread_->wait();
    thread_.reset();
    emit finished(outcome_);
}

BackupOutcome BackupWorker::stop()
{
    if (!thread_)
        return outcome_;
    cancel();
    thread_->wait();
    thread_.reset();
    ++generation_;
    return outcome_;
}
