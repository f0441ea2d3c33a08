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

private:
    static std::unique_ptr<Database> open_diary(const QString& path);
    bool drop_index_in_the_way(const StoreError& error);
    std::optional<qint64> add_name(const char* insert_sql, const QString& name);
    SaveResult write_note(qint64 user_id, const NoteData& note, const NoteVersion& expected,
                          bool index_dropped = false);
    NoteVersion stored_version(qint64 user_id, const QString& date);
    static NoteVersion version_of(QVariantList stored);
    // The columns of a whole note, in StoredColumn order.
    const char* note_columns() const;
    QList<NamedEntry> get_names(const char* select_sql);

    std::unique_ptr<Database> conn;
    QString path_;
    std::function<void()> damage_listener_;
    // A diary of the oldest form, opened read-only or damaged, has no
    // photo column: its notes are read without photos, as before.
    bool has_photo_column_ = true;
};
