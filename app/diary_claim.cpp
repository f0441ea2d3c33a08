#include "app/diary_claim.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// How long a copy waits for another one that is claiming a diary at the same moment.
constexpr int CLAIMING_WAIT_MS = 5000;
constexpr int ANSWER_WAIT_MS = 1000;

QString runtime_folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

QString socket_name(const QByteArray& identity)
{
    const QByteArray hash = QCryptographicHash::hash(identity, QCryptographicHash::Sha256).toHex().left(24);
    return runtime_folder() + QStringLiteral("/doran-diary-") + QString::fromLatin1(hash);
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
    QStringList keys{socket_name("path:" + resolved.toUtf8())};
#ifdef Q_OS_UNIX
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        keys << socket_name(QByteArray("inode:") + QByteArray::number(quint64(st.st_dev)) + ':'
                            + QByteArray::number(quint64(st.st_ino)));
    }
#endif
    return keys;
}

const QByteArray RAISE = "raise\n";

// Whether a window holds `key`; when `raise`, it is asked to come forward.
bool held(const QString& key, bool raise)
{
    QLocalSocket socket;
    socket.connectToServer(key);
    if (!socket.waitForConnected(ANSWER_WAIT_MS))
        return false;
    if (raise) {
        socket.write(RAISE);
        socket.waitForBytesWritten(ANSWER_WAIT_MS);
    }
    socket.disconnectFromServer();
    return true;
}

// Copies starting at the same moment claim one after the other, so that
// exactly one of them finds the file free.
class ClaimingTurn
{
public:
    ClaimingTurn()
        : lock_(runtime_folder() + QStringLiteral("/doran-diary-claiming.lock"))
    {
        // Without the turn the claim is still made, only not atomically.
        lock_.tryLock(CLAIMING_WAIT_MS);
    }

private:
    QLockFile lock_;
};

} // namespace

DiaryClaim::DiaryClaim(const QString& path)
    : path_(path)
{
}

DiaryClaim::~DiaryClaim() = default;

ClaimResult DiaryClaim::take(const QString& path)
{
    if (runtime_folder().isEmpty() || !QDir().mkpath(runtime_folder()))
        return {};
    const ClaimingTurn turn;
    const QStringList keys = keys_for(path);
    for (const QString& key : keys) {
        if (held(key, true))
            return {true, nullptr};
    }
    std::unique_ptr<DiaryClaim> claim(new DiaryClaim(path));
    for (const QString& key : keys) {
        if (!claim->listen(key))
            return {};
    }
    return {false, std::move(claim)};
}

bool DiaryClaim::listen(const QString& key)
{
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(key)) {
        // Nobody answered there, so the socket is left from a copy that
        // ended without closing it.
        QLocalServer::removeServer(key);
        if (!server->listen(key)) {
            delete server;
            return false;
        }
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
    keys_ << key;
    servers_ << server;
    return true;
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
    const ClaimingTurn turn;
    for (const QString& key : keys_for(path_)) {
        // Held already when another window opened the file by another name
        // meanwhile; that window keeps it.
        if (!keys_.contains(key) && !held(key, false))
            listen(key);
    }
}
