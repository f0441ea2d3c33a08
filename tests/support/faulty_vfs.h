#pragma once

// A disk that fails on command, the way SQLite tests itself: a VFS wrapped
// around the default one and registered as the new default, so that the
// store's own connections go through it without knowing. It can run out of
// space after a number of bytes, fail the n-th write, sync, truncate or
// delete with a given error, and counts those operations. It can also deny
// writing to database files, or creating files beside them, as a read-only
// file or folder does; SQLite then behaves as it does when the system
// refuses to open the file for writing. Its locks and syncs can be made
// slow, as on a network share where each is a round trip. And it
// keeps a log of the changing operations, with the file each one touched, to
// show in what order SQLite wrote, synced and deleted.

#include <QFileInfo>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <sqlite3.h>

#include <cstring>

class FaultyVfs
{
public:
    // Makes the faulty disk the default for every connection opened from
    // now on, until the guard goes out of scope.
    class Installed
    {
    public:
        Installed() { sqlite3_vfs_register(&state().vfs, 1); }
        ~Installed()
        {
            heal();
            sqlite3_vfs_register(state().real, 1);
        }
        Installed(const Installed&) = delete;
        Installed& operator=(const Installed&) = delete;
    };

    // Files may grow by this many more bytes; then writes fail as on a full disk.
    static void set_free_bytes(qint64 bytes)
    {
        state().free_bytes = bytes;
    }
    // The n-th changing operation from now on (1 = the next) fails with `code`.
    static void fail_at(int n, int code)
    {
        state().operations = 0;
        state().fail_at = n;
        state().fail_code = code;
    }
    static void set_read_only(bool files, bool folders)
    {
        state().read_only_files = files;
        state().read_only_folders = folders;
    }
    static void heal()
    {
        state().read_only_files = false;
        state().read_only_folders = false;
        state().free_bytes = -1;
        state().fail_at = 0;
        state().operations = 0;
        state().failures = 0;
    }
    // Every lock and sync takes this much longer.
    static void set_round_trip_ms(int ms) { state().round_trip_ms = ms; }
    static void count_from_zero() { state().operations = 0; }
    static int operations() { return state().operations; }
    static int failures() { return state().failures; }

    struct Operation
    {
        enum Kind { Write, Sync, Truncate, Delete } kind;
        QString file;      // full path; empty for SQLite's nameless temporary files
        bool sync_folder;  // a delete that SQLite asked to be followed by a sync of its folder
    };
    // Logs every changing operation from now on, in order.
    static void start_log()
    {
        state().log.clear();
        state().logging = true;
    }
    static QList<Operation> take_log()
    {
        state().logging = false;
        return std::move(state().log);
    }

private:
    struct File
    {
        sqlite3_file base;
        sqlite3_file* real;
        const char* name; // SQLite keeps it valid until the file is closed
    };

    struct State
    {
        sqlite3_vfs* real = nullptr;
        sqlite3_vfs vfs{};
        sqlite3_io_methods io{};
        qint64 free_bytes = -1; // unlimited
        int operations = 0;
        int fail_at = 0;
        int fail_code = SQLITE_IOERR;
        int failures = 0;
        int round_trip_ms = 0;
        bool read_only_files = false;
        bool read_only_folders = false;
        bool logging = false;
        QList<Operation> log;
    };

    static State& state()
    {
        static State s = make_state();
        return s;
    }

    static sqlite3_file* real_of(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    static void round_trip()
    {
        if (state().round_trip_ms > 0)
            state().real->xSleep(state().real, state().round_trip_ms * 1000);
    }

    static void note(Operation::Kind kind, const char* name, bool sync_folder = false)
    {
        if (state().logging)
            state().log.append({kind, name ? QString::fromUtf8(name) : QString(), sync_folder});
    }
    static void note(Operation::Kind kind, sqlite3_file* f)
    {
        note(kind, reinterpret_cast<File*>(f)->name);
    }

    // Counts one changing operation; true when this one is to fail.
    static bool strikes()
    {
        State& s = state();
        ++s.operations;
        if (s.fail_at > 0 && s.operations == s.fail_at) {
            ++s.failures;
            return true;
        }
        return false;
    }

    static State make_state()
    {
        State s;
        s.real = sqlite3_vfs_find(nullptr);
        s.vfs.iVersion = 2;
        s.vfs.szOsFile = int(sizeof(File)) + s.real->szOsFile;
        s.vfs.mxPathname = s.real->mxPathname;
        s.vfs.zName = "doran-faulty";

        s.vfs.xOpen = [](sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* out) {
            File* f = reinterpret_cast<File*>(file);
            f->real = reinterpret_cast<sqlite3_file*>(f + 1);
            f->name = name;
            std::memset(f->real, 0, size_t(state().real->szOsFile));
            f->base.pMethods = nullptr;
            if (state().read_only_folders && (flags & SQLITE_OPEN_CREATE) && !(flags & SQLITE_OPEN_MAIN_DB))
                return SQLITE_CANTOPEN;
            if (state().read_only_files && (flags & SQLITE_OPEN_MAIN_DB))
                flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
            const int rc = state().real->xOpen(state().real, name, f->real, flags, out);
            f->base.pMethods = f->real->pMethods ? &state().io : nullptr;
            return rc;
        };
        s.vfs.xDelete = [](sqlite3_vfs*, const char* name, int sync_dir) {
            if (strikes())
                return state().fail_code;
            const qint64 size = QFileInfo(QString::fromUtf8(name)).size();
            note(Operation::Delete, name, sync_dir != 0);
            const int rc = state().real->xDelete(state().real, name, sync_dir);
            if (rc == SQLITE_OK && state().free_bytes >= 0)
                state().free_bytes += size;
            return rc;
        };
        s.vfs.xAccess = [](sqlite3_vfs*, const char* name, int flags, int* out) {
            return state().real->xAccess(state().real, name, flags, out);
        };
        s.vfs.xFullPathname = [](sqlite3_vfs*, const char* name, int n, char* out) {
            return state().real->xFullPathname(state().real, name, n, out);
        };
        s.vfs.xDlOpen = [](sqlite3_vfs*, const char* name) {
            return state().real->xDlOpen(state().real, name);
        };
        s.vfs.xDlError = [](sqlite3_vfs*, int n, char* out) { state().real->xDlError(state().real, n, out); };
        s.vfs.xDlSym = [](sqlite3_vfs*, void* h, const char* sym) {
            return state().real->xDlSym(state().real, h, sym);
        };
        s.vfs.xDlClose = [](sqlite3_vfs*, void* h) { state().real->xDlClose(state().real, h); };
        s.vfs.xRandomness = [](sqlite3_vfs*, int n, char* out) {
            return state().real->xRandomness(state().real, n, out);
        };
        s.vfs.xSleep = [](sqlite3_vfs*, int us) { return state().real->xSleep(state().real, us); };
        s.vfs.xCurrentTime = [](sqlite3_vfs*, double* t) {
            return state().real->xCurrentTime(state().real, t);
        };
        s.vfs.xGetLastError = [](sqlite3_vfs*, int n, char* out) {
            return state().real->xGetLastError(state().real, n, out);
        };
        s.vfs.xCurrentTimeInt64 = [](sqlite3_vfs*, sqlite3_int64* t) {
            return state().real->xCurrentTimeInt64(state().real, t);
        };

        // Version 1: no shared memory and no memory mapping, so that every
        // change of the file goes through xWrite.
        s.io.iVersion = 1;
        s.io.xClose = [](sqlite3_file* f) { return real_of(f)->pMethods->xClose(real_of(f)); };
        s.io.xRead = [](sqlite3_file* f, void* buf, int amt, sqlite3_int64 off) {
            return real_of(f)->pMethods->xRead(real_of(f), buf, amt, off);
        };
        s.io.xWrite = [](sqlite3_file* f, const void* buf, int amt, sqlite3_int64 off) {
            if (strikes())
                return state().fail_code;
            note(Operation::Write, f);
            sqlite3_file* real = real_of(f);
            qint64& free_bytes = state().free_bytes;
            if (free_bytes >= 0) {
                sqlite3_int64 size = 0;
                real->pMethods->xFileSize(real, &size);
                const qint64 growth = qMax<qint64>(0, off + amt - size);
                if (growth > free_bytes) {
                    // Like a real full disk: what fits is written, then the write fails.
                    const int fits = int(amt - (growth - free_bytes));
                    if (fits > 0)
                        real->pMethods->xWrite(real, buf, fits, off);
                    free_bytes = 0;
                    ++state().failures;
                    return SQLITE_FULL;
                }
                free_bytes -= growth;
            }
            return real->pMethods->xWrite(real, buf, amt, off);
        };
        s.io.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
            if (strikes())
                return state().fail_code;
            note(Operation::Truncate, f);
            sqlite3_file* real = real_of(f);
            sqlite3_int64 before = 0;
            real->pMethods->xFileSize(real, &before);
            const int rc = real->pMethods->xTruncate(real, size);
            if (rc == SQLITE_OK && state().free_bytes >= 0 && size < before)
                state().free_bytes += before - size;
            return rc;
        };
        s.io.xSync = [](sqlite3_file* f, int flags) {
            if (strikes())
                return state().fail_code;
            note(Operation::Sync, f);
            round_trip();
            return real_of(f)->pMethods->xSync(real_of(f), flags);
        };
        s.io.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
            return real_of(f)->pMethods->xFileSize(real_of(f), size);
        };
        s.io.xLock = [](sqlite3_file* f, int lock) {
            round_trip();
            return real_of(f)->pMethods->xLock(real_of(f), lock);
        };
        s.io.xUnlock = [](sqlite3_file* f, int lock) {
            return real_of(f)->pMethods->xUnlock(real_of(f), lock);
        };
        s.io.xCheckReservedLock = [](sqlite3_file* f, int* out) {
            return real_of(f)->pMethods->xCheckReservedLock(real_of(f), out);
        };
        s.io.xFileControl = [](sqlite3_file* f, int op, void* arg) {
            return real_of(f)->pMethods->xFileControl(real_of(f), op, arg);
        };
        s.io.xSectorSize = [](sqlite3_file* f) { return real_of(f)->pMethods->xSectorSize(real_of(f)); };
        s.io.xDeviceCharacteristics = [](sqlite3_file* f) {
            return real_of(f)->pMethods->xDeviceCharacteristics(real_of(f));
        };
        return s;
    }
};
