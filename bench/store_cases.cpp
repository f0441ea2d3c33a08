// The note store on the decade-long diary against the same statements
// through the bare C API.
#include "bare_sqlite.h"
#include "bench_support.h"
#include "store/database_manager.h"
#include "tools/sample_diary/sample_random.h"

#include <QDate>

namespace {

std::string utf8(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

BareNote bare_from(const NoteData& note)
{
    BareNote bare;
    bare.date = utf8(note.date);
    bare.observer = utf8(note.observer);
    bare.emotion = utf8(note.emotion);
    bare.growth = utf8(note.growth);
    bare.learning = utf8(note.learning);
    bare.mood_low = utf8(join_moods(note.mood_low));
    bare.mood_high = utf8(join_moods(note.mood_high));
    bare.has_photo = note.photo_data.has_value();
    if (note.photo_data)
        bare.photo.assign(note.photo_data->constData(), note.photo_data->constData() + note.photo_data->size());
    return bare;
}

// Dates of the diary in random order, every one holding a note of the first user.
QStringList random_dates(const SampleDiaryPlan& plan, int count, quint64 seed)
{
    SampleRandom rng(seed);
    const QDate first = plan.first_day();
    const int days = int(first.daysTo(plan.last_day)) + 1;
    QStringList dates;
    while (dates.size() < count && dates.size() < days) {
        const QString date = first.addDays(rng.below(days)).toString(QStringLiteral("yyyy-MM-dd"));
        if (!dates.contains(date))
            dates << date;
    }
    return dates;
}

struct Diary
{
    explicit Diary(BenchContext& ctx)
        : plan(ctx.large_plan())
        , path(ctx.diary(plan))
        , db(path)
        , bare(utf8(path))
    {
        const QList<NamedEntry> users = db.get_users();
        if (users.isEmpty())
            throw BenchFailure(QStringLiteral("the sample diary %1 has no users").arg(path));
        user = users.first().id;
    }

    SampleDiaryPlan plan;
    QString path;
    DatabaseManager db;
    BareDiary bare;
    qint64 user = 0;
};

QList<CaseLine> save_case(BenchContext& ctx)
{
    Diary diary(ctx);
    // Each date is saved again with the content it has, so the cached diary
    // stays the same from run to run.
    const QStringList dates = random_dates(diary.plan, ctx.reps(12, 3), 11);
    QList<NoteData> notes;
    std::vector<BareNote> bare_notes;
    for (const QString& date : dates) {
        const std::optional<NoteData> note = diary.db.load_note(diary.user, date);
        if (!note)
            throw BenchFailure(QStringLiteral("no note on %1 in the sample diary").arg(date));
        notes << *note;
        bare_notes.push_back(bare_from(*note));
    }
    const int n = int(notes.size());
    int next_ours = 0;
    int next_base = 0;
    const Comparison c = compare_alternating(
        ctx.reps(8, 2), n,
        [&](int) {
            const NoteData& note = notes.at(next_ours++ % n);
            if (!diary.db.save_note(diary.user, note.date, note.observer, note.emotion, note.growth,
                                    note.learning, note.mood_low, note.mood_high, note.photo_data))
                throw BenchFailure(QStringLiteral("save_note failed on %1").arg(note.date));
        },
        [&](int) { diary.bare.save(diary.user, bare_notes.at(size_t(next_base++ % n))); });
    CaseLine line = time_line(QStringLiteral("save"), c, Goal::most(1.10));

    // What syncing the folder after each commit costs: the floor with and
    // without it, on the same notes.
    BareDiary unsynced(utf8(diary.path), false);
    int next_synced = 0;
    int next_unsynced = 0;
    const Comparison sync_cost = compare_alternating(
        ctx.reps(8, 2), n, [&](int) { diary.bare.save(diary.user, bare_notes.at(size_t(next_synced++ % n))); },
        [&](int) { unsynced.save(diary.user, bare_notes.at(size_t(next_unsynced++ % n))); });

    const auto with_photo =
        std::count_if(notes.begin(), notes.end(), [](const NoteData& d) { return d.photo_data.has_value(); });
    line.detail = QStringLiteral("%1 saves each over %2 dates, %3 of them with a photo; both sides sync the "
                                 "folder after each commit, which costs %4 a save (%5 against %6 without, "
                                 "x%7)")
                      .arg(next_ours)
                      .arg(n)
                      .arg(with_photo)
                      .arg(format_ms(sync_cost.ours_ms - sync_cost.base_ms), format_ms(sync_cost.ours_ms),
                           format_ms(sync_cost.base_ms))
                      .arg(sync_cost.ratio(), 0, 'f', 2);
    return {line};
}

QList<CaseLine> load_case(BenchContext& ctx)
{
    Diary diary(ctx);
    const QStringList dates = random_dates(diary.plan, ctx.reps(80, 8), 23);
    std::vector<std::string> bare_dates;
    for (const QString& date : dates)
        bare_dates.push_back(utf8(date));

    // Every page once before timing, so that neither side pays for the disk.
    BareNote bare_note;
    for (int i = 0; i < dates.size(); ++i) {
        const std::optional<NoteData> note = diary.db.load_note(diary.user, dates.at(i));
        if (!note || !diary.bare.load(diary.user, bare_dates[size_t(i)], bare_note))
            throw BenchFailure(QStringLiteral("no note on %1 in the sample diary").arg(dates.at(i)));
        const BareNote mine = bare_from(*note);
        if (mine.emotion != bare_note.emotion || mine.mood_high != bare_note.mood_high
            || mine.photo != bare_note.photo)
            throw BenchFailure(QStringLiteral("load_note and the bare SELECT differ on %1").arg(dates.at(i)));
    }
    qint64 photo_bytes = 0;
    const Comparison c = compare_alternating(
        ctx.reps(6, 2), int(dates.size()),
        [&](int i) {
            const std::optional<NoteData> note = diary.db.load_note(diary.user, dates.at(i));
            if (note && note->photo_data)
                photo_bytes += note->photo_data->size();
        },
        [&](int i) { diary.bare.load(diary.user, bare_dates[size_t(i)], bare_note); });
    CaseLine line = time_line(QStringLiteral("load"), c, Goal::most(1.10));
    line.detail = QStringLiteral("%1 random dates, photos of %2 on average")
                      .arg(dates.size())
                      .arg(format_bytes(double(photo_bytes) / (dates.size() * ctx.reps(6, 2))));
    return {line};
}

QList<CaseLine> calendar_case(BenchContext& ctx)
{
    Diary diary(ctx);
    const QStringList ours = diary.db.get_dates_with_notes(diary.user);
    const std::vector<std::string> bare = diary.bare.dates(diary.user);
    if (size_t(ours.size()) != bare.size() || ours.isEmpty())
        throw BenchFailure(QStringLiteral("get_dates_with_notes gave %1 dates, the bare query %2")
                               .arg(ours.size())
                               .arg(bare.size()));
    const Comparison c = compare_alternating(
        ctx.reps(20, 2), ctx.reps(5, 1),
        [&](int) {
            if (diary.db.get_dates_with_notes(diary.user).size() != ours.size())
                throw BenchFailure(QStringLiteral("get_dates_with_notes changed its answer"));
        },
        [&](int) { diary.bare.dates(diary.user); });
    CaseLine line = time_line(QStringLiteral("calendar"), c, Goal::most(1.20));
    line.detail = QStringLiteral("%1 dates").arg(ours.size());
    return {line};
}

bool same_counts(const MoodCounts& ours, const BareDiary::Counts& bare)
{
    if (size_t(ours.size()) != bare.size())
        return false;
    for (size_t i = 0; i < bare.size(); ++i) {
        if (utf8(ours.at(int(i)).first) != bare[i].first || ours.at(int(i)).second != bare[i].second)
            return false;
    }
    return true;
}

CaseLine statistics_line(BenchContext& ctx, Diary& diary, const QString& name, const QString& mode,
                         int year)
{
    const std::string from = mode == QLatin1String("year") ? utf8(QStringLiteral("%1-01-01").arg(year, 4, 10, QLatin1Char('0'))) : std::string();
    const std::string to = mode == QLatin1String("year") ? utf8(QStringLiteral("%1-01-01").arg(year + 1, 4, 10, QLatin1Char('0'))) : std::string();
    const auto ours = diary.db.get_mood_statistics_filtered(diary.user, mode, year, 1, QString());
    const auto bare = diary.bare.mood_counts(diary.user, from, to);
    if (!same_counts(ours.first, bare.first) || !same_counts(ours.second, bare.second) || ours.first.isEmpty())
        throw BenchFailure(QStringLiteral("get_mood_statistics_filtered(%1) differs from the bare count").arg(mode));
    const bool whole = mode == QLatin1String("all");
    const Comparison c = compare_alternating(
        ctx.reps(whole ? 10 : 20, 2), ctx.reps(whole ? 3 : 5, 1),
        [&](int) { diary.db.get_mood_statistics_filtered(diary.user, mode, year, 1, QString()); },
        [&](int) { diary.bare.mood_counts(diary.user, from, to); });
    CaseLine line = time_line(name, c, Goal::most(1.20));
    int notes = 0;
    for (const auto& entry : ours.second)
        notes += entry.second;
    line.detail = QStringLiteral("%1 high-energy words counted").arg(notes);
    return line;
}

QList<CaseLine> statistics_case(BenchContext& ctx)
{
    Diary diary(ctx);
    const int year = diary.plan.first_day().year() + diary.plan.years / 2;
    return {statistics_line(ctx, diary, QStringLiteral("statistics-all"), QStringLiteral("all"), 0),
            statistics_line(ctx, diary, QStringLiteral("statistics-year"), QStringLiteral("year"), year)};
}

// A diary into which another tool wrote tens of thousands of distinct mood
// words: the count must stay in proportion to the words, as a count through
// a hash table does.
QList<CaseLine> statistics_words_case(BenchContext& ctx)
{
    const QString path = ctx.scratch_path(QStringLiteral("many-words.db"));
    const int notes = ctx.reps(200, 4);
    constexpr int words_per_note = 250;
    {
        DatabaseManager db(path);
        db.add_user(QStringLiteral("아이"));
        for (int n = 0; n < notes; ++n) {
            QStringList words = {QStringLiteral("슬픈")};
            for (int k = 0; k < words_per_note; ++k)
                words << QStringLiteral("낱말%1").arg(n * words_per_note + k);
            const QString date = QDate(2020, 1, 1).addDays(n).toString(QStringLiteral("yyyy-MM-dd"));
            if (!db.save_note(1, date, QString(), QString(), QString(), QString(), words, {QStringLiteral("기쁜")},
                              std::nullopt))
                throw BenchFailure(QStringLiteral("cannot write the diary of many words"));
        }
    }
    DatabaseManager db(path);
    BareDiary bare(utf8(path));
    const auto ours = db.get_mood_statistics_filtered(1, QStringLiteral("all"), 0, 0, QString());
    const auto floor = bare.mood_counts(1, std::string(), std::string(), true);
    if (!same_counts(ours.first, floor.first) || !same_counts(ours.second, floor.second))
        throw BenchFailure(QStringLiteral("get_mood_statistics_filtered differs from the hashed count"));
    const Comparison c = compare_alternating(
        ctx.reps(10, 2), 1, [&](int) { db.get_mood_statistics_filtered(1, QStringLiteral("all"), 0, 0, QString()); },
        [&](int) { bare.mood_counts(1, std::string(), std::string(), true); });
    CaseLine line = time_line(QStringLiteral("statistics-words"), c, Goal::most(2.0));
    line.detail = QStringLiteral("%1 notes, %2 distinct low-energy words").arg(notes).arg(ours.first.size());
    return {line};
}

} // namespace

QList<BenchCase> store_cases()
{
    return {
        {QStringLiteral("save"), save_case},
        {QStringLiteral("load"), load_case},
        {QStringLiteral("calendar"), calendar_case},
        {QStringLiteral("statistics"), statistics_case},
        {QStringLiteral("statistics-words"), statistics_words_case},
    };
}
