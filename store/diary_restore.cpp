// Restoring a diary from a copy: the other half of DiaryBackup.
#include "store/diary_backup.h"

#include "store/database_manager.h"
#include "store/file_sync.h"
#include "store/sqlite_handles.h"
#include "store/store_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr qint64 PERMILLE = 1000;

// Progress of one part of the work, reported as thousandths of the whole.
CopyProgress part_of(const CopyProgress& whole, qint64 from, qint64 span)
{
    if (!whole)
        return {};
    return [=](qint64 done, qint64 total) {
        return whole(from + (total > 0 ? span * done / total : 0), PERMILLE);
    };
}

bool has_notes_table(const QString& path)
{
    Database db(path, false, true);
    Statement find(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'notes'");
    return find.step();
}

// Makes `partial`, a copy of the chosen file, a diary the program can open
// as it is: the same checks as opening any diary (and the same upgrade of
// an older one), and every page read. The chosen file itself is never
// opened for writing.
std::optional<QString> refusal_of_copy(const QString& partial, const CopyProgress& progress, bool& cancelled)
{
    try {
        if (!check_copy(partial, progress)) {
            cancelled = true;
            return std::nullopt;
        }
        // A file without notes would open as a new, empty diary.
        if (!has_notes_table(partial))
            return QStringLiteral("도란일기 데이터베이스가 아닙니다 (notes 테이블이 없습니다).");
        DatabaseManager opened(partial);
    } catch (const StoreError& e) {
        return describe_copy_error(e);
    }
    return std::nullopt;
}

} // namespace

BackupOutcome DiaryBackup::restore_from(const QString& source, const QDateTime& now, const CopyProgress& progress) const
{
    const QString chosen = QFileInfo(source).absoluteFilePath();
    // The file that is replaced: where the diary's link leads, should it be
    // one, so that the link stays and the file behind it gets the diary.
    const QString diary = link_target(names_.diary());
    if (!QFileInfo::exists(chosen))
        return failed(QStringLiteral("파일이 없습니다: %1").arg(chosen));
    // Looked at before anything opens it: opening a named pipe waits for a
    // writer that never comes.
    if (const QString kind = not_a_regular_file(chosen); !kind.isEmpty())
        return failed(QStringLiteral("도란일기 데이터베이스가 아닙니다 (%1).").arg(kind));
    if (same_file(chosen, diary))
        return failed(QStringLiteral("지금 쓰고 있는 일기 파일입니다."));
    ExclusiveLock lock(names_.lock_file());
    if (const std::optional<BackupOutcome> not_now = take_folder(lock))
        return *not_now;

    // Room for the chosen diary beside this one, and for this one in the
    // backup folder; asked for once, before anything is written.
    BackupOutcome outcome;
    if (!has_room(QFileInfo(diary).absolutePath(), bytes_on_disk(chosen) + bytes_on_disk(diary), outcome))
        return outcome;

    const QString partial = diary + BackupNames::partial_suffix();
    try {
        if (copy_database(chosen, partial, settings_.copy, part_of(progress, 0, PERMILLE / 2)) == CopyEnd::Cancelled) {
            outcome.status = BackupStatus::Cancelled;
            return outcome;
        }
    } catch (const StoreError& e) {
        return failed(describe_copy_error(e));
    }
    bool cancelled = false;
    if (const auto reason = refusal_of_copy(partial, part_of(progress, PERMILLE / 2, 0), cancelled)) {
        QFile::remove(partial);
        return failed(*reason);
    }
    QString error;
    if (cancelled || !sync_file(partial, &error)) {
        QFile::remove(partial);
        if (cancelled)
            outcome.status = BackupStatus::Cancelled;
        return cancelled ? outcome : failed(error);
    }
    QFile::setPermissions(partial, QFile::permissions(diary));

    try {
        // No one may write the diary from here to the rename: the copy kept
        // is then exactly the diary that is replaced, and no save of another
        // program lands in a file that is about to be let go. (This
        // connection only takes the lock; it writes nothing.)
        Database holder(diary, false);
        WriteTransaction no_writers(holder);
        if (QFileInfo::exists(diary + QStringLiteral("-wal")))
            throw StoreError(QStringLiteral("다른 프로그램이 일기를 열어 두고 있습니다. 그 프로그램을 닫고 다시 해 주세요."),
                             0);
        outcome = write_copy(diary, names_.before_restore(now, next_number()),
                             part_of(progress, PERMILLE / 2, PERMILLE / 2), true);
        if (outcome.status != BackupStatus::Done) {
            QFile::remove(partial);
            return outcome;
        }
        if (!replace_file(partial, diary, &error)) {
            QFile::remove(partial);
            outcome.status = BackupStatus::Failed;
            outcome.reason = error;
            return outcome;
        }
        sync_folder(QFileInfo(diary).absolutePath());
    } catch (const StoreError& e) {
        QFile::remove(partial);
        return failed(e.message());
    }
    return outcome;
}
