#pragma once

#include "store/note_records.h"
#include "store/period.h"
#include "store/store_error.h"

#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Database;

inline constexpr const char* DB_FILENAME = "DoranDiary.db";

// A note as it was in the file when it was read, so that a later save can
// tell whether another program (or another copy) changed it since. Versions
// are equal exactly when the note's stored content is; the default version
// stands for "no note on that day".
class NoteVersion
{
public:
    NoteVersion() = default;
    bool is_none() const { return content_.isEmpty(); }
    bool operator==(const NoteVersion& other) const;
    bool operator!=(const NoteVersion& other) const { return !(*this == other); }

private:
    friend class DatabaseManager;
    explicit NoteVersion(QVariantList content)
        : content_(std::move(content))
    {
    }

    // The content columns as SQLite returned them; the photo is shared, not copied.
    QVariantList content_;
};

struct VersionedNote
{
    std::optional<NoteData> note;
    NoteVersion version;
};

enum class SaveOutcome {
    Saved,
    // The note in the file is no longer the one the caller expected; nothing
    // was written. Not a failure: ask, then save again with the version seen.
    ChangedMeanwhile,
    Failed,
};

struct SaveResult
{
    SaveOutcome outcome = SaveOutcome::Failed;
    // The note as the file now holds it: what was written when saved, what
    // someone else wrote when changed meanwhile.
    NoteVersion version;
    // Why a failed save failed, in SQLite's own words.
    QString reason;
};

// How a correction of the diary went. Anything else (a damaged diary, an
// error of SQLite) reaches the caller as StoreError.
enum class CorrectionOutcome {
    Done,
    // A name that is empty once its blanks are trimmed.
    EmptyName,
    // Another name of the same list is alike (see name_key); `other` holds it.
    NameAlike,
    // A name that notes are written for or by is not removed.
    HasNotes,
    // What was to be corrected is not in the file (any more).
    NotFound,
    // The note's new place (that child, that day) already holds a note.
    PlaceTaken,
    // The note in the file is no longer the one the caller showed; nothing
    // was written, as with SaveOutcome::ChangedMeanwhile.
    ChangedMeanwhile,
};

struct CorrectionResult
{
    CorrectionOutcome outcome = CorrectionOutcome::NotFound;
    // With NameAlike: the name that stands in the way, as the file holds it.
    QString other;
    // With Done for a rename: the name as written (trimmed).
    QString name;
    // With HasNotes: how many notes.
    int notes = 0;
};

// The only owner of the diary's SQLite connection. Every write is committed
// before its operation returns. Errors that are not expected outcomes reach
// the caller as StoreError, with SQLite's own message.
class DatabaseManager
{
public:
    explicit DatabaseManager(const QString& db_name = QString::fromLatin1(DB_FILENAME));
    ~DatabaseManager();
    DatabaseManager(const DatabaseManager&) = delete;
    DatabaseManager& operator=(const DatabaseManager&) = delete;

    // Opens and prepares the new file first; only when that worked is the old
    // connection closed. On failure the previous diary stays open.
    void switch_database(const QString& db_path);
    QString path() const { return path_; }

    // A diary found damaged (a page SQLite cannot read, when it is opened, at
    // a page check before a large write, or at any statement later) is kept
    // open for reading only: whatever can still be read is read, and every
    // write (a save, a new name, an index, an upgrade) is refused with a
    // StoreError before anything reaches the file. Damage is looked for
    // where it costs no one a wait: the pages a window reads at opening,
    // and every page before a write that takes long anyway.
    bool damaged() const;
    // SQLite's words about the damage.
    QString damage() const;
    // Called when the diary open now, or any opened later, is found damaged
    // while in use (not when it opens damaged: ask damaged() then). It runs
    // inside the failing operation: it may only take note.
    void on_damage(std::function<void()> listener);
    // For damage found outside this connection, as by the page check of a
    // copy being made: from now on the diary is treated as above.
    void mark_damaged(const QString& reason);

    // Opens another diary file only to read it, with the checks of any
    // opening and nothing written: a file that is no diary, or whose first
    // pages are damaged, throws StoreError. With `immutable` SQLite is told
    // that no one changes the file meanwhile, and so leaves nothing beside it.
    static std::unique_ptr<Database> open_for_reading(const QString& path, bool immutable);

    // Throws the StoreError that every write to a damaged diary meets.
    void refuse_writes_when_damaged() const;

    // The open diary's connection, for the search index kept in the same
    // file. Changes with switch_database: ask for it at each use.
    Database& connection() { return *conn; }

    std::optional<qint64> add_user(const QString& name);
    QList<NamedEntry> get_users();
    std::optional<qint64> add_observer(const QString& name);
    QList<NamedEntry> get_observers();

    // Writes the user's note of `note.date`, only if the note in the file is
    // still `expected` (the default version when there was none): the check
    // and the write are one transaction.
    SaveResult save_note(qint64 user_id, const NoteData& note, const NoteVersion& expected);
    VersionedNote load_note(qint64 user_id, const QDate& day);
    // The days with a note of the user; a date another tool wrote out of
    // form is no day and is left out.
    QList<QDate> get_dates_with_notes(qint64 user_id);

    // The notes of a period, ascending by date, one at a time, so that only
    // one photo is in memory; `visit` returns false to stop early.
    void for_each_filtered_note(qint64 user_id, const Period& period,
                                const std::function<bool(const NoteData&)>& visit);
    int count_filtered_notes(qint64 user_id, const Period& period);
    // Reads only the two mood columns: photos are never loaded for counting.
    QPair<MoodCounts, MoodCounts> get_mood_statistics_filtered(qint64 user_id, const Period& period);

    // The user's note dates on the same month and day as `day` in earlier
    // years, the nearest first. A stored date that is no date comes as an
    // invalid QDate, in its place.
    QList<QDate> earlier_years_same_day(qint64 user_id, const QDate& day);
    // The dates in a period on which the user chose `word`, in date order, as
    // the file holds them; words are compared as stored.
    QStringList dates_with_mood_word(qint64 user_id, const Period& period, const QString& word);

    // Corrections of what was written wrong. Each is one transaction, and the
    // search index, the calendar's marks, the statistics and the earlier
    // years' line follow within it (the index by its triggers on notes).
    // No column of any table changes, so older versions read the result.
    //
    // Two names are alike when their keys are equal: see name_key.
    static QString name_key(const QString& name);
    // Renames a user; the notes follow by id. The new name is kept trimmed.
    CorrectionResult rename_user(qint64 user_id, const QString& name);
    // Renames an observer, both in the list of observers and in every note
    // that names them (notes keep the observer by name). A name found only
    // in notes (written by another tool) is renamed there.
    CorrectionResult rename_observer(const QString& old_name, const QString& name);
    // How many notes a name has: a user's by id, an observer's by name.
    int count_user_notes(qint64 user_id);
    int count_observer_notes(const QString& name);
    // Removes a name that no note belongs to; HasNotes otherwise.
    CorrectionResult remove_user(qint64 user_id);
    CorrectionResult remove_observer(const QString& name);
    // Moves the note of (`user_id`, `day`) to (`to_user`, `to_day`), only if
    // it is still `expected` and that place is free.
    CorrectionResult move_note(qint64 user_id, const QDate& day, qint64 to_user, const QDate& to_day,
                               const NoteVersion& expected);
    // Deletes the note of (`user_id`, `day`), only if it is still `expected`.
    CorrectionResult delete_note(qint64 user_id, const QDate& day, const NoteVersion& expected);

private:
    static std::unique_ptr<Database> open_diary(const QString& path);
    bool drop_index_in_the_way(const StoreError& error);
    std::optional<qint64> add_name(const char* insert_sql, const QString& name);
    SaveResult write_note(qint64 user_id, const NoteData& note, const NoteVersion& expected,
                          bool index_dropped = false);
    NoteVersion stored_version(qint64 user_id, const QString& date);
    // Keeps in the table of versions gone past that the diary has left `old`
    // of the note behind (replaced by `replaced_by`, or deleted or moved away
    // when none), so that a merge with a copy still holding it takes this
    // diary's note as the newer. Inside the caller's transaction.
    void remember_gone_past(qint64 user_id, const QString& date, const NoteVersion& old,
                            const NoteVersion* replaced_by = nullptr);
    static NoteVersion version_of(QVariantList stored);
    // The columns of a whole note, in StoredColumn order.
    const char* note_columns() const;
    QList<NamedEntry> get_names(const char* select_sql);
    // The name of `names` alike to `name`, skipping `except`; empty when none.
    static QString alike_name(const QList<NamedEntry>& names, const QString& name, std::optional<qint64> except);

    std::unique_ptr<Database> conn;
    QString path_;
    std::function<void()> damage_listener_;
    // A diary of the oldest form, opened read-only or damaged, has no
    // photo column: its notes are read without photos, as before.
    bool has_photo_column_ = true;
};
