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
QString system_reason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool sync_path(const QString& path, int flags, QString* error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0) {
        set_error(error, system_reason());
        return false;
    }
    int rc = 0;
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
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
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca.compare(QFileInfo(b).canonicalFilePath(), Qt::CaseInsensitive) == 0;
}

#else

bool sync_file(const QString& path, QString* error)
{
    return sync_path(path, O_RDONLY, error);
}

bool sync_folder(const QString& folder, QString* error)
{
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

#endif
