#include "store/sqlite_handles.h"

#include "store/store_error.h"

#include <sqlite3.h>

#include <QStringList>

#include <atomic>

namespace {

[[noreturn]] void throw_from(sqlite3* db, int rc)
{
    const char* msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    const int code = db ? sqlite3_extended_errcode(db) : rc;
    throw StoreError(QString::fromUtf8(msg ? msg : sqlite3_errstr(rc)), code);
}

} // namespace

Database::Database(const QString& path, bool create, bool read_only, bool immutable)
{
    static std::atomic<quint64> opened{0};
    serial_ = ++opened;
    int flags = read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (create && !read_only)
        flags |= SQLITE_OPEN_CREATE;
    QByteArray utf8 = path.toUtf8();
    if (immutable && read_only) {
        // As a URI, whose reserved characters a file name may well hold.
        flags |= SQLITE_OPEN_URI;
        utf8 = "file:" + utf8.toPercentEncoding("/") + "?immutable=1";
    }
    const int rc = sqlite3_open_v2(utf8.constData(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // sqlite3_open_v2 hands back a connection even on failure, for its message.
        const QString msg = QString::fromUtf8(db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
        sqlite3_close(db_);
        db_ = nullptr;
        throw StoreError(msg, rc);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, 5000);
    // With the rollback journal a commit is the removal of the journal, and
    // a removal is only a change of the folder: until the folder reaches the
    // disk, a power cut brings the journal back and the next opening rolls the
    // reported write back. EXTRA syncs the folder after each removal; it is
    // a setting of this connection only, so the file stays as any version
    // writes it.
    const int sync_rc = sqlite3_exec(db_, "PRAGMA synchronous = EXTRA", nullptr, nullptr, nullptr);
    if (sync_rc != SQLITE_OK) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(db_));
        sqlite3_close(db_);
        db_ = nullptr;
        throw StoreError(msg, sync_rc);
    }
}

Database::~Database()
{
    // Every other statement is finalized by its own owner first, so a plain
    // close suffices once the cached ones are gone.
    cache_.clear();
    sqlite3_close(db_);
}

QString Database::last_error() const
{
    return QString::fromUtf8(sqlite3_errmsg(db_));
}

int Database::last_error_code() const
{
    return sqlite3_extended_errcode(db_);
}

void Database::exec(const char* sql)
{
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
}

void Database::fail(int rc)
{
    const int code = sqlite3_extended_errcode(db_);
    const char* text = sqlite3_errmsg(db_);
    // Read before marking the damage, whose pragma gives the connection a message of its own.
    const QString message = QString::fromUtf8(text ? text : sqlite3_errstr(rc));
    if (((code & 0xff) == SQLITE_CORRUPT && code != SQLITE_CORRUPT_VTAB) || (code & 0xff) == SQLITE_NOTADB)
        mark_damaged(message);
    throw StoreError(message, code);
}

void Database::mark_damaged(const QString& reason)
{
    if (damaged())
        return;
    // A second lock on the door: whatever write the program still tries,
    // SQLite itself refuses. A transaction open now can still roll back.
    sqlite3_exec(db_, "PRAGMA query_only = 1", nullptr, nullptr, nullptr);
    damage_ = reason.isEmpty() ? QStringLiteral("database disk image is malformed") : reason;
    if (on_damage_)
        on_damage_();
}

namespace {

int tick_now_and_then(void* tick)
{
    (*static_cast<const std::function<void()>*>(tick))();
    return 0;
}

} // namespace

bool Database::check_pages(const std::function<void()>& tick)
{
    if (tick)
        sqlite3_progress_handler(db_, 100'000, tick_now_and_then, const_cast<std::function<void()>*>(&tick));
    QStringList problems;
    try {
        Statement check(*this, "PRAGMA quick_check");
        while (check.step() && problems.size() < 3) {
            // SQLite heads its list with the name of the schema: not a problem of its own.
            if (!check.text(0).startsWith(QLatin1String("***")))
                problems << check.text(0);
        }
    } catch (const StoreError&) {
        sqlite3_progress_handler(db_, 0, nullptr, nullptr);
        if (damaged())
            return false;
        throw;
    }
    sqlite3_progress_handler(db_, 0, nullptr, nullptr);
    if (problems == QStringList{QStringLiteral("ok")})
        return true;
    mark_damaged(problems.join(QStringLiteral("; ")));
    return false;
}

qint64 Database::last_insert_rowid() const
{
    return sqlite3_last_insert_rowid(db_);
}

int Database::changes() const
{
    return sqlite3_changes(db_);
}

qint64 Database::total_changes() const
{
    return sqlite3_total_changes64(db_);
}

bool Database::read_only() const
{
    return sqlite3_db_readonly(db_, "main") == 1;
}

Statement::Statement(Database& db, const char* sql)
    : db_(db)
{
    const int rc = sqlite3_prepare_v2(db.handle(), sql, -1, &stmt_, nullptr);
    if (rc != SQLITE_OK)
        db.fail(rc);
}

Statement::~Statement()
{
    sqlite3_finalize(stmt_);
}

void Statement::check_bind(int rc)
{
    if (rc != SQLITE_OK)
        throw_from(db_.handle(), rc);
}

void Statement::bind(int index, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // A null pointer would bind NULL; an empty text must stay an empty text.
    check_bind(sqlite3_bind_text(stmt_, index, utf8.isEmpty() ? "" : utf8.constData(),
                                 int(utf8.size()), SQLITE_TRANSIENT));
}

void Statement::bind(int index, qint64 value)
{
    check_bind(sqlite3_bind_int64(stmt_, index, value));
}

void Statement::bind(int index, const std::optional<QByteArray>& blob)
{
    if (!blob) {
        check_bind(sqlite3_bind_null(stmt_, index));
    } else if (blob->isEmpty()) {
        check_bind(sqlite3_bind_zeroblob(stmt_, index, 0));
    } else {
        check_bind(sqlite3_bind_blob64(stmt_, index, blob->constData(),
                                       sqlite3_uint64(blob->size()), SQLITE_STATIC));
    }
}

void Statement::bind_null(int index)
{
    check_bind(sqlite3_bind_null(stmt_, index));
}

void Statement::bind_value(int index, const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        check_bind(sqlite3_bind_null(stmt_, index));
        break;
    case QMetaType::LongLong:
    case QMetaType::Int:
        check_bind(sqlite3_bind_int64(stmt_, index, value.toLongLong()));
        break;
    case QMetaType::Double:
        check_bind(sqlite3_bind_double(stmt_, index, value.toDouble()));
        break;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        check_bind(sqlite3_bind_blob64(stmt_, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT));
        break;
    }
    default: {
        const QByteArray utf8 = value.toString().toUtf8();
        check_bind(sqlite3_bind_text64(stmt_, index, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT,
                                       SQLITE_UTF8));
        break;
    }
    }
}

bool Statement::step()
{
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    db_.fail(rc);
}

void Statement::reset()
{
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int Statement::column_count() const
{
    return sqlite3_column_count(stmt_);
}

bool Statement::is_null(int column) const
{
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

QString Statement::text(int column) const
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    const int n = sqlite3_column_bytes(stmt_, column);
    return p ? QString::fromUtf8(p, n) : QString();
}

QByteArrayView Statement::utf8(int column) const
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return p ? QByteArrayView(p, sqlite3_column_bytes(stmt_, column)) : QByteArrayView();
}

QVariant Statement::value(int column) const
{
    switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(stmt_, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt_, column));
    case SQLITE_TEXT:
        return QVariant(text(column));
    case SQLITE_BLOB: {
        const void* p = sqlite3_column_blob(stmt_, column);
        const int n = sqlite3_column_bytes(stmt_, column);
        return QVariant(QByteArray(static_cast<const char*>(p), n));
    }
    default:
        return QVariant();
    }
}

qint64 Statement::int64(int column) const
{
    return sqlite3_column_int64(stmt_, column);
}

CachedStatement::CachedStatement(Database& db, const char* sql)
{
    auto it = db.cache_.find(sql);
    if (it == db.cache_.end())
        it = db.cache_.emplace(sql, std::make_unique<Statement>(db, sql)).first;
    if (it->second->leased_) {
        own_ = std::make_unique<Statement>(db, sql);
        stmt_ = own_.get();
    } else {
        stmt_ = it->second.get();
    }
    stmt_->leased_ = true;
}

CachedStatement::~CachedStatement()
{
    stmt_->reset();
    stmt_->leased_ = false;
}

WriteTransaction::WriteTransaction(Database& db)
    : db_(db)
{
    CachedStatement begin(db_, "BEGIN IMMEDIATE");
    begin->step();
}

WriteTransaction::~WriteTransaction()
{
    // SQLite may already have rolled back on its own (after an I/O or full-disk
    // error); only an open transaction is rolled back here.
    if (open_ && !sqlite3_get_autocommit(db_.handle()))
        sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void WriteTransaction::commit()
{
    CachedStatement commit(db_, "COMMIT");
    commit->step();
    open_ = false;
}

ReadTransaction::ReadTransaction(Database& db)
    : db_(db)
{
    CachedStatement begin(db_, "BEGIN");
    begin->step();
}

ReadTransaction::~ReadTransaction()
{
    // Nothing was written: ending it only lets go of the file's lock.
    if (!sqlite3_get_autocommit(db_.handle()))
        sqlite3_exec(db_.handle(), "COMMIT", nullptr, nullptr, nullptr);
    if (!sqlite3_get_autocommit(db_.handle()))
        sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}
