#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class Database;
class DatabaseManager;

// One note found by a search, as cheap as it can be had: enough to order
// the list and to open the note.
struct SearchHit
{
    qint64 note_id = 0;
    qint64 user_id = 0;
    QString date;
};

// A matched stretch of an excerpt, in QString positions.
struct MatchRange
{
    int start = 0;
    int length = 0;
};

// A hit as the result list shows it. The excerpt is plain text: the matches
// are given as ranges, never as markup, so nothing in a note is interpreted.
struct SearchResult
{
    qint64 user_id = 0;
    QString user_name;
    QString date;
    QString observer;
    QString excerpt;
    QList<MatchRange> marks;
};

// Search over the diary's notes: the three texts, the observer's name and the
// mood words.
//
// Search uses a full-text index kept in the diary file, next to the notes, and
// kept in step with them by triggers, so that every program that saves into
// the file (older versions included) keeps it right in the same transaction.
// A diary without a usable index (not built yet, out of step, damaged, or
// opened read-only, where FTS5 cannot check it) is searched by scanning the
// texts instead: slower, never wrong.
//
// Borrows the store's connection for each call, so one made before a switch
// of diary files works on the new file; it remembers whether the index of
// the file was found usable, until another connection writes to it, and the
// notes' users and dates, until anything does.
class NoteSearch
{
public:
    explicit NoteSearch(DatabaseManager& store);

    // True when the diary can be written and its index is missing, not the
    // program's own or out of step with the notes: cheap enough to ask at
    // every opening. `thorough` also has FTS5 check the index's records,
    // which reads all of it (a search asks for that before it trusts the
    // index). A damaged diary is never built into.
    bool needs_index_build(bool thorough = false);
    // Builds the index from the notes in one transaction (replacing whatever
    // index was there) and installs the triggers that keep it in step. The
    // pages of the file's tables and indexes are read first (not what rows
    // hold beyond their page, the photos); a damaged diary is left
    // unwritten. `progress(done, total)` is called every few hundred notes,
    // and with (0, 0) while the pages are read. Does nothing when the index
    // is usable by then. Throws StoreError; on failure the file is left as
    // it was.
    void build_search_index(const std::function<void(int done, int total)>& progress = {});
    // Whether searches of this diary go through the index: one that FTS5
    // found whole since the diary last changed by another hand.
    bool index_in_use();

    // Reads now what the first search after a change of the diary would
    // read (whether the index is usable, the notes' users and dates), so
    // that a window can have it done before anyone has typed. Cheap when
    // nothing changed. Throws StoreError.
    void prepare();

    // The notes that contain every whitespace-separated word of `query` as a
    // substring (letter case aside), newest first; of one user, or of all
    // users when none is given. Characters that a search syntax would treat
    // specially are plain text. A query without words finds nothing.
    QList<SearchHit> find(const QString& query, std::optional<qint64> user_id = std::nullopt);
    // What the result list shows for these hits of `query`, in the same order.
    QList<SearchResult> describe(const QString& query, const QList<SearchHit>& hits);

    // The words of a query as they are matched: split at whitespace.
    static QStringList query_words(const QString& query);

private:
    // Every note's user and date, newest first, with the place of each rowid
    // in that order. Kept while the diary is unchanged, so that a search while
    // typing reads only the index and the notes it finds.
    struct NoteList
    {
        std::vector<SearchHit> newest_first;
        std::vector<std::pair<qint64, qsizetype>> by_id;
        quint64 conn = 0;
        qint64 version = -1;
        qint64 changes = -1;
    };

    bool index_usable(bool thorough);
    const NoteList& note_list(Database& db);
    QList<SearchHit> find_indexed(Database& db, const QStringList& words, std::optional<qint64> user_id);

    DatabaseManager& store_;
    quint64 checked_conn_ = 0;
    qint64 checked_version_ = -1;
    qint64 checked_schema_ = -1;
    bool checked_thoroughly_ = false;
    bool usable_ = false;
    NoteList notes_;
};
