#pragma once

// File systems that a test mounts for itself: they need root, and a machine
// that allows mounts; callers skip where they cannot be had.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <fcntl.h>
#include <linux/loop.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

// Mounts made by this process stay private to it and vanish with it, even
// when a test dies halfway.
inline bool have_private_mounts()
{
    static const bool ok = unshare(CLONE_NEWNS) == 0
        && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return ok;
}

// An ext4 file system in an image file, mounted through a loop device. The
// image holds what the file system has sent to its disk and no more: a copy
// of it taken at any moment is the disk as a power cut at that moment would
// leave it.
class ImageDisk
{
public:
    // A new, empty file system of `megabytes` in `image`; false where mkfs is missing.
    static bool format(const QString& image, int megabytes)
    {
        const QString mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.ext4"),
                                                            {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        QFile file(image);
        if (mkfs.isEmpty() || !file.open(QIODevice::WriteOnly) || !file.resize(qint64(megabytes) << 20))
            return false;
        file.close();
        return QProcess::execute(mkfs, {QStringLiteral("-q"), QStringLiteral("-F"), image}) == 0;
    }

    ImageDisk(const QString& image, const QString& mount_point)
        : mount_point_(QFile::encodeName(mount_point))
    {
        if (!have_private_mounts() || !QDir().mkpath(mount_point))
            return;
        const QByteArray device = attach(image);
        mounted_ = !device.isEmpty() && mount(device.constData(), mount_point_.constData(), "ext4", 0, nullptr) == 0;
    }
    ~ImageDisk()
    {
        if (mounted_)
            umount2(mount_point_.constData(), 0);
        // Set to clear itself, the loop device is let go once nothing uses it.
        if (loop_ >= 0)
            ::close(loop_);
    }
    ImageDisk(const ImageDisk&) = delete;
    ImageDisk& operator=(const ImageDisk&) = delete;

    bool mounted() const { return mounted_; }

private:
    QByteArray attach(const QString& image)
    {
        const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
        const int backing = ::open(QFile::encodeName(image).constData(), O_RDWR | O_CLOEXEC);
        QByteArray device;
        // Other tests may take the free device between the question and the
        // taking: ask again.
        for (int attempt = 0; control >= 0 && backing >= 0 && attempt < 20 && device.isEmpty(); ++attempt) {
            const int n = ioctl(control, LOOP_CTL_GET_FREE);
            if (n < 0)
                break;
            const QByteArray name = "/dev/loop" + QByteArray::number(n);
            const int loop = ::open(name.constData(), O_RDWR | O_CLOEXEC);
            if (loop < 0)
                break;
            loop_config config{};
            config.fd = quint32(backing);
            config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
            if (ioctl(loop, LOOP_CONFIGURE, &config) == 0) {
                loop_ = loop;
                device = name;
            } else {
                ::close(loop);
            }
        }
        if (backing >= 0)
            ::close(backing);
        if (control >= 0)
            ::close(control);
        return device;
    }

    QByteArray mount_point_;
    int loop_ = -1;
    bool mounted_ = false;
};
