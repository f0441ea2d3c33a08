// A second process for the tests that need one: it either saves notes in a
// loop, announcing each save that was acknowledged, until it is killed, or it
// makes the daily copy of a diary day after day (a clock of its own moving a
// day each time) until it is killed, or makes one daily copy (run under
// another user's id), or it holds a write transaction on a
// diary until told to let go, or it opens a diary the moment it is told to,
// as a copy of the program starting does, or it merges another diary into
// a diary, announcing when it is ready to write and when it has written.
#include "store/database_manager.h"
#include "store/note_search.h"
#include "store/diary_backup.h"
#include "store/diary_merge.h"
#include "support/crash_notes.h"
#include "support/faulty_vfs.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <sqlite3.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

int save_until_killed(const QString& path, int first)
{
    DatabaseManager db(path);
    if (db.get_users().isEmpty())
        db.add_user(CRASH_USER);
    // Every save then also writes the search index, which must come out of
    // a crash in step with the notes.
    NoteSearch search(db);
    if (search.needs_index_build())
        search.build_search_index();
    std::printf("ready\n");
    std::fflush(stdout);
    // Bounded, so that a parent that died cannot leave it running.
    QElapsedTimer alive;
    alive.start();
    for (int i = first; alive.elapsed() < 60'000; ++i) {
        const NoteData note = crash_note(i);
        if (db.save_note(1, note, db.load_note(1, note.date).version).outcome != SaveOutcome::Saved) {
            std::printf("failed %d\n", i);
            return 3;
        }
        std::printf("saved %d\n", i);
        std::fflush(stdout);
    }
    return 0;
}

int back_up_until_killed(const QString& path, int first)
{
    BackupSettings settings;
    // Many small steps: more moments at which a kill finds a copy unfinished.
    settings.copy.pages_per_step = 4;
    DiaryBackup backup(path, settings);
    QElapsedTimer alive;
    alive.start();
    for (int day = first; alive.elapsed() < 60'000; ++day) {
        const BackupOutcome outcome = backup.make_daily_copy(QDateTime(QDate(2030, 1, 1).addDays(day), QTime(9, 30)));
        // The copy of the day that a killed helper made without living to
        // announce it is there already.
        if (outcome.status == BackupStatus::NotDue)
            continue;
        if (outcome.status != BackupStatus::Done) {
            std::printf("failed %d: %s\n", day, outcome.reason.toUtf8().constData());
            return 3;
        }
        std::printf("made %d\n", day);
        std::fflush(stdout);
    }
    return 0;
}

// One daily copy, as another user of a shared folder would make it: the
// test runs this helper under that user's id.
int make_one_daily_copy(const QString& path, const QString& when)
{
    const BackupOutcome outcome = DiaryBackup(path).make_daily_copy(QDateTime::fromString(when, Qt::ISODate));
    std::printf("%d %s\n", int(outcome.status),
                (outcome.status == BackupStatus::Done ? outcome.path : outcome.reason).toUtf8().constData());
    return 0;
}

int hold_write_lock(const QString& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK
        || sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::printf("cannot lock: %s\n", sqlite3_errmsg(db));
        return 2;
    }
    std::printf("locked\n");
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return 0;
}

// As on a network share, where every lock and sync is a round trip: two
// copies started together then look at the file at the same moments.
int open_when_told(const QString& path)
{
    FaultyVfs::Installed slow;
    FaultyVfs::set_round_trip_ms(5);
    std::printf("waiting\n");
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    try {
        DatabaseManager db(path);
        std::printf("opened\n");
        return 0;
    } catch (const StoreError& e) {
        std::printf("failed: %s\n", e.message().toUtf8().constData());
        return 3;
    }
}

// Every conflict answered with the other side, the photo from there.
int merge_once(const QString& path, const QString& other)
{
    DatabaseManager db(path);
    const MergePreview preview = preview_merge(db, other);
    QHash<int, MergeDecision> decisions;
    for (int i = 0; i < preview.items.size(); ++i)
        decisions.insert(i, {MergeChoice::There, true});
    std::printf("ready\n");
    std::fflush(stdout);
    const MergeResult result = apply_merge(db, preview, decisions);
    if (!result.done) {
        std::printf("failed: %s\n", result.reason.toUtf8().constData());
        return 3;
    }
    std::printf("merged\n");
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("save"))
        return save_until_killed(args[2], args[3].toInt());
    if (args.size() == 4 && args[1] == QLatin1String("backup"))
        return back_up_until_killed(args[2], args[3].toInt());
    if (args.size() == 4 && args[1] == QLatin1String("daily"))
        return make_one_daily_copy(args[2], args[3]);
    if (args.size() == 3 && args[1] == QLatin1String("lock"))
        return hold_write_lock(args[2]);
    if (args.size() == 3 && args[1] == QLatin1String("open"))
        return open_when_told(args[2]);
    if (args.size() == 4 && args[1] == QLatin1String("merge"))
        return merge_once(args[2], args[3]);
    std::fprintf(stderr, "usage: crash_helper save <diary> <first> | backup <diary> <first day> | daily <diary> <when> | lock <diary> | open <diary> | merge <diary> <other>\n");
    return 2;
}
