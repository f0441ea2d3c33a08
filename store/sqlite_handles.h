#pragma once

// RAII owners of an SQLite connection and of a prepared statement. Only the
// store's own sources include this header; <sqlite3.h> stays in the .cpp files.

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

struct sqlite3;
struct sqlite3_stmt;

class Database
{
public:
    // Opens (and, with `create`, creates) the file. Throws StoreError.
    Database(const QString& path, bool create = true, bool read_only = false);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    sqlite3* handle() const { return db_; }
    QString last_error() const;
    int last_error_code() const;

    // Runs SQL without parameters or results. Throws StoreError.
    void exec(const char* sql);
    qint64 last_insert_rowid() const;

private:
    sqlite3* db_ = nullptr;
};

class Statement
{
public:
    Statement(Database& db, const char* sql); // throws StoreError
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int index, const QString& text);
    void bind(int index, qint64 value);
    void bind(int index, const std::optional<QByteArray>& blob);
    void bind_null(int index);

    // Advances to the next row; false when done. Throws StoreError.
    bool step();
    void reset();

    int column_count() const;
    QVariant value(int column) const;
    QString text(int column) const;
    bool is_null(int column) const;

private:
    void check_bind(int rc);

    Database& db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// A write transaction started as IMMEDIATE, so that a file locked by another
// program fails here, at its start, rather than halfway through. Rolls back
// unless committed.
class WriteTransaction
{
public:
    explicit WriteTransaction(Database& db); // throws StoreError
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    void commit(); // throws StoreError

private:
    Database& db_;
    bool open_ = true;
};
