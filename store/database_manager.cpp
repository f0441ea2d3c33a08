// Opening a diary: checking that a file is one, bringing its tables up to date,
// switching files, and the names of users and observers.
#include "store/database_manager.h"

#include "store/own_schema.h"
#include "store/sqlite_handles.h"

#include <sqlite3.h>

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

// Rows are read by position, so a notes table is only ours when its leading
// columns are these, in this order.
const char* const NOTE_COLUMNS[] = {"id", "user_id", "date", "observer_name", "emotion_text",
                                    "growth_text", "learning_text", "mood_low", "mood_high",
                                    "photo_data"};
constexpr int OLD_COLUMN_COUNT = 9;

bool is_operational_error(int code)
{
    switch (code & 0xff) {
    case SQLITE_ERROR:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_READONLY:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
        return true;
    default:
        return false;
    }
}

QStringList column_names(Database& db, const char* table)
{
    QStringList columns;
    Statement info(db, "SELECT name FROM pragma_table_info(?) ORDER BY cid");
    info.bind(1, QString::fromLatin1(table));
    while (info.step())
        columns << info.text(0);
    return columns;
}

[[noreturn]] void refuse(const QString& reason)
{
    throw StoreError(QStringLiteral("도란일기 데이터베이스가 아닙니다 (%1).").arg(reason), SQLITE_ERROR);
}

// Saving is an upsert on (user_id, date); without a unique index on exactly
// those columns every save of the file would fail.
bool has_unique_user_date(Database& db)
{
    Statement indexes(db, "SELECT name FROM pragma_index_list('notes') WHERE \"unique\" = 1 AND partial = 0");
    while (indexes.step()) {
        QStringList columns;
        Statement info(db, "SELECT name FROM pragma_index_info(?) ORDER BY seqno");
        info.bind(1, indexes.text(0));
        while (info.step())
            columns << info.text(0);
        columns.sort();
        if (columns == QStringList{QStringLiteral("date"), QStringLiteral("user_id")})
            return true;
    }
    return false;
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
        ok = columns.at(i) == QLatin1String(NOTE_COLUMNS[i]);
    if (!ok)
        refuse(QStringLiteral("notes 테이블의 열 구성이 다릅니다: %1").arg(columns.join(QStringLiteral(", "))));
    if (!has_unique_user_date(db))
        refuse(QStringLiteral("notes 테이블에 (user_id, date) 고유 제약이 없습니다"));

    for (const char* names : {"users", "observers"}) {
        if (!tables.contains(QLatin1String(names)))
            continue;
        const QStringList name_columns = column_names(db, names);
        if (!name_columns.contains(QStringLiteral("id")) || !name_columns.contains(QStringLiteral("name")))
            refuse(QStringLiteral("%1 테이블의 열 구성이 다릅니다: %2")
                       .arg(QLatin1String(names), name_columns.join(QStringLiteral(", "))));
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
// of the index by which notes are found, the first row of notes), so that a
// damaged file is refused while the previous diary is still open. Its cost
// stays the same however large the diary grows: the lookup touches only the
// index's path to one leaf, and no photo is read. Damage deeper in the file
// is met where a note is read, and reported there.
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
        if (!is_operational_error(e.code()))
            throw;
        return false;
    }
}

// Two copies starting at once on an old diary both find the column missing;
// under the write lock the second finds it added by the first.
void migrate_on(Database& db)
{
    if (has_photo_column(db))
        return;
    WriteTransaction txn(db);
    if (!has_photo_column(db))
        db.exec("ALTER TABLE notes ADD COLUMN photo_data BLOB");
    txn.commit();
}

bool has_schema_object(Database& db, const QString& name)
{
    Statement find(db, "SELECT 1 FROM sqlite_master WHERE name = ?");
    find.bind(1, name);
    return find.step();
}

// The program's indexes only make reading quicker, so a diary that cannot
// take one now (read-only, a full disk, another program holding the write
// lock, a damaged page met while the index is built) is used without it, as
// before, and it is tried again at the next opening. Damage is reported where
// a note is read, as for any diary.
void add_own_indexes(Database& db)
{
    if (db.read_only())
        return;
    for (const SchemaObject& object : own_schema_objects()) {
        if (object.type != QLatin1String("index") || has_schema_object(db, object.name))
            continue;
        try {
            WriteTransaction txn(db);
            if (!has_schema_object(db, object.name))
                db.exec(object.sql.toUtf8().constData());
            txn.commit();
        } catch (const StoreError&) {
        }
    }
}

} // namespace

DatabaseManager::DatabaseManager(const QString& db_name)
    : conn(open_diary(db_name))
    , path_(db_name)
{
}

DatabaseManager::~DatabaseManager() = default;

std::unique_ptr<Database> DatabaseManager::open_diary(const QString& path)
{
    auto db = std::make_unique<Database>(path);
    // The first statement is where SQLite reads the file, so a file that is
    // not a database is reported here, before anything is written.
    check_is_diary(*db);
    leave_write_ahead_log(*db);
    create_tables_on(*db);
    migrate_on(*db);
    add_own_indexes(*db);
    check_readable(*db);
    return db;
}

void DatabaseManager::create_tables()
{
    create_tables_on(*conn);
}

void DatabaseManager::migrate_db()
{
    migrate_on(*conn);
}

void DatabaseManager::switch_database(const QString& db_path)
{
    auto fresh = open_diary(db_path);
    conn = std::move(fresh);
    path_ = db_path;
}

std::optional<qint64> DatabaseManager::add_name(const char* insert_sql, const QString& name)
{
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

