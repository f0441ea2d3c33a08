/*
 * Wraps the system's calls for flushing, renaming, comparing and locking files, written once for
 * Windows and once for POSIX, with link_target shared by both. Failure reasons travel through
 * set_error, so a caller that passes no pointer simply loses the text. A replacement meant to
 * outlast a power cut needs the calls in order: sync_file on the new file, replace_file, then
 * sync_folder, as the restore does. ExclusiveLock keeps its state in one open handle or
 * descriptor, and holding the lock means keeping that open.
 */
#include "store/file_sync.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <filesystem>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

void set_error(QString* error, const QString& what)
{
    if (error)
        *error = what;
}

#ifndef Q_OS_WIN
// Reads errno, so it has to be called straight after the call that failed, before another system
// call can overwrite it.
QString system_reason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Shared by the file and folder flushes on POSIX, where fsync works on a descriptor opened only
// for reading. O_CLOEXEC keeps the descriptor from leaking into a child program.
bool sync_path(const QString& path, int flags, QString* error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0) {
        set_error(error, system_reason());
        return false;
    }
    int rc = 0;
    // A signal can interrupt fsync before it is finished; only that case is tried again, and any
    // other error ends the loop and is reported.
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    // The reason is taken before the close below, which could change errno.
    if (rc != 0)
        set_error(error, system_reason());
    ::close(fd);
    return rc == 0;
}
#endif

} // namespace

#ifdef Q_OS_WIN

bool sync_file(const QString& path, QString* error)
{
    QFile file(path);
    // FlushFileBuffers needs a handle with write access, so the file is opened ReadWrite although
    // nothing is written to it.
    if (!file.open(QIODevice::ReadWrite)) {
        set_error(error, file.errorString());
        return false;
    }
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
    if (!FlushFileBuffers(handle)) {
        set_error(error, QStringLiteral("FlushFileBuffers: %1").arg(GetLastError()));
        return false;
    }
    return true;
}

// NTFS keeps its folders in its own journal: a finished rename is there.
bool sync_folder(const QString&, QString*)
{
    return true;
}

bool replace_file(const QString& from, const QString& to, QString* error)
{
    std::error_code ec;
    // The overload with an error code is used so that a failed rename comes back as false instead
    // of an exception.
    std::filesystem::rename(std::filesystem::path(from.toStdWString()), std::filesystem::path(to.toStdWString()), ec);
    if (ec)
        set_error(error, QString::fromLocal8Bit(ec.message().c_str()));
    return !ec;
}

bool same_file(const QString& a, const QString& b)
{
    std::error_code ec;
    const bool same = std::filesystem::equivalent(std::filesystem::path(a.toStdWString()),
                                                  std::filesystem::path(b.toStdWString()), ec);
    if (!ec && same)
        return true;
    // Reached when the system could not compare the two or found them different. A missing file
    // has an empty canonical path, so without the isEmpty test two missing files would count as
    // one.
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca.compare(QFileInfo(b).canonicalFilePath(), Qt::CaseInsensitive) == 0;
}

qint64 bytes_on_disk(const QString& path)
{
    return QFileInfo(path).size();
}

QString not_a_regular_file(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isFile())
        return QString();
    return info.isDir() ? QStringLiteral("폴더입니다") : QStringLiteral("일반 파일이 아닙니다");
}

QString user_tag()
{
    QString name = qEnvironmentVariable("USERNAME");
    // Letters of any script stay, so a Korean name is kept, while "kim.a b" becomes "kim_a_b".
    for (QChar& c : name) {
        if (!c.isLetterOrNumber())
            c = QLatin1Char('_');
    }
    return name.isEmpty() ? QStringLiteral("user") : name;
}

ExclusiveLock::ExclusiveLock(const QString& path)
    : path_(path)
{
}

ExclusiveLock::~ExclusiveLock()
{
    unlock();
}

bool ExclusiveLock::try_lock()
{
    // Cleared on each try, so that a reason from an earlier try is not taken for this one's.
    // Trying again while already holding the lock succeeds at once.
    error_.clear();
    if (handle_)
        return true;
    // Not shared with anyone, and gone when closed: by the system, should
    // the holder die.
    HANDLE h = CreateFileW(reinterpret_cast<const wchar_t*>(path_.utf16()), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        // A sharing violation means that someone else has the file open, which is the ordinary
        // "held" answer and leaves error_ empty.
        const DWORD why = GetLastError();
        if (why != ERROR_SHARING_VIOLATION)
            error_ = QStringLiteral("CreateFile: %1").arg(why);
        return false;
    }
    handle_ = h;
    return true;
}

void ExclusiveLock::unlock()
{
    if (handle_)
        CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
}

#else

ExclusiveLock::ExclusiveLock(const QString& path)
    : path_(path)
{
}

ExclusiveLock::~ExclusiveLock()
{
    unlock();
}

bool ExclusiveLock::try_lock()
{
    error_.clear();
    if (fd_ >= 0)
        return true;
    const QByteArray name = QFile::encodeName(path_);
    // Each round opens the name afresh, because the file may be removed between the open and the
    // lock. After ten lost races the try gives up with error_ empty, just as when the lock is
    // held.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            error_ = system_reason();
            return false;
        }
        // LOCK_NB makes this return at once instead of waiting for the holder.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return false;
        }
        // The holder before removes the file as it lets go; a lock taken on
        // the file it removed guards nothing, so take it on the one now there.
        struct stat held {};
        struct stat named {};
        // Compares the file that was locked with the one the name leads to now. If the old holder
        // removed file 5 and another process made file 6, the descriptor still locks 5, so it is
        // closed and the next round opens 6.
        if (::fstat(fd, &held) == 0 && ::stat(name.constData(), &named) == 0 && held.st_dev == named.st_dev
            && held.st_ino == named.st_ino) {
            fd_ = fd;
            return true;
        }
        ::close(fd);
    }
    return false;
}

// The name is removed while the lock is still held. Were the descriptor closed first, another
// process could lock the file in between and then lose its name, letting a third lock a new file
// beside it. Without a lock nothing is removed, since the file may be another holder's.
void ExclusiveLock::unlock()
{
    if (fd_ < 0)
        return;
    ::unlink(QFile::encodeName(path_).constData());
    ::close(fd_);
    fd_ = -1;
}

bool sync_file(const QString& path, QString* error)
{
    return sync_path(path, O_RDONLY, error);
}

bool sync_folder(const QString& folder, QString* error)
{
    // O_DIRECTORY makes the open fail when the path is not a folder.
    return sync_path(folder, O_RDONLY | O_DIRECTORY, error);
}

bool replace_file(const QString& from, const QString& to, QString* error)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    set_error(error, system_reason());
    return false;
}

bool same_file(const QString& a, const QString& b)
{
    struct stat sa {};
    struct stat sb {};
    if (::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0
        && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino)
        return true;
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

qint64 bytes_on_disk(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QFileInfo(path).size();
    // Some network and FUSE file systems count no blocks at all: their
    // files are taken at their size.
    if (st.st_blocks == 0)
        return st.st_size;
    // Blocks are counted in units of 512 bytes. A sparse file of 1,000,000 bytes with 8 blocks
    // counts as 4096, and a 100-byte file with 8 blocks as 100.
    return qMin<qint64>(st.st_size, qint64(st.st_blocks) * 512);
}

QString not_a_regular_file(const QString& path)
{
    struct stat st {};
    // stat follows links, so a link to a pipe is reported as a pipe.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || S_ISREG(st.st_mode))
        return QString();
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("폴더입니다");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("이름 있는 파이프입니다");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return QStringLiteral("장치 파일입니다");
    if (S_ISSOCK(st.st_mode))
        return QStringLiteral("소켓입니다");
    return QStringLiteral("일반 파일이 아닙니다");
}

QString user_tag()
{
    return QString::number(::getuid());
}

#endif

QString link_target(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isSymbolicLink())
        return info.absoluteFilePath();
    // The canonical path follows a whole chain of links, but is empty when the end of it does not
    // exist.
    const QString canonical = info.canonicalFilePath();
    // A link to nothing yet: the name it leads to is where the file will be.
    return canonical.isEmpty() ? info.symLinkTarget() : canonical;
}
