/*
 * Copies an SQLite database page by page into a new file, checks the result, and turns failures
 * into words for the user. copy_database opens both connections and hands them to run_copy, which
 * steps a BackupHandle until SQLite reports the end, a cancel or an error. The finished file then
 * goes to check_copy, while damage_of runs the same quick_check on a read-only connection.
 * Failures travel as StoreError, and the low byte of its code decides how tells_of_damage and
 * describe_copy_error class them.
 */
#include "store/database_copy.h"

#include "store/sqlite_handles.h"
#include "store/store_error.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <sqlite3.h>

namespace {

// How long the copy waits for a writer that holds the file (another
// program's long transaction) before it gives up for now.
constexpr qint64 LONGEST_LOCKED_MS = 30'000;

// A rollback journal left from an earlier attempt must go too: SQLite would play it back into a
// new file of the same name.
void remove_file_and_journal(const QString& path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

// Owns one sqlite3_backup; finishing it ends the destination's transaction.
class BackupHandle
{
public:
    BackupHandle(Database& target, Database& source)
        : target_(target)
        , backup_(sqlite3_backup_init(target.handle(), "main", source.handle(), "main"))
    {
        // SQLite leaves the reason for a failed init on the destination connection, not on the
        // source.
        if (!backup_)
            throw StoreError(target.last_error(), target.last_error_code());
    }
    ~BackupHandle()
    {
        if (backup_)
            sqlite3_backup_finish(backup_);
    }
    BackupHandle(const BackupHandle&) = delete;
    BackupHandle& operator=(const BackupHandle&) = delete;

    int step(int pages) { return sqlite3_backup_step(backup_, pages); }
    // SQLite updates this count and the total only within a step, so between steps both describe
    // the last one.
    qint64 remaining() const { return sqlite3_backup_remaining(backup_); }
    qint64 total() const { return sqlite3_backup_pagecount(backup_); }

    void finish()
    {
        const int rc = sqlite3_backup_finish(backup_);
        // SQLite frees the backup even when finishing reports an error, so the pointer is cleared
        // before the throw to keep the destructor from finishing it twice.
        backup_ = nullptr;
        if (rc != SQLITE_OK)
            throw StoreError(target_.last_error(), rc);
    }

private:
    Database& target_;
    sqlite3_backup* backup_;
};

// Extended codes keep the primary one in their low byte: 261 (SQLITE_BUSY_RECOVERY) & 0xff is 5,
// SQLITE_BUSY.
bool busy(int rc)
{
    return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
}

CopyEnd run_copy(Database& source, Database& target, const CopyOptions& options, const CopyProgress& progress)
{
    BackupHandle backup(target, source);
    qint64 last_remaining = -1;
    int restarts = 0;
    QElapsedTimer locked;
    for (;;) {
        const int rc = backup.step(options.pages_per_step);
        if (rc == SQLITE_DONE)
            break;
        if (busy(rc)) {
            // A save holds the file: it goes first, and the copy comes back
            // when it is done.
            if (!locked.isValid())
                locked.start();
            if (locked.elapsed() > LONGEST_LOCKED_MS)
                throw StoreError(QStringLiteral("일기 파일을 다른 프로그램이 오래 쓰고 있습니다"), rc);
            if (progress && !progress(backup.total() - backup.remaining(), backup.total()))
                return CopyEnd::Cancelled;
            QThread::msleep(2);
            continue;
        }
        if (rc != SQLITE_OK)
            throw StoreError(target.last_error(), rc);
        // A step that gets through ends the wait, so the limit applies to one unbroken lock and
        // not to the sum of short ones.
        locked.invalidate();
        // The remaining count falls with each step unless SQLite began again. With 1000 pages and
        // 256 per step it goes 744, 488; a following 744 is counted as a new start. With
        // max_restarts at 20, the 21st counted start throws.
        if (last_remaining >= 0 && backup.remaining() > last_remaining && ++restarts > options.max_restarts)
            throw StoreError(QStringLiteral("일기가 복사하는 동안 계속 바뀌어 복사를 마치지 못했습니다"), SQLITE_BUSY);
        last_remaining = backup.remaining();
        if (progress && !progress(backup.total() - backup.remaining(), backup.total()))
            return CopyEnd::Cancelled;
    }
    backup.finish();
    return CopyEnd::Finished;
}

// A nonzero return makes SQLite abort the running statement with SQLITE_INTERRUPT, which
// quick_check turns into false.
int ask_to_stop(void* progress)
{
    const auto& ask = *static_cast<const CopyProgress*>(progress);
    return ask(1, 1) ? 0 : 1;
}

// SQLite's quick_check of every page and index: false when `progress`
// asked to stop; throws StoreError (SQLITE_CORRUPT) with the first problems.
bool quick_check(Database& db, const CopyProgress& progress)
{
    // The handler keeps the address of `progress` and stays set after the return, so that object
    // must outlive the statements run on this connection.
    if (progress)
        sqlite3_progress_handler(db.handle(), 100'000, ask_to_stop, const_cast<CopyProgress*>(&progress));
    try {
        Statement check(db, "PRAGMA quick_check");
        QStringList problems;
        while (check.step() && problems.size() < 3)
            problems << check.text(0);
        // A whole database gives the single row "ok"; anything else, even no row, counts as
        // damage. The error thrown here passes through the catch below, as its code is not
        // SQLITE_INTERRUPT.
        if (problems != QStringList{QStringLiteral("ok")})
            throw StoreError(problems.join(QStringLiteral("; ")), SQLITE_CORRUPT);
    } catch (const StoreError& e) {
        if ((e.code() & 0xff) == SQLITE_INTERRUPT)
            return false;
        throw;
    }
    return true;
}

} // namespace

CopyEnd copy_database(const QString& source, const QString& target, const CopyOptions& options,
                      const CopyProgress& progress)
{
    remove_file_and_journal(target);
    CopyEnd end = CopyEnd::Cancelled;
    try {
        Database from(source, false, true);
        // The copy's loop waits for writers itself, where it can be cancelled.
        sqlite3_busy_timeout(from.handle(), 20);
        Database to(target);
        // A half-written copy is thrown away, never repaired: no journal, and
        // one sync of the finished file instead of one per step.
        to.exec("PRAGMA journal_mode = OFF");
        to.exec("PRAGMA synchronous = OFF");
        end = run_copy(from, to, options, progress);
    } catch (const StoreError&) {
        // Both connections were closed when the try block was left, so the file is no longer held
        // open here.
        remove_file_and_journal(target);
        throw;
    }
    if (end == CopyEnd::Cancelled)
        remove_file_and_journal(target);
    return end;
}

bool check_copy(const QString& path, const CopyProgress& progress)
{
    Database db(path, false);
    {
        Statement mode(db, "PRAGMA journal_mode");
        const bool wal = mode.step() && mode.text(0) == QLatin1String("wal");
        // A statement still reading would stand in the way of the change of journal mode, so it is
        // reset first.
        mode.reset();
        if (wal)
            db.exec("PRAGMA journal_mode = DELETE");
    }
    return quick_check(db, progress);
}

std::optional<QString> damage_of(const QString& path, const CopyProgress& progress)
{
    try {
        Database db(path, false, true);
        quick_check(db, progress);
    } catch (const StoreError& e) {
        // A file that is merely locked or cannot be opened carries another code and gives no
        // damage.
        if (tells_of_damage(e))
            return e.message();
    }
    return std::nullopt;
}

bool tells_of_damage(const StoreError& error)
{
    // SQLITE_CORRUPT_INDEX, for example, is 779, and 779 & 0xff is 11, SQLITE_CORRUPT.
    return (error.code() & 0xff) == SQLITE_CORRUPT || (error.code() & 0xff) == SQLITE_NOTADB;
}

QString describe_copy_error(const StoreError& error)
{
    switch (error.code() & 0xff) {
    case SQLITE_CORRUPT:
        return QStringLiteral("파일이 손상되었습니다 (%1)").arg(error.message());
    case SQLITE_NOTADB:
        return QStringLiteral("도란일기 데이터베이스가 아닙니다 (%1).").arg(error.message());
    default:
        return error.message();
    }
}

qint64 count_notes(const QString& path)
{
    try {
        Database db(path, false, true);
        Statement count(db, "SELECT count(*) FROM notes");
        // An empty notes table gives 0; a missing one makes the statement throw and gives -1.
        return count.step() ? count.value(0).toLongLong() : -1;
    } catch (const StoreError&) {
        return -1;
    }
}
