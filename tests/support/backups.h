#pragma once

// Diaries large enough for a copy to take many steps, and a look at what a
// backup folder holds.

#include "store/database_manager.h"
#include "support/diaries.h"
#include "support/files.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <atomic>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// A diary with one user and `notes` notes on consecutive days from
// 2020-01-01, each with a photo of `photo_bytes` random bytes: about
// notes × photo_bytes in all.
inline void make_large_diary(const QString& path, int notes, int photo_bytes)
{
    DatabaseManager db(path);
    db.add_user(FIXTURE_USER);
    db.add_observer(FIXTURE_OBSERVER);
    for (int i = 0; i < notes; ++i) {
        const QString date = QDate(2020, 1, 1).addDays(i).toString(QStringLiteral("yyyy-MM-dd"));
        QVERIFY(save_over(db, 1, date, FIXTURE_OBSERVER, QStringLiteral("큰 일기 %1").arg(i), QString(), QString(),
                             {}, {QStringLiteral("기쁜")}, noise(photo_bytes, quint32(i + 7))));
    }
}

// The names in a backup folder that look like finished copies ("….db"),
// leaving out unfinished ones and the lock.
inline QStringList finished_copies(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.db")}, QDir::Files, QDir::Name);
}

// Writes noise over one page (of 4 KiB, counted from 1) of a database file,
// as a failing disk would: SQLite's check of the file then fails.
inline void overwrite_page(const QString& path, qint64 page, quint32 seed)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.seek((page - 1) * 4096));
    f.write(noise(4096, seed));
}

// Damages a page in the middle of a diary made by make_large_diary.
inline void damage_diary(const QString& path)
{
    overwrite_page(path, QFileInfo(path).size() / 4096 / 2, 3);
}

// Whatever a crash or a failure could have left behind: unfinished copies
// and their journals, anywhere in the folder.
inline QStringList unfinished_files(const QString& folder)
{
    return entries(folder).filter(QRegularExpression(QStringLiteral("\\.part|-journal$")));
}

// Something that is there but is no regular file, to be chosen where a diary
// is expected: "pipe" (a named pipe), "socket", "folder" are made at `path`;
// "device" is /dev/zero. Returns what to choose.
inline QString make_special_file(const QString& kind, const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    if (kind == QLatin1String("device"))
        return QStringLiteral("/dev/zero");
    if (kind == QLatin1String("folder") && !QDir().mkpath(path))
        qFatal("cannot make a folder");
    if (kind == QLatin1String("pipe") && ::mkfifo(name.constData(), 0600) != 0)
        qFatal("cannot make a named pipe");
    if (kind == QLatin1String("socket")) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, name.constData(), sizeof(address.sun_path) - 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
            qFatal("cannot make a socket");
        ::close(fd);
    }
    return path;
}

// Watches a named pipe for a reader: whoever opens it to read would wait
// for a writer for ever, so the watcher comes as that writer at once (the
// reader then sees an empty file) and remembers that it had to.
class PipeWatch
{
public:
    explicit PipeWatch(const QString& pipe)
        : name_(QFile::encodeName(pipe))
        , thread_(QThread::create([this] {
            while (!stop_) {
                const int fd = ::open(name_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    reader_came_ = true;
                    ::close(fd);
                }
                QThread::msleep(20);
            }
        }))
    {
        thread_->start();
    }
    ~PipeWatch()
    {
        stop_ = true;
        thread_->wait();
    }
    PipeWatch(const PipeWatch&) = delete;
    PipeWatch& operator=(const PipeWatch&) = delete;

    bool reader_came() const { return reader_came_; }

private:
    QByteArray name_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> reader_came_{false};
    std::unique_ptr<QThread> thread_;
};
