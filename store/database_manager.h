#pragma once

#include "store/note_records.h"
#include "store/store_error.h"

#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Database;

inline constexpr const char* DB_FILENAME = "DoranDiary.db";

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

    void create_tables();
    void migrate_db();

    // Opens and prepares the new file first; only when that worked is the old
    // connection closed. On failure the previous diary stays open.
    void switch_database(const QString& db_path);
    QString path() const { return path_; }

    std::optional<qint64> add_user(const QString& name);
    QList<NamedEntry> get_users();
    std::optional<qint64> add_observer(const QString& name);
    QList<NamedEntry> get_observers();

    bool save_note(qint64 user_id, const QString& date, const QString& observer,
                   const QString& emotion, const QString& growth, const QString& learning,
                   const QStringList& mood_low, const QStringList& mood_high,
                   const std::optional<QByteArray>& photo_data);
    std::optional<NoteData> load_note(qint64 user_id, const QString& date);
    QStringList get_dates_with_notes(qint64 user_id);

    // Notes of a period, ascending by date. The mode is "date", "month",
    // "year", or anything else for every note of the user.
    QList<NoteRow> get_filtered_notes(qint64 user_id, const QString& mode, int year = 0,
                                      int month = 0, const QString& specific_date = {});
    // The same notes one at a time, so that only one photo is in memory;
    // `visit` returns false to stop early.
    void for_each_filtered_note(qint64 user_id, const QString& mode, int year, int month,
                                const QString& specific_date,
                                const std::function<bool(const NoteRow&)>& visit);
    int count_filtered_notes(qint64 user_id, const QString& mode, int year, int month,
                             const QString& specific_date);
    // Reads only the two mood columns: photos are never loaded for counting.
    QPair<MoodCounts, MoodCounts> get_mood_statistics_filtered(qint64 user_id, const QString& mode,
                                                               int year, int month,
                                                               const QString& specific_date);

private:
    static std::unique_ptr<Database> open_diary(const QString& path);
    std::optional<qint64> add_name(const char* insert_sql, const QString& name);
    QList<NamedEntry> get_names(const char* select_sql);

    std::unique_ptr<Database> conn;
    QString path_;
};
