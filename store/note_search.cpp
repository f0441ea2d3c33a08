// Searching the notes: through the index when it is usable, by scanning the
// texts when not; the kept list of notes that puts hits in order; excerpts.
#include "store/note_search.h"

#include "store/database_manager.h"
#include "store/search_excerpt.h"
#include "store/sqlite_handles.h"

#include <sqlite3.h>

#include <QRegularExpression>

#include <algorithm>

namespace {

// The full-text index matches pieces of three letters; shorter words are
// looked up among the pieces that begin with them.
constexpr int PIECE = 3;

// The pieces of the index, listed with the notes they occur in. Temporary:
// it belongs to this connection, and the file never holds it.
const char* const CREATE_TERMS =
    "CREATE VIRTUAL TABLE IF NOT EXISTS temp.note_search_terms USING fts5vocab(main, note_search, instance)";

int letters(const QString& word)
{
    return int(word.toUcs4().size());
}

// A word as an FTS5 string: quoted, so that quotes, stars, minus signs,
// NEAR, AND, OR and parentheses typed by the user are only letters.
QString fts_string(const QString& word)
{
    QString quoted = word;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString like_pattern(const QString& word)
{
    QString escaped;
    for (const QChar c : word) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

// What the index holds is folded to lower case; the pieces that begin with a
// short word are those between the word and the word followed by the
// highest letters there are.
QPair<QString, QString> piece_range(const QString& word)
{
    const QString low = word.toLower();
    static const QString highest = QString::fromUcs4(U"\U0010FFFF\U0010FFFF");
    return {low, low + highest};
}


// A note's rowid in a list of rowids sorted for lookup.
using NoteIds = std::vector<qint64>;

void sort_unique(NoteIds& ids)
{
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

NoteIds notes_with_pieces_from(Database& db, const QString& word)
{
    db.exec(CREATE_TERMS);
    const auto [from, to] = piece_range(word);
    CachedStatement select(db, "SELECT doc FROM temp.note_search_terms WHERE term >= ? AND term <= ?");
    select->bind(1, from);
    select->bind(2, to);
    NoteIds ids;
    while (select->step())
        ids.push_back(select->int64(0));
    sort_unique(ids);
    return ids;
}

NoteIds notes_matching(Database& db, const QStringList& words)
{
    QStringList phrases;
    for (const QString& word : words)
        phrases << fts_string(word);
    CachedStatement select(db, "SELECT rowid FROM note_search WHERE note_search MATCH ?");
    select->bind(1, phrases.join(QLatin1Char(' ')));
    NoteIds ids;
    while (select->step())
        ids.push_back(select->int64(0));
    sort_unique(ids);
    return ids;
}

NoteIds common(const NoteIds& a, const NoteIds& b)
{
    NoteIds both;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(both));
    return both;
}

// For a diary without a usable index: slower, same answers.
QList<SearchHit> find_by_scan(Database& db, const QStringList& words, std::optional<qint64> user_id)
{
    QByteArray sql = "SELECT n.rowid, n.user_id, n.date FROM notes AS n WHERE 1";
    for (int i = 0; i < words.size(); ++i) {
        sql += " AND (ifnull(n.observer_name, '') || char(10) || ifnull(n.emotion_text, '') || char(10) || "
               "ifnull(n.growth_text, '') || char(10) || ifnull(n.learning_text, '') || char(10) || "
               "ifnull(n.mood_low, '') || char(10) || ifnull(n.mood_high, '')) LIKE ? ESCAPE '\\'";
    }
    if (user_id)
        sql += " AND n.user_id = ?";
    sql += " ORDER BY n.date DESC, n.user_id";
    CachedStatement select(db, sql.constData());
    int i = 1;
    for (const QString& word : words)
        select->bind(i++, like_pattern(word));
    if (user_id)
        select->bind(i, *user_id);
    QList<SearchHit> hits;
    while (select->step())
        hits.append({select->int64(0), select->int64(1), select->text(2)});
    return hits;
}

} // namespace

NoteSearch::NoteSearch(DatabaseManager& store)
    : store_(store)
{
}

QStringList NoteSearch::query_words(const QString& query)
{
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    return query.split(spaces, Qt::SkipEmptyParts);
}


void NoteSearch::prepare()
{
    Database& db = store_.connection();
    ReadTransaction read(db);
    if (index_in_use())
        note_list(db);
}

QList<SearchHit> NoteSearch::find(const QString& query, std::optional<qint64> user_id)
{
    const QStringList words = query_words(query);
    if (words.isEmpty())
        return {};
    Database& db = store_.connection();
    ReadTransaction read(db);
    try {
        if (index_in_use())
            return find_indexed(db, words, user_id);
    } catch (const StoreError& e) {
        // The next search looks at the index afresh: it may have been
        // damaged since, or this may be another diary than the one looked at.
        checked_conn_ = 0;
        // FTS5 found its records damaged: the notes themselves answer.
        if (e.code() != SQLITE_CORRUPT_VTAB)
            throw;
    }
    return find_by_scan(db, words, user_id);
}

// The notes holding every word, found in the index: pieces of three letters
// and more through FTS5, shorter words among the pieces that begin with
// them. Lists of rowids are intersected here and put in order by the kept
// list of notes: an IN list in SQL, and reading every note's date again,
// cost twice the whole search once a word is in half the notes.
QList<SearchHit> NoteSearch::find_indexed(Database& db, const QStringList& words, std::optional<qint64> user_id)
{
    QStringList phrases;
    QStringList short_words;
    for (const QString& word : words)
        (letters(word) >= PIECE ? phrases : short_words) << word;
    std::optional<NoteIds> found;
    const auto narrow = [&found](NoteIds ids) { found = found ? common(*found, ids) : std::move(ids); };
    if (!phrases.isEmpty())
        narrow(notes_matching(db, phrases));
    for (const QString& word : std::as_const(short_words)) {
        if (found && found->empty())
            break;
        narrow(notes_with_pieces_from(db, word));
    }
    if (found->empty())
        return {};

    const NoteList& notes = note_list(db);
    std::vector<bool> chosen(notes.newest_first.size());
    auto next = notes.by_id.begin();
    for (const qint64 id : std::as_const(*found)) {
        next = std::lower_bound(next, notes.by_id.end(), id,
                                [](const std::pair<qint64, qsizetype>& entry, qint64 v) { return entry.first < v; });
        if (next == notes.by_id.end())
            break;
        if (next->first == id)
            chosen[size_t(next->second)] = true;
    }
    QList<SearchHit> hits;
    hits.reserve(qsizetype(found->size()));
    for (size_t i = 0; i < chosen.size(); ++i) {
        const SearchHit& note = notes.newest_first[i];
        if (chosen[i] && (!user_id || note.user_id == *user_id))
            hits.append(note);
    }
    return hits;
}

// Read from the index on (user_id, date), which holds every rowid in a few
// dozen pages; looking each note up by its rowid would read a page of the
// notes table per note, spread over a file full of photos. Asked after
// index_in_use(), whose look at the file's data version the list is
// compared with.
const NoteSearch::NoteList& NoteSearch::note_list(Database& db)
{
    const qint64 seen = checked_version_;
    if (notes_.conn == db.serial() && notes_.version == seen && notes_.changes == db.total_changes())
        return notes_;

    NoteList fresh;
    {
        CachedStatement select(db, "SELECT rowid, user_id, date FROM notes ORDER BY date DESC, user_id");
        while (select->step())
            fresh.newest_first.push_back({select->int64(0), select->int64(1), select->text(2)});
    }
    fresh.by_id.reserve(fresh.newest_first.size());
    for (size_t i = 0; i < fresh.newest_first.size(); ++i)
        fresh.by_id.emplace_back(fresh.newest_first[i].note_id, qsizetype(i));
    std::sort(fresh.by_id.begin(), fresh.by_id.end());
    fresh.conn = db.serial();
    fresh.version = seen;
    fresh.changes = db.total_changes();
    notes_ = std::move(fresh);
    return notes_;
}

QList<SearchResult> NoteSearch::describe(const QString& query, const QList<SearchHit>& hits)
{
    const QStringList words = query_words(query);
    QList<SearchResult> results;
    results.reserve(hits.size());
    CachedStatement select(store_.connection(),
                           "SELECT n.user_id, u.name, n.date, n.observer_name, n.emotion_text, n.growth_text, "
                           "n.learning_text, n.mood_low, n.mood_high FROM notes AS n "
                           "LEFT JOIN users AS u ON u.id = n.user_id WHERE n.rowid = ?");
    for (const SearchHit& hit : hits) {
        select->bind(1, hit.note_id);
        SearchResult result;
        if (select->step()) {
            result.user_id = select->int64(0);
            result.user_name = select->text(1);
            result.date = select->text(2);
            result.observer = select->text(3);
            const QStringList texts = {select->text(4), select->text(5), select->text(6),
                                       searchable_moods(select->text(7), select->text(8))};
            // The first text with a match; a note found by its observer alone
            // shows the beginning of its first text that has any.
            auto shown = std::find_if(texts.begin(), texts.end(),
                                      [&](const QString& t) { return !occurrences(t, words).isEmpty(); });
            if (shown == texts.end())
                shown = std::find_if(texts.begin(), texts.end(), [](const QString& t) { return !t.isEmpty(); });
            if (shown != texts.end())
                excerpt_around(*shown, words, result);
        } else {
            result.user_id = hit.user_id;
            result.date = hit.date;
        }
        select->reset();
        results.append(result);
    }
    return results;
}
