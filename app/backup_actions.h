#pragma once

#include "store/diary_backup.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

class BackupWorker;
class DatabaseManager;
class QWidget;

// What the main window offers around safe copies of its diary, in a few
// calls: the day's automatic copy after a save, File → "백업 만들기…" and
// File → "백업에서 복원…". It works on whatever file the window's store has
// open at the time of each call.
//
// Wiring: call after_successful_save() after each save that succeeded; show
// `notice` once in the status bar (and `automatic_progress` quietly, if at
// all); connect the two menu entries; on `diary_replaced` refill the form
// from the store (it has already been reopened on the restored file).
class BackupActions : public QObject
{
    Q_OBJECT

public:
    BackupActions(QWidget* window, DatabaseManager& db, const BackupSettings& settings = {});
    ~BackupActions() override;

    // The program's clock; tests set their own.
    void set_clock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }

    // Starts the day's automatic copy of the diary open now in the
    // background, once a day for each diary file: when it has no copy of
    // today yet and none was tried today. While the copy of another diary
    // runs, this one's waits for it. Never asks anything; the result comes
    // as one `notice`.
    void after_successful_save();
    bool automatic_copy_running() const;

    // File → "백업 만들기…": asks where (default "{diary}-백업-{날짜}.db"
    // beside the diary), copies with progress and cancel, and says where
    // the copy went.
    void make_backup_on_request();

    // Before a note is deleted: copies the diary into the backup folder as
    // "…-지우기-전.db", which "백업에서 복원…" lists, with progress (no
    // question where). The copy's path; none, when it was not made, after
    // saying why.
    std::optional<QString> make_copy_before_change();
    // Before another diary is merged into this one: the same, as
    // "…-합치기-전.db". None when it was not made (after saying why): then
    // nothing may be merged.
    std::optional<QString> make_copy_before_merge();

    // File → "백업에서 복원…": lists the copies, or takes any diary file,
    // confirms, restores with progress, reopens the store on the restored
    // diary and signals `diary_replaced`. True when the diary was replaced.
    bool restore_from_backup();

signals:
    // One line for the status bar, about the automatic copy.
    void notice(const QString& text);
    // Percent done of the automatic copy while it runs; -1 when it ended.
    void automatic_progress(int percent);
    // The diary file was replaced and the store reopened on it.
    void diary_replaced();

private:
    void start_daily_copy(const QString& diary);
    void automatic_copy_ended(const BackupOutcome& outcome);
    bool confirm_restore(const QString& chosen, const BackupEntry* entry);
    void report_restore(const BackupOutcome& outcome);
    // A kept copy before a deletion or a merge, with progress, saying why
    // when none was made.
    std::optional<QString> make_kept_copy(bool merge);

    QWidget* window_;
    DatabaseManager& db_;
    BackupSettings settings_;
    std::function<QDateTime()> clock_;
    BackupWorker* automatic_ = nullptr;
    BackupWorker* on_request_ = nullptr;
    // For each diary file (where its links lead), the day its automatic
    // copy was last tried: a skipped copy is said once a day, not after
    // every save, and a diary opened after another still gets its own.
    QHash<QString, QDate> tried_on_;
    // The file whose copy runs now, and those waiting for it to end.
    QString copying_;
    QStringList waiting_;
};
