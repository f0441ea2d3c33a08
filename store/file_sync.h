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
// The file that replacing `path` must replace: where its symbolic links
// lead, so that a diary reached through a link keeps the link and the file
// it points to gets the new contents. `path` itself (absolute) when it is
// no link.
QString link_target(const QString& path);
// The room the file's contents take on the disk: its blocks, never more than
// its size, so that a sparse file counts for what it holds.
qint64 bytes_on_disk(const QString& path);
// What the path is when it is there but is no regular file, in the words
// the program uses for it ("폴더입니다", "이름 있는 파이프입니다", ...); empty for
// a regular file or nothing at all. Only looks, never opens: a named pipe
// cannot make it wait.
QString not_a_regular_file(const QString& path);
// The user this process runs as, in a form fit for a file name: files that
// only one user's copies of the program may touch carry it.
QString user_tag();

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

    // False when someone else holds it, or when the file cannot be made
    // or opened (then `error` says why).
    bool try_lock();
    void unlock();
    // The system's reason why the last try could not even make the file;
    // empty when it was taken or merely held by someone else.
    QString error() const { return error_; }

private:
    QString path_;
    QString error_;
#ifdef Q_OS_WIN
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};
