#include "store/search_schema.h"

namespace search_schema {

const char* const TABLE = "note_search";
const char* const COLUMNS = "observer, emotion, growth, learning, mood_low, mood_high";

namespace {

const char* const NOTE_COLUMNS[] = {"observer_name", "emotion_text", "growth_text",
                                    "learning_text", "mood_low",     "mood_high"};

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

} // namespace search_schema
