// Reading and writing notes: one note by user and date, the notes of a
// period, and the dates that lead back to a day.
#include "store/database_manager.h"

#include "store/note_sql.h"
#include "store/period.h"
#include "store/period_sql.h"
#include "store/search_schema.h"
#include "store/seen_versions.h"
#include "store/sqlite_handles.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

const char* const NOTE_COLUMNS =
    "date, observer_name, emotion_text, growth_text, learning_text, mood_low, mood_high, photo_data";
const char* const NOTE_COLUMNS_WITHOUT_PHOTO =
    "date, observer_name, emotion_text, growth_text, learning_text, mood_low, mood_high, NULL";

// A whole note's columns, as note_columns() selects them.
QVariantList stored_values(const Statement& stmt)
{
    QVariantList values;
    values.reserve(int(StoredColumn::Count));
    for (int i = 0; i < int(StoredColumn::Count); ++i)
        values.append(stmt.value(i));
    return values;
}

// A text as SQLite will hold it: UTF-8 has no place for a lone surrogate,
// which the conversion replaces.
QVariant as_stored(const QString& text)
{
    return QVariant(text.isValidUtf16() ? text : QString::fromUtf8(text.toUtf8()));
}

} // namespace

bool NoteVersion::operator==(const NoteVersion& other) const
{
    if (content_.size() != other.content_.size())
        return false;
    for (int i = 0; i < content_.size(); ++i) {
        const QVariant& a = content_.at(i);
        const QVariant& b = other.content_.at(i);
        if (a.typeId() != b.typeId())
            return false;
        // Bit for bit, so that a stored NaN equals itself.
        if (a.typeId() == QMetaType::Double) {
            const double x = a.toDouble();
            const double y = b.toDouble();
            if (std::memcmp(&x, &y, sizeof x) != 0)
                return false;
        } else if (a != b) {
            return false;
        }
    }
    return true;
}

SaveResult DatabaseManager::save_note(qint64 user_id, const NoteData& note, const NoteVersion& expected)
{
    return write_note(user_id, note, expected);
}

SaveResult DatabaseManager::write_note(qint64 user_id, const NoteData& note, const NoteVersion& expected,
                                       bool index_dropped)
{
    const QString date = stored_date_text(note.date);
    const QString low = join_moods(note.mood_low);
    const QString high = join_moods(note.mood_high);
    try {
        refuse_writes_when_damaged();
        if (!note.date.isValid())
            throw StoreError(QStringLiteral("날짜가 없는 기록은 저장할 수 없습니다."), SQLITE_MISUSE);
        WriteTransaction txn(*conn);
        if (!stored_is(user_id, date, expected.content_)) {
            NoteVersion now = stored_version(user_id, date);
            if (now != expected)
                return {SaveOutcome::ChangedMeanwhile, std::move(now), {}};
        }
        {
            CachedStatement upsert(*conn, UPSERT_NOTE);
            upsert->bind(1, user_id);
            upsert->bind(2, date);
            upsert->bind(3, note.observer);
            upsert->bind(4, note.emotion);
            upsert->bind(5, note.growth);
            upsert->bind(6, note.learning);
            upsert->bind(7, low);
            upsert->bind(8, high);
            upsert->bind(9, note.photo_data);
            upsert->step();
        }
        // A trigger can make SQLite skip the row without any error; the save
        // would then report a note that is not in the file.
        if (conn->changes() != 1)
            throw StoreError(QStringLiteral("기록이 파일에 쓰이지 않았습니다 (바뀐 행: %1)").arg(conn->changes()),
                             SQLITE_ERROR);
        // The version handed back is what was just bound, shared rather than
        // read back: reading it would copy the photo twice more. It is read
        // only when the file holds something else (a conversion of SQLite's).
        QVariantList written = {as_stored(note.observer), as_stored(note.emotion), as_stored(note.growth),
                                as_stored(note.learning), as_stored(low), as_stored(high),
                                note.photo_data ? QVariant(*note.photo_data) : QVariant()};
        SaveResult result{SaveOutcome::Saved,
                          stored_is(user_id, date, written) ? NoteVersion(std::move(written))
                                                            : stored_version(user_id, date),
                          {}};
        // The note in the file was `expected` until this write.
        remember_gone_past(user_id, date, expected, &result.version, true);
        txn.commit();
        return result;
    } catch (const StoreError& e) {
        std::fprintf(stdout, "DB Error: %s\n", e.message().toUtf8().constData());
        std::fflush(stdout);
        // The search index, whose triggers every save passes through, is only
        // a help for finding notes: when it is what fails the save (damaged
        // records, or a constraint another program put on its tables), it is
        // dropped, the save made again, and the index built anew later.
        if (!index_dropped && drop_index_in_the_way(e))
            return write_note(user_id, note, expected, true);
        return {SaveOutcome::Failed, {}, e.message()};
    }
}

bool DatabaseManager::drop_index_in_the_way(const StoreError& error)
{
    try {
        if (conn->damaged() || !search_schema::index_stands_in_the_way(*conn, error))
            return false;
        WriteTransaction txn(*conn);
        search_schema::drop_index(*conn);
        txn.commit();
        return true;
    } catch (const StoreError&) {
        return false;
    }
}

// What a save compares: everything but the date, which found the note.
NoteVersion DatabaseManager::version_of(QVariantList stored)
{
    stored.removeFirst();
    return NoteVersion(std::move(stored));
}

const char* DatabaseManager::note_columns() const
{
    return has_photo_column_ ? NOTE_COLUMNS : NOTE_COLUMNS_WITHOUT_PHOTO;
}

bool DatabaseManager::stored_is(qint64 user_id, const QString& date, const QVariantList& content)
{
    if (content.isEmpty()) {
        CachedStatement none(*conn, "SELECT count(*) FROM notes WHERE user_id = ? AND date = ?");
        none->bind(1, user_id);
        none->bind(2, date);
        none->step();
        return none->int64(0) == 0;
    }
    // Compared by SQLite in place: each column of the same type and value as
    // the version's, with no column's affinity converting the bound value.
    static const char* const columns[] = {"observer_name", "emotion_text", "growth_text", "learning_text",
                                          "mood_low",      "mood_high",    "photo_data"};
    constexpr int count = int(std::size(columns));
    if (content.size() != count)
        return false;
    QByteArray sql = "SELECT count(*) FROM notes WHERE user_id = ?1 AND date = ?2";
    for (int i = 0; i < count; ++i) {
        const QByteArray column = i == count - 1 && !has_photo_column_ ? QByteArray("NULL") : QByteArray(columns[i]);
        const QByteArray param = "?" + QByteArray::number(i + 3);
        sql += " AND typeof(+" + column + ") = typeof(" + param + ") AND +" + column + " IS " + param;
    }
    CachedStatement same(*conn, sql.constData());
    same->bind(1, user_id);
    same->bind(2, date);
    for (int i = 0; i < count; ++i)
        same->bind(i + 3, content.at(i));
    same->step();
    return same->int64(0) == 1;
}

void DatabaseManager::remember_gone_past(qint64 user_id, const QString& date, const NoteVersion& old,
                                         const NoteVersion* replaced_by, bool may_create)
{
    if (old.is_none() || (replaced_by && *replaced_by == old))
        return;
    // Only a help for merging: when another program's object stands in
    // the table's way, the change is made all the same. A failure that ends
    // the transaction (a full disk) is the change's own.
    try {
        // Made by the first change that leaves a version behind: opening a
        // diary writes nothing new into it.
        if (!seen_versions::present(*conn)) {
            if (!may_create)
                return;
            seen_versions::create(*conn);
        }
        // A version holds the columns after the date.
        const QVariantList stored = QVariantList{QVariant(date)} + old.content_;
        seen_versions::remember_for_user(*conn, user_id, date, seen_versions::digest_of_stored(stored));
    } catch (const StoreError&) {
        if (conn->damaged() || sqlite3_get_autocommit(conn->handle()))
            throw;
    }
}

NoteVersion DatabaseManager::stored_version(qint64 user_id, const QString& date)
{
    const QByteArray sql = QByteArray("SELECT ") + note_columns() + " FROM notes WHERE user_id = ? AND date = ?";
    CachedStatement select(*conn, sql.constData());
    select->bind(1, user_id);
    select->bind(2, date);
    if (!select->step())
        return {};
    return version_of(stored_values(*select));
}

VersionedNote DatabaseManager::load_note(qint64 user_id, const QDate& day)
{
    // A date of no day finds no note, not one stored with an empty date.
    if (!day.isValid())
        return {};
    const QByteArray sql = QByteArray("SELECT ") + note_columns() + " FROM notes WHERE user_id = ? AND date = ?";
    CachedStatement select(*conn, sql.constData());
    select->bind(1, user_id);
    select->bind(2, stored_date_text(day));
    if (!select->step())
        return {};
    QVariantList stored = stored_values(*select);
    NoteData note = note_from_stored(stored);
    return {std::move(note), version_of(std::move(stored))};
}

QList<QDate> DatabaseManager::get_dates_with_notes(qint64 user_id)
{
    QList<QDate> dates;
    CachedStatement select(*conn, "SELECT date FROM notes WHERE user_id = ?");
    select->bind(1, user_id);
    while (select->step()) {
        const QDate day = date_from_stored(select->text(0));
        if (day.isValid())
            dates << day;
    }
    return dates;
}

void DatabaseManager::for_each_filtered_note(qint64 user_id, const Period& period,
                                             const std::function<bool(const NoteData&)>& visit)
{
    const PeriodRange range = period.range();
    const QByteArray sql = period_sql(note_columns(), range, true);
    CachedStatement select(*conn, sql.constData());
    bind_period(*select, user_id, range);
    while (select->step()) {
        if (!visit(note_from_stored(stored_values(*select))))
            break;
    }
}

int DatabaseManager::count_filtered_notes(qint64 user_id, const Period& period)
{
    const PeriodRange range = period.range();
    const QByteArray sql = period_sql("count(*)", range, false);
    CachedStatement select(*conn, sql.constData());
    bind_period(*select, user_id, range);
    select->step();
    return select->value(0).toInt();
}

QStringList DatabaseManager::observers_of_period(qint64 user_id, const Period& period)
{
    const PeriodRange range = period.range();
    const QByteArray sql =
        period_sql("observer_name", range, false) + " GROUP BY observer_name ORDER BY count(*) DESC, min(date)";
    CachedStatement select(*conn, sql.constData());
    bind_period(*select, user_id, range);
    QStringList names;
    while (select->step())
        names << select->value(0).toString();
    return names;
}

QPair<MoodCounts, MoodCounts> DatabaseManager::get_mood_statistics_filtered(qint64 user_id, const Period& period)
{
    const PeriodRange range = period.range();
    // Photos are never read for counting: only the two mood columns, in the
    // date order that decides which word was met first.
    const QByteArray sql = period_sql("mood_low, mood_high", range, true);
    CachedStatement select(*conn, sql.constData());
    bind_period(*select, user_id, range);
    MoodTally low;
    MoodTally high;
    while (select->step()) {
        low.add(select->utf8(0));
        high.add(select->utf8(1));
    }
    return {low.counts(), high.counts()};
}

QList<QDate> DatabaseManager::earlier_years_same_day(qint64 user_id, const QDate& day)
{
    QList<QDate> dates;
    const QString date = stored_date_text(day);
    if (date.size() < 6)
        return dates;
    CachedStatement select(*conn, "SELECT date FROM notes WHERE user_id = ? AND date < ? "
                                  "AND substr(date, -6) = ? ORDER BY date DESC");
    select->bind(1, user_id);
    select->bind(2, date);
    select->bind(3, date.right(6));
    while (select->step())
        dates << date_from_stored(select->text(0));
    return dates;
}

QStringList DatabaseManager::dates_with_mood_word(qint64 user_id, const Period& period, const QString& word)
{
    const PeriodRange range = period.range();
    const QByteArray sql = period_sql("date, mood_low, mood_high", range, true);
    CachedStatement select(*conn, sql.constData());
    bind_period(*select, user_id, range);
    QStringList dates;
    while (select->step()) {
        if (split_moods(select->text(1)).contains(word) || split_moods(select->text(2)).contains(word))
            dates << select->text(0);
    }
    return dates;
}
