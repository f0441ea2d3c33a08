#pragma once

// The versions of notes a diary has gone past: each one a save replaced,
// deleted or moved away, and each one a merge saw and decided on. A merge
// asks it which of two differing notes is the newer (see diary_merge.h).
// Kept in a table of the program's own beside the old ones, which keep
// their columns, so every version of the program still opens the file.
// Only the store's own sources include this header.

#include "store/note_records.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariantList>

#include <array>

class Database;

namespace seen_versions {

extern const char* const TABLE;
extern const char* const CREATE_TABLE;

// A photo's size and first bytes stand for the photo: reading whole photos
// would read the whole file (gigabytes after ten years) for every merge.
// The first kilobyte holds the picture's size and tables and the start of
// its first rows, and mostly lies on the page of the note's row itself,
// which the texts are read from anyway: two photos of one size that agree
// in it to the byte are one photo.
inline constexpr qint64 PHOTO_HEAD = 1024;

// A short digest of a note as stored: the UTF-8 of its texts and moods
// (observer, emotion, growth, learning, low, high; the observer by its name
// key) and the photo (size and first bytes); the date and child are where
// it is kept, not part of it.
using StoredTexts = std::array<QByteArrayView, 6>;
QByteArray digest(const StoredTexts& texts, bool has_photo, qint64 photo_size, QByteArrayView photo_head);
// The same, from the stored columns of a whole note (StoredColumn order),
// as SQLite gave them.
QByteArray digest_of_stored(const QVariantList& stored);

// Whether the file has the table (as the program makes it).
bool present(Database& db);
// Creates the table inside the caller's transaction when it is missing.
void create(Database& db);
// Notes that the diary has gone past `version` of the child's note of `date`.
void remember(Database& db, const QString& user_key, const QString& date, const QByteArray& version);
// The same for the note of user `user_id`, named through the users table.
void remember_for_user(Database& db, qint64 user_id, const QString& date, const QByteArray& version);

} // namespace seen_versions
