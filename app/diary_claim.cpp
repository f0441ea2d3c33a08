#include "app/diary_claim.h"

#include "app/claim_folder.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <sys/stat.h>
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

// Asks the window that holds `key` to come forward, through its socket, if
// the socket there is one of this user's.
void ask_to_come_forward(const QString& folder, const QString& key)
{
    const QString name = socket_path(folder, key);
    struct stat st = {};
    if (::lstat(QFile::encodeName(name).constData(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid())
        return;
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(ANSWER_WAIT_MS))
        return;
    socket.write(RAISE);
    socket.waitForBytesWritten(ANSWER_WAIT_MS);
    socket.disconnectFromServer();
}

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

DiaryClaim::~DiaryClaim() = default;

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
    const QString name = socket_path(folder_, key);
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // The lock is this window's, so a socket there was left by a copy that
    // ended without closing it. Without a socket the claim still holds; the
    // window only cannot be brought forward.
    QLocalServer::removeServer(name);
    if (!server->listen(name)) {
        delete server;
        return;
    }
    connect(server, &QLocalServer::newConnection, this, [this, server] {
        while (QLocalSocket* caller = server->nextPendingConnection()) {
            connect(caller, &QLocalSocket::disconnected, caller, &QObject::deleteLater);
            const auto read = [this, caller] {
                if (caller->readAll().contains(RAISE))
                    emit raise_requested();
            };
            connect(caller, &QLocalSocket::readyRead, this, read);
            read();
        }
    });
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
