// Finding notes on the decade-long diary: each query against the same
// statements and the same lists through the bare C API on the same index
// (a plain LIKE scan of the texts in the details); the time to build the
// index and its size; a page of text pasted into the dialog's field.
#include "bench_support.h"
#include "dialogs/search_dialog.h"
#include "store/database_manager.h"
#include "store/note_search.h"

#include <sqlite3.h>

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QThread>
#include <QApplication>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

struct BareHit
{
    std::int64_t note_id;
    std::int64_t user_id;
    std::string date;
};

// A query as the store runs it, written out by hand: the pieces each word
// needs, every value bound.
struct BareQuery
{
    std::string sql;
    std::vector<std::string> params;
};

const char* const TERMS =
    "CREATE VIRTUAL TABLE IF NOT EXISTS temp.note_search_terms USING fts5vocab(main, note_search, instance)";
const char* const TEXTS = "(ifnull(n.observer_name, '') || char(10) || ifnull(n.emotion_text, '') || char(10) || "
                          "ifnull(n.growth_text, '') || char(10) || ifnull(n.learning_text, '') || char(10) || "
                          "ifnull(n.mood_low, '') || char(10) || ifnull(n.mood_high, ''))";

std::string utf8(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

// The pieces a query needs from the index, as the store asks for them: one
// FTS5 match of the words of three letters and more, and for each shorter
// word the range of pieces that begin with it.
struct BareIndexed
{
    std::string match;
    std::vector<std::pair<std::string, std::string>> piece_ranges;
};

BareIndexed indexed_query(const QStringList& words)
{
    BareIndexed q;
    QStringList phrases;
    for (const QString& word : words) {
        if (word.toUcs4().size() >= 3) {
            phrases << QLatin1Char('"') + word + QLatin1Char('"');
            continue;
        }
        q.piece_ranges.emplace_back(utf8(word.toLower()),
                                    utf8(word.toLower() + QString::fromUcs4(U"\U0010FFFF\U0010FFFF")));
    }
    q.match = utf8(phrases.join(QLatin1Char(' ')));
    return q;
}

BareQuery scan_query(const QStringList& words)
{
    BareQuery q{"SELECT n.rowid, n.user_id, n.date FROM notes AS n WHERE 1", {}};
    for (const QString& word : words) {
        q.sql += std::string(" AND ") + TEXTS + " LIKE ?";
        q.params.push_back(utf8(QLatin1Char('%') + word + QLatin1Char('%')));
    }
    q.sql += " ORDER BY n.date DESC, n.user_id";
    return q;
}

class BareSearch
{
public:
    explicit BareSearch(const std::string& path)
    {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            fail();
    }
    ~BareSearch()
    {
        for (auto& [sql, stmt] : prepared_)
            sqlite3_finalize(stmt);
        sqlite3_close(db_);
    }
    BareSearch(const BareSearch&) = delete;
    BareSearch& operator=(const BareSearch&) = delete;

    // The notes of the index's lists, intersected and put in the order of a
    // kept list of every note's user and date, newest first, read again
    // whenever the file has changed, as the store does.
    std::vector<BareHit> run(const BareIndexed& q)
    {
        std::optional<std::vector<std::int64_t>> found;
        const auto narrow = [&found](std::vector<std::int64_t> ids) {
            std::sort(ids.begin(), ids.end());
            ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
            if (!found) {
                found = std::move(ids);
                return;
            }
            std::vector<std::int64_t> both;
            std::set_intersection(found->begin(), found->end(), ids.begin(), ids.end(), std::back_inserter(both));
            found = std::move(both);
        };
        if (!q.match.empty())
            narrow(ids_of("SELECT rowid FROM note_search WHERE note_search MATCH ?", {q.match}));
        for (const auto& [from, to] : q.piece_ranges) {
            if (found && found->empty())
                break;
            narrow(ids_of("SELECT doc FROM temp.note_search_terms WHERE term >= ? AND term <= ?", {from, to}));
        }
        std::vector<BareHit> hits;
        if (found->empty())
            return hits;
        const std::vector<BareHit>& notes = notes_newest_first();
        std::vector<bool> chosen(notes.size());
        auto next = by_id_.begin();
        for (const std::int64_t id : *found) {
            next = std::lower_bound(next, by_id_.end(), std::pair<std::int64_t, size_t>(id, 0));
            if (next == by_id_.end())
                break;
            if (next->first == id)
                chosen[next->second] = true;
        }
        hits.reserve(found->size());
        for (size_t i = 0; i < notes.size(); ++i) {
            if (chosen[i])
                hits.push_back(notes[i]);
        }
        return hits;
    }

    std::vector<BareHit> run(const BareQuery& q)
    {
        sqlite3_stmt* stmt = prepared(q.sql);
        for (size_t i = 0; i < q.params.size(); ++i)
            sqlite3_bind_text(stmt, int(i + 1), q.params[i].c_str(), int(q.params[i].size()), SQLITE_STATIC);
        std::vector<BareHit> hits;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const auto* date = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
            hits.push_back({sqlite3_column_int64(stmt, 0), sqlite3_column_int64(stmt, 1),
                            std::string(date, size_t(sqlite3_column_bytes(stmt, 2)))});
        }
        sqlite3_reset(stmt);
        return hits;
    }

    void exec(const char* sql)
    {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail();
    }

    double scalar(const char* sql)
    {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK)
            fail();
        const double value = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_double(stmt, 0) : 0;
        sqlite3_finalize(stmt);
        return value;
    }

private:
    const std::vector<BareHit>& notes_newest_first()
    {
        sqlite3_stmt* version = prepared("PRAGMA data_version");
        sqlite3_step(version);
        const std::int64_t seen = sqlite3_column_int64(version, 0);
        sqlite3_reset(version);
        if (seen == listed_version_ && sqlite3_total_changes64(db_) == listed_changes_)
            return notes_;
        notes_.clear();
        sqlite3_stmt* stmt = prepared("SELECT rowid, user_id, date FROM notes");
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const auto* date = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
            notes_.push_back({sqlite3_column_int64(stmt, 0), sqlite3_column_int64(stmt, 1),
                              std::string(date, size_t(sqlite3_column_bytes(stmt, 2)))});
        }
        sqlite3_reset(stmt);
        std::sort(notes_.begin(), notes_.end(), [](const BareHit& a, const BareHit& b) {
            const int by_date = a.date.compare(b.date);
            return by_date != 0 ? by_date > 0 : a.user_id < b.user_id;
        });
        by_id_.clear();
        for (size_t i = 0; i < notes_.size(); ++i)
            by_id_.emplace_back(notes_[i].note_id, i);
        std::sort(by_id_.begin(), by_id_.end());
        listed_version_ = seen;
        listed_changes_ = sqlite3_total_changes64(db_);
        return notes_;
    }

    sqlite3_stmt* prepared(const std::string& sql)
    {
        sqlite3_stmt*& stmt = prepared_[sql];
        if (!stmt && sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            fail();
        return stmt;
    }

    std::vector<std::int64_t> ids_of(const std::string& sql, const std::vector<std::string>& params)
    {
        sqlite3_stmt* stmt = prepared(sql);
        for (size_t i = 0; i < params.size(); ++i)
            sqlite3_bind_text(stmt, int(i + 1), params[i].c_str(), int(params[i].size()), SQLITE_STATIC);
        std::vector<std::int64_t> ids;
        while (sqlite3_step(stmt) == SQLITE_ROW)
            ids.push_back(sqlite3_column_int64(stmt, 0));
        sqlite3_reset(stmt);
        return ids;
    }

    [[noreturn]] void fail()
    {
        throw BenchFailure(QStringLiteral("bare search: %1").arg(QString::fromUtf8(sqlite3_errmsg(db_))));
    }

    sqlite3* db_ = nullptr;
    std::map<std::string, sqlite3_stmt*> prepared_;
    std::vector<BareHit> notes_;
    std::vector<std::pair<std::int64_t, size_t>> by_id_;
    std::int64_t listed_version_ = -1;
    std::int64_t listed_changes_ = -1;
};

bool same_hits(const QList<SearchHit>& ours, const std::vector<BareHit>& bare)
{
    if (size_t(ours.size()) != bare.size())
        return false;
    for (size_t i = 0; i < bare.size(); ++i) {
        const SearchHit& h = ours.at(qsizetype(i));
        if (h.note_id != bare[i].note_id || h.user_id != bare[i].user_id || utf8(h.date) != bare[i].date)
            return false;
    }
    return true;
}

struct SearchKind
{
    const char* name;
    QString query;
};

// Drops the index and its triggers, as a diary of an older version has none.
const char* const DROP_INDEX = "DROP TABLE IF EXISTS temp.note_search_terms; "
                               "DROP TRIGGER IF EXISTS note_search_after_insert; "
                               "DROP TRIGGER IF EXISTS note_search_after_update; "
                               "DROP TRIGGER IF EXISTS note_search_after_delete; DROP TABLE IF EXISTS note_search";

// The floor of the build: an FTS5 table with the trigram tokenizer over the
// same six columns, filled from the notes in one transaction by one
// statement, committed as durably as the store commits.
const char* const BARE_BUILD =
    "BEGIN IMMEDIATE; "
    "CREATE VIRTUAL TABLE bare_search USING fts5(observer, emotion, growth, learning, mood_low, mood_high, "
    "tokenize = 'trigram'); "
    "INSERT INTO bare_search (rowid, observer, emotion, growth, learning, mood_low, mood_high) "
    "SELECT rowid, observer_name, emotion_text, growth_text, learning_text, mood_low, mood_high FROM notes; "
    "COMMIT";

QString each_ms(const std::vector<double>& times)
{
    QStringList texts;
    for (const double ms : times)
        texts << format_ms(ms);
    return texts.join(QStringLiteral(", "));
}

QList<CaseLine> search_build_case(BenchContext& ctx)
{
    const QString path = ctx.diary(ctx.large_plan());
    DatabaseManager db(path);
    NoteSearch search(db);
    BareSearch bare(utf8(path));
    bare.exec("PRAGMA synchronous = EXTRA");
    bare.exec(DROP_INDEX);
    bare.exec("DROP TABLE IF EXISTS bare_search");

    // The build as a diary of an older version gets it at its first
    // opening, against the floor's, in turns.
    std::vector<double> ours;
    std::vector<double> base;
    double index_bytes = 0;
    for (int round = 0; round < ctx.reps(3, 1); ++round) {
        const auto time_ours = [&] {
            QElapsedTimer clock;
            clock.start();
            search.build_search_index();
            ours.push_back(double(clock.nsecsElapsed()) / 1e6);
            if (search.needs_index_build())
                throw BenchFailure(QStringLiteral("the index built is not usable"));
            index_bytes = bare.scalar("SELECT sum(pgsize) FROM dbstat WHERE name LIKE 'note\\_search%' ESCAPE '\\'");
            bare.exec(DROP_INDEX);
        };
        const auto time_base = [&] {
            QElapsedTimer clock;
            clock.start();
            bare.exec(BARE_BUILD);
            base.push_back(double(clock.nsecsElapsed()) / 1e6);
            bare.exec("DROP TABLE bare_search");
        };
        if (round % 2 == 0) {
            time_ours();
            time_base();
        } else {
            time_base();
            time_ours();
        }
    }
    const double notes = bare.scalar("SELECT count(*) FROM notes");
    const double text_bytes = bare.scalar(
        "SELECT sum(length(CAST(ifnull(observer_name, '') || ifnull(emotion_text, '') || ifnull(growth_text, '') "
        "|| ifnull(learning_text, '') || ifnull(mood_low, '') || ifnull(mood_high, '') AS BLOB))) FROM notes");
    const double file_bytes = bare.scalar("SELECT page_count * page_size FROM pragma_page_count, pragma_page_size");
    CaseLine build = time_line(QStringLiteral("search-build"), Comparison{median(ours), median(base)}, Goal::most(1.5));
    build.detail = QStringLiteral("%1 notes; ours (batches with progress, the triggers, each text closed by two "
                                  "line feeds) against one INSERT ... SELECT into a bare FTS5 trigram table of the "
                                  "same columns, %2 times each; the index takes %3, %4x the %5 of the notes' texts "
                                  "and %6 % of the %7 file; each build: ours %8, the floor's %9")
                       .arg(notes)
                       .arg(ours.size())
                       .arg(format_bytes(index_bytes), QString::number(index_bytes / text_bytes, 'f', 1),
                            format_bytes(text_bytes), QString::number(100 * index_bytes / file_bytes, 'f', 2),
                            format_bytes(file_bytes), each_ms(ours), each_ms(base));
    return {build};
}

QList<CaseLine> search_case(BenchContext& ctx)
{
    const QString path = ctx.diary(ctx.large_plan());
    QList<CaseLine> lines;
    DatabaseManager db(path);
    NoteSearch search(db);

    // The cached diary is shared with the other cases, which measure it as
    // it was written: the index is there only for this case.
    BareSearch bare(utf8(path));
    if (search.needs_index_build())
        search.build_search_index();
    bare.exec(TERMS);

    const QList<SearchKind> kinds = {
        {"search-3-letters", QStringLiteral("놀이터")},
        {"search-2-letters", QStringLiteral("친구")},
        {"search-2-words", QStringLiteral("놀이터 그네")},
        {"search-no-match", QStringLiteral("우주선")},
    };
    Comparison slowest_typing;
    QString slowest_query;
    for (const SearchKind& kind : kinds) {
        const QStringList words = NoteSearch::query_words(kind.query);
        const BareIndexed indexed = indexed_query(words);
        const BareQuery scan = scan_query(words);
        const QList<SearchHit> ours = search.find(kind.query);
        if (!same_hits(ours, bare.run(indexed)) || !same_hits(ours, bare.run(scan)))
            throw BenchFailure(QStringLiteral("'%1': the search, the bare query and the scan differ").arg(kind.query));
        const QString name = QString::fromLatin1(kind.name);
        const Comparison floor = compare_alternating(
            ctx.reps(10, 2), ctx.reps(5, 1), [&](int) { search.find(kind.query); }, [&](int) { bare.run(indexed); });
        CaseLine line = time_line(name, floor, Goal::most(1.20));
        // A new search window reads the notes' list and looks at the index
        // afresh; the searches after it, while the diary is unchanged, do not.
        std::vector<double> first;
        for (int i = 0; i < ctx.reps(5, 1); ++i) {
            QElapsedTimer t;
            t.start();
            NoteSearch(db).find(kind.query);
            first.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        // A plain LIKE scan of the texts is a weaker method than the index,
        // no floor: what the index saves is told beside the line.
        const Comparison vs_scan = compare_alternating(
            ctx.reps(4, 1), ctx.reps(2, 1), [&](int) { search.find(kind.query); }, [&](int) { bare.run(scan); });
        line.detail = QStringLiteral("'%1': %2 notes found; a new window's first search %3; a LIKE scan of the "
                                     "texts takes %4, %5x ours")
                          .arg(kind.query)
                          .arg(ours.size())
                          .arg(format_ms(median(first)), format_ms(vs_scan.base_ms))
                          .arg(vs_scan.base_ms / vs_scan.ours_ms, 0, 'f', 0);
        lines << line;

        // What a pause in typing costs: the search and the first page of the
        // list, against the same query through the bare C API.
        const Comparison typing = compare_alternating(
            ctx.reps(10, 2), 1,
            [&](int) {
                const QList<SearchHit> hits = search.find(kind.query);
                search.describe(kind.query, hits.mid(0, 40));
            },
            [&](int) { bare.run(indexed); });
        if (typing.ours_ms > slowest_typing.ours_ms) {
            slowest_typing = typing;
            slowest_query = kind.query;
        }
    }
    // A page of text pasted into the dialog's field, until the list follows;
    // the floor pastes it into a plain field that keeps as many letters and
    // runs the bare query of the words kept.
    const QString page = QStringLiteral("친구 ").repeated(3'400).left(10'000);
    QGuiApplication::clipboard()->setText(page);
    const Comparison pasting = compare_alternating(
        ctx.reps(10, 2), 1,
        [&](int) {
            SearchDialog dialog(search, std::nullopt, QString());
            dialog.search_field()->paste();
            dialog.run_search();
        },
        [&](int) {
            QLineEdit field;
            field.setMaxLength(100);
            field.paste();
            QStringList words = NoteSearch::query_words(field.text());
            words.removeDuplicates();
            bare.run(indexed_query(words));
        });
    // The goals are the wait typing may have, on our time alone.
    CaseLine paste = time_line(QStringLiteral("search-paste"), pasting, Goal::within_ms(50));
    paste.detail = QStringLiteral("10,000 letters ('친구 ' again and again) pasted into the search dialog's field "
                                  "and searched (goal: typing waits at most 50 ms); the floor pastes them into a "
                                  "plain field of 100 letters and runs the bare query of its words, each once");

    CaseLine typing = time_line(QStringLiteral("search-typing"), slowest_typing, Goal::within_ms(50));
    typing.detail = QStringLiteral("the slowest of the queries above ('%1') with the first page of results (goal: "
                                   "typing waits at most 50 ms); the floor runs the same query through the bare C "
                                   "API")
                        .arg(slowest_query);
    lines << typing;

    lines << paste;

    bare.exec(DROP_INDEX);
    return lines;
}


// A new search window's first search against a later one in the same
// window, each until the list has its first page. The window is opened as
// the main window opens it: after a save (so the diary changed since the
// last search), with the index looked at as the opening does.
QList<CaseLine> first_search_case(BenchContext& ctx)
{
    const SampleDiaryPlan plan = ctx.large_plan();
    const QString path = ctx.diary(plan);
    DatabaseManager db(path);
    NoteSearch search(db);
    BareSearch bare(utf8(path));
    if (search.needs_index_build())
        search.build_search_index();
    const qint64 user = db.get_users().value(0).id;
    const std::optional<NoteData> note = db.load_note(user, plan.last_day).note;
    if (!note)
        throw BenchFailure(QStringLiteral("no note on the last day of %1").arg(path));

    QList<CaseLine> lines;
    double worst = 0;
    QStringList each;
    std::vector<double> all_first;
    std::vector<double> all_later;
    for (const QString& query : {QStringLiteral("놀이터"), QStringLiteral("친구")}) {
        std::vector<double> first;
        std::vector<double> later;
        for (int round = 0; round < ctx.reps(8, 2); ++round) {
            if (!save_replacing(db, user, *note))
                throw BenchFailure(QStringLiteral("the save before the search window failed"));
            search.needs_index_build(true);
            SearchDialog dialog(search, std::nullopt, QString());
            // A word is typed a moment after the window appears, at the
            // earliest.
            dialog.show();
            QElapsedTimer shown;
            shown.start();
            while (shown.elapsed() < 100) {
                QApplication::processEvents(QEventLoop::AllEvents, 5);
                QThread::msleep(1);
            }
            dialog.search_field()->setText(query);
            QElapsedTimer t;
            t.start();
            dialog.run_search();
            first.push_back(double(t.nsecsElapsed()) / 1e6);
            t.restart();
            dialog.run_search();
            later.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        const double ratio = median(first) / median(later);
        if (ratio > worst)
            worst = ratio;
        all_first.push_back(median(first));
        all_later.push_back(median(later));
        each << QStringLiteral("'%1' %2 then %3").arg(query, format_ms(median(first)), format_ms(median(later)));
    }
    const double notes = bare.scalar("SELECT count(*) FROM notes");
    bare.exec(DROP_INDEX);
    CaseLine line;
    line.name = QStringLiteral("first-search");
    line.ours = format_ms(*std::max_element(all_first.begin(), all_first.end()));
    line.baseline = format_ms(*std::max_element(all_later.begin(), all_later.end()));
    line.ratio = worst;
    line.goal = Goal::most(2.0);
    line.detail = QStringLiteral("a new search window's first search, after a save, typed 100 ms after the window "
                                 "appeared, against the same search again in that window, until the list's first "
                                 "page, over %1 notes: %2; the ratio is the worse query's")
                      .arg(notes)
                      .arg(each.join(QStringLiteral(", ")));
    lines << line;
    return lines;
}

} // namespace

QList<BenchCase> search_cases()
{
    return {{QStringLiteral("search-build"), search_build_case}, {QStringLiteral("search"), search_case},
            {QStringLiteral("first-search"), first_search_case}};
}
