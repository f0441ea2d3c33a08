/*
 * Gives a test its own SQLite connection to a file, held open for the life of the object and
 * closed with it. A parameterised statement goes through rows(), which prepares it, binds the
 * values, steps through it and turns each column into a QVariant by its storage class. run() is
 * built on rows() and judges the outcome by the error code left on the shared connection, while
 * exec() takes plain SQL without parameters.
 */
#pragma once

// Direct access to a diary file for test fixtures: writing what another tool
// or an older version might have written, and reading back what the store wrote.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtTest>

#include <sqlite3.h>

class RawDb
{
public:
    explicit RawDb(const QString& path)
    {
        // sqlite3_open creates a missing file, so a wrong path gives an empty database here and no
        // failure.
        if (sqlite3_open(path.toUtf8().constData(), &db_) != SQLITE_OK)
            qFatal("cannot open %s", qPrintable(path));
    }
    ~RawDb() { sqlite3_close(db_); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    bool exec(const char* sql)
    {
        char* err = nullptr;
        const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
        if (rc != SQLITE_OK) {
            qWarning("sqlite: %s", err);
            sqlite3_free(err);
        }
        return rc == SQLITE_OK;
    }

    // All rows of a query, each as a list of values (NULL as an invalid QVariant).
    QList<QVariantList> rows(const char* sql, const QVariantList& params = {})
    {
        QList<QVariantList> out;
        sqlite3_stmt* stmt = nullptr;
        // A statement that does not compile yields an empty list, just as a query without matches
        // does; only the warning tells them apart.
        if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK) {
            qWarning("sqlite: %s", sqlite3_errmsg(db_));
            return out;
        }
        for (int i = 0; i < params.size(); ++i) {
            const QVariant& v = params.at(i);
            if (v.typeId() == QMetaType::QByteArray) {
                const QByteArray b = v.toByteArray();
                // SQLite numbers parameters from 1. SQLITE_TRANSIENT makes it copy the bytes,
                // which is needed because `b` is gone before the statement is stepped.
                sqlite3_bind_blob(stmt, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            } else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) {
                sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
            } else if (v.isNull()) {
                sqlite3_bind_null(stmt, i + 1);
            } else {
                const QByteArray t = v.toString().toUtf8();
                sqlite3_bind_text(stmt, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            }
        }
        // An error ends this loop as the last row does, and the rows read so far are returned.
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QVariantList row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_INTEGER:
                    row << QVariant(qint64(sqlite3_column_int64(stmt, c)));
                    break;
                case SQLITE_TEXT:
                    row << QVariant(QString::fromUtf8(
                        reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                        sqlite3_column_bytes(stmt, c)));
                    break;
                case SQLITE_BLOB:
                    row << QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, c)),
                                               sqlite3_column_bytes(stmt, c)));
                    break;
                case SQLITE_NULL:
                    row << QVariant();
                    break;
                default:
                    row << QVariant(sqlite3_column_double(stmt, c));
                }
            }
            out << row;
        }
        sqlite3_finalize(stmt);
        return out;
    }

    // Runs a statement for its effect and drops its rows. The error code is read straight after
    // rows(), before another call on the connection can replace it.
    bool run(const char* sql, const QVariantList& params)
    {
        rows(sql, params);
        return sqlite3_errcode(db_) == SQLITE_OK || sqlite3_errcode(db_) == SQLITE_DONE;
    }

    sqlite3* handle() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};
