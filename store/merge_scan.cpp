// Reading both diaries of a merge: the other one opened without changing
// it, and the notes of either read by their digests, photos by their heads.
#include "store/merge_scan.h"

#include "store/database_copy.h"
#include "store/database_manager.h"
#include "store/file_sync.h"
#include "store/seen_versions.h"
#include "store/sqlite_handles.h"
#include "store/store_error.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <sqlite3.h>

#include <algorithm>

namespace merge_scan {

namespace {

// What the preview reads of a note: everything but the photo's bytes. The
// photo is named once, in typeof(), which SQLite answers from the row's
// header: any other use of the column would load the whole photo.
const char* const SCAN_NOTES =
    "SELECT id, user_id, date, observer_name, emotion_text, growth_text, learning_text, mood_low, mood_high, "
    "typeof(photo_data) FROM notes";
const char* const SCAN_NOTES_WITHOUT_PHOTOS =
    "SELECT id, user_id, date, observer_name, emotion_text, growth_text, learning_text, mood_low, mood_high, "
    "'null' FROM notes";

// Reads only the photo's size and its first bytes, through SQLite's
// incremental access: the rest of a large photo is never read.
class PhotoHeads
{
public:
    explicit PhotoHeads(Database& db)
        : db_(db)
    {
    }
    ~PhotoHeads() { close(); }
    PhotoHeads(const PhotoHeads&) = delete;
    PhotoHeads& operator=(const PhotoHeads&) = delete;

    // The photo of notes row `row`: its size, and its head in `head`.
    qint64 read(qint64 row, QByteArray& head)
    {
        int rc = blob_ ? sqlite3_blob_reopen(blob_, row) : SQLITE_ERROR;
        if (rc != SQLITE_OK) {
            close();
            rc = sqlite3_blob_open(db_.handle(), "main", "notes", "photo_data", row, 0, &blob_);
            if (rc != SQLITE_OK)
                fail(rc);
        }
        const int size = sqlite3_blob_bytes(blob_);
        head.resize(int(std::min<qint64>(size, seen_versions::PHOTO_HEAD)));
        rc = sqlite3_blob_read(blob_, head.data(), int(head.size()), 0);
        if (rc != SQLITE_OK)
            fail(rc);
        return size;
    }

    QByteArray number_as_text(qint64 row)
    {
        Statement select(db_, "SELECT CAST(photo_data AS TEXT) FROM notes WHERE id = ?");
        select.bind(1, row);
        return select.step() ? select.text(0).toUtf8() : QByteArray();
    }

private:
    [[noreturn]] void fail(int rc)
    {
        const int code = sqlite3_extended_errcode(db_.handle());
        const QString message = QString::fromUtf8(sqlite3_errmsg(db_.handle()));
        close();
        if ((rc & 0xff) == SQLITE_CORRUPT)
            db_.mark_damaged(message);
        throw StoreError(message, code);
    }
    void close()
    {
        if (blob_)
            sqlite3_blob_close(blob_);
        blob_ = nullptr;
    }

    Database& db_;
    sqlite3_blob* blob_ = nullptr;
};

// One row of SCAN_NOTES, digested from SQLite's own bytes (the photo from
// its head) without making texts of them: ten years of notes are read so.
ScannedNote scanned_from(Statement& row, PhotoHeads& photos)
{
    ScannedNote scanned;
    scanned.row = row.int64(0);
    scanned.note.stored_date = row.text(2);
    const QByteArrayView type = row.utf8(9);
    QByteArray head;
    qint64 size = 0;
    if (type == "blob" || type == "text") {
        size = photos.read(scanned.row, head);
        scanned.has_photo = true;
    } else if (type == "integer" || type == "real") {
        // Another tool's number where a photo belongs, read as the editor reads it.
        head = photos.number_as_text(scanned.row);
        size = head.size();
        scanned.has_photo = true;
    }
    scanned.version = seen_versions::digest({row.utf8(3), row.utf8(4), row.utf8(5), row.utf8(6), row.utf8(7), row.utf8(8)},
                                            scanned.has_photo, size, head);
    return scanned;
}

QHash<qint64, QString> user_names(Database& db)
{
    QHash<qint64, QString> names;
    CachedStatement select(db, "SELECT id, name FROM users WHERE name IS NOT NULL");
    while (select->step())
        names.insert(select->int64(0), select->text(1));
    return names;
}

bool is_wal_file(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(20);
    return header.size() == 20 && header.at(18) == 2 && header.at(19) == 2;
}

} // namespace

bool has_photo_column(Database& db)
{
    CachedStatement info(db, "SELECT count(*) FROM pragma_table_info('notes') WHERE name = 'photo_data'");
    return info->step() && info->int64(0) > 0;
}

void with_note(Database& db, ScannedNote& scanned)
{
    CachedStatement select(db, "SELECT date, observer_name, emotion_text, growth_text, learning_text, mood_low, "
                               "mood_high FROM notes WHERE id = ?");
    select->bind(1, scanned.row);
    if (!select->step())
        return;
    QVariantList values;
    for (int i = 0; i < 7; ++i)
        values.append(select->value(i));
    scanned.note = note_from_stored(values);
}

QMap<NoteKey, ScannedNote> scan_notes(Database& db)
{
    QMap<NoteKey, ScannedNote> notes;
    const QHash<qint64, QString> users = user_names(db);
    QHash<qint64, QString> user_keys;
    for (auto it = users.cbegin(); it != users.cend(); ++it)
        user_keys.insert(it.key(), DatabaseManager::name_key(it.value()));
    PhotoHeads photos(db);
    Statement scan(db, has_photo_column(db) ? SCAN_NOTES : SCAN_NOTES_WITHOUT_PHOTOS);
    while (scan.step()) {
        // A note of no child in the list cannot be matched by name.
        const auto user_key = user_keys.constFind(scan.int64(1));
        if (user_key == user_keys.cend())
            continue;
        ScannedNote note = scanned_from(scan, photos);
        note.user = users.value(scan.int64(1));
        const NoteKey key{*user_key, note.note.stored_date};
        // Two children whose names are alike in a file another tool wrote:
        // the first one's note stands for the day.
        if (!notes.contains(key))
            notes.insert(key, std::move(note));
    }
    return notes;
}

std::optional<ScannedNote> scan_one(Database& db, const NoteKey& key)
{
    const QHash<qint64, QString> users = user_names(db);
    QList<qint64> ids;
    for (auto it = users.cbegin(); it != users.cend(); ++it) {
        if (DatabaseManager::name_key(it.value()) == key.first)
            ids.append(it.key());
    }
    std::sort(ids.begin(), ids.end());
    PhotoHeads photos(db);
    const QByteArray sql =
        QByteArray(has_photo_column(db) ? SCAN_NOTES : SCAN_NOTES_WITHOUT_PHOTOS) + " WHERE user_id = ? AND date = ?";
    for (const qint64 user : ids) {
        std::optional<ScannedNote> found;
        {
            CachedStatement scan(db, sql.constData());
            scan->bind(1, user);
            scan->bind(2, key.second);
            if (scan->step())
                found = scanned_from(*scan, photos);
        }
        if (found) {
            found->user = users.value(user);
            with_note(db, *found);
            return found;
        }
    }
    return std::nullopt;
}

bool seen_table_usable(Database& db)
{
    if (!seen_versions::present(db))
        return false;
    try {
        Statement probe(db, "SELECT user_key, date, version FROM seen_note_versions LIMIT 0");
        probe.step();
        return true;
    } catch (const StoreError&) {
        return false;
    }
}

QList<NamedEntry> names_of(Database& db, const char* table)
{
    QList<NamedEntry> names;
    Statement select(db, QByteArray(QByteArray("SELECT id, name FROM ") + table + " WHERE name IS NOT NULL").constData());
    while (select.step())
        names.append({select.int64(0), select.text(1)});
    return names;
}

std::unique_ptr<Database> open_other(DatabaseManager& here, const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (!QFileInfo::exists(absolute))
        throw StoreError(QStringLiteral("파일이 없습니다: %1").arg(absolute), SQLITE_CANTOPEN);
    // Looked at before anything opens it: opening a named pipe waits for a
    // writer that never comes.
    if (const QString kind = not_a_regular_file(absolute); !kind.isEmpty())
        throw StoreError(QStringLiteral("도란일기 데이터베이스가 아닙니다 (%1).").arg(kind), SQLITE_NOTADB);
    if (same_file(absolute, here.path()))
        throw StoreError(QStringLiteral("지금 쓰고 있는 일기 파일입니다. 다른 일기 파일을 골라 주세요."), SQLITE_MISUSE);
    // A file in the rollback journal's mode is read with SQLite's locks and
    // leaves nothing beside it. One in write-ahead mode would get two files
    // beside it: unless its log is there (someone has it open, or left recent
    // writes in it), it is read as a file no one changes.
    const bool immutable = is_wal_file(absolute) && !QFileInfo::exists(absolute + QStringLiteral("-wal"));
    try {
        return DatabaseManager::open_for_reading(absolute, immutable);
    } catch (const StoreError& e) {
        if ((e.code() & 0xff) == SQLITE_CANTOPEN)
            throw StoreError(QStringLiteral("파일을 열 수 없습니다: %1 (%2)").arg(absolute, e.message()), e.code());
        throw StoreError(describe_copy_error(e), e.code());
    }
}

[[noreturn]] void rethrow_described(const StoreError& e)
{
    throw StoreError(describe_copy_error(e), e.code());
}

std::optional<QByteArray> photo_of_row(Database& db, qint64 row)
{
    if (!has_photo_column(db))
        return std::nullopt;
    Statement select(db, "SELECT photo_data FROM notes WHERE id = ?");
    select.bind(1, row);
    if (!select.step() || select.is_null(0))
        return std::nullopt;
    const QVariant value = select.value(0);
    return value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
}

} // namespace merge_scan
