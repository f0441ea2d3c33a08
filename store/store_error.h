#pragma once

#include <QString>
#include <stdexcept>

// An error of the diary file that the store passes on to its caller. It carries
// SQLite's own message and result code so that the user sees the real reason.
class StoreError : public std::runtime_error
{
public:
    StoreError(const QString& message, int code);

    QString message() const { return message_; }
    int code() const { return code_; }
    // The file, the disk or another connection stood in the way (busy,
    // locked, read-only, I/O, full, cannot open): nothing about the records.
    bool is_file_or_disk_failure() const;

private:
    QString message_;
    int code_;
};
