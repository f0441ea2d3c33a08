#include "app/claim_folder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSysInfo>
#include <QThread>

#include <cerrno>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int LOCK_RETRY_MS = 10;

QString home_folder()
{
    const QByteArray home = qgetenv("HOME");
    if (!home.isEmpty())
        return QFile::decodeName(home);
    const passwd* user = ::getpwuid(::getuid());
    return user && user->pw_dir ? QFile::decodeName(user->pw_dir) : QString();
}

// A short name for this computer, the same at every start: a home folder
// shared by several computers holds a folder of claims for each.
QString computer_tag()
{
    QByteArray id = QSysInfo::machineUniqueId();
    if (id.isEmpty())
        id = QSysInfo::machineHostName().toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(id, QCryptographicHash::Sha256).toHex().left(12));
}

bool owned_folder(const struct stat& st)
{
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

// `path` as a folder of this user's that nobody else can enter: made so,
// or found so. One of the user's own that is open to others is closed;
// anything else in its place is not used.
bool private_folder(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st = {};
    if (::lstat(name.constData(), &st) != 0 || !owned_folder(st))
        return false;
    return (st.st_mode & 077) == 0 || ::chmod(name.constData(), 0700) == 0;
}

// XDG_RUNTIME_DIR, when it is a folder of the user's that others cannot write to.
QString runtime_folder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat st = {};
    if (runtime.isEmpty() || ::stat(runtime.constData(), &st) != 0 || !owned_folder(st) || (st.st_mode & 022) != 0)
        return {};
    return QFile::decodeName(runtime);
}

// A descriptor of `name` as a plain file of this user's, made when missing.
int open_own_file(const QByteArray& name)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd >= 0) {
            struct stat st = {};
            if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
                return fd;
            ::close(fd);
        }
        if (::unlink(name.constData()) != 0 && ::rmdir(name.constData()) != 0)
            return -1;
    }
    return -1;
}

bool same_file(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

QString claim_folder()
{
    const QString home = home_folder();
    if (!home.isEmpty()) {
        const QString parent = home + QStringLiteral("/.cache/DoranDiary");
        const QString folder = parent + QStringLiteral("/claims-") + computer_tag();
        if (QDir().mkpath(parent) && private_folder(folder))
            return folder;
    }
    const QString runtime = runtime_folder();
    if (!runtime.isEmpty() && private_folder(runtime + QStringLiteral("/doran-diary")))
        return runtime + QStringLiteral("/doran-diary");
    const QString shared = QStringLiteral("/tmp/doran-diary-%1").arg(::geteuid());
    return private_folder(shared) ? shared : QString();
}

HeldLock::HeldLock(QByteArray name, int fd)
    : name_(std::move(name))
    , fd_(fd)
{
}

HeldLock::~HeldLock()
{
    // The name goes first: whoever opens it afterwards makes a new file,
    // and whoever opened the old one in the meantime finds it unnamed once
    // it has the lock, and tries again.
    ::unlink(name_.constData());
    ::close(fd_);
}

HeldLock::Outcome HeldLock::take(const QString& path, int wait_ms, std::unique_ptr<HeldLock>& lock)
{
    const QByteArray name = QFile::encodeName(path);
    QElapsedTimer waited;
    waited.start();
    int unnamed = 0;
    for (;;) {
        const int fd = open_own_file(name);
        if (fd < 0)
            return Outcome::Unusable;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            struct stat held = {};
            struct stat named = {};
            if (::fstat(fd, &held) == 0 && ::lstat(name.constData(), &named) == 0 && same_file(held, named)) {
                lock.reset(new HeldLock(name, fd));
                return Outcome::Taken;
            }
            // Let go of and removed by its holder while this was opening it.
            ::close(fd);
            if (++unnamed < 100)
                continue;
        } else {
            const int error = errno;
            ::close(fd);
            if (error != EWOULDBLOCK)
                return Outcome::Unusable;
        }
        if (waited.elapsed() >= wait_ms)
            return Outcome::HeldElsewhere;
        QThread::msleep(LOCK_RETRY_MS);
    }
}
