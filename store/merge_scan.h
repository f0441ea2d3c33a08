#pragma once

// Reading a diary for a merge: the other file opened read-only, and the
// notes of either file read without their photos' bytes, each one digested
// so that two versions of a note are told apart. Shared by the preview and
// the writing of a merge; only the store's own sources include this header.

#include "store/note_records.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <memory>
#include <optional>

class Database;
class DatabaseManager;
class StoreError;

namespace merge_scan {

// A child's note of a day, as both diaries can name it.
using NoteKey = QPair<QString, QString>; // name key of the child, date as stored

struct ScannedNote
{
    qint64 row = 0;
    QString user;
    // Filled only for the notes the preview shows (see with_note).
    NoteData note;
    bool has_photo = false;
    QByteArray version;
};

// Whether the notes table has the photo column at all.
bool has_photo_column(Database& db);

// The note's texts, for showing it: read again by its row, as the editor reads it.
void with_note(Database& db, ScannedNote& scanned);

// Every note of a child in the list, by name key and date, without texts.
QMap<NoteKey, ScannedNote> scan_notes(Database& db);

// The note of one child and day, read as the preview read it (and its
// texts): looked up through the index by each user whose name has the key.
std::optional<ScannedNote> scan_one(Database& db, const NoteKey& key);

// The table counts only when it is the program's own: another tool's table
// of that name is not asked.
bool seen_table_usable(Database& db);

QList<NamedEntry> names_of(Database& db, const char* table);

// The other diary, opened to be read only: nothing is written into it, and
// nothing is left beside it.
std::unique_ptr<Database> open_other(DatabaseManager& here, const QString& path);

// Errors met while reading the other file, in the program's words.
[[noreturn]] void rethrow_described(const StoreError& e);

// The whole photo of notes row `row`, as stored; none when it has none.
std::optional<QByteArray> photo_of_row(Database& db, qint64 row);

} // namespace merge_scan
