#pragma once

// A file or folder that cannot be written, for real.

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

// Takes the right to change a file or a folder's entries away for real: root
// ignores permission bits but not the immutable attribute. Without root,
// permission bits do the job.
class ReadOnlyGuard
{
public:
    explicit ReadOnlyGuard(const QString& path)
        : path_(path)
    {
        if (geteuid() != 0) {
            const bool dir = QFileInfo(path).isDir();
            chmoded_ = QFile::setPermissions(path, dir ? QFile::ReadOwner | QFile::ExeOwner : QFile::ReadOwner);
        } else {
            immutable_ = set_immutable(true);
        }
    }
    ~ReadOnlyGuard()
    {
        if (immutable_)
            set_immutable(false);
        if (chmoded_)
            QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ReadOnlyGuard(const ReadOnlyGuard&) = delete;
    ReadOnlyGuard& operator=(const ReadOnlyGuard&) = delete;

    bool active() const { return immutable_ || chmoded_; }

private:
    bool set_immutable(bool on)
    {
        const int fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_NONBLOCK);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }

    QString path_;
    bool immutable_ = false;
    bool chmoded_ = false;
};
