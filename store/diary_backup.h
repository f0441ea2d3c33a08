#pragma once

#include "store/backup_plan.h"
#include "store/database_copy.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class ExclusiveLock;

struct BackupSettings
{
    CopyOptions copy;
    RetentionRules retention;
    // Room that must stay free beyond the copy itself, so that a backup
    // never leaves the disk without space for the next save of the diary.
    qint64 free_space_margin = qint64(64) << 20;
};

enum class BackupStatus {
    Done,
    // Today's automatic copy is already there.
    NotDue,
    // Another copy of the program, run by this user, is writing or
    // restoring a copy of this diary.
    Busy,
    // Skipped: the disk has less room than the copy needs (or filled up
    // while it was written). Nothing was changed.
    NotEnoughSpace,
    Cancelled,
    Failed,
    // The copy's own check found damaged pages, and so does a check of the
    // diary: the diary file itself is damaged. Nothing was deleted.
    DiaryDamaged,
};

struct BackupOutcome
{
    BackupStatus status = BackupStatus::Failed;
    // The copy made; after a restore, the copy of the diary as it was before.
    QString path;
    // Why nothing was made, in words for the user (SQLite's or the system's
    // own reason inside); for a damaged diary, SQLite's account of the damage.
    QString reason;
    // When there was not enough room: what the copy needed, and what was free.
    qint64 needed = 0;
    qint64 available = 0;
    // Older automatic copies deleted once the new one was checked.
    QStringList deleted;
};

// One copy that can be restored, as the restore dialog lists it.
struct BackupEntry
{
    enum class Kind { Automatic, BeforeRestore, BeforeDelete, BeforeMerge };
    QString path;
    Kind kind = Kind::Automatic;
    QDateTime taken;
    int number = 0;
    qint64 size = 0;
    qint64 notes = -1; // -1: the copy cannot be read
};

// Safe copies of one diary file. A copy is written with SQLite's online
// backup on a connection of its own, under a temporary name in the folder
// it is meant for; it is checked, synced to the disk, and only then given
// its name, so a crash or a full disk never leaves half a copy under a real
// name, and old copies are deleted only after a new one is whole. The
// operations take long on a large diary: they may run on any thread (one at
// a time per object), report progress, and stop when asked. The diary
// itself may be saved to meanwhile, by this process or another.
class DiaryBackup
{
public:
    explicit DiaryBackup(const QString& diary_path, const BackupSettings& settings = {});

    const BackupNames& names() const { return names_; }
    const BackupSettings& settings() const { return settings_; }

    // Whether the day's automatic copy is there: the automatic copy made
    // last is dated that day. (A copy dated later, by a clock that ran
    // ahead, is not that day's copy.)
    bool made_on(const QDate& day) const;
    // The automatic copies, the newest made first.
    QList<StoredCopy> automatic_copies() const;
    // The automatic copies and the diaries kept before a restore, the
    // newest made first, each with its notes counted (which reads every
    // copy a little).
    QList<BackupEntry> list_copies() const;

    // The day's automatic copy, when there is none yet for the day of `now`;
    // then the copies that the retention rules no longer keep are deleted,
    // never the one just made. Leftovers of a copy interrupted earlier are
    // removed first.
    BackupOutcome make_daily_copy(const QDateTime& now, const CopyProgress& progress = {}) const;
    // A copy made before a change that only a restore can undo (a note
    // deleted), as "…-지우기-전.db" in the backup folder: listed for
    // restoring with its time, made whenever asked, never deleted by the
    // retention rules, and no day's automatic copy.
    BackupOutcome make_copy_before_change(const QDateTime& now, const CopyProgress& progress = {}) const;
    // The same before another diary is merged into this one, as
    // "…-합치기-전.db": the merge can only be undone by a restore.
    BackupOutcome make_copy_before_merge(const QDateTime& now, const CopyProgress& progress = {}) const;
    // A copy at a place the user chose; a file there is replaced.
    BackupOutcome make_copy_to(const QString& target, const CopyProgress& progress = {}) const;

    // Replaces the diary by the diary at `source`, which is first copied
    // beside it and checked like any diary the program opens, and keeps the
    // diary as it was as "…-복원-전.db" in the backup folder. Until the
    // replacement, which is one rename, the diary is untouched; `source` is
    // never changed. A diary reached by a symbolic link stays a link: the
    // file it leads to is replaced. Progress is reported in thousandths. The caller must
    // reopen the diary afterwards: a connection opened before still reads the
    // file that was replaced.
    BackupOutcome restore_from(const QString& source, const QDateTime& now, const CopyProgress& progress = {}) const;

private:
    // Nothing was made, for the reason given.
    static BackupOutcome failed(const QString& reason);
    // Copies the diary to `final_path` (to the file it leads to, should it
    // be a link) through a temporary file: copy, check, sync, rename, sync
    // the folder. With `accept_damage` a copy whose pages do not pass the
    // check is kept all the same (the diary as it was before a restore,
    // damage and all); otherwise the diary is checked in turn.
    BackupOutcome write_copy(const QString& source, const QString& final_path, const CopyProgress& progress,
                             bool accept_damage = false) const;
    // The outcome NotEnoughSpace when `folder` has less than `bytes` and the margin free.
    bool has_room(const QString& folder, qint64 bytes, BackupOutcome& outcome) const;
    // Makes the backup folder and takes its lock (held by `lock` until it
    // goes), then clears what an interrupted copy left; or the outcome to
    // give instead.
    std::optional<BackupOutcome> take_folder(ExclusiveLock& lock) const;
    void remove_leftovers() const;
    // A copy under `name(now, number)` in the backup folder, kept until removed by hand.
    BackupOutcome make_kept_copy(QString (BackupNames::*name)(const QDateTime&, int) const, const QDateTime& now,
                                 const CopyProgress& progress) const;
    // The number the next copy is given: one more than any copy's.
    int next_number() const;

    BackupNames names_;
    BackupSettings settings_;
};
