#pragma once

#include <QList>
#include <QString>

// One object of a file's schema, as sqlite_master lists it.
struct SchemaObject
{
    QString type;     // "table", "index", "trigger", "view"
    QString name;
    QString table;    // tbl_name: what a trigger or index belongs to
    QString sql;      // the text SQLite keeps, NULL read as empty
};

// The triggers, views and indexes that the program itself puts into a diary.
// Its indexes are added when a diary is opened; older versions of the program
// keep them up to date without knowing them. A
// trigger fires inside the program's own writes and can drop or change what
// a save reports as written, and a view is only ever another program's; so a
// file holding any trigger or view that is not listed here belongs to someone
// else. Entries are matched on type, name and SQL text exactly: a stranger's
// trigger that borrows one of these names is still refused.
//
// The SQL is the text that sqlite_master keeps, which is not always the
// statement as run: SQLite writes "CREATE TRIGGER " (or "CREATE VIEW ") and
// then the statement from the object's name on, dropping "IF NOT EXISTS" and
// "TEMP". Create the object from the same constant and it matches.
const QList<SchemaObject>& own_schema_objects();

// Why a file with these schema objects is not a diary (the reason that
// "도란일기 데이터베이스가 아닙니다 (…)" shows), or an empty text when no
// trigger or view in it is foreign. Tables and indexes are judged elsewhere.
QString foreign_schema_reason(const QList<SchemaObject>& present, const QList<SchemaObject>& own);
