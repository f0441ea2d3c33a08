#pragma once

// RAII owners of an SQLite connection and of a prepared statement. Only the
// store's own sources include this header; <sqlite3.h> stays in the .cpp files.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

class Statement;

class Database
{
public:
    // Opens (and, with `create`, creates) the file. Throws StoreError.
    // `immutable` (read-only only) promises SQLite that no one writes the
    // file meanwhile: it then takes no locks and makes no files beside it.
    Database(const QString& path, bool create = true, bool read_only = false, bool immutable = false);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    sqlite3* handle() const { return db_; }
    QString last_error() const;
    int last_error_code() const;

    // Runs SQL without parameters or results. Throws StoreError.
    void exec(const char* sql);
    qint64 last_insert_rowid() const;
    // Rows written by the last statement itself, not counting those of triggers.
    int changes() const;
    // True when SQLite could only open the file for reading.
    bool read_only() const;
    // Rows written through this connection since it was opened, those of
    // triggers included: with PRAGMA data_version (which only tells of other
    // connections' commits) it says whether anything read before may differ.
    qint64 total_changes() const;
    // Tells connections apart, even one opened where a closed one lived.
    quint64 serial() const { return serial_; }

    // Whether SQLite has found the file's pages damaged (SQLITE_CORRUPT or
    // SQLITE_NOTADB from any statement, or a failed page check). From then
    // on the connection writes nothing: a write into a damaged file can
    // spread the damage over pages that were whole. Damage of the search
    // index's own records (SQLITE_CORRUPT_VTAB) is not damage of the file.
    bool damaged() const { return !damage_.isEmpty(); }
    // SQLite's words about the damage first found.
    QString damage() const { return damage_; }
    void mark_damaged(const QString& reason);
    // Called once, when the connection is found damaged.
    void on_damage(std::function<void()> listener) { on_damage_ = std::move(listener); }
    // Reads every page of the file (PRAGMA quick_check), calling `tick` now
    // and then; false, and the connection marked damaged, when a page is
    // not whole. It costs a read of the whole file: only before writes that
    // take long anyway.
    bool check_pages(const std::function<void()>& tick = {});

private:
    friend class CachedStatement;
    friend class Statement;
    [[noreturn]] void fail(int rc);

    sqlite3* db_ = nullptr;
    quint64 serial_ = 0;
    QString damage_;
    std::function<void()> on_damage_;
    // Statements prepared once for this connection, by SQL text. Declared
    // after the handle so they are finalized before it is closed.
    std::unordered_map<std::string, std::unique_ptr<Statement>> cache_;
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
    // A photo is bound without a copy (copying half a megabyte costs a fifth
    // of a whole committed save): its bytes must stay alive and unchanged
    // until the statement is reset or finalized (a CachedStatement resets on
    // release).
    void bind(int index, const std::optional<QByteArray>& blob);
    void bind_null(int index);
    // A value as Statement::value gave it, of whatever type; bytes are copied.
    void bind_value(int index, const QVariant& value);

    // Advances to the next row; false when done. Throws StoreError.
    bool step();
    void reset();

    int column_count() const;
    QVariant value(int column) const;
    // The column as an integer, as SQLite converts it (0 for NULL); for
    // loops over thousands of rows, where a QVariant per value shows.
    qint64 int64(int column) const;
    QString text(int column) const;
    // The column's text as SQLite holds it, valid until the next step or reset.
    QByteArrayView utf8(int column) const;
    bool is_null(int column) const;

private:
    friend class CachedStatement;
    void check_bind(int rc);

    Database& db_;
    sqlite3_stmt* stmt_ = nullptr;
    bool leased_ = false;
};

// Borrows the connection's prepared copy of a statement, preparing it on first
// use: compiling SQL costs as much as running a small query. When the copy is
// already borrowed (a query run while another one is being read), a private
// statement is prepared instead. On release the statement is reset and its
// bindings cleared: a statement left in the middle of its rows would keep
// the file's read lock.
class CachedStatement
{
public:
    CachedStatement(Database& db, const char* sql); // throws StoreError
    ~CachedStatement();
    CachedStatement(const CachedStatement&) = delete;
    CachedStatement& operator=(const CachedStatement&) = delete;

    Statement* operator->() { return stmt_; }
    Statement& operator*() { return *stmt_; }

private:
    std::unique_ptr<Statement> own_;
    Statement* stmt_ = nullptr;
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

// A read transaction: the statements run in it share one look at the file.
// Outside a transaction every statement takes the file's lock and reads its
// header anew, which costs as much as a small query. Ends on destruction.
class ReadTransaction
{
public:
    explicit ReadTransaction(Database& db); // throws StoreError
    ~ReadTransaction();
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    Database& db_;
};
