#pragma once

#include <QString>

// What a copy needs from the file system beyond SQLite: pushing a finished
// file and a changed folder to the disk, putting a file in place under
// another's name in one step, and telling whether two names are one file.
// Each returns false (and, where asked, the system's reason) instead of
// throwing, so that callers decide what a failure means for them.

// The file's contents reach the disk before this returns.
bool sync_file(const QString& path, QString* error = nullptr);
// The folder's list of names (a file created, renamed or removed in it)
// reaches the disk before this returns.
bool sync_folder(const QString& folder, QString* error = nullptr);
// Gives `from` the name `to` in one step, replacing a file of that name:
// a reader of `to` sees the old file or the new one, never a mixture.
// Both must be in the same folder (or at least the same file system).
bool replace_file(const QString& from, const QString& to, QString* error = nullptr);
// Whether the two names lead to one file: the same device and file number
// (hard links, symbolic links and different spellings of a path all count),
// or the same canonical path. False when either does not exist.
bool same_file(const QString& a, const QString& b);

// A lock that only one process (and one object in it) holds at a time, and
// that the system lets go when its holder ends, killed or not: a crash never
// leaves it held. The file exists while the lock is held.
class ExclusiveLock
{
public:
    explicit ExclusiveLock(const QString& path);
    ~ExclusiveLock();
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;

    // False when someone else holds it (or the file cannot be made).
    bool try_lock();
    void unlock();

private:
    QString path_;
#ifdef Q_OS_WIN
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};
