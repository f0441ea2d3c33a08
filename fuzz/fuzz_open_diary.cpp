// Opens mutated diary files the way the program does, then reads and writes
// them the way the window does. A StoreError is the expected answer to a bad
// file; anything else (a crash, another exception, a sanitizer report) is a
// finding.
#include "store/database_manager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstddef>
#include <cstdint>
#include <unistd.h>

namespace {

QString scratch_path()
{
    // A file system in memory keeps a million runs off the disk.
    const QString dir = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm")
                                                                            : QDir::tempPath();
    return QStringLiteral("%1/doran-fuzz-%2.db").arg(dir).arg(::getpid());
}

void exercise(DatabaseManager& db)
{
    const QList<NamedEntry> users = db.get_users();
    db.get_observers();
    const auto read_all = [](const NoteData&) { return true; };
    for (const NamedEntry& user : users.mid(0, 3)) {
        for (const QDate& date : db.get_dates_with_notes(user.id).mid(0, 6))
            db.load_note(user.id, date);
        db.for_each_filtered_note(user.id, Period(Period::Kind::All, QDate()), read_all);
        db.for_each_filtered_note(user.id, Period(Period::Kind::Month, QDate(2025, 2, 1)), read_all);
        db.count_filtered_notes(user.id, Period(Period::Kind::Year, QDate(2025, 1, 1)));
        db.get_mood_statistics_filtered(user.id, Period(Period::Kind::All, QDate()));
        db.earlier_years_same_day(user.id, QDate(2025, 2, 14));
    }
    const QDate day(2025, 2, 14);
    NoteData note;
    note.date = day;
    note.observer = QStringLiteral("엄마");
    note.emotion = QStringLiteral("퍼즈");
    note.mood_low = {QStringLiteral("슬픈")};
    note.photo_data = QByteArray("png");
    db.save_note(1, note, db.load_note(1, day).version);
    db.add_user(QStringLiteral("퍼즈"));
    db.add_observer(QStringLiteral("퍼즈"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString path = scratch_path();
    const auto remove_scratch = [] {
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            QFile::remove(path + QLatin1String(suffix));
    };
    remove_scratch();
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    try {
        DatabaseManager db(path);
        exercise(db);
    } catch (const StoreError&) {
    }
    // Nothing is left behind in shared memory when the run ends.
    remove_scratch();
    return 0;
}
