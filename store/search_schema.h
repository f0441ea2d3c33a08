#pragma once

#include "store/own_schema.h"

#include <QByteArray>
#include <QList>

class Database;
class StoreError;

// The search index's objects in a diary file: a full-text table over the
// notes' searchable texts, and the triggers that keep it in step with every
// write to notes, whoever makes it.
namespace search_schema {

// The full-text table. Its rowid is the note's rowid.
extern const char* const TABLE;
// FTS5 keeps the index itself in these tables of its own.
const QList<QByteArray>& shadow_tables();
// The triggers, exactly as sqlite_master keeps them.
const QList<SchemaObject>& triggers();
// The statement that creates the full-text table, or one of the same make
// under another name.
QByteArray create_table_sql(const QByteArray& name = "note_search");
// The searchable values of a notes row named `row` ("notes", "new"), in the
// order of the table's columns, each closed by two line feeds: a word of one
// or two letters is found through the three-letter pieces that begin with
// it, and the line feeds give every letter two more to begin one with.
QByteArray indexed_values(const char* row);
// The table's columns, in order.
extern const char* const COLUMNS;

// Every object of the index, exactly as this build of SQLite would create
// it: the full-text table, its shadow tables and the triggers.
const QList<SchemaObject>& own_objects();
// Whether the index in the file is exactly the program's own: each of its
// objects there, defined as own_objects() says, and nothing of another
// program's on its tables (an index, a constraint) that could make a write
// fail or a search answer wrongly. Reads the schema only. Throws StoreError.
bool index_is_own(Database& db);
// FTS5's own check of the index: it reads the whole index and every text it
// holds (0.7 s for the ten years of notes of the benchmark diary, whatever
// the photos). False when FTS5 finds the records
// damaged; false too for a diary that cannot be written, since SQLite counts
// the check as a write. Throws StoreError for other failures.
bool index_records_are_whole(Database& db);
// Whether a write failed because of the index: FTS5 found its records
// damaged, or another program changed its tables. Throws StoreError.
bool index_stands_in_the_way(Database& db, const StoreError& error);
// Removes the index and its triggers, whatever state its records are in,
// inside the caller's transaction. Throws StoreError.
void drop_index(Database& db);

} // namespace search_schema
