// Bringing another diary's notes into the open one: reading both without
// their photos, telling which side is newer, and writing what was decided.
#include "store/diary_merge.h"

#include "store/database_copy.h"
#include "store/database_manager.h"
#include "store/file_sync.h"
#include "store/moods.h"
#include "store/seen_versions.h"
#include "store/sqlite_handles.h"
#include "store/store_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>

#include <sqlite3.h>

#include <exception>
#include <algorithm>
#include <memory>
#include <thread>

namespace {

const char* const UPSERT_NOTE =
    "INSERT INTO notes (user_id, date, observer_name, emotion_text, growth_text, learning_text, "
    "mood_low, mood_high, photo_data) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) "
    "ON CONFLICT(user_id, date) DO UPDATE SET "
    "observer_name = excluded.observer_name, "
    "emotion_text = excluded.emotion_text, "
    "growth_text = excluded.growth_text, "
    "learning_text = excluded.learning_text, "
    "mood_low = excluded.mood_low, "
    "mood_high = excluded.mood_high, "
    "photo_data = excluded.photo_data";

// What the preview reads of a note: everything but the photo's bytes. The
// photo is named once, in typeof(), which SQLite answers from the row's
// header: any other use of the column would load the whole photo.
const char* const SCAN_NOTES =
    "SELECT id, user_id, date, observer_name, emotion_text, growth_text, learning_text, mood_low, mood_high, "
    "typeof(photo_data) FROM notes";
const char* const SCAN_NOTES_WITHOUT_PHOTOS =
    "SELECT id, user_id, date, observer_name, emotion_text, growth_text, learning_text, mood_low, mood_high, "
    "'null' FROM notes";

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

const QString CHANGED_SINCE_PREVIEW =
    QStringLiteral("미리 보기를 만든 뒤에 두 일기 가운데 하나가 바뀌었습니다. 아무것도 합치지 않았습니다. 다시 미리 보아 주세요.");

bool has_photo_column(Database& db)
{
    Statement info(db, "SELECT count(*) FROM pragma_table_info('notes') WHERE name = 'photo_data'");
    return info.step() && info.int64(0) > 0;
}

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

// The note's texts, for showing it: read again by its row, as the editor reads it.
void with_note(Database& db, ScannedNote& scanned)
{
    Statement select(db, "SELECT date, observer_name, emotion_text, growth_text, learning_text, mood_low, mood_high "
                         "FROM notes WHERE id = ?");
    select.bind(1, scanned.row);
    if (!select.step())
        return;
    QVariantList values;
    for (int i = 0; i < 7; ++i)
        values.append(select.value(i));
    scanned.note = note_from_stored(values);
}

QHash<qint64, QString> user_names(Database& db)
{
    QHash<qint64, QString> names;
    Statement select(db, "SELECT id, name FROM users WHERE name IS NOT NULL");
    while (select.step())
        names.insert(select.int64(0), select.text(1));
    return names;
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

// The note of one child and day, read as the preview read it (and its
// texts): looked up through the index by each user whose name has the key.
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

bool has_seen(Database& db, bool present, const NoteKey& key, const QByteArray& version)
{
    if (!present)
        return false;
    CachedStatement find(db, "SELECT 1 FROM seen_note_versions WHERE user_key = ? AND date = ? AND version = ?");
    find->bind(1, key.first);
    find->bind(2, key.second);
    const std::optional<QByteArray> bytes(version);
    find->bind(3, bytes);
    return find->step();
}

// The table counts only when it is the program's own: another tool's table
// of that name is not asked.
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

QSet<QString> keys_of(const QList<NamedEntry>& names)
{
    QSet<QString> keys;
    for (const NamedEntry& entry : names)
        keys.insert(DatabaseManager::name_key(entry.name));
    return keys;
}

bool is_wal_file(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(20);
    return header.size() == 20 && header.at(18) == 2 && header.at(19) == 2;
}

// The other diary, opened to be read only: nothing is written into it, and
// nothing is left beside it.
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

// Errors met while reading the other file, in the program's words.
[[noreturn]] void rethrow_described(const StoreError& e)
{
    throw StoreError(describe_copy_error(e), e.code());
}

QString joined_text(const QString& here, const QString& there)
{
    if (there.trimmed().isEmpty() || there == here)
        return here;
    if (here.trimmed().isEmpty())
        return there;
    return here + QStringLiteral("\n\n") + there;
}

QStringList joined_words(QStringList here, const QStringList& there)
{
    for (const QString& word : there) {
        if (!here.contains(word))
            here.append(word);
    }
    return here;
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

void write_note(Database& db, qint64 user_id, const QString& date, const QVariantList& columns)
{
    CachedStatement upsert(db, UPSERT_NOTE);
    upsert->bind(1, user_id);
    upsert->bind(2, date);
    for (int i = 0; i < columns.size(); ++i)
        upsert->bind_value(i + 3, columns.at(i));
    upsert->step();
    if (db.changes() != 1)
        throw StoreError(QStringLiteral("기록이 파일에 쓰이지 않았습니다 (바뀐 행: %1)").arg(db.changes()), SQLITE_ERROR);
}

// The stored columns of the other diary's note, observer through to photo,
// exactly as they are, but for the observer's name written as this diary
// writes it.
QVariantList there_columns(Database& other, qint64 row, const QHash<QString, QString>& observers)
{
    const bool photos = has_photo_column(other);
    Statement select(other, photos ? "SELECT observer_name, emotion_text, growth_text, learning_text, mood_low, "
                                     "mood_high, photo_data FROM notes WHERE id = ?"
                                   : "SELECT observer_name, emotion_text, growth_text, learning_text, mood_low, "
                                     "mood_high, NULL FROM notes WHERE id = ?");
    select.bind(1, row);
    if (!select.step())
        throw StoreError(CHANGED_SINCE_PREVIEW, SQLITE_ABORT);
    QVariantList columns;
    for (int i = 0; i < 7; ++i)
        columns.append(select.value(i));
    const QString spelled = observers.value(DatabaseManager::name_key(columns.at(0).toString()));
    if (!columns.at(0).isNull() && !spelled.isEmpty())
        columns[0] = spelled;
    return columns;
}

QVariantList columns_of(const NoteData& note)
{
    QVariantList columns = {note.observer, note.emotion, note.growth, note.learning, join_moods(note.mood_low),
                            join_moods(note.mood_high)};
    columns.append(note.photo_data ? QVariant(*note.photo_data) : QVariant());
    return columns;
}

void import_seen(Database& here, Database& other, bool other_has_table, const NoteKey& key)
{
    if (!other_has_table)
        return;
    Statement select(other, "SELECT version FROM seen_note_versions WHERE user_key = ? AND date = ?");
    select.bind(1, key.first);
    select.bind(2, key.second);
    while (select.step())
        seen_versions::remember(here, key.first, key.second, select.value(0).toByteArray());
}

// What the preview needs of one file.
struct SideScan
{
    QList<NamedEntry> users, observers;
    QMap<NoteKey, ScannedNote> notes;
    // Whether the file has the table of versions gone past.
    bool seen = false;
};

SideScan scan_side(Database& db)
{
    ReadTransaction read(db);
    SideScan side;
    side.users = names_of(db, "users");
    side.observers = names_of(db, "observers");
    side.notes = scan_notes(db);
    side.seen = seen_table_usable(db);
    return side;
}

} // namespace

MergePreview preview_merge(DatabaseManager& here, const QString& other_path)
{
    MergePreview preview;
    preview.other_path = QFileInfo(other_path).absoluteFilePath();
    std::unique_ptr<Database> other = open_other(here, other_path);
    Database& mine = here.connection();

    // The two files are read at once, each in a thread of its own on its
    // own connection, and each as one save left it.
    SideScan there_side, here_side;
    std::exception_ptr there_failed;
    std::thread there_thread([&] {
        try {
            there_side = scan_side(*other);
        } catch (...) {
            there_failed = std::current_exception();
        }
    });
    std::exception_ptr here_failed;
    try {
        here_side = scan_side(mine);
    } catch (...) {
        here_failed = std::current_exception();
    }
    there_thread.join();
    try {
        if (there_failed)
            std::rethrow_exception(there_failed);
    } catch (const StoreError& e) {
        rethrow_described(e);
    }
    if (here_failed)
        std::rethrow_exception(here_failed);
    const QMap<NoteKey, ScannedNote>& here_notes = here_side.notes;
    const QMap<NoteKey, ScannedNote>& there_notes = there_side.notes;
    const QList<NamedEntry>& here_users = here_side.users;
    const QList<NamedEntry>& here_observers = here_side.observers;
    const QList<NamedEntry>& there_users = there_side.users;
    const QList<NamedEntry>& there_observers = there_side.observers;
    const bool here_seen = here_side.seen;
    const bool there_seen = there_side.seen;

    QSet<QString> user_keys = keys_of(here_users);
    for (const NamedEntry& user : there_users) {
        const QString key = DatabaseManager::name_key(user.name);
        if (!key.isEmpty() && !user_keys.contains(key)) {
            user_keys.insert(key);
            preview.new_users.append(user.name.trimmed());
        }
    }
    QSet<QString> observer_keys = keys_of(here_observers);
    auto add_observer = [&](const QString& name) {
        const QString key = DatabaseManager::name_key(name);
        if (!key.isEmpty() && !observer_keys.contains(key)) {
            observer_keys.insert(key);
            preview.new_observers.append(name.trimmed());
        }
    };
    for (const NamedEntry& observer : there_observers)
        add_observer(observer.name);

    auto side = [](Database& db, ScannedNote scanned) {
        with_note(db, scanned);
        return MergeSide{scanned.note, scanned.has_photo, QDateTime()};
    };
    auto item_of = [&](MergeKind kind, const NoteKey& key, const ScannedNote* h, const ScannedNote* t) {
        MergeItem item;
        item.kind = kind;
        item.user = (h ? h : t)->user;
        item.stored_date = key.second;
        item.date = date_from_stored(key.second);
        if (h) {
            item.here = side(mine, *h);
            item.here_version = h->version;
            item.here_row = h->row;
        }
        if (t) {
            item.there = side(*other, *t);
            item.there_version = t->version;
            item.there_row = t->row;
            add_observer(item.there->note_without_photo.observer);
        }
        preview.items.append(item);
    };

    try {
        auto h = here_notes.cbegin();
        auto t = there_notes.cbegin();
        while (h != here_notes.cend() || t != there_notes.cend()) {
            const bool take_here = t == there_notes.cend() || (h != here_notes.cend() && h.key() <= t.key());
            const bool take_there = h == here_notes.cend() || (t != there_notes.cend() && t.key() <= h.key());
            const NoteKey key = take_here ? h.key() : t.key();
            const ScannedNote* mine_note = take_here ? &h.value() : nullptr;
            const ScannedNote* their_note = take_there ? &t.value() : nullptr;
            if (mine_note && their_note) {
                if (mine_note->version == their_note->version) {
                    ++preview.same;
                } else if (has_seen(mine, here_seen, key, their_note->version)) {
                    // This diary went past the other's version: its own is the newer.
                    ++preview.kept;
                } else if (has_seen(*other, there_seen, key, mine_note->version)) {
                    ++preview.added;
                    item_of(MergeKind::Added, key, mine_note, their_note);
                } else {
                    ++preview.conflicts;
                    item_of(MergeKind::Conflict, key, mine_note, their_note);
                }
            } else if (mine_note) {
                ++preview.kept;
            } else if (has_seen(mine, here_seen, key, their_note->version)) {
                // Deleted or moved here after this diary had it: not brought back.
                ++preview.kept;
            } else {
                ++preview.added;
                item_of(MergeKind::Added, key, nullptr, their_note);
            }
            if (take_here)
                ++h;
            if (take_there)
                ++t;
        }
    } catch (const StoreError& e) {
        rethrow_described(e);
    }
    return preview;
}

std::optional<QByteArray> merge_photo(DatabaseManager& here, const MergePreview& preview, int item, bool there)
{
    if (item < 0 || item >= preview.items.size())
        return std::nullopt;
    const MergeItem& chosen = preview.items.at(item);
    if (!(there ? chosen.there : chosen.here) || !(there ? chosen.there->has_photo : chosen.here->has_photo))
        return std::nullopt;
    if (!there)
        return photo_of_row(here.connection(), chosen.here_row);
    std::unique_ptr<Database> other = open_other(here, preview.other_path);
    try {
        return photo_of_row(*other, chosen.there_row);
    } catch (const StoreError& e) {
        rethrow_described(e);
    }
}

MergeResult apply_merge(DatabaseManager& here, const MergePreview& preview, const QHash<int, MergeDecision>& decisions)
{
    MergeResult result;
    int undecided = 0;
    for (int i = 0; i < preview.items.size(); ++i) {
        if (preview.items.at(i).kind == MergeKind::Conflict
            && decisions.value(i).choice == MergeChoice::Undecided)
            ++undecided;
    }
    if (undecided > 0) {
        result.reason = QStringLiteral("어느 쪽을 남길지 정하지 않은 기록이 %1개 있습니다. 아무것도 합치지 않았습니다.")
                            .arg(undecided);
        return result;
    }
    try {
        here.refuse_writes_when_damaged();
        std::unique_ptr<Database> other = open_other(here, preview.other_path);
        Database& mine = here.connection();
        ReadTransaction there_read(*other);
        const bool there_seen = seen_table_usable(*other);
        WriteTransaction txn(mine);
        seen_versions::create(mine);

        // Names first: every note written below has its child and observer.
        QHash<QString, qint64> user_ids;
        for (const NamedEntry& user : names_of(mine, "users"))
            user_ids.insert(DatabaseManager::name_key(user.name), user.id);
        for (const QString& name : preview.new_users) {
            const QString key = DatabaseManager::name_key(name);
            if (user_ids.contains(key))
                continue;
            CachedStatement insert(mine, "INSERT INTO users (name) VALUES (?)");
            insert->bind(1, name);
            insert->step();
            user_ids.insert(key, mine.last_insert_rowid());
        }
        QHash<QString, QString> observers;
        for (const NamedEntry& observer : names_of(mine, "observers"))
            observers.insert(DatabaseManager::name_key(observer.name), observer.name);
        for (const QString& name : preview.new_observers) {
            const QString key = DatabaseManager::name_key(name);
            if (observers.contains(key))
                continue;
            CachedStatement insert(mine, "INSERT INTO observers (name) VALUES (?)");
            insert->bind(1, name);
            insert->step();
            observers.insert(key, name);
        }

        for (int i = 0; i < preview.items.size(); ++i) {
            const MergeItem& item = preview.items.at(i);
            const NoteKey key{DatabaseManager::name_key(item.user), item.stored_date};
            const std::optional<ScannedNote> now_here = scan_one(mine, key);
            std::optional<ScannedNote> now_there;
            try {
                now_there = scan_one(*other, key);
            } catch (const StoreError& e) {
                rethrow_described(e);
            }
            if ((now_here ? now_here->version : QByteArray()) != item.here_version
                || (now_there ? now_there->version : QByteArray()) != item.there_version || !now_there) {
                result.reason = CHANGED_SINCE_PREVIEW;
                return result;
            }
            const qint64 user_id = user_ids.value(key.first, -1);
            if (user_id < 0) {
                result.reason = CHANGED_SINCE_PREVIEW;
                return result;
            }
            const MergeDecision decision = item.kind == MergeKind::Conflict
                                               ? decisions.value(i)
                                               : MergeDecision{MergeChoice::There, true};
            // What this diary has now gone past, so that the next merge
            // does not ask again.
            if (now_here && decision.choice != MergeChoice::Here)
                seen_versions::remember(mine, key.first, key.second, now_here->version);
            seen_versions::remember(mine, key.first, key.second, now_there->version);
            if (decision.choice == MergeChoice::Here)
                continue;
            import_seen(mine, *other, there_seen, key);
            if (decision.choice == MergeChoice::There) {
                write_note(mine, user_id, key.second, there_columns(*other, now_there->row, observers));
                ++(now_here ? result.replaced : result.added);
                continue;
            }
            NoteData joined = now_here->note;
            const NoteData& theirs = now_there->note;
            joined.emotion = joined_text(joined.emotion, theirs.emotion);
            joined.growth = joined_text(joined.growth, theirs.growth);
            joined.learning = joined_text(joined.learning, theirs.learning);
            if (joined.observer.trimmed().isEmpty())
                joined.observer = observers.value(DatabaseManager::name_key(theirs.observer), theirs.observer);
            joined.mood_low = joined_words(joined.mood_low, theirs.mood_low);
            joined.mood_high = joined_words(joined.mood_high, theirs.mood_high);
            joined.photo_data =
                decision.photo_from_there ? photo_of_row(*other, now_there->row) : photo_of_row(mine, now_here->row);
            write_note(mine, user_id, key.second, columns_of(joined));
            ++result.joined;
        }
        txn.commit();
        result.done = true;
    } catch (const StoreError& e) {
        result = MergeResult();
        result.reason = e.message();
    }
    return result;
}

namespace {

bool all_digits(QStringView text, qsizetype count)
{
    if (text.size() != count)
        return false;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// "2026-12-18"
bool is_day(QStringView text)
{
    return text.size() == 10 && all_digits(text.first(4), 4) && text.at(4) == u'-' && all_digits(text.mid(5, 2), 2)
           && text.at(7) == u'-' && all_digits(text.mid(8, 2), 2);
}

// ".sync-conflict-20261218-101010-ABCDEFG": Syncthing adds the day, the
// time and the first seven letters of the device that lost.
bool is_syncthing(QStringView middle)
{
    const QLatin1StringView mark(".sync-conflict-");
    if (!middle.startsWith(mark))
        return false;
    const QStringView rest = middle.mid(mark.size());
    if (rest.size() != 8 + 1 + 6 + 1 + 7 || !all_digits(rest.first(8), 8) || rest.at(8) != u'-'
        || !all_digits(rest.mid(9, 6), 6) || rest.at(15) != u'-')
        return false;
    for (QChar c : rest.mid(16)) {
        if (!((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return true;
}

// " (conflicted copy 2026-12-18 101010)", or with the user's name before
// the day, as newer Nextcloud clients write it.
bool is_nextcloud(QStringView middle)
{
    const QLatin1StringView mark(" (conflicted copy ");
    if (!middle.startsWith(mark) || !middle.endsWith(u')'))
        return false;
    const QStringView inside = middle.mid(mark.size(), middle.size() - mark.size() - 1);
    if (inside.size() < 17)
        return false;
    const QStringView stamp = inside.last(17);
    if (!is_day(stamp.first(10)) || stamp.at(10) != u' ' || !all_digits(stamp.last(6), 6))
        return false;
    const QStringView before = inside.first(inside.size() - 17);
    return before.isEmpty() || (before.size() > 1 && before.endsWith(u' '));
}

// " (Name's conflicted copy 2026-12-18)", and " (Name's conflicted copy
// 2026-12-18 (1))" for the second one of a day.
bool is_dropbox(QStringView middle)
{
    if (!middle.startsWith(QLatin1StringView(" (")) || !middle.endsWith(u')'))
        return false;
    QStringView inside = middle.mid(2, middle.size() - 3);
    if (inside.endsWith(u')')) {
        const qsizetype open = inside.lastIndexOf(QLatin1StringView(" ("));
        if (open < 0)
            return false;
        const QStringView number = inside.mid(open + 2, inside.size() - open - 3);
        if (number.isEmpty() || !all_digits(number, number.size()))
            return false;
        inside = inside.first(open);
    }
    if (inside.size() < 10 || !is_day(inside.last(10)))
        return false;
    const QStringView before = inside.first(inside.size() - 10);
    for (const QStringView mark : {QStringView(u"'s conflicted copy "), QStringView(u"\u2019s conflicted copy ")}) {
        if (before.endsWith(mark) && before.size() > mark.size())
            return true;
    }
    return false;
}

// " (1)": Google Drive's second file of one name.
bool is_numbered(QStringView middle)
{
    if (!middle.startsWith(QLatin1StringView(" (")) || !middle.endsWith(u')'))
        return false;
    const QStringView number = middle.mid(2, middle.size() - 3);
    return !number.isEmpty() && number.size() <= 4 && number.at(0) != u'0' && all_digits(number, number.size());
}

// "-PCNAME": OneDrive keeps both versions and gives the other one the
// name of the computer, which is at most 15 letters, digits and hyphens,
// not digits alone.
bool is_computer_named(QStringView middle)
{
    if (!middle.startsWith(u'-'))
        return false;
    const QStringView name = middle.mid(1);
    if (name.isEmpty() || name.size() > 15 || name.startsWith(u'-') || name.endsWith(u'-'))
        return false;
    bool letter = false;
    for (QChar c : name) {
        const bool is_letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
        letter = letter || is_letter;
        if (!is_letter && !(c >= u'0' && c <= u'9') && c != u'-')
            return false;
    }
    return letter;
}

} // namespace

QStringList find_conflict_copies(const QString& diary_path)
{
    const QFileInfo diary(diary_path);
    const QString name = diary.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString base = dot > 0 ? name.first(dot) : name;
    const QString suffix = dot > 0 ? name.mid(dot) : QString();
    QStringList found;
    // Every name in the folder, hidden ones too, compared as text: nothing
    // in the diary's name is taken as a pattern.
    for (const QFileInfo& file : QDir(diary.absolutePath()).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        const QString candidate = file.fileName();
        if (candidate == name || candidate.size() <= base.size() + suffix.size() || !candidate.startsWith(base)
            || !candidate.endsWith(suffix))
            continue;
        const QStringView middle = QStringView(candidate).mid(base.size(), candidate.size() - base.size() - suffix.size());
        if (is_syncthing(middle) || is_nextcloud(middle) || is_dropbox(middle) || is_numbered(middle)
            || is_computer_named(middle))
            found.append(file.absoluteFilePath());
    }
    return found;
}
