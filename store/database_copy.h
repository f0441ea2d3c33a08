#pragma once

#include <QString>

#include <functional>
#include <optional>

class StoreError;

// How far a copy has come, in pages of the file; called between steps and,
// while a finished copy is checked, now and then with done == total. The
// copy stops (and its file is removed) when this returns false. It may be
// called on whatever thread runs the copy.
using CopyProgress = std::function<bool(qint64 done, qint64 total)>;

struct CopyOptions
{
    // Pages read per step. The file's read lock is held only within a step,
    // and a save waits at most for the step that runs: at a 4 KiB page, one
    // mebibyte, a few milliseconds even from a slow disk.
    int pages_per_step = 256;
    // A save by another connection makes SQLite start the copy again from
    // the first page; a diary that keeps changing faster than it can be
    // copied is given up on after this many new starts.
    int max_restarts = 20;
};

enum class CopyEnd { Finished, Cancelled };

// Copies the SQLite database at `source` into a new file `target` (a file of
// that name is replaced) with SQLite's online backup, on a connection of its
// own that only reads, so that saves of the diary go on meanwhile and the
// copy is the file as one save left it, never a mixture of two. The target
// is neither journalled nor synced here: it is only a file under a
// temporary name until the caller has checked and synced it. Throws
// StoreError with SQLite's reason; on an error or a cancel the target is
// removed.
CopyEnd copy_database(const QString& source, const QString& target, const CopyOptions& options,
                      const CopyProgress& progress = {});

// Checks that a copy is a whole database (SQLite's quick_check of every page
// and index) and makes it one file again should its source have used a
// write-ahead log. Throws StoreError saying what is wrong; returns false when
// `progress` asked to stop.
bool check_copy(const QString& path, const CopyProgress& progress = {});

// Whether the file at `path` itself fails the same check, read without
// changing it: SQLite's words for the damage found, or none when its pages
// are whole (or when the check was stopped or could not be made).
std::optional<QString> damage_of(const QString& path, const CopyProgress& progress = {});

// Whether the error says the pages read are damaged, or no database at all.
bool tells_of_damage(const StoreError& error);

// The reason of a StoreError from copying or checking, as the program says
// it: "파일이 손상되었습니다 (…)" for damage, "도란일기 데이터베이스가 아닙니다
// (…)." for a file that is no database; SQLite's own words otherwise.
QString describe_copy_error(const StoreError& error);

// The number of notes in a diary file, read without changing it; -1 when the
// file cannot be read as a diary.
qint64 count_notes(const QString& path);
