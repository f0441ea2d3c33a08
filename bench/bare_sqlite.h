#pragma once

// The floor the store is measured against: the same statements through the
// bare SQLite C API, prepared once, with values bound straight from UTF-8
// buffers and nothing converted.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

struct BareNote
{
    std::string date, observer, emotion, growth, learning, mood_low, mood_high;
    bool has_photo = false;
    std::vector<char> photo;
};

class BareDiary
{
public:
    // Opened as the store opens its file, its commits synced with their
    // folder; `folder_sync` false leaves that out (SQLite's default), to
    // tell what it costs. Throws std::runtime_error.
    explicit BareDiary(const std::string& path, bool folder_sync = true);
    ~BareDiary();
    BareDiary(const BareDiary&) = delete;
    BareDiary& operator=(const BareDiary&) = delete;

    // The store's upsert in one IMMEDIATE transaction, committed.
    void save(std::int64_t user_id, const BareNote& note);
    bool load(std::int64_t user_id, const std::string& date, BareNote& out);
    std::vector<std::string> dates(std::int64_t user_id);
    // The same rows handed one by one to `each` (the UTF-8 bytes and their
    // length), for a floor that keeps them in the caller's own string type.
    using DateSink = void (*)(void* context, const char* text, int bytes);
    void dates_each(std::int64_t user_id, DateSink each, void* context);

    using Counts = std::vector<std::pair<std::string, int>>;
    // Counts of the two mood columns over [from, to), or over every note when
    // both are empty, in order of first appearance by date. Words are found
    // by a linear search, quickest for the forty words of the vocabularies,
    // or through a hash table, which stays quick for any number of them.
    std::pair<Counts, Counts> mood_counts(std::int64_t user_id, const std::string& from,
                                          const std::string& to, bool hashed = false);
    // The same count with its statement compiled now and dropped after, as
    // the first count on a freshly opened file is made.
    std::pair<Counts, Counts> mood_counts_first(std::int64_t user_id, const std::string& from,
                                                const std::string& to);

private:
    std::pair<Counts, Counts> count_moods(sqlite3_stmt* stmt, std::int64_t user_id, const std::string& from,
                                          const std::string& to, bool hashed);
    sqlite3_stmt* prepare(const char* sql);
    void step_done(sqlite3_stmt* stmt);
    [[noreturn]] void fail(const char* what);

    sqlite3* db_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    sqlite3_stmt* dates_ = nullptr;
    sqlite3_stmt* moods_all_ = nullptr;
    sqlite3_stmt* moods_range_ = nullptr;
};
