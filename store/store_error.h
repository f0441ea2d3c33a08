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

private:
    QString message_;
    int code_;
};
