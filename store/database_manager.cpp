// Opening a diary: checking that a file is one, bringing its tables up to date,
// switching files, and the names of users and observers.
#include "store/database_manager.h"

#include "store/own_schema.h"
#include "store/search_schema.h"
#include "store/sqlite_handles.h"

#include <sqlite3.h>

#include <algorithm>
#include <iterator>

namespace {

const char* const CREATE_USERS =
    "CREATE TABLE IF NOT EXISTS users (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT UNIQUE)";
const char* const CREATE_OBSERVERS =
    "CREATE TABLE IF NOT EXISTS observers (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT UNIQUE)";
const char* const CREATE_NOTES =
    "CREATE TABLE IF NOT EXISTS notes ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "user_id INTEGER, "
    "date TEXT, "
    "observer_name TEXT, "
    "emotion_text TEXT, "
    "growth_text TEXT, "
    "learning_text TEXT, "
    "mood_low TEXT, "
    "mood_high TEXT, "
    "photo_data BLOB, "
    "UNIQUE(user_id, date))";

// A column as the program creates it.
struct OwnColumn
{
    const char* name;
    const char* type;
};

// A notes table is only ours when its leading columns are these, in this
// order: older versions of the program read notes by position.
const OwnColumn NOTE_COLUMNS[] = {{"id", "INTEGER"},          {"user_id", "INTEGER"},      {"date", "TEXT"},
                                  {"observer_name", "TEXT"},  {"emotion_text", "TEXT"},    {"growth_text", "TEXT"},
                                  {"learning_text", "TEXT"},  {"mood_low", "TEXT"},        {"mood_high", "TEXT"},
                                  {"photo_data", "BLOB"}};
constexpr int OLD_COLUMN_COUNT = 9;
const OwnColumn NAME_COLUMNS[] = {{"id", "INTEGER"}, {"name", "TEXT"}};

const QString DAMAGED_READ_ONLY =
    QStringLiteral("일기 파일이 손상되어 읽기 전용으로 열려 있습니다. 파일에는 아무것도 쓰지 않았습니다.");

// The columns as "SELECT *" gives them, generated ones included.
QStringList column_names(Database& db, const char* table)
{
    QStringList columns;
    Statement info(db, "SELECT name FROM pragma_table_xinfo(?) ORDER BY cid");
    info.bind(1, QString::fromLatin1(table));
    while (info.step())
        columns << info.text(0);
    return columns;
}

bool same_word(const char* a, const char* b)
{
    return QByteArray(a ? a : "").compare(QByteArray(b), Qt::CaseInsensitive) == 0;
}

// How a column differs from the program's, written as a CREATE TABLE would
// say it; empty when it does not. A column of another type gives texts that
// look like numbers another value ("007" becomes 7), another collation
// makes names that differ by letter case one name, NOT NULL or a generated
// column makes saves fail.
QString column_difference(Database& db, const char* table, const OwnColumn& own, bool hidden)
{
    const char* type = nullptr;
    const char* collation = nullptr;
    int not_null = 0;
    int primary = 0;
    int autoincrement = 0;
    if (sqlite3_table_column_metadata(db.handle(), "main", table, own.name, &type, &collation, &not_null, &primary,
                                      &autoincrement)
        != SQLITE_OK)
        return QString::fromLatin1(own.name);
    const bool is_id = qstrcmp(own.name, "id") == 0;
    if (same_word(type, own.type) && same_word(collation, "BINARY") && !not_null && !hidden
        && bool(primary) == is_id && bool(autoincrement) == is_id)
        return {};
    QString described = QString::fromLatin1(own.name);
    if (type && *type)
        described += QLatin1Char(' ') + QString::fromUtf8(type);
    if (primary)
        described += QStringLiteral(" PRIMARY KEY");
    if (autoincrement)
        described += QStringLiteral(" AUTOINCREMENT");
    if (not_null)
        described += QStringLiteral(" NOT NULL");
    if (!same_word(collation, "BINARY"))
        described += QStringLiteral(" COLLATE ") + QString::fromUtf8(collation);
    if (hidden)
        described += QStringLiteral(" GENERATED");
    return described;
}

[[noreturn]] void refuse(const QString& reason)
{
    throw StoreError(QStringLiteral("도란일기 데이터베이스가 아닙니다 (%1).").arg(reason), SQLITE_ERROR);
}

[[noreturn]] void refuse_columns(const char* table, const QString& what)
{
    refuse(QStringLiteral("%1 테이블의 열 형식이 다릅니다: %2").arg(QLatin1String(table), what));
}

// Saving is an upsert on (user_id, date), and a name is added only when no
// other is the same, letter for letter: without a unique index on exactly
// those columns, compared as bytes, a save would fail or a name be doubled.
void require_unique(Database& db, const char* table, QStringList columns)
{
    Statement indexes(db, "SELECT name FROM pragma_index_list(?) WHERE \"unique\" = 1 AND partial = 0");
    indexes.bind(1, QString::fromLatin1(table));
    while (indexes.step()) {
        QStringList keys;
        bool bytewise = true;
        Statement info(db, "SELECT name, coll FROM pragma_index_xinfo(?) WHERE key = 1 ORDER BY seqno");
        info.bind(1, indexes.text(0));
        while (info.step()) {
            keys << info.text(0);
            bytewise = bytewise && info.text(1).compare(QLatin1String("BINARY"), Qt::CaseInsensitive) == 0;
        }
        keys.sort();
        columns.sort();
        if (bytewise && keys == columns)
            return;
    }
    refuse(QStringLiteral("%1 테이블에 (%2) 고유 제약이 없습니다").arg(QLatin1String(table), columns.join(QStringLiteral(", "))));
}

void require_own_columns(Database& db, const char* table, const OwnColumn* columns, int count)
{
    QStringList generated;
    {
        Statement hidden(db, "SELECT name FROM pragma_table_xinfo(?) WHERE hidden != 0");
        hidden.bind(1, QString::fromLatin1(table));
        while (hidden.step())
            generated << hidden.text(0);
    }
    for (int i = 0; i < count; ++i) {
        const QString difference =
            column_difference(db, table, columns[i], generated.contains(QLatin1String(columns[i].name)));
        if (!difference.isEmpty())
            refuse_columns(table, difference);
    }
}

// Refuses a database that belongs to another program before anything is
// written into it: a notes table of another shape would be misread by
// position, tables of our names would be created into a stranger's file, and
// a stranger's trigger could quietly undo a save that reports success.
void check_is_diary(Database& db)
{
    QList<SchemaObject> objects;
    QStringList tables;
    {
        // SQLite's own tables are left out; a trigger is judged whatever its name.
        Statement list(db, "SELECT type, name, tbl_name, sql, "
                           "type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' FROM sqlite_master");
        while (list.step()) {
            objects.append({list.text(0), list.text(1), list.text(2), list.text(3)});
            if (list.value(4).toLongLong() != 0)
                tables << objects.last().name;
        }
    }
    const QString foreign = foreign_schema_reason(objects, own_schema_objects());
    if (!foreign.isEmpty())
        refuse(foreign);
    if (tables.isEmpty())
        return; // a new, empty file becomes a new diary
    if (!tables.contains(QStringLiteral("notes")))
        refuse(QStringLiteral("notes 테이블이 없습니다"));

    const QStringList columns = column_names(db, "notes");
    bool ok = columns.size() >= OLD_COLUMN_COUNT;
    for (int i = 0; ok && i < columns.size() && i <= OLD_COLUMN_COUNT; ++i)
        ok = columns.at(i) == QLatin1String(NOTE_COLUMNS[i].name);
    if (!ok)
        refuse(QStringLiteral("notes 테이블의 열 구성이 다릅니다: %1").arg(columns.join(QStringLiteral(", "))));
    require_own_columns(db, "notes", NOTE_COLUMNS, int(std::min<qsizetype>(columns.size(), std::size(NOTE_COLUMNS))));
    require_unique(db, "notes", {QStringLiteral("user_id"), QStringLiteral("date")});

    for (const char* names : {"users", "observers"}) {
        if (!tables.contains(QLatin1String(names)))
            continue;
        const QStringList name_columns = column_names(db, names);
        if (!name_columns.contains(QStringLiteral("id")) || !name_columns.contains(QStringLiteral("name")))
            refuse(QStringLiteral("%1 테이블의 열 구성이 다릅니다: %2")
                       .arg(QLatin1String(names), name_columns.join(QStringLiteral(", "))));
        require_own_columns(db, names, NAME_COLUMNS, int(std::size(NAME_COLUMNS)));
        require_unique(db, names, {QStringLiteral("name")});
    }
}

// Another tool may have switched the diary to a write-ahead log, which keeps
// recent writes in a second file: copying DoranDiary.db alone would then miss
// them. Whenever the file can be written, it goes back to the rollback
// journal. When it cannot (read-only, or another program has it open in that
// mode), it is used as it is: SQLite reads both files, and writes through the
// log are as durable as through the journal.
void leave_write_ahead_log(Database& db)
{
    if (db.read_only())
        return;
    {
        Statement mode(db, "PRAGMA journal_mode");
        if (!mode.step() || mode.text(0) != QLatin1String("wal"))
            return;
    }
    try {
        db.exec("PRAGMA journal_mode = DELETE");
    } catch (const StoreError&) {
        // Tried again at the next opening.
    }
}

// Reads the pages that the window needs at once (both name lists, the root
// of the index by which notes are found, the first row of notes) before
// anything is written, so that damage there leaves the diary read-only. Its
// cost stays the same however large the diary grows: the lookup touches only
// the index's path to one leaf, and no photo is read. Damage deeper in the
// file is met before the next large write (which reads every page first) or
// where a note is read.
void check_readable(Database& db)
{
    for (const char* sql : {"SELECT id, name FROM users", "SELECT id, name FROM observers",
                            "SELECT 1 FROM notes WHERE user_id = 0 AND date = ''",
                            "SELECT id, user_id, date, observer_name, emotion_text, growth_text, learning_text, "
                            "mood_low, mood_high FROM notes LIMIT 1"}) {
        Statement read(db, sql);
        while (read.step()) {
        }
    }
}

bool has_all_tables(Database& db)
{
    Statement count(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' "
                        "AND name COLLATE NOCASE IN ('users', 'observers', 'notes')");
    count.step();
    return count.value(0).toInt() == 3;
}

// One transaction, so that a file is never left with only some of its tables
// (it would then be refused as another program's database). A diary that has
// them all takes no write lock: it may be read-only, or another program may
// be writing to it. The write lock is taken before anything is looked at
// again, so that two copies creating the same new diary at once wait for each
// other instead of one failing.
void create_tables_on(Database& db)
{
    if (has_all_tables(db))
        return;
    WriteTransaction txn(db);
    db.exec(CREATE_USERS);
    db.exec(CREATE_OBSERVERS);
    db.exec(CREATE_NOTES);
    txn.commit();
}

bool has_photo_column(Database& db)
{
    try {
        Statement probe(db, "SELECT photo_data FROM notes LIMIT 1");
        probe.step();
        return true;
    } catch (const StoreError& e) {
        // A missing column is SQLite's plain error; the file or disk in the
        // way says nothing about the column either.
        if ((e.code() & 0xff) != SQLITE_ERROR && !e.is_file_or_disk_failure())
            throw;
        return false;
    }
}

// Two copies starting at once on an old diary both find the column missing;
// under the write lock the second finds it added by the first. An upgrade
// happens once in a diary's life: its pages are all read first.
void migrate_on(Database& db)
{
    if (has_photo_column(db) || !db.check_pages())
        return;
    WriteTransaction txn(db);
    if (!has_photo_column(db))
        db.exec("ALTER TABLE notes ADD COLUMN photo_data BLOB");
    txn.commit();
}

// Asked of the schema alone, which opening has read already: a damaged
// page of notes does not stand in the way.
bool notes_have_photos(Database& db)
{
    try {
        return column_names(db, "notes").contains(QStringLiteral("photo_data"));
    } catch (const StoreError&) {
        return true;
    }
}

// What the file holds under an index's name: missing, the program's own,
// an index of the same name made otherwise (replaced), or something else
// (left alone).
enum class OwnIndex { Missing, Own, Other, NotAnIndex };

OwnIndex own_index_state(Database& db, const SchemaObject& own)
{
    Statement find(db, "SELECT type, tbl_name, sql FROM sqlite_master WHERE name = ?");
    find.bind(1, own.name);
    if (!find.step())
        return OwnIndex::Missing;
    if (find.text(0) != own.type)
        return OwnIndex::NotAnIndex;
    return find.text(1) == own.table && find.text(2) == own.sql ? OwnIndex::Own : OwnIndex::Other;
}

// The program's indexes only make reading quicker, so a diary that cannot
// take one now (read-only, a full disk, another program holding the write
// lock) is used without it, as before, and it is tried again at the next
// opening. An index under the name of one of them that is not exactly it
// (another program's, which could make saves fail) is made anew. Building
// one writes a large part of the file: its pages are read first.
void add_own_indexes(Database& db)
{
    if (db.read_only())
        return;
    bool checked = false;
    for (const SchemaObject& object : own_schema_objects()) {
        if (object.type != QLatin1String("index"))
            continue;
        const OwnIndex found = own_index_state(db, object);
        if (found != OwnIndex::Missing && found != OwnIndex::Other)
            continue;
        if (!checked && !db.check_pages())
            return;
        checked = true;
        try {
            WriteTransaction txn(db);
            const OwnIndex state = own_index_state(db, object);
            if (state == OwnIndex::Other)
                db.exec(QByteArray("DROP INDEX \"" + object.name.toUtf8() + "\"").constData());
            if (state == OwnIndex::Missing || state == OwnIndex::Other)
                db.exec(object.sql.toUtf8().constData());
            txn.commit();
        } catch (const StoreError&) {
            if (db.damaged())
                return;
        }
    }
}

} // namespace

std::unique_ptr<Database> DatabaseManager::open_for_reading(const QString& path, bool immutable)
{
    auto db = std::make_unique<Database>(path, false, true, immutable);
    check_is_diary(*db);
    if (!has_all_tables(*db))
        refuse(QStringLiteral("notes, users 테이블이 없습니다"));
    check_readable(*db);
    return db;
}

DatabaseManager::DatabaseManager(const QString& db_name)
    : conn(open_diary(db_name))
    , path_(db_name)
    , has_photo_column_(notes_have_photos(*conn))
{
}

DatabaseManager::~DatabaseManager() = default;

std::unique_ptr<Database> DatabaseManager::open_diary(const QString& path)
{
    auto db = std::make_unique<Database>(path);
    // The first statement is where SQLite reads the file, so a file that is
    // not a database is reported here, before anything is written. A file
    // whose list of tables cannot be read is no diary that can be shown.
    check_is_diary(*db);
    try {
        if (has_all_tables(*db))
            check_readable(*db);
        for (void (*step)(Database&) : {leave_write_ahead_log, create_tables_on, migrate_on, add_own_indexes}) {
            // Found damaged: opened for reading, nothing written.
            if (db->damaged())
                break;
            step(*db);
        }
    } catch (const StoreError&) {
        if (!db->damaged())
            throw;
    }
    return db;
}

bool DatabaseManager::damaged() const
{
    return conn->damaged();
}

QString DatabaseManager::damage() const
{
    return conn->damage();
}

void DatabaseManager::on_damage(std::function<void()> listener)
{
    damage_listener_ = std::move(listener);
    conn->on_damage(damage_listener_);
}

void DatabaseManager::mark_damaged(const QString& reason)
{
    conn->mark_damaged(reason);
}

void DatabaseManager::refuse_writes_when_damaged() const
{
    if (conn->damaged())
        throw StoreError(DAMAGED_READ_ONLY, SQLITE_READONLY);
}

void DatabaseManager::switch_database(const QString& db_path)
{
    auto fresh = open_diary(db_path);
    fresh->on_damage(damage_listener_);
    const bool photos = notes_have_photos(*fresh);
    conn = std::move(fresh);
    path_ = db_path;
    has_photo_column_ = photos;
}

std::optional<qint64> DatabaseManager::add_name(const char* insert_sql, const QString& name)
{
    refuse_writes_when_damaged();
    WriteTransaction txn(*conn);
    CachedStatement insert(*conn, insert_sql);
    insert->bind(1, name);
    try {
        insert->step();
    } catch (const StoreError& e) {
        if ((e.code() & 0xff) == SQLITE_CONSTRAINT)
            return std::nullopt;
        throw;
    }
    const qint64 id = conn->last_insert_rowid();
    txn.commit();
    return id;
}

QList<NamedEntry> DatabaseManager::get_names(const char* select_sql)
{
    QList<NamedEntry> names;
    CachedStatement select(*conn, select_sql);
    while (select->step())
        names.append({select->value(0).toLongLong(), select->text(1)});
    return names;
}

std::optional<qint64> DatabaseManager::add_user(const QString& name)
{
    return add_name("INSERT INTO users (name) VALUES (?)", name);
}

QList<NamedEntry> DatabaseManager::get_users()
{
    return get_names("SELECT id, name FROM users");
}

std::optional<qint64> DatabaseManager::add_observer(const QString& name)
{
    return add_name("INSERT INTO observers (name) VALUES (?)", name);
}

QList<NamedEntry> DatabaseManager::get_observers()
{
    return get_names("SELECT id, name FROM observers");
}

