/*
 * Makes, names, lists and thins out copies of one diary file. The daily copy and the copies kept
 * before a change take the backup folder's lock first, clear leftovers, pick the next number and
 * then hand over to write_copy; a copy to a chosen place goes to write_copy without lock or
 * number. What exists is read from the folder's file names at each call, since the object holds
 * just its names and settings. Results travel as a BackupOutcome, and StoreErrors met while
 * copying or checking are turned into one inside write_copy.
 */
#include "store/diary_backup.h"

#include "store/file_sync.h"
#include "store/store_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStorageInfo>

#include <sqlite3.h>

namespace {

QString file_name_of(const QString& path)
{
    return QFileInfo(path).fileName();
}

// Used for partial copies: the journal belongs to the partial file and would otherwise stay behind
// under its name. A file that is not there is no error, as the results are ignored.
void remove_with_journal(const QString& path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

// SI units count in thousands, with one decimal: 67,108,864 bytes read as about 67.1 MB, not 64.
QString in_words(qint64 bytes)
{
    return QLocale(QLocale::Korean).formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

// Everything in the backup folder, hidden files too (a diary ".일기.db"
// has hidden copies), read by name and never matched against a pattern.
QFileInfoList folder_files(const QString& folder)
{
    // A folder that does not exist yet gives an empty list, so before the first copy the callers
    // simply find nothing.
    return QDir(folder).entryInfoList(QDir::Files | QDir::Hidden);
}

} // namespace

BackupOutcome DiaryBackup::failed(const QString& reason)
{
    BackupOutcome outcome;
    outcome.status = BackupStatus::Failed;
    outcome.reason = reason;
    return outcome;
}

DiaryBackup::DiaryBackup(const QString& diary_path, const BackupSettings& settings)
    : names_(diary_path)
    , settings_(settings)
{
}

// Looks at the copy made last and at no other. If that one is dated the 5th and the 3rd is asked
// for, the answer is false, even with a copy of the 3rd further down the list.
bool DiaryBackup::made_on(const QDate& day) const
{
    const QList<StoredCopy> copies = automatic_copies();
    return !copies.isEmpty() && copies.first().taken.date() == day;
}

QList<StoredCopy> DiaryBackup::automatic_copies() const
{
    QList<StoredCopy> copies;
    for (const QFileInfo& file : folder_files(names_.folder())) {
        const std::optional<CopyName> name = names_.read(file.fileName());
        if (name && name->kind == CopyName::Kind::Automatic)
            copies.append({file.absoluteFilePath(), name->taken, file.size(), name->number});
    }
    sort_newest_made_first(copies);
    return copies;
}

QList<BackupEntry> DiaryBackup::list_copies() const
{
    QList<BackupEntry> entries;
    for (const QFileInfo& file : folder_files(names_.folder())) {
        const std::optional<CopyName> name = names_.read(file.fileName());
        if (!name)
            continue;
        BackupEntry entry;
        // A kind without a case here would be listed as Automatic, the default of BackupEntry, so
        // a new kind of name needs its own case.
        switch (name->kind) {
        case CopyName::Kind::Automatic:
            entry.kind = BackupEntry::Kind::Automatic;
            break;
        case CopyName::Kind::BeforeRestore:
            entry.kind = BackupEntry::Kind::BeforeRestore;
            break;
        case CopyName::Kind::BeforeDelete:
            entry.kind = BackupEntry::Kind::BeforeDelete;
            break;
        case CopyName::Kind::BeforeMerge:
            entry.kind = BackupEntry::Kind::BeforeMerge;
            break;
        }
        entry.taken = name->taken;
        entry.number = name->number;
        entry.path = file.absoluteFilePath();
        entry.size = file.size();
        entry.notes = count_notes(entry.path);
        entries << entry;
    }
    sort_newest_made_first(entries);
    return entries;
}

// Counts every kind of copy in one sequence and never fills gaps: numbers 3 and 7 give 8, an empty
// folder gives 1. Both callers hold the folder's lock, or two programs could pick the same number.
int DiaryBackup::next_number() const
{
    int highest = 0;
    for (const QFileInfo& file : folder_files(names_.folder())) {
        if (const std::optional<CopyName> name = names_.read(file.fileName()))
            highest = qMax(highest, name->number);
    }
    return highest + 1;
}

bool DiaryBackup::has_room(const QString& folder, qint64 bytes, BackupOutcome& outcome) const
{
    QStorageInfo storage(folder);
    storage.refresh();
    // With the default margin of 67,108,864 bytes, a diary of 10,000,000 bytes needs 77,108,864
    // free.
    const qint64 needed = bytes + settings_.free_space_margin;
    // When the system cannot tell about the storage, the copy is tried anyway; a disk that then
    // fills up is caught in write_copy as SQLITE_FULL.
    if (!storage.isValid() || storage.bytesAvailable() >= needed)
        return true;
    outcome.status = BackupStatus::NotEnoughSpace;
    outcome.needed = needed;
    outcome.available = storage.bytesAvailable();
    outcome.reason = QStringLiteral("저장 공간이 부족합니다 (필요: %1, 남은 공간: %2)")
                         .arg(in_words(needed), in_words(outcome.available));
    return false;
}

// An empty result means the lock is held and the caller may go on; otherwise the outcome inside is
// the caller's answer.
std::optional<BackupOutcome> DiaryBackup::take_folder(ExclusiveLock& lock) const
{
    if (!QDir().mkpath(names_.folder()))
        return failed(QStringLiteral("백업 폴더를 만들 수 없습니다: %1").arg(QDir::toNativeSeparators(names_.folder())));
    if (lock.try_lock()) {
        // Only under the lock: without it, the partial file another program is writing right now
        // would pass for a leftover.
        remove_leftovers();
        return std::nullopt;
    }
    // A failed try without an error text means that someone else holds the lock, which is Busy and
    // not Failed.
    if (!lock.error().isEmpty()) {
        return failed(QStringLiteral("백업 폴더에 쓸 수 없습니다: %1 (%2)")
                          .arg(QDir::toNativeSeparators(names_.folder()), lock.error()));
    }
    BackupOutcome busy;
    busy.status = BackupStatus::Busy;
    busy.reason = QStringLiteral("다른 도란일기 창이 지금 백업을 만들고 있습니다.");
    return busy;
}

void DiaryBackup::remove_leftovers() const
{
    QDir folder(names_.folder());
    for (const QFileInfo& file : folder_files(names_.folder())) {
        if (names_.is_leftover(file.fileName()))
            folder.remove(file.fileName());
    }
    for (const QString& partial : names_.restore_partials())
        remove_with_journal(partial);
}

BackupOutcome DiaryBackup::write_copy(const QString& source, const QString& final_path,
                                      const CopyProgress& progress, bool accept_damage) const
{
    BackupOutcome outcome;
    // Following the link first makes the rename replace the file it leads to. The partial file
    // then lies in that same folder, so giving it its name stays a rename within one folder.
    const QString target = link_target(final_path);
    const QString folder = QFileInfo(target).absolutePath();
    if (!has_room(folder, bytes_on_disk(source), outcome))
        return outcome;
    const QString partial = target + BackupNames::partial_suffix();
    try {
        if (copy_database(source, partial, settings_.copy, progress) == CopyEnd::Cancelled) {
            outcome.status = BackupStatus::Cancelled;
            return outcome;
        }
        bool whole = false;
        try {
            // False means that the check was stopped through `progress`, which ends as Cancelled
            // below; damage arrives as an exception.
            whole = check_copy(partial, progress);
        } catch (const StoreError& e) {
            // SQLite's extended codes keep the primary code in the low byte: SQLITE_CORRUPT_VTAB
            // is 267, and 267 & 0xff is 11, SQLITE_CORRUPT. Other errors are thrown on even when
            // damage is accepted.
            if (!accept_damage || (e.code() & 0xff) != SQLITE_CORRUPT)
                throw;
            whole = true;
        }
        // A copy asked to stop after its last step is not named either.
        if (!whole || (progress && !progress(1, 1))) {
            remove_with_journal(partial);
            outcome.status = BackupStatus::Cancelled;
            return outcome;
        }
    } catch (const StoreError& e) {
        remove_with_journal(partial);
        if ((e.code() & 0xff) == SQLITE_FULL) {
            // Called for the figures it fills in, not for its answer. If there is room again by
            // now, `needed` and `available` stay 0, while status and reason are set here in either
            // case.
            has_room(folder, bytes_on_disk(source), outcome);
            outcome.status = BackupStatus::NotEnoughSpace;
            outcome.reason = QStringLiteral("저장 공간이 부족합니다 (%1)").arg(e.message());
            return outcome;
        }
        // The copy holds the diary's pages as they are: when its check
        // fails, so does the diary's own, unless the copy was spoilt on its
        // way to the disk.
        if (!accept_damage && tells_of_damage(e)) {
            if (const std::optional<QString> damage = damage_of(source, progress)) {
                outcome.status = BackupStatus::DiaryDamaged;
                outcome.reason = QStringLiteral("일기 파일이 손상되었습니다 (%1)").arg(*damage);
                return outcome;
            }
        }
        return failed(describe_copy_error(e));
    }
    // A journal or log left by whatever file had this name before would be
    // played back into the copy the next time it is opened.
    for (const char* tail : {"-journal", "-wal", "-shm"})
        QFile::remove(target + QLatin1String(tail));
    QString error;
    // The contents must be on the disk before the rename, or a power cut could leave the final
    // name on a file whose pages never arrived.
    if (!sync_file(partial, &error) || !replace_file(partial, target, &error)) {
        remove_with_journal(partial);
        return failed(QStringLiteral("%1: %2").arg(file_name_of(final_path), error));
    }
    // The copy is under its name now; should the folder not reach the disk,
    // a power cut takes the name back, which is as if it had not been made.
    sync_folder(folder);
    outcome.status = BackupStatus::Done;
    outcome.path = final_path;
    return outcome;
}

BackupOutcome DiaryBackup::make_daily_copy(const QDateTime& now, const CopyProgress& progress) const
{
    BackupOutcome outcome;
    outcome.status = BackupStatus::NotDue;
    // Asked before the lock is taken, so on a day that has its copy already neither the folder nor
    // the leftovers are touched.
    if (made_on(now.date()))
        return outcome;
    // Held until the method returns, so it also covers choosing the number and deleting the old
    // copies.
    ExclusiveLock lock(names_.lock_file());
    if (const std::optional<BackupOutcome> not_now = take_folder(lock))
        return *not_now;
    // Another copy of the program may have made it while this one waited.
    if (made_on(now.date()))
        return outcome;

    outcome = write_copy(names_.diary(), names_.automatic(now, next_number()), progress);
    if (outcome.status != BackupStatus::Done)
        return outcome;
    // The folder is read anew here, so the copy just made is among those the retention rules
    // weigh.
    const QList<StoredCopy> doomed =
        copies_to_delete(automatic_copies(), now.date(), bytes_on_disk(names_.diary()), settings_.retention);
    for (const StoredCopy& old : doomed) {
        // A copy that cannot be removed is left out of `deleted` and does not turn the finished
        // backup into a failure.
        if (file_name_of(old.path) != file_name_of(outcome.path) && QFile::remove(old.path))
            outcome.deleted << old.path;
    }
    if (!outcome.deleted.isEmpty())
        sync_folder(names_.folder());
    return outcome;
}

BackupOutcome DiaryBackup::make_copy_before_change(const QDateTime& now, const CopyProgress& progress) const
{
    return make_kept_copy(&BackupNames::before_delete, now, progress);
}

BackupOutcome DiaryBackup::make_copy_before_merge(const QDateTime& now, const CopyProgress& progress) const
{
    return make_kept_copy(&BackupNames::before_merge, now, progress);
}

// `name` points to the BackupNames method that forms the file name, which is all that differs
// between the two kinds of kept copy. No retention step follows.
BackupOutcome DiaryBackup::make_kept_copy(QString (BackupNames::*name)(const QDateTime&, int) const,
                                          const QDateTime& now, const CopyProgress& progress) const
{
    ExclusiveLock lock(names_.lock_file());
    if (const std::optional<BackupOutcome> not_now = take_folder(lock))
        return *not_now;
    return write_copy(names_.diary(), (names_.*name)(now, next_number()), progress);
}

BackupOutcome DiaryBackup::make_copy_to(const QString& target, const CopyProgress& progress) const
{
    const QString path = QFileInfo(target).absoluteFilePath();
    // write_copy removes the journal and log beside its target and renames over it, which on the
    // open diary would pull the file away from under its connections.
    if (same_file(path, names_.diary()))
        return failed(QStringLiteral("지금 쓰고 있는 일기 파일에는 백업을 쓸 수 없습니다"));
    // Renaming over a device or a pipe would put a file in its place.
    if (const QString kind = not_a_regular_file(path); !kind.isEmpty())
        return failed(QStringLiteral("파일이 아닌 곳에는 백업을 쓸 수 없습니다 (%1)").arg(kind));
    return write_copy(names_.diary(), path, progress);
}
