#pragma once

#include "store/database_manager.h"
#include "tools/sample_diary/sample_diary.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

// A goal on the ratio ours / baseline: at most `limit` for costs (time,
// bytes, memory), at least `limit` for rates (pages per second). A wait that
// a person feels has a goal in milliseconds instead, on our time alone.
struct Goal
{
    double limit = 1.0;
    bool at_most = true;
    bool in_ms = false;

    static Goal most(double limit) { return {limit, true, false}; }
    static Goal least(double limit) { return {limit, false, false}; }
    static Goal within_ms(double ms) { return {ms, true, true}; }
    QString text() const;
    bool met(double ratio, double ours_ms = 0) const
    {
        const double value = in_ms ? ours_ms : ratio;
        return at_most ? value <= limit : value >= limit;
    }
};

// One printed line: `case ours baseline ratio goal verdict`.
struct CaseLine
{
    QString name;
    QString ours;
    QString baseline;
    double ratio = 0;
    // Our time, for a goal in milliseconds.
    double ours_ms = 0;
    Goal goal;
    // Conditions of the goal besides the ratio (an equal-looking image, a
    // size bound); the line is missed when one of them fails.
    bool side_conditions_met = true;
    // Details for people, printed on standard error.
    QString detail;
};

QString format_ms(double ms);
QString format_bytes(double bytes);

// Settings shared by all cases, and the generated diaries they work on.
class BenchContext
{
public:
    BenchContext(bool quick, const QString& cache_dir);

    bool quick() const { return quick_; }
    // `full` repetitions in a full run, `quick` in the quick run.
    int reps(int full, int quick) const { return quick_ ? quick : full; }
    QString cache_dir() const { return cache_dir_; }
    // A folder that lives as long as the run, for files the cases write.
    QString scratch_path(const QString& name) const;

    // The decade-long family diary with photos on most days (a year in the
    // quick run). It ends on a fixed day, so that the cached file stays valid.
    SampleDiaryPlan large_plan() const;
    // The path of a generated diary, written on first use and kept in the
    // cache folder for later runs.
    QString diary(const SampleDiaryPlan& plan);

private:
    bool quick_;
    QString cache_dir_;
    QTemporaryDir scratch_;
};

using CaseRunner = std::function<QList<CaseLine>(BenchContext&)>;

struct BenchCase
{
    QString name; // what --only selects
    CaseRunner run;
};

// The cases of each area, in the order they are printed. Another area adds
// its own function here and to the list in bench_main.cpp.
QList<BenchCase> store_cases();
QList<BenchCase> start_cases();
QList<BenchCase> window_cases();
QList<BenchCase> photo_cases();
QList<BenchCase> export_cases();
QList<BenchCase> search_cases();
QList<BenchCase> backup_cases();
QList<BenchCase> merge_cases();
QList<BenchCase> wait_cases();

// `save_note` of unchanged notes of the large diary against the same upsert
// through the bare C API, as a line of details for the window's save.
QString store_save_detail(BenchContext& ctx);

// Dates of the plan's diary in random order, each once.
QStringList random_dates(const SampleDiaryPlan& plan, int count, quint64 seed);

// The start case measures each start in a fresh process of this program,
// before any QApplication of its own exists.
bool is_start_child(int argc, char* argv[]);
int start_child_main(int argc, char* argv[]);

// The export-memory case measures each export in a fresh process of this
// program, started with a command that --help does not list.
bool is_export_child(const QStringList& arguments);
int export_child_main(const QStringList& arguments);

// Timing of operations run alternately in batches, so that drift of a shared
// machine hits both sides alike. Each call is timed alone; the figure is the
// median. `ours(i)` and `base(i)` get the operation's index within its batch.
struct Comparison
{
    double ours_ms = 0;
    double base_ms = 0;
    double ratio() const { return base_ms > 0 ? ours_ms / base_ms : 0; }
};
Comparison compare_alternating(int rounds, int per_round, const std::function<void(int)>& ours,
                               const std::function<void(int)>& base);
double median(std::vector<double> values);

CaseLine time_line(const QString& name, const Comparison& c, Goal goal);

// Thrown by a case when what it measured came out wrong (not merely slow).
class BenchFailure : public std::runtime_error
{
public:
    explicit BenchFailure(const QString& what)
        : std::runtime_error(what.toStdString())
    {
    }
};

// Writes the note over whatever the file holds on its day, as a person who
// chose to replace it would: the first try tells the version it replaces.
inline bool save_replacing(DatabaseManager& db, qint64 user, const NoteData& note)
{
    SaveResult result = db.save_note(user, note, NoteVersion());
    if (result.outcome == SaveOutcome::ChangedMeanwhile)
        result = db.save_note(user, note, result.version);
    return result.outcome == SaveOutcome::Saved;
}
