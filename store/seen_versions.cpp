/*
 * Turns a note into a short digest and keeps such digests in a table by user key and date, so that
 * a version gone past can be recognised later. A stored row is first converted to UTF-8 texts and
 * a photo, then goes through the same digest function as raw column views do. The remember
 * functions insert without looking for the table, so it must have been created before they run.
 */
#include "store/seen_versions.h"

#include "store/database_manager.h"
#include "store/sqlite_handles.h"

#include <QCryptographicHash>
#include <QHash>

#include <cstring>

namespace seen_versions {

const char* const TABLE = "seen_note_versions";
const char* const CREATE_TABLE =
    "CREATE TABLE IF NOT EXISTS seen_note_versions ("
    "user_key TEXT NOT NULL, date TEXT NOT NULL, version BLOB NOT NULL, "
    "PRIMARY KEY (user_key, date, version)) WITHOUT ROWID";

namespace {

// The length goes in ahead of the bytes, so "ab" then "c" and "a" then "bc" give different
// digests.
void add_text(QCryptographicHash& hash, QByteArrayView utf8)
{
    const qint64 size = utf8.size();
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(&size), sizeof size));
    hash.addData(utf8);
}

} // namespace

// A quick 64-bit mix of the photo's first bytes: hashing them with the
// digest's own function would cost more than reading them.
quint64 mix_head(QByteArrayView head)
{
    quint64 h = 0x243F6A8885A308D3ull ^ quint64(head.size());
    const char* p = head.data();
    qsizetype left = head.size();
    while (left > 0) {
        // Ten bytes take two rounds, of 8 and 2. The zeroed word fills the gap, and the size in
        // the start value tells real trailing zeros from filling.
        quint64 word = 0;
        const qsizetype n = std::min<qsizetype>(left, 8);
        std::memcpy(&word, p, size_t(n));
        h = (h ^ word) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
        p += n;
        left -= n;
    }
    return h;
}

// The name key of an observer, kept for the names a diary has: a diary of
// ten years names the same few thousands of times.
QByteArray observer_key(QByteArrayView utf8)
{
    thread_local QHash<QByteArray, QByteArray> keys;
    const QByteArray name = utf8.toByteArray();
    auto found = keys.constFind(name);
    if (found != keys.cend())
        return *found;
    // Tested before the insert, so the cache can reach 1001 names; the next new one empties it
    // first.
    if (keys.size() > 1000)
        keys.clear();
    return *keys.insert(name, DatabaseManager::name_key(QString::fromUtf8(name)).toUtf8());
}

QByteArray digest(const StoredTexts& texts, bool has_photo, qint64 photo_size, QByteArrayView photo_head)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    add_text(hash, observer_key(texts[0]));
    for (size_t i = 1; i < texts.size(); ++i)
        add_text(hash, texts[i]);
    // A note without a photo counts as size -1, which keeps it apart from one whose photo is
    // empty, size 0.
    const qint64 size = has_photo ? photo_size : -1;
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(&size), sizeof size));
    if (has_photo) {
        // Callers may pass the whole photo: cutting it here makes their digests agree with those
        // made from the head alone.
        const quint64 mixed = mix_head(photo_head.first(std::min<qint64>(photo_head.size(), PHOTO_HEAD)));
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(&mixed), sizeof mixed));
    }
    // Half of SHA-1 is plenty to tell the versions of one note apart.
    return hash.result().left(16);
}

QByteArray digest_of_stored(const QVariantList& stored)
{
    std::array<QByteArray, 6> utf8;
    // A column beyond the end of a short row counts as an empty text, as a NULL one does.
    for (int i = 0; i < 6; ++i) {
        const int column = int(StoredColumn::Observer) + i;
        utf8[size_t(i)] = column < stored.size() ? stored.at(column).toString().toUtf8() : QByteArray();
    }
    const std::optional<QByteArray> photo = note_from_stored(stored).photo_data;
    const QByteArray bytes = photo.value_or(QByteArray());
    return digest({utf8[0], utf8[1], utf8[2], utf8[3], utf8[4], utf8[5]}, photo.has_value(), bytes.size(), bytes);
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
    // The blob is bound without a copy, so its bytes must last until the step is done.
    const std::optional<QByteArray> bytes(version);
    insert->bind(3, bytes);
    insert->step();
}

void remember_for_user(Database& db, qint64 user_id, const QString& date, const QByteArray& version)
{
    CachedStatement name(db, "SELECT name FROM users WHERE id = ?");
    name->bind(1, user_id);
    // An unknown user or one without a name records nothing, and the caller is not told.
    if (!name->step() || name->is_null(0))
        return;
    const QString key = DatabaseManager::name_key(name->text(0));
    remember(db, key, date, version);
}

} // namespace seen_versions
