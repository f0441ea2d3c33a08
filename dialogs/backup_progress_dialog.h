#pragma once

#include "store/diary_backup.h"

#include <QDialog>

#include <optional>

class BackupWorker;
class QLabel;
class QProgressBar;
class QPushButton;

// Shows how far a copy on the worker has come, with a cancel button. It
// closes itself when the copy ends; cancelling (the button, Esc, or the
// window's close box) asks the copy to stop and waits for it to have
// cleaned up before it closes.
class BackupProgressDialog : public QDialog
{
    Q_OBJECT

public:
    BackupProgressDialog(BackupWorker& worker, const QString& title, const QString& text,
                         QWidget* parent = nullptr);

    // The outcome, once the copy has ended.
    const std::optional<BackupOutcome>& outcome() const { return outcome_; }
    QProgressBar* bar() const { return bar_; }
    QPushButton* cancel_button() const { return cancel_; }

    void reject() override;

private:
    void show_progress(int permille);
    void end(const BackupOutcome& outcome);

    BackupWorker& worker_;
    QLabel* text_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QPushButton* cancel_ = nullptr;
    std::optional<BackupOutcome> outcome_;
};

// Starts `job` on the worker, shows its progress modally (through the
// prompts seam) and returns how it ended. Should the dialog be closed
// before the end (or a test's prompts answer at once), the job is
// cancelled.
BackupOutcome run_with_progress(QWidget* parent, BackupWorker& worker, const QString& title, const QString& text,
                                const std::function<BackupOutcome(const CopyProgress&)>& job);
