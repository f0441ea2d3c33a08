/*
 * Carries SQLite's message and code, and sorts the codes by cause.
 */
#include "store/store_error.h"

#include <sqlite3.h>

StoreError::StoreError(const QString& message, int code)
    : std::runtime_error(message.toStdString())
    , message_(message)
    , code_(code)
{
}

bool StoreError::is_file_or_disk_failure() const
{
    // The low byte is the primary code: SQLITE_IOERR_FSYNC (1034) counts as SQLITE_IOERR (10).
    switch (code_ & 0xff) {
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
