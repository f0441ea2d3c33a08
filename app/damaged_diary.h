#pragma once

#include <QObject>

class BackupWorker;
class DatabaseManager;
class QWidget;

// What the window does about a damaged diary. The store keeps such a diary
// open for reading only; this tells the person so, once for each time the
// damage is found (at opening, or by whatever operation met it), and offers
// to go back to the newest automatic copy. The damaged file is never deleted:
// the restore keeps it in the backup folder as "…-복원-전.db".
class DamagedDiary : public QObject
{
    Q_OBJECT

public:
    DamagedDiary(QWidget* window, DatabaseManager& db);

    // Call whenever the store has (re)opened a diary: a diary that opened
    // damaged is told about as soon as the window is idle. Damage met later
    // by any operation is told the same way, after that operation.
    void opened();
    // For an operation about to write: false when the diary can be written.
    // Otherwise says that nothing was written, with the offer, and gives
    // true; what the form holds stays there.
    bool refuses_writing();

signals:
    // The diary was replaced by its newest copy and the store reopened on it.
    void restored();

private:
    void tell_when_idle();
    void tell(bool after_a_save);
    bool restore_newest(const QString& copy);

    QWidget* window_;
    DatabaseManager& db_;
    BackupWorker* worker_;
    bool told_ = false;
    bool waiting_ = false;
};
