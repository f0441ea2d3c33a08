/*
 * Reads and writes the notes table through the SQLite C API, with its regular statements compiled
 * once in the constructor and reused by each call. A call binds its values, steps the statement
 * and resets it, so that the next call finds it ready. The statements belong to one connection and
 * carry their bindings and cursor, so calls must not overlap. A result code other than the
 * expected one ends in fail(), which throws with SQLite's own message.
 */
#include "bare_sqlite.h"

#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

namespace {

// Needs a unique constraint on (user_id, date). On a conflict the row is updated in place and
// keeps its other columns, where REPLACE would delete it and insert a new one. The nine
// placeholders are bound by position in save().
const char* const UPSERT =
    "INSERT INTO notes (user_id, date, observer_name, emotion_text, growth_text, learning_text, "
    "mood_low, mood_high, photo_data) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) "
    "ON CONFLICT(user_id, date) DO UPDATE SET "
    "observer_name = excluded.observer_name, "
    "emotion_text = excluded.emotion_text, "
    "growth_text = excluded.growth_text, "
    "learning_text = excluded.learning_text, "
    "mood_low = excluded.mood_low, "
    "mood_high = excluded.mood_high, "
    "photo_data = excluded.photo_data";

// The order by date is what makes the counts come out in order of first appearance.
const char* const MOODS_ALL = "SELECT mood_low, mood_high FROM notes WHERE user_id = ? ORDER BY date";
const char* const MOODS_RANGE = "SELECT mood_low, mood_high FROM notes WHERE user_id = ? "
                                "AND date >= ? AND date < ? ORDER BY date";

// SQLITE_STATIC makes SQLite keep the pointer and copy nothing, so the string must stay alive and
// unchanged until the statement has been stepped for the last time.
void bind_text(sqlite3_stmt* stmt, int index, const std::string& text)
{
    sqlite3_bind_text(stmt, index, text.c_str(), int(text.size()), SQLITE_STATIC);
}

// The text is asked for before its length, since sqlite3_column_text may convert the value and the
// length must be that of the result. A NULL column gives an empty string.
std::string column_text(sqlite3_stmt* stmt, int column)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return p ? std::string(p, size_t(sqlite3_column_bytes(stmt, column))) : std::string();
}

// Splits at commas and counts each piece as it stands, without trimming: "a,b,a" adds 2 to a and 1
// to b. An empty piece counts as a word too, so "a," adds one to a and one to the empty word. Only
// an empty or NULL column adds nothing.
void count_into(BareDiary::Counts& counts, const unsigned char* text, int bytes)
{
    if (!text || bytes == 0)
        return;
    std::string_view rest(reinterpret_cast<const char*>(text), size_t(bytes));
    while (true) {
        const size_t comma = rest.find(',');
        const std::string_view word = rest.substr(0, comma);
        auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& e) { return e.first == word; });
        if (it == counts.end())
            counts.emplace_back(std::string(word), 1);
        else
            ++it->second;
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
}

using WordIndex = std::unordered_map<std::string, size_t>;

// Splits as count_into does, but finds the word through index, which maps it to its position in
// counts. Both must start empty and grow together, and counts may only be appended to, or the
// stored positions would point at other words.
void count_hashed_into(BareDiary::Counts& counts, WordIndex& index, const unsigned char* text, int bytes)
{
    if (!text || bytes == 0)
        return;
    std::string_view rest(reinterpret_cast<const char*>(text), size_t(bytes));
    while (true) {
        const size_t comma = rest.find(',');
        // counts.size() is the position a new word is about to take: with two words counted, the
        // third is stored under 2. For a known word try_emplace leaves the old position alone.
        const auto [it, fresh] = index.try_emplace(std::string(rest.substr(0, comma)), counts.size());
        if (fresh)
            counts.emplace_back(it->first, 1);
        else
            ++counts[it->second].second;
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
}

} // namespace

BareDiary::BareDiary(const std::string& path, bool folder_sync)
{
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        fail("open");
    sqlite3_extended_result_codes(db_, 1);
    // A lock held by another connection is waited for up to five seconds before a step fails as
    // busy.
    sqlite3_busy_timeout(db_, 5000);
    if (sqlite3_exec(db_, folder_sync ? "PRAGMA synchronous = EXTRA" : "PRAGMA synchronous = FULL", nullptr,
                     nullptr, nullptr)
        != SQLITE_OK)
        fail("synchronous");
    // Compiling a statement looks up its tables and columns, so notes must already exist in the
    // file.
    begin_ = prepare("BEGIN IMMEDIATE");
    commit_ = prepare("COMMIT");
    upsert_ = prepare(UPSERT);
    select_ = prepare("SELECT * FROM notes WHERE user_id = ? AND date = ?");
    dates_ = prepare("SELECT date FROM notes WHERE user_id = ?");
    moods_all_ = prepare(MOODS_ALL);
    moods_range_ = prepare(MOODS_RANGE);
}

BareDiary::~BareDiary()
{
    // Statements go before the connection: sqlite3_close refuses to close while one is left.
    // Finalizing a null pointer does nothing.
    for (sqlite3_stmt* s : {begin_, commit_, upsert_, select_, dates_, moods_all_, moods_range_})
        sqlite3_finalize(s);
    sqlite3_close(db_);
}

// SQLite leaves the handle null only when it had no memory for it; after other failed opens the
// handle still holds the message.
void BareDiary::fail(const char* what)
{
    throw std::runtime_error(std::string("bare sqlite ") + what + ": "
                             + (db_ ? sqlite3_errmsg(db_) : "out of memory"));
}

sqlite3_stmt* BareDiary::prepare(const char* sql)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK)
        fail(sql);
    return stmt;
}

void BareDiary::step_done(sqlite3_stmt* stmt)
{
    // The result is kept across the reset, which has to happen on failure too. Resetting after a
    // failed step reports the same error again, so fail() still finds its message.
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE)
        fail("step");
}

void BareDiary::save(std::int64_t user_id, const BareNote& note)
{
    // IMMEDIATE takes the write lock before the first read, so no other connection can change the
    // note between that read and the upsert.
    step_done(begin_);
    // The window saves over the note it loaded: the note in the file is read
    // before the write, to see that no one changed it, and after, as the
    // version the next save expects. The floor reads it the same way.
    BareNote stored;
    load(user_id, note.date, stored);
    sqlite3_bind_int64(upsert_, 1, user_id);
    bind_text(upsert_, 2, note.date);
    bind_text(upsert_, 3, note.observer);
    bind_text(upsert_, 4, note.emotion);
    bind_text(upsert_, 5, note.growth);
    bind_text(upsert_, 6, note.learning);
    bind_text(upsert_, 7, note.mood_low);
    bind_text(upsert_, 8, note.mood_high);
    // Without a photo NULL is bound, which clears one stored earlier; leaving the parameter alone
    // would bind the photo of the previous save again.
    if (note.has_photo)
        sqlite3_bind_blob64(upsert_, 9, note.photo.data(), note.photo.size(), SQLITE_STATIC);
    else
        sqlite3_bind_null(upsert_, 9);
    const int rc = sqlite3_step(upsert_);
    sqlite3_reset(upsert_);
    if (rc != SQLITE_DONE) {
        // Ends the transaction, so that the next save can begin one of its own.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        fail("upsert");
    }
    load(user_id, note.date, stored);
    step_done(commit_);
}

// Gives false and leaves out untouched when there is no such note. A found note overwrites each
// field, so one BareNote can be reused.
bool BareDiary::load(std::int64_t user_id, const std::string& date, BareNote& out)
{
    sqlite3_bind_int64(select_, 1, user_id);
    bind_text(select_, 2, date);
    const int rc = sqlite3_step(select_);
    if (rc != SQLITE_ROW) {
        sqlite3_reset(select_);
        if (rc != SQLITE_DONE)
            fail("select");
        return false;
    }
    // The numbers follow the table's column order because the statement selects *; a column added
    // before photo_data would shift them.
    out.date = column_text(select_, 2);
    out.observer = column_text(select_, 3);
    out.emotion = column_text(select_, 4);
    out.growth = column_text(select_, 5);
    out.learning = column_text(select_, 6);
    out.mood_low = column_text(select_, 7);
    out.mood_high = column_text(select_, 8);
    out.has_photo = sqlite3_column_type(select_, 9) != SQLITE_NULL;
    const auto* blob = static_cast<const char*>(sqlite3_column_blob(select_, 9));
    // For NULL and for an empty blob the pointer is null and the length 0, so the range is empty;
    // has_photo tells the two apart.
    out.photo.assign(blob, blob + sqlite3_column_bytes(select_, 9));
    sqlite3_reset(select_);
    return true;
}

std::vector<std::string> BareDiary::dates(std::int64_t user_id)
{
    std::vector<std::string> out;
    sqlite3_bind_int64(dates_, 1, user_id);
    int rc;
    while ((rc = sqlite3_step(dates_)) == SQLITE_ROW)
        out.push_back(column_text(dates_, 0));
    sqlite3_reset(dates_);
    if (rc != SQLITE_DONE)
        fail("dates");
    return out;
}

// The text belongs to SQLite and lasts only until the next step, so the sink must copy what it
// wants to keep.
void BareDiary::dates_each(std::int64_t user_id, DateSink each, void* context)
{
    sqlite3_bind_int64(dates_, 1, user_id);
    int rc;
    while ((rc = sqlite3_step(dates_)) == SQLITE_ROW)
        each(context, reinterpret_cast<const char*>(sqlite3_column_text(dates_, 0)), sqlite3_column_bytes(dates_, 0));
    sqlite3_reset(dates_);
    if (rc != SQLITE_DONE)
        fail("dates");
}

std::pair<BareDiary::Counts, BareDiary::Counts> BareDiary::mood_counts(std::int64_t user_id,
                                                                       const std::string& from,
                                                                       const std::string& to, bool hashed)
{
    // Only from decides between all notes and a range; count_moods tests the same string, so the
    // bindings match the statement.
    return count_moods(from.empty() ? moods_all_ : moods_range_, user_id, from, to, hashed);
}

std::pair<BareDiary::Counts, BareDiary::Counts> BareDiary::mood_counts_first(std::int64_t user_id,
                                                                             const std::string& from,
                                                                             const std::string& to)
{
    sqlite3_stmt* stmt = prepare(from.empty() ? MOODS_ALL : MOODS_RANGE);
    // The statement is local to this call, so it is finalized on both ways out; the destructor
    // does not know of it.
    try {
        auto counts = count_moods(stmt, user_id, from, to, false);
        sqlite3_finalize(stmt);
        return counts;
    } catch (...) {
        sqlite3_finalize(stmt);
        throw;
    }
}

std::pair<BareDiary::Counts, BareDiary::Counts> BareDiary::count_moods(sqlite3_stmt* stmt, std::int64_t user_id,
                                                                       const std::string& from,
                                                                       const std::string& to, bool hashed)
{
    sqlite3_bind_int64(stmt, 1, user_id);
    if (!from.empty()) {
        bind_text(stmt, 2, from);
        bind_text(stmt, 3, to);
    }
    std::pair<Counts, Counts> counts;
    int rc;
    // One index for each column, since the positions in it refer to that column's own list.
    WordIndex low_index;
    WordIndex high_index;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (hashed) {
            count_hashed_into(counts.first, low_index, sqlite3_column_text(stmt, 0), sqlite3_column_bytes(stmt, 0));
            count_hashed_into(counts.second, high_index, sqlite3_column_text(stmt, 1),
                              sqlite3_column_bytes(stmt, 1));
        } else {
            count_into(counts.first, sqlite3_column_text(stmt, 0), sqlite3_column_bytes(stmt, 0));
            count_into(counts.second, sqlite3_column_text(stmt, 1), sqlite3_column_bytes(stmt, 1));
        }
    }
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE)
        fail("moods");
    return counts;
}
