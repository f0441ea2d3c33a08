/*
 * Runs a worker's job behind a modal dialog and hands its outcome to the caller. The worker's
 * signals move the bar and, at the end, store the outcome and close the dialog. Cancelling only
 * passes a request to the worker, so a cancelled job closes the dialog by the same route as a
 * completed one. The worker is held by reference and must outlive the dialog.
 */
#include "dialogs/backup_progress_dialog.h"

#include "dialogs/paper_dialog.h"
#include "dialogs/backup_worker.h"
#include "uikit/prompts.h"
#include "uikit/spoken_text.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

BackupProgressDialog::BackupProgressDialog(BackupWorker& worker, const QString& title, const QString& text,
                                           QWidget* parent)
    : QDialog(parent)
    , worker_(worker)
{
    QVBoxLayout* layout = paper_dialog_body(*this, title, {QSize(380, 190), std::nullopt, true});
    text_ = new QLabel(text);
    text_->setAlignment(Qt::AlignCenter);
    text_->setWordWrap(true);
    text_->setObjectName(QStringLiteral("backup_progress_text"));
    layout->addWidget(text_);

    bar_ = new QProgressBar;
    // The range matches the worker's thousandths, while %p shows whole percent: a value of 437
    // reads 43%.
    bar_->setRange(0, 1000);
    bar_->setValue(0);
    bar_->setFormat(QStringLiteral("%p%"));
    bar_->setAccessibleName(without_emoji(text));
    bar_->setObjectName(QStringLiteral("backup_progress_bar"));
    layout->addWidget(bar_);
    layout->addSpacing(8);

    cancel_ = new QPushButton(QStringLiteral("취소"));
    cancel_->setObjectName(QStringLiteral("backup_progress_cancel"));
    connect(cancel_, &QPushButton::clicked, this, &BackupProgressDialog::reject);
    layout->addWidget(cancel_);

    connect(&worker_, &BackupWorker::progressed, this, &BackupProgressDialog::show_progress);
    connect(&worker_, &BackupWorker::finished, this, &BackupProgressDialog::end);
    name_decorated_texts(this);
}

void BackupProgressDialog::show_progress(int permille)
{
    bar_->setValue(permille);
}

void BackupProgressDialog::end(const BackupOutcome& outcome)
{
    // Stored before closing, because run_with_progress reads it once the dialog returns. The
    // dialog is accepted even after a cancelled or failed copy, so only the outcome tells how it
    // went.
    outcome_ = outcome;
    accept();
}

void BackupProgressDialog::reject()
{
    if (outcome_) {
        QDialog::reject();
        return;
    }
    // Closed only once the copy has stopped and removed its unfinished file.
    worker_.cancel();
    cancel_->setEnabled(false);
    text_->setText(QStringLiteral("취소하는 중이에요…"));
}

BackupOutcome run_with_progress(QWidget* parent, BackupWorker& worker, const QString& title, const QString& text,
                                const std::function<BackupOutcome(const CopyProgress&)>& job)
{
    // Built before the job starts, so its connections are in place for the first signal.
    BackupProgressDialog dialog(worker, title, text, parent);
    if (!worker.start(job)) {
        BackupOutcome busy;
        busy.status = BackupStatus::Busy;
        busy.reason = QStringLiteral("먼저 시작한 복사가 아직 끝나지 않았습니다.");
        return busy;
    }
    Prompts::current().exec_dialog(dialog);
    if (dialog.outcome())
        return *dialog.outcome();
    // No outcome arrived while the dialog was up: stop() cancels the job and blocks until its
    // thread has ended, so the job never outlives this call.
    return worker.stop();
}
