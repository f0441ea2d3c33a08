// Building, checking and repairing the search index kept in the diary file.
#include "store/note_search.h"

#include "store/database_manager.h"
#include "store/search_schema.h"
#include "store/sqlite_handles.h"
#include "store/store_error.h"

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

// Notes indexed between two progress reports while building.
constexpr int BUILD_BATCH = 400;

// The index is in step when it holds as many notes as the table, up to the
// same last one, and its own records can be read. Triggers keep it so; this
// catches a file written while they were missing or switched off, and an
// index whose tables another tool emptied or damaged.
bool index_is_in_step(Database& db)
{
    CachedStatement counts(db, "SELECT (SELECT count(*) FROM notes), (SELECT max(rowid) FROM notes), "
                               "(SELECT count(*) FROM note_search_docsize), "
                               "(SELECT max(id) FROM note_search_docsize)");
    counts->step();
    if (counts->value(0) != counts->value(2) || counts->value(1) != counts->value(3))
        return false;
    CachedStatement probe(db, "SELECT rowid FROM note_search WHERE note_search MATCH '\"도란일기\"' LIMIT 1");
    probe->step();
    return true;
}

// Whether the index can answer searches: exactly the program's own, in step
// with the notes and, when `thorough`, whole by FTS5's own check. Damage of
// the index's records makes it unusable; damage of the file's pages is met
// by the connection, which then writes nothing more.
enum class IndexState { Usable, Unusable, NotKnownNow };

IndexState index_state(Database& db, bool thorough)
{
    try {
        const bool usable =
            search_schema::index_is_own(db) && index_is_in_step(db) && (!thorough || search_schema::index_records_are_whole(db));
        return usable ? IndexState::Usable : IndexState::Unusable;
    } catch (const StoreError& e) {
        // Damaged records stay damaged; a file locked by another program
        // may be checked again at the next search.
        const int code = e.code() & 0xff;
        return code == SQLITE_BUSY || code == SQLITE_LOCKED ? IndexState::NotKnownNow : IndexState::Unusable;
    }
}

bool index_is_usable(Database& db, bool thorough)
{
    return index_state(db, thorough) == IndexState::Usable;
}

void fill_index(Database& db, const std::function<void(int, int)>& progress)
{
    // The batches' bounds come from the rowids alone, which SQLite reads
    // from an index of a few dozen pages; asking the notes table for each
    // batch's last rowid read every page of its rows a second time.
    std::vector<qint64> ids;
    {
        Statement all(db, "SELECT rowid FROM notes");
        while (all.step())
            ids.push_back(all.int64(0));
    }
    std::sort(ids.begin(), ids.end());
    const int total = int(ids.size());
    if (progress)
        progress(0, total);
    const QByteArray insert = QByteArray("INSERT INTO note_search (rowid, ") + search_schema::COLUMNS
                              + ") SELECT rowid, " + search_schema::indexed_values("notes")
                              + " FROM notes WHERE rowid > ? AND rowid <= ?";
    Statement fill(db, insert.constData());
    qint64 last = std::numeric_limits<qint64>::min();
    for (int done = 0; done < total;) {
        done = std::min(done + BUILD_BATCH, total);
        const qint64 end = ids[size_t(done - 1)];
        fill.bind(1, last);
        fill.bind(2, end);
        fill.step();
        fill.reset();
        last = end;
        if (progress)
            progress(done, total);
    }
}


// Reads every page of every table and index of the file, but not what a
// row holds beyond its page (the photos, long texts): in a diary of photos
// those are gigabytes that the build neither reads nor writes, where the
// trees are a few megabytes. SQLite checks each page as it reads it;
// damage found marks the diary.
void read_every_tree(Database& db, const std::function<void(int, int)>& progress)
{
    struct Tree
    {
        bool is_index;
        QString name;
        QString table;
    };
    std::vector<Tree> trees;
    {
        Statement list(db, "SELECT type, name, tbl_name FROM sqlite_master "
                           "WHERE type IN ('table', 'index') AND rootpage > 0");
        while (list.step())
            trees.push_back({list.text(0) == QLatin1String("index"), list.text(1), list.text(2)});
    }
    const auto quoted = [](QString name) {
        return QLatin1Char('"') + name.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    };
    for (const Tree& tree : trees) {
        // The build itself reads every page of the notes table (its rows'
        // texts are what it indexes), and damage met there fails it and
        // rolls back whatever it wrote: reading them twice would only double
        // what it reads.
        if (!tree.is_index && tree.name.compare(QLatin1String("notes"), Qt::CaseInsensitive) == 0)
            continue;
        if (progress)
            progress(0, 0);
        // count(*) would count the table whatever index is named; the
        // rowids are in every index, so counting them walks the index.
        const QString sql =
            tree.is_index
                ? QStringLiteral("SELECT count(rowid) FROM %1 INDEXED BY %2").arg(quoted(tree.table), quoted(tree.name))
                : QStringLiteral("SELECT count(*) FROM %1 NOT INDEXED").arg(quoted(tree.name));
        try {
            Statement count(db, sql.toUtf8().constData());
            count.step();
        } catch (const StoreError& e) {
            if (db.damaged())
                throw;
            // A partial index cannot count the whole table; another
            // program's table of a kind SQLite here does not know is not
            // ours to read. Neither is damage.
            if ((e.code() & 0xff) != SQLITE_ERROR)
                throw;
        }
    }
}

} // namespace

bool NoteSearch::needs_index_build(bool thorough)
{
    const Database& db = store_.connection();
    return !db.read_only() && !db.damaged() && !index_usable(thorough);
}

bool NoteSearch::index_in_use()
{
    return index_usable(true);
}

bool NoteSearch::index_usable(bool thorough)
{
    Database& db = store_.connection();
    // Writes through this connection keep the index in step by its triggers;
    // only a commit by another connection, a change of the schema (the store
    // drops an index that stands in the way of a save), or another diary
    // calls for a new look.
    qint64 seen = 0;
    qint64 schema = 0;
    {
        CachedStatement version(db, "PRAGMA data_version");
        version->step();
        seen = version->int64(0);
    }
    {
        CachedStatement version(db, "PRAGMA schema_version");
        version->step();
        schema = version->int64(0);
    }
    if (db.serial() != checked_conn_ || seen != checked_version_ || schema != checked_schema_
        || (thorough && usable_ && !checked_thoroughly_)) {
        const IndexState state = index_state(db, thorough);
        usable_ = state == IndexState::Usable;
        checked_conn_ = state == IndexState::NotKnownNow ? 0 : db.serial();
        checked_version_ = seen;
        checked_schema_ = schema;
        checked_thoroughly_ = thorough;
    }
    return usable_;
}

void NoteSearch::build_search_index(const std::function<void(int done, int total)>& progress)
{
    Database& db = store_.connection();
    store_.refuse_writes_when_damaged();
    // The build writes a large part of the file anew: the pages that hold
    // it together are read first, so that a damaged diary is found before
    // it is written into.
    read_every_tree(db, progress);
    WriteTransaction txn(db);
    // Two copies of the program opening an old diary together both find it
    // without an index; the second to get here finds the first's.
    if (index_is_usable(db, true)) {
        txn.commit();
        return;
    }
    search_schema::drop_index(db);
    db.exec(search_schema::create_table_sql().constData());
    for (const SchemaObject& trigger : search_schema::triggers())
        db.exec(trigger.sql.toLatin1().constData());
    fill_index(db, progress);
    txn.commit();
    checked_conn_ = 0;
}
