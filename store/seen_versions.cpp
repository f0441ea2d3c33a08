#include "store/seen_versions.h"

#include "store/database_manager.h"
#include "store/sqlite_handles.h"

#include <QCryptographicHash>

namespace seen_versions {

const char* const TABLE = "seen_note_versions";
const char* const CREATE_TABLE =
    "CREATE TABLE IF NOT EXISTS seen_note_versions ("
    "user_key TEXT NOT NULL, date TEXT NOT NULL, version BLOB NOT NULL, "
    "PRIMARY KEY (user_key, date, version)) WITHOUT ROWID";

namespace {

void add_text(QCryptographicHash& hash, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    const qint64 size = utf8.size();
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(&size), sizeof size));
    hash.addData(utf8);
}

} // namespace

QByteArray digest(const NoteData& note, bool has_photo, qint64 photo_size, QByteArrayView photo_head)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    add_text(hash, DatabaseManager::name_key(note.observer));
    add_text(hash, note.emotion);
    add_text(hash, note.growth);
    add_text(hash, note.learning);
    add_text(hash, note.mood_low.join(QChar(0x1f)));
    add_text(hash, note.mood_high.join(QChar(0x1f)));
    const qint64 size = has_photo ? photo_size : -1;
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(&size), sizeof size));
    if (has_photo)
        hash.addData(photo_head.first(std::min<qint64>(photo_head.size(), PHOTO_HEAD)));
    // Half the digest is plenty to tell a few thousand versions of one note apart.
    return hash.result().left(16);
}

QByteArray digest_of_stored(const QVariantList& stored)
{
    const NoteData note = note_from_stored(stored);
    const QByteArray photo = note.photo_data.value_or(QByteArray());
    return digest(note, note.photo_data.has_value(), photo.size(), photo);
}

bool present(Database& db)
{
    CachedStatement find(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'seen_note_versions'");
    return find->step() && find->int64(0) > 0;
}

void create(Database& db)
{
    db.exec(CREATE_TABLE);
}

void remember(Database& db, const QString& user_key, const QString& date, const QByteArray& version)
{
    CachedStatement insert(db, "INSERT OR IGNORE INTO seen_note_versions (user_key, date, version) VALUES (?, ?, ?)");
    insert->bind(1, user_key);
    insert->bind(2, date);
    const std::optional<QByteArray> bytes(version);
    insert->bind(3, bytes);
    insert->step();
}

void remember_for_user(Database& db, qint64 user_id, const QString& date, const QByteArray& version)
{
    CachedStatement name(db, "SELECT name FROM users WHERE id = ?");
    name->bind(1, user_id);
    if (!name->step() || name->is_null(0))
        return;
    const QString key = DatabaseManager::name_key(name->text(0));
    remember(db, key, date, version);
}

} // namespace seen_versions
