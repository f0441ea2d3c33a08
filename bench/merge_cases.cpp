// Merging two decade-long diaries that differ in a month of notes: the
// preview, and the writing of the merge against copying the same rows
// through the bare C API.
#include "bench_support.h"
#include "store/database_copy.h"
#include "store/database_manager.h"
#include "store/diary_merge.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cstdio>
#include <optional>

namespace {

// The month that the diary merged into lacks.
const char* const MONTH_FROM = "2025-06-01";
// The end day is left out: queries use date >= MONTH_FROM AND date < MONTH_TO, compared as text,
// so 2025-06-30 is in and 2025-07-01 is not. Year-month-day text with leading zeros sorts as dates
// do.
const char* const MONTH_TO = "2025-07-01";

// Owns one SQLite connection and turns errors into BenchFailure. Statements from prepare() are the
// caller's to finalize while the Raw still lives, since sqlite3_close() refuses a connection that
// has statements left.
class Raw
{
public:
    Raw(const QString& path, int flags)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &db_, flags, nullptr) != SQLITE_OK)
            fail("open");
        // Waits up to five seconds for a lock held by another connection, instead of failing at
        // once with SQLITE_BUSY.
        sqlite3_busy_timeout(db_, 5000);
    }
    ~Raw() { sqlite3_close(db_); }
    Raw(const Raw&) = delete;
    Raw& operator=(const Raw&) = delete;

    void exec(const char* sql)
    {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(sql);
    }
    sqlite3_stmt* prepare(const char* sql)
    {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK)
            fail(sql);
        return stmt;
    }
    sqlite3* handle() const { return db_; }
    // The message is the connection's latest error, so call this on the Raw whose statement
    // failed, before any other call on it.
    [[noreturn]] void fail(const char* what)
    {
        throw BenchFailure(QStringLiteral("%1: %2").arg(QString::fromUtf8(what), QString::fromUtf8(sqlite3_errmsg(db_))));
    }

private:
    sqlite3* db_ = nullptr;
};

// The sample diary, copied into the cache beside it under a name of its own
// (the sample itself is only read). SQLite's online backup, so that a copy
// taken while another run writes the sample is still one whole diary.
QString here_path(BenchContext& ctx, const QString& sample)
{
    // Only the last suffix is dropped: diary.large.db gives diary.large-merge-here.db, so samples
    // with different base names keep separate copies.
    return QDir(ctx.cache_dir()).filePath(QFileInfo(sample).completeBaseName() + QStringLiteral("-merge-here.db"));
}

void copy_sample(const QString& sample, const QString& path)
{
    std::fprintf(stderr, "copying the sample diary to %s for the merge cases\n", qPrintable(path));
    // The copy grows under another name and is renamed when complete, so an interrupted copy is
    // never found at the final path and taken for a usable one.
    const QString partial = path + QStringLiteral(".part");
    copy_database(sample, partial, CopyOptions{});
    // A rollback journal left by the old copy must go before the new file takes its name, or
    // SQLite could roll the old pages back into it. The old file goes too, because QFile::rename()
    // does not overwrite.
    QFile::remove(path + QStringLiteral("-journal"));
    QFile::remove(path);
    if (!QFile::rename(partial, path))
        throw BenchFailure(QStringLiteral("cannot copy %1 to %2").arg(sample, path));
}

// Takes the month out again (and what the diary remembers of having had
// it), as before each merge: outside the timing.
void remove_month(const QString& path)
{
    Raw raw(path, SQLITE_OPEN_READWRITE);
    // One transaction, so the notes and the table dropped below go together or not at all.
    raw.exec("BEGIN IMMEDIATE");
    sqlite3_stmt* del = raw.prepare("DELETE FROM notes WHERE date >= ? AND date < ?");
    // SQLITE_STATIC makes SQLite keep the pointer without copying the text, which suits constants
    // that outlive the statement.
    sqlite3_bind_text(del, 1, MONTH_FROM, -1, SQLITE_STATIC);
    sqlite3_bind_text(del, 2, MONTH_TO, -1, SQLITE_STATIC);
    if (sqlite3_step(del) != SQLITE_DONE)
        raw.fail("delete");
    sqlite3_finalize(del);
    raw.exec("DROP TABLE IF EXISTS seen_note_versions");
    raw.exec("COMMIT");
}

// The floor: the month's rows read from the other diary and written into
// this one in one transaction, values passed from statement to statement as
// SQLite holds them, the commit synced as the store syncs its own.
int copy_month(const QString& from, const QString& to)
{
    Raw source(from, SQLITE_OPEN_READONLY);
    Raw target(to, SQLITE_OPEN_READWRITE);
    // Set per connection, and before BEGIN, because SQLite refuses to change it inside a
    // transaction.
    target.exec("PRAGMA synchronous = EXTRA");
    sqlite3_stmt* select = source.prepare(
        "SELECT user_id, date, observer_name, emotion_text, growth_text, learning_text, mood_low, mood_high, "
        "photo_data FROM notes WHERE date >= ? AND date < ?");
    sqlite3_bind_text(select, 1, MONTH_FROM, -1, SQLITE_STATIC);
    sqlite3_bind_text(select, 2, MONTH_TO, -1, SQLITE_STATIC);
    sqlite3_stmt* insert = target.prepare(
        "INSERT INTO notes (user_id, date, observer_name, emotion_text, growth_text, learning_text, mood_low, "
        "mood_high, photo_data) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    target.exec("BEGIN IMMEDIATE");
    int rows = 0;
    while (sqlite3_step(select) == SQLITE_ROW) {
        // Both statements name the nine columns in the same order. Columns count from 0 and
        // parameters from 1, so user_id goes from column 0 to parameter 1 and photo_data from
        // column 8 to parameter 9.
        for (int i = 0; i < 9; ++i)
            sqlite3_bind_value(insert, i + 1, sqlite3_column_value(select, i));
        if (sqlite3_step(insert) != SQLITE_DONE)
            target.fail("insert");
        // Without the reset, binding the next row's values would be refused as misuse.
        sqlite3_reset(insert);
        ++rows;
    }
    sqlite3_finalize(select);
    sqlite3_finalize(insert);
    target.exec("COMMIT");
    // The loop ends on anything but a row, so a read cut short shows only as a lower count;
    // merge_case() compares it with the month's.
    return rows;
}

// The floor of the preview: the notes of both diaries read without their
// photos, as the bare C API reads them.
int read_both(const QString& a, const QString& b)
{
    int rows = 0;
    for (const QString& path : {a, b}) {
        Raw raw(path, SQLITE_OPEN_READONLY);
        sqlite3_stmt* select = raw.prepare("SELECT user_id, date, observer_name, emotion_text, growth_text, "
                                           "learning_text, mood_low, mood_high, length(photo_data) FROM notes");
        while (sqlite3_step(select) == SQLITE_ROW)
            ++rows;
        sqlite3_finalize(select);
    }
    return rows;
}

int month_rows(const QString& path)
{
    Raw raw(path, SQLITE_OPEN_READONLY);
    sqlite3_stmt* count = raw.prepare("SELECT count(*) FROM notes WHERE date >= ? AND date < ?");
    sqlite3_bind_text(count, 1, MONTH_FROM, -1, SQLITE_STATIC);
    sqlite3_bind_text(count, 2, MONTH_TO, -1, SQLITE_STATIC);
    sqlite3_step(count);
    const int rows = sqlite3_column_int(count, 0);
    sqlite3_finalize(count);
    return rows;
}

// The merge goes from other, the sample, into here, the cached copy without the month; month is
// the number of notes that should be added.
struct MergeSetup
{
    QString other;
    QString here;
    int month = 0;
};

// A preview that finds exactly the month to add, and nothing else; none
// when the copy no longer matches the sample (another run wrote the sample).
std::optional<MergePreview> month_preview(const MergeSetup& setup)
{
    DatabaseManager db(setup.here);
    MergePreview preview = preview_merge(db, setup.other);
    // The item count is checked besides the added count: with a month of 30, 30 added among 31
    // items means something else differs too, and the copy is rejected.
    if (preview.added != setup.month || preview.conflicts != 0 || preview.items.size() != setup.month)
        return std::nullopt;
    return preview;
}

// Reuses the cached copy if it still differs from the sample by just the month. An older copy that
// throws or does not match is replaced once; a fresh one that does so ends the case, since copying
// again would not help.
MergeSetup prepare(BenchContext& ctx)
{
    MergeSetup setup;
    setup.other = ctx.diary(ctx.large_plan());
    setup.here = here_path(ctx, setup.other);
    setup.month = month_rows(setup.other);
    if (setup.month == 0)
        throw BenchFailure(QStringLiteral("the sample diary has no notes in %1").arg(QLatin1String(MONTH_FROM)));
    bool fresh = false;
    if (!QFileInfo::exists(setup.here)) {
        copy_sample(setup.other, setup.here);
        fresh = true;
    }
    try {
        // Done for a reused copy too, as an interrupted run may have left the month in it.
        remove_month(setup.here);
        if (month_preview(setup))
            return setup;
    } catch (const std::exception&) {
        if (fresh)
            throw;
    }
    if (fresh)
        throw BenchFailure(QStringLiteral("a fresh copy of the sample does not differ from it by the month"));
    copy_sample(setup.other, setup.here);
    remove_month(setup.here);
    if (!month_preview(setup))
        throw BenchFailure(QStringLiteral("a fresh copy of the sample does not differ from it by the month"));
    return setup;
}

// The same test as month_preview(), but on the caller's open diary, and a mismatch throws with the
// counts found.
MergePreview checked_preview(DatabaseManager& db, const MergeSetup& setup)
{
    MergePreview preview = preview_merge(db, setup.other);
    if (preview.added != setup.month || preview.conflicts != 0 || preview.items.size() != setup.month)
        throw BenchFailure(QStringLiteral("the preview finds %1 notes to add and %2 conflicts, not the month's %3")
                               .arg(preview.added)
                               .arg(preview.conflicts)
                               .arg(setup.month));
    return preview;
}

CaseLine preview_line(BenchContext& ctx, const MergeSetup& setup)
{
    std::vector<double> ours, base;
    // Opened once before the rounds, so opening the diary is not in the preview's time.
    DatabaseManager db(setup.here);
    for (int r = 0; r < ctx.reps(5, 1); ++r) {
        QElapsedTimer timer;
        timer.start();
        checked_preview(db, setup);
        ours.push_back(timer.nsecsElapsed() / 1e6);
        timer.restart();
        read_both(setup.here, setup.other);
        base.push_back(timer.nsecsElapsed() / 1e6);
    }
    CaseLine line = time_line(QStringLiteral("merge-preview"), {median(ours), median(base)}, Goal::within_ms(1000));
    // The two diaries differ by the month, so half their sum is a rounded-down average: 3650 and
    // 3620 notes give 3635.
    line.detail = QStringLiteral("the preview of merging two diaries of %1 notes that differ in %2 notes of a "
                                 "month, photos left unread but for their size and first KiB; the floor reads the same "
                                 "rows without photos through the bare C API")
                      .arg(read_both(setup.here, setup.other) / 2)
                      .arg(setup.month);
    return line;
}

QList<CaseLine> merge_case(BenchContext& ctx)
{
    const MergeSetup setup = prepare(ctx);
    std::vector<double> ours, base;
    for (int r = 0; r < ctx.reps(5, 1); ++r) {
        {
            // This block ends the manager's life before remove_month() and copy_month() open the
            // same file.
            DatabaseManager db(setup.here);
            const MergePreview preview = checked_preview(db, setup);
            QElapsedTimer timer;
            timer.start();
            const MergeResult result = apply_merge(db, preview, {});
            ours.push_back(timer.nsecsElapsed() / 1e6);
            if (!result.done || result.added != setup.month)
                throw BenchFailure(QStringLiteral("the merge wrote %1 notes of %2: %3")
                                       .arg(result.added)
                                       .arg(setup.month)
                                       .arg(result.reason));
        }
        // The merge has just added the month; it must go again so that the bare copy inserts the
        // same rows into the same gap.
        remove_month(setup.here);
        QElapsedTimer timer;
        timer.start();
        const int copied = copy_month(setup.other, setup.here);
        base.push_back(timer.nsecsElapsed() / 1e6);
        if (copied != setup.month)
            throw BenchFailure(QStringLiteral("the bare copy wrote %1 rows of %2").arg(copied).arg(setup.month));
        // Restores the state that the next round's checked_preview() insists on.
        remove_month(setup.here);
    }
    CaseLine line = time_line(QStringLiteral("merge"), {median(ours), median(base)}, Goal::most(2.0));
    line.detail = QStringLiteral("writing the merge of a month (%1 notes, photos included) into a decade-long "
                                 "diary, after its preview; the floor copies the same rows with the bare C API "
                                 "in one synced transaction")
                      .arg(setup.month);
    return {line};
}

// Prepares for itself, so it does not depend on the merge case having run, though both work on the
// same cached copy.
QList<CaseLine> merge_preview_case(BenchContext& ctx)
{
    return {preview_line(ctx, prepare(ctx))};
}

} // namespace

// Only pairs names with functions; diaries are copied and changed when a case is called.
QList<BenchCase> merge_cases()
{
    return {{QStringLiteral("merge"), merge_case}, {QStringLiteral("merge-preview"), merge_preview_case}};
}
