#pragma once

#include "store/own_schema.h"

#include <QByteArray>
#include <QList>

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

} // namespace search_schema
