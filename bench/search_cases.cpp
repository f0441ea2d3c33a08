// Finding notes on the decade-long diary: each query against the same
// statement through the bare C API on the same index, and against a plain
// LIKE scan of the texts; the time to build the index and its size.
#include "bench_support.h"
#include "store/database_manager.h"
#include "store/note_search.h"

#include <sqlite3.h>

#include <QElapsedTimer>

#include <map>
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

BareQuery indexed_query(const QStringList& words)
{
    BareQuery q{"SELECT n.rowid, n.user_id, n.date FROM notes AS n WHERE 1", {}};
    QStringList phrases;
    for (const QString& word : words) {
        if (word.toUcs4().size() >= 3) {
            phrases << QLatin1Char('"') + word + QLatin1Char('"');
            continue;
        }
        q.sql += " AND +n.rowid IN (SELECT doc FROM temp.note_search_terms WHERE term >= ? AND term <= ?)";
        q.params.push_back(utf8(word.toLower()));
        q.params.push_back(utf8(word.toLower() + QString::fromUcs4(U"\U0010FFFF\U0010FFFF")));
    }
    if (!phrases.isEmpty()) {
        q.sql += " AND +n.rowid IN (SELECT rowid FROM note_search WHERE note_search MATCH ?)";
        q.params.push_back(utf8(phrases.join(QLatin1Char(' '))));
    }
    q.sql += " ORDER BY n.date DESC, n.user_id";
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

    std::vector<BareHit> run(const BareQuery& q)
    {
        sqlite3_stmt*& stmt = prepared_[q.sql];
        if (!stmt && sqlite3_prepare_v2(db_, q.sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            fail();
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
    [[noreturn]] void fail()
    {
        throw BenchFailure(QStringLiteral("bare search: %1").arg(QString::fromUtf8(sqlite3_errmsg(db_))));
    }

    sqlite3* db_ = nullptr;
    std::map<std::string, sqlite3_stmt*> prepared_;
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

QList<CaseLine> search_case(BenchContext& ctx)
{
    const QString path = ctx.diary(ctx.large_plan());
    QList<CaseLine> lines;
    DatabaseManager db(path);
    NoteSearch search(db);

    // The cached diary is shared with the other cases, which measure it as
    // it was written: the index is there only for this case.
    BareSearch bare(utf8(path));
    const char* const drop = "DROP TABLE IF EXISTS temp.note_search_terms; "
                             "DROP TRIGGER IF EXISTS note_search_after_insert; "
                             "DROP TRIGGER IF EXISTS note_search_after_update; "
                             "DROP TRIGGER IF EXISTS note_search_after_delete; DROP TABLE IF EXISTS note_search";
    bare.exec(drop);

    // The build as a diary of an older version gets it at its first opening.
    QElapsedTimer clock;
    clock.start();
    search.build_search_index();
    const double build_ms = double(clock.nsecsElapsed()) / 1e6;
    bare.exec(TERMS);
    const double notes = bare.scalar("SELECT count(*) FROM notes");
    const double text_bytes = bare.scalar(
        "SELECT sum(length(CAST(ifnull(observer_name, '') || ifnull(emotion_text, '') || ifnull(growth_text, '') "
        "|| ifnull(learning_text, '') || ifnull(mood_low, '') || ifnull(mood_high, '') AS BLOB))) FROM notes");
    const double index_bytes =
        bare.scalar("SELECT sum(pgsize) FROM dbstat WHERE name LIKE 'note\\_search%' ESCAPE '\\'");
    const double file_bytes = bare.scalar("SELECT page_count * page_size FROM pragma_page_count, pragma_page_size");
    CaseLine build;
    build.name = QStringLiteral("search-build");
    build.ours = format_ms(build_ms);
    build.baseline = format_ms(30'000);
    build.ratio = build_ms / 30'000;
    build.goal = Goal::most(1.0);
    build.detail = QStringLiteral("%1 notes; the index takes %2, %3x the %4 of the notes' texts and %5 % of the "
                                  "%6 file")
                       .arg(notes)
                       .arg(format_bytes(index_bytes), QString::number(index_bytes / text_bytes, 'f', 1),
                            format_bytes(text_bytes), QString::number(100 * index_bytes / file_bytes, 'f', 2),
                            format_bytes(file_bytes));
    lines << build;

    const QList<SearchKind> kinds = {
        {"search-3-letters", QStringLiteral("놀이터")},
        {"search-2-letters", QStringLiteral("친구")},
        {"search-2-words", QStringLiteral("놀이터 그네")},
        {"search-no-match", QStringLiteral("우주선")},
    };
    double slowest_typing_ms = 0;
    QString slowest_query;
    for (const SearchKind& kind : kinds) {
        const QStringList words = NoteSearch::query_words(kind.query);
        const BareQuery indexed = indexed_query(words);
        const BareQuery scan = scan_query(words);
        const QList<SearchHit> ours = search.find(kind.query);
        if (!same_hits(ours, bare.run(indexed)) || !same_hits(ours, bare.run(scan)))
            throw BenchFailure(QStringLiteral("'%1': the search, the bare query and the scan differ").arg(kind.query));
        const QString name = QString::fromLatin1(kind.name);
        const Comparison floor = compare_alternating(
            ctx.reps(10, 2), ctx.reps(5, 1), [&](int) { search.find(kind.query); }, [&](int) { bare.run(indexed); });
        CaseLine line = time_line(name, floor, Goal::most(1.20));
        line.detail = QStringLiteral("'%1': %2 notes found").arg(kind.query).arg(ours.size());
        lines << line;
        const Comparison vs_scan = compare_alternating(
            ctx.reps(4, 1), ctx.reps(2, 1), [&](int) { search.find(kind.query); }, [&](int) { bare.run(scan); });
        CaseLine scan_line = time_line(name + QStringLiteral("-vs-scan"), vs_scan, Goal::most(0.05));
        scan_line.detail = QStringLiteral("'%1' against a LIKE scan of the texts: %2x faster")
                               .arg(kind.query)
                               .arg(vs_scan.base_ms / vs_scan.ours_ms, 0, 'f', 0);
        lines << scan_line;

        // What a pause in typing costs: the search and the first page of the list.
        std::vector<double> typing;
        for (int i = 0; i < ctx.reps(10, 2); ++i) {
            QElapsedTimer t;
            t.start();
            const QList<SearchHit> hits = search.find(kind.query);
            search.describe(kind.query, hits.mid(0, 40));
            typing.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        if (median(typing) > slowest_typing_ms) {
            slowest_typing_ms = median(typing);
            slowest_query = kind.query;
        }
    }
    CaseLine typing;
    typing.name = QStringLiteral("search-typing");
    typing.ours = format_ms(slowest_typing_ms);
    typing.baseline = format_ms(50);
    typing.ratio = slowest_typing_ms / 50;
    typing.goal = Goal::most(1.0);
    typing.detail = QStringLiteral("the slowest of the queries above ('%1') with the first page of results, "
                                   "against the 50 ms that typing may wait")
                        .arg(slowest_query);
    lines << typing;

    bare.exec(drop);
    return lines;
}

} // namespace

QList<BenchCase> search_cases()
{
    return {{QStringLiteral("search"), search_case}};
}
