/*
 * Builds the SQL of the full-text index over the notes, and judges, repairs or removes the copy of
 * it in a diary. The texts that create the table and its triggers are also the ones index_is_own
 * compares with sqlite_master, so changing a word of them makes existing indexes fail that
 * comparison. After a failed write, index_stands_in_the_way joins it with FTS5's own check of the
 * records. drop_index clears the index away, through reset_to_blank when FTS5 cannot drop it, so
 * that a new one can be created and filled.
 */
#include "store/search_schema.h"

#include "store/sqlite_handles.h"
#include "store/store_error.h"

#include <sqlite3.h>

#include <QStringList>

#include <algorithm>

namespace search_schema {

const char* const TABLE = "note_search";
const char* const COLUMNS = "observer, emotion, growth, learning, mood_low, mood_high";

namespace {

// Kept in the order of COLUMNS, since an insert pairs the two lists by position: observer_name
// goes into observer, emotion_text into emotion.
const char* const NOTE_COLUMNS[] = {"observer_name", "emotion_text", "growth_text",
                                    "learning_text", "mood_low",     "mood_high"};

// The entry takes the note's own rowid, by which the triggers later find it to delete it.
QByteArray insert_from(const char* row)
{
    return QByteArray("INSERT INTO note_search (rowid, ") + COLUMNS + ") VALUES (" + row + ".rowid, "
           + indexed_values(row) + ");";
}

QByteArray trigger_sql(const char* name, const char* event, const QByteArray& body)
{
    return QByteArray("CREATE TRIGGER ") + name + " AFTER " + event + " ON notes BEGIN " + body + " END";
}

} // namespace

QByteArray indexed_values(const char* row)
{
    QByteArray values;
    for (const char* column : NOTE_COLUMNS) {
        if (!values.isEmpty())
            values += ", ";
        // NULL joined to anything is NULL, so an unset column is read as empty first. The trigram
        // tokenizer makes no token from fewer than three characters; with two line breaks
        // appended, a text of one letter still gives one token, and the last two letters of a
        // longer text each begin one.
        values += QByteArray("ifnull(") + row + "." + column + ", '') || char(10, 10)";
    }
    return values;
}

QByteArray create_table_sql(const QByteArray& name)
{
    return "CREATE VIRTUAL TABLE " + name + " USING fts5(" + COLUMNS + ", tokenize = 'trigram')";
}

const QList<QByteArray>& shadow_tables()
{
    static const QList<QByteArray> tables = {"note_search_data", "note_search_idx", "note_search_content",
                                             "note_search_docsize", "note_search_config"};
    return tables;
}

const QList<SchemaObject>& triggers()
{
    // A row that replaces another with the same rowid (INSERT OR REPLACE
    // without delete triggers firing) must not find its old entry there.
    static const QList<SchemaObject> list = [] {
        const QList<std::pair<const char*, QByteArray>> defs = {
            {"note_search_after_insert",
             trigger_sql("note_search_after_insert", "INSERT",
                         "DELETE FROM note_search WHERE rowid = new.rowid; " + insert_from("new"))},
            {"note_search_after_update",
             trigger_sql("note_search_after_update", "UPDATE",
                         "DELETE FROM note_search WHERE rowid = old.rowid; "
                         "DELETE FROM note_search WHERE rowid = new.rowid; "
                             + insert_from("new"))},
            {"note_search_after_delete",
             trigger_sql("note_search_after_delete", "DELETE", "DELETE FROM note_search WHERE rowid = old.rowid;")},
        };
        QList<SchemaObject> objects;
        for (const auto& [name, sql] : defs)
            objects.append({QStringLiteral("trigger"), QString::fromLatin1(name), QStringLiteral("notes"),
                            QString::fromLatin1(sql)});
        return objects;
    }();
    return list;
}

namespace {

const char* const BLANK = "note_search_blank";

// The shadow tables as FTS5 creates them, read from a table of the same make
// in a database of its own in memory.
QList<SchemaObject> shadow_objects()
{
    Database mem(QStringLiteral(":memory:"));
    mem.exec(create_table_sql(BLANK).constData());
    QList<SchemaObject> shadows;
    // A bare underscore matches any character in LIKE, hence the escapes. The last one keeps
    // note_search_blank itself out of the list.
    Statement list(mem, "SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name LIKE 'note\\_search\\_blank\\_%' "
                        "ESCAPE '\\' ORDER BY rowid");
    while (list.step()) {
        // note_search_blank_data becomes note_search_data, here and inside the CREATE text, so
        // that the list can be compared with a diary's.
        const QString name = list.text(0).replace(QLatin1String(BLANK), QLatin1String(TABLE));
        shadows.append({QStringLiteral("table"), name, name,
                        list.text(1).replace(QLatin1String(BLANK), QLatin1String(TABLE))});
    }
    return shadows;
}

// SQLite makes such indexes itself for PRIMARY KEY and UNIQUE constraints, and reserves names that
// begin with sqlite_.
bool is_sqlite_own(const QString& name)
{
    return name.startsWith(QLatin1String("sqlite_autoindex_"));
}

// FTS5 must read its own records to drop its table, and refuses when they
// are damaged. Its tables are put back as those of a new, empty index (made
// by FTS5 itself, in memory), which it can read.
void reset_to_blank(Database& db)
{
    db.exec("DROP TABLE IF EXISTS temp.note_search_blank");
    db.exec(create_table_sql("temp.note_search_blank").constData());
    for (const QByteArray& shadow : shadow_tables()) {
        const QByteArray blank = QByteArray(shadow).replace("note_search_", "note_search_blank_");
        QByteArray create;
        {
            Statement sql(db, "SELECT sql FROM temp.sqlite_master WHERE name = ?");
            sql.bind(1, QString::fromLatin1(blank));
            if (!sql.step())
                continue;
            // The kept text names no database, so running it creates the table in the diary and
            // not in temp.
            create = sql.text(0).toUtf8().replace(blank, shadow);
        }
        db.exec(QByteArray("DROP TABLE IF EXISTS main." + shadow).constData());
        db.exec(create.constData());
        db.exec(QByteArray("INSERT INTO main." + shadow + " SELECT * FROM temp." + blank).constData());
    }
    db.exec("DROP TABLE temp.note_search_blank");
}

} // namespace

const QList<SchemaObject>& own_objects()
{
    // Built at the first call, which opens the database in memory; if that throws, the next call
    // tries again.
    static const QList<SchemaObject> objects =
        QList<SchemaObject>{{QStringLiteral("table"), QString::fromLatin1(TABLE), QString::fromLatin1(TABLE),
                             QString::fromLatin1(create_table_sql())}}
        + shadow_objects() + triggers();
    return objects;
}

bool index_is_own(Database& db)
{
    const QList<SchemaObject>& own = own_objects();
    QStringList own_tables;
    for (const SchemaObject& object : own) {
        if (object.type == QLatin1String("table"))
            own_tables << object.name;
    }
    // Counts exact matches, so that a missing object shows as well as a changed one: of one index
    // table, five shadow tables and three triggers, eight found are not enough.
    qsizetype found = 0;
    CachedStatement list(db, "SELECT type, name, tbl_name, sql FROM sqlite_master "
                             "WHERE name LIKE 'note\\_search%' ESCAPE '\\' OR tbl_name LIKE 'note\\_search%' ESCAPE '\\'");
    while (list->step()) {
        const SchemaObject present{list->text(0), list->text(1), list->text(2), list->text(3)};
        const auto mine = std::find_if(own.begin(), own.end(),
                                       [&](const SchemaObject& o) { return o.name == present.name; });
        if (mine == own.end()) {
            // Another program's table that only starts like ours is left alone;
            // anything of its own on the index's tables is not.
            if (own_tables.contains(present.table) && !is_sqlite_own(present.name))
                return false;
            continue;
        }
        if (mine->type != present.type || mine->sql != present.sql)
            return false;
        ++found;
    }
    return found == own.size();
}

// False also comes back, without a check, for a read-only or damaged diary, as the check is itself
// run as an INSERT. Errors other than SQLITE_CORRUPT_VTAB reach the caller.
bool index_records_are_whole(Database& db)
{
    if (db.read_only() || db.damaged())
        return false;
    try {
        CachedStatement check(db, "INSERT INTO note_search (note_search) VALUES ('integrity-check')");
        check->step();
    } catch (const StoreError& e) {
        if (e.code() == SQLITE_CORRUPT_VTAB)
            return false;
        throw;
    }
    return true;
}

bool index_stands_in_the_way(Database& db, const StoreError& error)
{
    // Must come before the masking below: SQLITE_CORRUPT_VTAB is 267, and 267 & 0xff is 11,
    // SQLITE_CORRUPT, which there means damage of the file.
    if (error.code() == SQLITE_CORRUPT_VTAB)
        return true;
    // Failures of the file, the disk or the memory are not the index's doing.
    const int primary = error.code() & 0xff;
    if (error.is_file_or_disk_failure() || primary == SQLITE_NOMEM || primary == SQLITE_CORRUPT
        || primary == SQLITE_NOTADB)
        return false;
    {
        Statement present(db, "SELECT 1 FROM sqlite_master WHERE name = ?");
        present.bind(1, QString::fromLatin1(TABLE));
        if (!present.step())
            return false;
    }
    // Damaged records can fail an insert with a plain constraint error.
    return !index_is_own(db) || !index_records_are_whole(db);
}

void drop_index(Database& db)
{
    db.exec("DROP TABLE IF EXISTS temp.note_search_terms");
    // The triggers go before the table they write to, so that no write to notes meets a trigger
    // whose table is gone.
    for (const SchemaObject& trigger : triggers())
        db.exec(QByteArray("DROP TRIGGER IF EXISTS " + trigger.name.toLatin1()).constData());
    try {
        db.exec("DROP TABLE IF EXISTS note_search");
    } catch (const StoreError&) {
        // Unless the diary is marked damaged, the index's tables are replaced by blank ones and
        // the drop is tried once more; a second failure goes to the caller.
        if (db.damaged())
            throw;
        reset_to_blank(db);
        db.exec("DROP TABLE IF EXISTS note_search");
    }
    // Left behind when another tool removed the table's own entry.
    for (const QByteArray& shadow : shadow_tables())
        db.exec(QByteArray("DROP TABLE IF EXISTS " + shadow).constData());
}

} // namespace search_schema
