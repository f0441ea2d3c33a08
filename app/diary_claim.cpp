#include "app/diary_claim.h"

#include "app/claim_folder.h"

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// How long a copy waits for another one that is claiming a diary at the same moment.
constexpr int CLAIMING_WAIT_MS = 5000;
constexpr int ANSWER_WAIT_MS = 1000;

QString key_of(const QByteArray& identity)
{
    return QString::fromLatin1(QCryptographicHash::hash(identity, QCryptographicHash::Sha256).toHex().left(24));
}

// The names the file goes by: its resolved path (of the folder, when the
// file is not there yet) and, once it exists, its device and inode, which a
// hard link shares.
QStringList keys_for(const QString& path)
{
    const QFileInfo info(path);
    QString resolved = info.canonicalFilePath();
    if (resolved.isEmpty()) {
        const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
        resolved = (folder.isEmpty() ? info.absolutePath() : folder) + QLatin1Char('/') + info.fileName();
    }
    QStringList keys{key_of("path:" + resolved.toUtf8())};
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        keys << key_of(QByteArray("inode:") + QByteArray::number(quint64(st.st_dev)) + ':'
                       + QByteArray::number(quint64(st.st_ino)));
    }
    return keys;
}

QString lock_path(const QString& folder, const QString& key)
{
    return folder + QLatin1Char('/') + key + QStringLiteral(".lock");
}

QString socket_path(const QString& folder, const QString& key)
{
    return folder + QLatin1Char('/') + key;
}

const QByteArray RAISE = "raise\n";

// The session bus, where there is one. Asked for only when the session
// says where it is, so that a start without one never launches a bus of
// its own.
std::optional<QDBusConnection> session_bus()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")
        && (runtime.isEmpty() || !QFileInfo::exists(QFile::decodeName(runtime) + QStringLiteral("/bus"))))
        return std::nullopt;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return std::nullopt;
    return bus;
}

QString bus_name(const QString& key)
{
    return QStringLiteral("kr.dorandiary.DoranDiary.claim_") + key;
}

QString bus_path(const QString& key)
{
    return QStringLiteral("/kr/dorandiary/DoranDiary/claim_") + key;
}

// Asks the window that holds `key` to come forward on the session bus, if
// the name there is held by this user; false when no such window answered.
bool ask_on_the_bus(const QString& key)
{
    std::optional<QDBusConnection> bus = session_bus();
    if (!bus)
        return false;
    const QString name = bus_name(key);
    const QDBusReply<uint> owner = bus->interface()->serviceUid(name);
    if (!owner.isValid() || owner.value() != ::geteuid())
        return false;
    const QDBusMessage call = QDBusMessage::createMethodCall(name, bus_path(key),
                                                             QStringLiteral("kr.dorandiary.DoranDiary.Claim"),
                                                             QStringLiteral("Raise"));
    return bus->call(call, QDBus::Block, ANSWER_WAIT_MS).type() == QDBusMessage::ReplyMessage;
}

// The address of a local socket at `name`; false when the path is too long
// for one.
bool socket_address(const QByteArray& name, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (name.isEmpty() || size_t(name.size()) >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    return true;
}

// Asks the window that holds `key` to come forward, through its socket, if
// the socket there is one of this user's. A plain local socket: the toolkit's
// network module, with the Kerberos and proxy libraries it brings, would be
// loaded at every start for these six bytes.
void ask_to_come_forward(const QString& folder, const QString& key)
{
    if (ask_on_the_bus(key))
        return;
    const QByteArray name = QFile::encodeName(socket_path(folder, key));
    struct stat st = {};
    sockaddr_un address;
    if (::lstat(name.constData(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid()
        || !socket_address(name, address))
        return;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    // A window too busy to take the call is not waited for long.
    const timeval wait = {ANSWER_WAIT_MS / 1000, (ANSWER_WAIT_MS % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof(wait));
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
        (void)!::send(fd, RAISE.constData(), size_t(RAISE.size()), MSG_NOSIGNAL);
    ::close(fd);
}

// A caller of the window's socket, read until it has said "raise" or hung up.
class Caller : public QObject
{
public:
    Caller(int fd, QObject* parent, std::function<void()> on_raise)
        : QObject(parent)
        , fd_(fd)
        , notifier_(fd, QSocketNotifier::Read, this)
        , on_raise_(std::move(on_raise))
    {
        connect(&notifier_, &QSocketNotifier::activated, this, &Caller::read);
    }
    ~Caller() override { ::close(fd_); }

private:
    void read()
    {
        char bytes[64];
        const ssize_t got = ::recv(fd_, bytes, sizeof(bytes), MSG_DONTWAIT);
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        if (got > 0 && said_.size() < 64)
            said_.append(bytes, got);
        if (said_.contains(RAISE)) {
            said_.clear();
            on_raise_();
        }
        if (got <= 0) {
            notifier_.setEnabled(false);
            deleteLater();
        }
    }

    int fd_;
    QSocketNotifier notifier_;
    std::function<void()> on_raise_;
    QByteArray said_;
};

// The window's socket: callers of this user only, each heard out on its own.
class Listener : public QObject
{
public:
    // Null when no socket can be made at `name`.
    static Listener* open(const QByteArray& name, QObject* parent, std::function<void()> on_raise)
    {
        sockaddr_un address;
        if (!socket_address(name, address))
            return nullptr;
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return nullptr;
        // The lock is this window's, so a socket there was left by a copy
        // that ended without closing it.
        ::unlink(name.constData());
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0
            || ::chmod(name.constData(), 0600) != 0 || ::listen(fd, 8) != 0) {
            ::close(fd);
            return nullptr;
        }
        return new Listener(name, fd, parent, std::move(on_raise));
    }
    ~Listener() override
    {
        ::close(fd_);
        ::unlink(name_.constData());
    }

private:
    Listener(QByteArray name, int fd, QObject* parent, std::function<void()> on_raise)
        : QObject(parent)
        , name_(std::move(name))
        , fd_(fd)
        , notifier_(fd, QSocketNotifier::Read, this)
        , on_raise_(std::move(on_raise))
    {
        connect(&notifier_, &QSocketNotifier::activated, this, &Listener::accept_callers);
    }

    void accept_callers()
    {
        int caller;
        while ((caller = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0) {
            ucred peer = {};
            socklen_t size = sizeof(peer);
            if (::getsockopt(caller, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid()) {
                ::close(caller);
                continue;
            }
            new Caller(caller, this, on_raise_);
        }
    }

    QByteArray name_;
    int fd_;
    QSocketNotifier notifier_;
    std::function<void()> on_raise_;
};

// Copies starting at the same moment claim one after the other, so that
// exactly one of them finds the file free by all of its names. Without the
// turn the claim is still made, only not atomically.
std::unique_ptr<HeldLock> claiming_turn(const QString& folder)
{
    std::unique_ptr<HeldLock> turn;
    HeldLock::take(folder + QStringLiteral("/claiming.lock"), CLAIMING_WAIT_MS, turn);
    return turn;
}

} // namespace

DiaryClaim::DiaryClaim(const QString& path, const QString& folder)
    : path_(path)
    , folder_(folder)
{
}

DiaryClaim::~DiaryClaim()
{
    if (bus_names_.isEmpty())
        return;
    if (std::optional<QDBusConnection> bus = session_bus()) {
        for (const QString& key : std::as_const(keys_)) {
            bus->unregisterObject(bus_path(key));
            bus->unregisterService(bus_name(key));
        }
    }
}

void DiaryClaim::Raise()
{
    if (!calledFromDBus()) {
        emit raise_requested();
        return;
    }
    const QDBusReply<uint> caller = connection().interface()->serviceUid(message().service());
    if (caller.isValid() && caller.value() == ::geteuid())
        emit raise_requested();
}

ClaimResult DiaryClaim::take(const QString& path)
{
    const QString folder = claim_folder();
    if (folder.isEmpty())
        return {};
    const std::unique_ptr<HeldLock> turn = claiming_turn(folder);
    std::unique_ptr<DiaryClaim> claim(new DiaryClaim(path, folder));
    for (const QString& key : keys_for(path)) {
        switch (claim->hold(key)) {
        case HeldLock::Outcome::Taken:
            break;
        case HeldLock::Outcome::HeldElsewhere:
            ask_to_come_forward(folder, key);
            return {true, nullptr};
        case HeldLock::Outcome::Unusable:
            return {};
        }
    }
    return {false, std::move(claim)};
}

HeldLock::Outcome DiaryClaim::hold(const QString& key)
{
    std::unique_ptr<HeldLock> lock;
    const HeldLock::Outcome outcome = HeldLock::take(lock_path(folder_, key), 0, lock);
    if (outcome != HeldLock::Outcome::Taken)
        return outcome;
    locks_.push_back(std::move(lock));
    keys_ << key;
    listen(key);
    return outcome;
}

void DiaryClaim::listen(const QString& key)
{
    // Without a socket the claim still holds; the window only cannot be
    // brought forward.
    Listener::open(QFile::encodeName(socket_path(folder_, key)), this, [this] { emit raise_requested(); });
    if (std::optional<QDBusConnection> bus = session_bus()) {
        if (bus->registerObject(bus_path(key), this, QDBusConnection::ExportScriptableSlots)
            && bus->registerService(bus_name(key)))
            bus_names_ << bus_name(key);
    }
}

bool DiaryClaim::covers(const QString& path) const
{
    for (const QString& key : keys_for(path)) {
        if (keys_.contains(key))
            return true;
    }
    return false;
}

void DiaryClaim::cover_created_file()
{
    const std::unique_ptr<HeldLock> turn = claiming_turn(folder_);
    for (const QString& key : keys_for(path_)) {
        // Held already when another window opened the file by another name
        // meanwhile; that window keeps it.
        if (!keys_.contains(key))
            hold(key);
    }
}
