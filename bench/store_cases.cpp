// The note store on the decade-long diary against the same statements
// through the bare C API.
#include "bare_sqlite.h"
#include "bench_support.h"
#include "store/database_manager.h"

#include <QDate>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Times the store's saves, loads, date list and mood counts against BareDiary on the same file,
// and turns each measurement into a line with a goal for the ratio or for the wait. Most cases
// open a Diary, which holds one connection for each side, and prepare the floor's inputs before
// the clock runs. The load, calendar and statistics cases first compare both sides' answers, so
// that a wrong answer throws BenchFailure instead of being timed. The save cases write to the
// cached diary and must leave each note with the content it had. The case that needs many words
// writes a scratch diary of its own.
std::string utf8(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

// Takes the date from stored_date, the text the row was read with, so the floor's upsert meets the
// same row. Each mood list becomes one joined text, the form in which load_case compares it with
// what the floor reads.
BareNote bare_from(const NoteData& note)
{
    BareNote bare;
    bare.date = utf8(note.stored_date);
    bare.observer = utf8(note.observer);
    bare.emotion = utf8(note.emotion);
    bare.growth = utf8(note.growth);
    bare.learning = utf8(note.learning);
    bare.mood_low = utf8(join_moods(note.mood_low));
    bare.mood_high = utf8(join_moods(note.mood_high));
    // Kept apart from the bytes, so a photo of zero length stays different from no photo.
    bare.has_photo = note.photo_data.has_value();
    if (note.photo_data)
        bare.photo.assign(note.photo_data->constData(), note.photo_data->constData() + note.photo_data->size());
    return bare;
}

// One sample diary opened twice, by the store and by the floor, with the user whose notes both
// sides handle.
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

    // The order of these members matters: they are initialised as declared, and path needs plan,
    // while db and bare both need path.
    SampleDiaryPlan plan;
    QString path;
    DatabaseManager db;
    BareDiary bare;
    qint64 user = 0;
};

// Times saves that change nothing, then the floor with and without the folder sync. The caller
// gets the measurements in words through detail and the first comparison as the result.
Comparison save_case(BenchContext& ctx, QString& detail)
{
    Diary diary(ctx);
    // Each date is saved again with the content it has, so the cached diary
    // stays the same from run to run.
    const QStringList dates = random_dates(diary.plan, ctx.reps(12, 3), 11);
    QList<NoteData> notes;
    // As the window saves: over the version it loaded.
    QList<NoteVersion> versions;
    // notes, versions and bare_notes share their positions: entry i of each belongs to the same
    // date.
    std::vector<BareNote> bare_notes;
    for (const QString& date : dates) {
        const VersionedNote loaded = diary.db.load_note(diary.user, date_from_stored(date));
        if (!loaded.note)
            throw BenchFailure(QStringLiteral("no note on %1 in the sample diary").arg(date));
        notes << *loaded.note;
        versions << loaded.version;
        bare_notes.push_back(bare_from(*loaded.note));
    }
    const int n = int(notes.size());
    // Each side walks the notes with a counter of its own that runs on from round to round.
    // next_ours also serves as the number of saves told in the detail.
    int next_ours = 0;
    int next_base = 0;
    const Comparison c = compare_alternating(
        ctx.reps(8, 2), n,
        [&](int) {
            // With 12 notes the counter's values 0 to 11 pick each note once, and 12 picks the
            // first again.
            const int i = next_ours++ % n;
            const SaveResult saved = diary.db.save_note(diary.user, notes.at(i), versions.at(i));
            if (saved.outcome != SaveOutcome::Saved)
                throw BenchFailure(QStringLiteral("save_note failed on %1").arg(notes.at(i).stored_date));
            // The next save of this note has to name the version the file holds by then, so the
            // one just returned replaces the loaded one. The floor's saves in between write the
            // same content.
            versions[i] = saved.version;
        },
        [&](int) { diary.bare.save(diary.user, bare_notes.at(size_t(next_base++ % n))); });
    // An unchanged note costs SQLite almost no writes; save-edit is the save a person makes.

    // What syncing the folder after each commit costs: the floor with and
    // without it, on the same notes.
    BareDiary unsynced(utf8(diary.path), false);
    int next_synced = 0;
    int next_unsynced = 0;
    // The synced floor stands in the place of "ours" here, so ours_ms minus base_ms is the price
    // of the sync: 5 ms with it and 3 ms without would give 2 ms a save.
    const Comparison sync_cost = compare_alternating(
        ctx.reps(8, 2), n, [&](int) { diary.bare.save(diary.user, bare_notes.at(size_t(next_synced++ % n))); },
        [&](int) { unsynced.save(diary.user, bare_notes.at(size_t(next_unsynced++ % n))); });

    const auto with_photo =
        std::count_if(notes.begin(), notes.end(), [](const NoteData& d) { return d.photo_data.has_value(); });
    detail = QStringLiteral("save_note of unchanged notes on the large diary %1 against the bare upsert %2 (x%3), "
                            "%4 saves each over %5 dates, %6 of them with a photo; both sides sync the folder after "
                            "each commit, which costs %7 a save (%8 against %9 without, x%10)")
                 .arg(format_ms(c.ours_ms), format_ms(c.base_ms))
                 .arg(c.ratio(), 0, 'f', 2)
                 .arg(next_ours)
                 .arg(n)
                 .arg(with_photo)
                 .arg(format_ms(sync_cost.ours_ms - sync_cost.base_ms), format_ms(sync_cost.ours_ms),
                      format_ms(sync_cost.base_ms))
                 .arg(sync_cost.ratio(), 0, 'f', 2);
    return c;
}

// A real edit: the note's text changes on every save, so SQLite writes the
// row again with its photo's pages, as when a person corrects a word. Both
// sides take turns on the same notes, and every note ends as it began.
QList<CaseLine> save_edit_case(BenchContext& ctx)
{
    Diary diary(ctx);
    QList<NoteData> notes;
    // Looks through more dates than it needs, 40 for 12 notes or 20 for 3, because notes without a
    // photo are passed over. Finding fewer is accepted; finding none is not.
    for (const QString& date : random_dates(diary.plan, ctx.reps(40, 20), 13)) {
        const std::optional<NoteData> note = diary.db.load_note(diary.user, QDate::fromString(date, QStringLiteral("yyyy-MM-dd"))).note;
        if (note && note->photo_data)
            notes << *note;
        if (notes.size() == ctx.reps(12, 3))
            break;
    }
    if (notes.isEmpty())
        throw BenchFailure(QStringLiteral("no note with a photo in the sample diary"));
    const int n = int(notes.size());
    // Whether each note holds its edited text now; whichever side saves it
    // next writes the other text.
    std::vector<bool> edited(size_t(n), false);
    // original[i], changed[i], edited[i] and both version lists all go by the position in notes.
    std::vector<BareNote> original;
    std::vector<BareNote> changed;
    for (const NoteData& note : std::as_const(notes)) {
        original.push_back(bare_from(note));
        // A full copy, photo included, so the two rows differ in the emotion text alone.
        changed.push_back(original.back());
        // This suffix must be the same, letter for letter, as the one the store's side appends
        // below. Otherwise version_edited would not match the text the floor wrote, and the
        // store's next save would name a wrong version.
        changed.back().emotion += " (고침)";
    }
    // The window saves over the version it loaded. Versions go by content, so
    // the version of each of a note's two texts, learnt once here, is the
    // one the file holds whichever side wrote it last.
    std::vector<NoteVersion> version_as_is;
    std::vector<NoteVersion> version_edited;
    for (const NoteData& note : std::as_const(notes)) {
        version_as_is.push_back(diary.db.load_note(diary.user, note.date).version);
        NoteData written = note;
        written.emotion += QStringLiteral(" (고침)");
        // Saving the edited text and then the old one yields the edited text's version and leaves
        // the file as it was, which is what edited, all false, says at the start.
        const SaveResult there = diary.db.save_note(diary.user, written, version_as_is.back());
        const SaveResult back = diary.db.save_note(diary.user, note, there.version);
        if (there.outcome != SaveOutcome::Saved || back.outcome != SaveOutcome::Saved)
            throw BenchFailure(QStringLiteral("save_note failed on %1").arg(note.stored_date));
        version_edited.push_back(there.version);
    }
    // Writes whichever text the note does not hold now, over the version of the one it does hold.
    // With edited false it writes the suffixed text over version_as_is and sets the flag; the next
    // save writes the plain text over version_edited and clears it.
    auto save_ours = [&](int i) {
        const NoteData& note = notes.at(i);
        NoteData written = note;
        const bool now_edited = edited[size_t(i)];
        if (!now_edited)
            written.emotion += QStringLiteral(" (고침)");
        const NoteVersion& expected = now_edited ? version_edited[size_t(i)] : version_as_is[size_t(i)];
        if (diary.db.save_note(diary.user, written, expected).outcome != SaveOutcome::Saved)
            throw BenchFailure(QStringLiteral("save_note failed on %1").arg(note.stored_date));
        // Flipped only after the save succeeded, so the flag keeps telling what the file holds.
        edited[size_t(i)] = !now_edited;
    };
    // The floor reads and flips the same flags, so every save on either side changes the text,
    // whichever side went before.
    const Comparison c = compare_alternating(ctx.reps(8, 2), n, save_ours, [&](int i) {
        diary.bare.save(diary.user, edited[size_t(i)] ? original[size_t(i)] : changed[size_t(i)]);
        edited[size_t(i)] = !edited[size_t(i)];
    });
    // A note saved an odd number of times still holds the edited text, and one more save turns it
    // back. Without this the cached diary would differ for later runs.
    for (int i = 0; i < n; ++i) {
        if (edited[size_t(i)])
            save_ours(i);
    }
    CaseLine line = time_line(QStringLiteral("save-edit"), c, Goal::most(1.10));
    line.detail = QStringLiteral("a changed text saved on %1 notes with photos; the floor runs the same upsert "
                                 "through the bare C API, folder synced alike")
                      .arg(n);
    return {line};
}

// Reads random dates through both sides, once to compare the results and fill the caches, then
// against the clock.
QList<CaseLine> load_case(BenchContext& ctx)
{
    Diary diary(ctx);
    const QStringList dates = random_dates(diary.plan, ctx.reps(80, 8), 23);
    // Converted ahead, so the floor's timed calls take their dates ready made.
    std::vector<std::string> bare_dates;
    for (const QString& date : dates)
        bare_dates.push_back(utf8(date));

    // Every page once before timing, so that neither side pays for the disk.
    BareNote bare_note;
    for (int i = 0; i < dates.size(); ++i) {
        const std::optional<NoteData> note = diary.db.load_note(diary.user, QDate::fromString(dates.at(i), QStringLiteral("yyyy-MM-dd"))).note;
        if (!note || !diary.bare.load(diary.user, bare_dates[size_t(i)], bare_note))
            throw BenchFailure(QStringLiteral("no note on %1 in the sample diary").arg(dates.at(i)));
        // Brought into the floor's form so the fields can be compared directly: a text, a mood
        // list and the photo's bytes.
        const BareNote mine = bare_from(*note);
        if (mine.emotion != bare_note.emotion || mine.mood_high != bare_note.mood_high
            || mine.photo != bare_note.photo)
            throw BenchFailure(QStringLiteral("load_note and the bare SELECT differ on %1").arg(dates.at(i)));
    }
    // Summed over all the timed loads, not over the dates. A note without a photo adds nothing and
    // so lowers the average.
    qint64 photo_bytes = 0;
    const Comparison c = compare_alternating(
        ctx.reps(6, 2), int(dates.size()),
        [&](int i) {
            const std::optional<NoteData> note = diary.db.load_note(diary.user, QDate::fromString(dates.at(i), QStringLiteral("yyyy-MM-dd"))).note;
            if (note && note->photo_data)
                photo_bytes += note->photo_data->size();
        },
        [&](int i) { diary.bare.load(diary.user, bare_dates[size_t(i)], bare_note); });
    CaseLine line = time_line(QStringLiteral("load"), c, Goal::most(1.10));
    // The divisor is dates times rounds, 80 x 6 = 480 loads in a full run. Its reps(6, 2) must
    // stay equal to the one given to compare_alternating, or the average photo size comes out
    // wrong.
    line.detail = QStringLiteral("%1 random dates, photos of %2 on average")
                      .arg(dates.size())
                      .arg(format_bytes(double(photo_bytes) / (dates.size() * ctx.reps(6, 2))));
    return {line};
}

// The floor hands back what the program must: a list of date texts in the
// toolkit's strings, each its own heap block. The same query into std::strings,
// which keep a ten-byte date inside themselves, is shown alongside.
QStringList bare_date_texts(BareDiary& bare, qint64 user)
{
    QStringList out;
    // The callback captures nothing, so the list reaches it through the context pointer, which it
    // casts back to the type passed here.
    bare.dates_each(
        user,
        [](void* context, const char* text, int bytes) {
            static_cast<QStringList*>(context)->append(QString::fromUtf8(text, bytes));
        },
        &out);
    return out;
}

// Times the list of dates with notes against two floors. Only the one that builds QStrings counts
// for the goal; the std::string one appears in the detail.
QList<CaseLine> calendar_case(BenchContext& ctx)
{
    Diary diary(ctx);
    const QList<QDate> ours = diary.db.get_dates_with_notes(diary.user);
    // The store answers in QDate and the floor in text, so the store's days are put back into
    // their stored form to be compared.
    QStringList ours_texts;
    for (const QDate& day : ours)
        ours_texts << stored_date_text(day);
    // The comparison covers the order as well as the dates. An empty answer fails too, since two
    // empty lists would agree and there would be nothing to time.
    if (ours.isEmpty() || bare_date_texts(diary.bare, diary.user) != ours_texts)
        throw BenchFailure(QStringLiteral("get_dates_with_notes and the bare query disagree (%1 dates)")
                               .arg(ours.size()));
    // Used against both floors. The size check is a cheap sign that the answer is still the one
    // compared above.
    auto run_ours = [&](int) {
        if (diary.db.get_dates_with_notes(diary.user).size() != ours.size())
            throw BenchFailure(QStringLiteral("get_dates_with_notes changed its answer"));
    };
    const Comparison c = compare_alternating(ctx.reps(20, 2), ctx.reps(5, 1), run_ours,
                                             [&](int) { bare_date_texts(diary.bare, diary.user); });
    const Comparison plain = compare_alternating(ctx.reps(20, 2), ctx.reps(5, 1), run_ours,
                                                 [&](int) { diary.bare.dates(diary.user); });
    CaseLine line = time_line(QStringLiteral("calendar"), c, Goal::most(1.20));
    line.detail = QStringLiteral("%1 dates; against the bare query into std::strings: %2 ms vs %3 ms, %4")
                      .arg(ours.size())
                      .arg(plain.ours_ms, 0, 'f', 3)
                      .arg(plain.base_ms, 0, 'f', 3)
                      .arg(plain.ratio(), 0, 'f', 2);
    return {line};
}

// Demands the same order, not just the same words: (a 3, b 2) and (b 2, a 3) differ. The sizes are
// compared first, which keeps the index within both lists.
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

// Drops the file's pages from the system's cache, as after a restart: the
// count then waits for the disk.
void evict_from_cache(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        throw BenchFailure(QStringLiteral("cannot open %1 to drop it from the cache").arg(path));
    ::fdatasync(fd);
    // A length of 0 means up to the end of the file. The kernel does not drop pages that still
    // wait to be written, hence the fdatasync before this.
    const int rc = ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
    // Checked after the close, so the throw does not leave the descriptor open. posix_fadvise
    // returns its error instead of setting errno.
    if (rc != 0)
        throw BenchFailure(QStringLiteral("cannot drop %1 from the cache").arg(path));
}

// One period in the two forms needed: mode and year for the store, from and to as date texts for
// the floor.
struct StatisticsPeriod
{
    QString mode;
    int year = 0;
    std::string from;
    std::string to;
};

// For "year" and 2020 the bounds are 2020-01-01 and 2021-01-01, the first day of the following
// year. Any other mode leaves both empty, which is how the floor is asked for the whole diary.
StatisticsPeriod statistics_period(const QString& mode, int year)
{
    StatisticsPeriod period{mode, year, {}, {}};
    if (mode == QLatin1String("year")) {
        // Four digits with leading zeros keep the order of the texts the order of the dates: 987
        // becomes 0987-01-01.
        period.from = utf8(QStringLiteral("%1-01-01").arg(year, 4, 10, QLatin1Char('0')));
        period.to = utf8(QStringLiteral("%1-01-01").arg(year + 1, 4, 10, QLatin1Char('0')));
    }
    return period;
}

// Each count on a freshly opened diary whose pages were just dropped from
// the cache, so that neither SQLite nor the system holds any of them. It is
// the first count on that connection, so both sides compile its statement
// then: the store prepares a statement at its first use.
CaseLine statistics_cold_line(BenchContext& ctx, Diary& diary, const QString& name, const StatisticsPeriod& p,
                              Goal goal)
{
    std::vector<double> ours;
    std::vector<double> base;
    // The order matters: opening the diary may read pages of it, so they are dropped after the
    // opening, and the clock starts only then. Neither the opening nor the dropping is timed.
    auto time_ours = [&] {
        DatabaseManager db(diary.path);
        evict_from_cache(diary.path);
        QElapsedTimer timer;
        timer.start();
        // For "all" the year is 0, which QDate takes as no valid date; the period then rests on
        // the mode alone.
        db.get_mood_statistics_filtered(diary.user, Period::from_mode(p.mode, QDate(p.year, 1, 1)));
        ours.push_back(double(timer.nsecsElapsed()) / 1e6);
    };
    auto time_base = [&] {
        BareDiary bare(utf8(diary.path));
        evict_from_cache(diary.path);
        QElapsedTimer timer;
        timer.start();
        bare.mood_counts_first(diary.user, p.from, p.to);
        base.push_back(double(timer.nsecsElapsed()) / 1e6);
    };
    // Even rounds start with the store and odd ones with the floor, so a drift of the machine does
    // not always fall on the same side. The loop is written out because each count needs untimed
    // preparation.
    for (int r = 0; r < ctx.reps(12, 2); ++r) {
        if (r % 2 == 0) {
            time_ours();
            time_base();
        } else {
            time_base();
            time_ours();
        }
    }
    CaseLine line = time_line(name, {median(ours), median(base)}, goal);
    line.detail = QStringLiteral("counted after the file's pages were dropped from the cache, %1 times each; the "
                                 "floor is the same query through the bare C API, compiled as it first counts")
                      .arg(ours.size());
    return line;
}

// Times repeated counts on the connections already open, after checking that both sides give the
// same words, numbers and order.
CaseLine statistics_line(BenchContext& ctx, Diary& diary, const QString& name, const QString& mode,
                         int year)
{
    const StatisticsPeriod period = statistics_period(mode, year);
    const std::string& from = period.from;
    const std::string& to = period.to;
    const auto ours = diary.db.get_mood_statistics_filtered(diary.user, Period::from_mode(mode, QDate(year, 1, 1)));
    const auto bare = diary.bare.mood_counts(diary.user, from, to);
    // An empty list of low-energy words fails as well, so a period without notes is not timed by
    // mistake.
    if (!same_counts(ours.first, bare.first) || !same_counts(ours.second, bare.second) || ours.first.isEmpty())
        throw BenchFailure(QStringLiteral("get_mood_statistics_filtered(%1) differs from the bare count").arg(mode));
    const bool whole = mode == QLatin1String("all");
    // The whole diary gets 10 rounds of 3 counts in a full run and a single year 20 rounds of 5,
    // thus 30 and 100 counts a side.
    const Comparison c = compare_alternating(
        ctx.reps(whole ? 10 : 20, 2), ctx.reps(whole ? 3 : 5, 1),
        [&](int) { diary.db.get_mood_statistics_filtered(diary.user, Period::from_mode(mode, QDate(year, 1, 1))); },
        [&](int) { diary.bare.mood_counts(diary.user, from, to); });
    CaseLine line = time_line(name, c, Goal::most(1.20));
    // Adds up how often the words occur, despite the name: two words counted 3 and 2 times give 5.
    int notes = 0;
    for (const auto& entry : ours.second)
        notes += entry.second;
    line.detail = QStringLiteral("%1 high-energy words counted").arg(notes);
    return line;
}

QList<CaseLine> statistics_case(BenchContext& ctx)
{
    Diary diary(ctx);
    // A year from the middle of the diary, away from its first and last: a plan of 10 years that
    // starts in 2015 gives 2020.
    const int year = diary.plan.first_day().year() + diary.plan.years / 2;
    // The entries of a braced list are evaluated from left to right, so the cold counts run before
    // the warm ones. Only the cold count of the whole diary is held to a wait in milliseconds; the
    // others are held to a ratio.
    return {statistics_cold_line(ctx, diary, QStringLiteral("statistics-all-cold"),
                                 statistics_period(QStringLiteral("all"), 0), Goal::within_ms(50)),
            statistics_cold_line(ctx, diary, QStringLiteral("statistics-year-cold"),
                                 statistics_period(QStringLiteral("year"), year), Goal::most(1.20)),
            statistics_line(ctx, diary, QStringLiteral("statistics-all"), QStringLiteral("all"), 0),
            statistics_line(ctx, diary, QStringLiteral("statistics-year"), QStringLiteral("year"), year)};
}

// A diary into which another tool wrote tens of thousands of distinct mood
// words: the count must stay in proportion to the words, as a count through
// a hash table does.
QList<CaseLine> statistics_words_case(BenchContext& ctx)
{
    const QString path = ctx.scratch_path(QStringLiteral("many-words.db"));
    // 200 notes of 250 words make 50,000 distinct words in a full run, and 4 notes make 1,000 in a
    // short one.
    const int notes = ctx.reps(200, 4);
    constexpr int words_per_note = 250;
    {
        // The block closes this connection once the diary is written, so the counts below start on
        // connections of their own.
        DatabaseManager db(path);
        // The first user of a new diary; the saves and counts below refer to it as user 1.
        db.add_user(QStringLiteral("아이"));
        for (int n = 0; n < notes; ++n) {
            // One word that all the notes share, so the count has to merge repeats besides listing
            // words that occur once.
            QStringList words = {QStringLiteral("슬픈")};
            // The numbers never overlap between notes: note 0 takes 0 to 249, note 1 takes 250 to
            // 499.
            for (int k = 0; k < words_per_note; ++k)
                words << QStringLiteral("낱말%1").arg(n * words_per_note + k);
            NoteData note;
            // Each note gets a day of its own, so none replaces another.
            note.date = QDate(2020, 1, 1).addDays(n);
            note.mood_low = words;
            note.mood_high = {QStringLiteral("기쁜")};
            if (!save_replacing(db, 1, note))
                throw BenchFailure(QStringLiteral("cannot write the diary of many words"));
        }
    }
    DatabaseManager db(path);
    BareDiary bare(utf8(path));
    const auto ours = db.get_mood_statistics_filtered(1, Period(Period::Kind::All, QDate()));
    // Empty bounds ask for the whole diary, and the last argument chooses the hashed count, the
    // yardstick for this case.
    const auto floor = bare.mood_counts(1, std::string(), std::string(), true);
    if (!same_counts(ours.first, floor.first) || !same_counts(ours.second, floor.second))
        throw BenchFailure(QStringLiteral("get_mood_statistics_filtered differs from the hashed count"));
    const Comparison c = compare_alternating(
        ctx.reps(10, 2), 1, [&](int) { db.get_mood_statistics_filtered(1, Period(Period::Kind::All, QDate())); },
        [&](int) { bare.mood_counts(1, std::string(), std::string(), true); });
    CaseLine line = time_line(QStringLiteral("statistics-words"), c, Goal::most(2.0));
    // The shared word counts as one more: a full run reports 50,001 distinct words.
    line.detail = QStringLiteral("%1 notes, %2 distinct low-energy words").arg(notes).arg(ours.first.size());
    return {line};
}

} // namespace

// Pairs each name with the function that runs it. The save of unchanged notes is not among them;
// it is reached through store_save_detail.
QList<BenchCase> store_cases()
{
    return {
        {QStringLiteral("save-edit"), save_edit_case},
        {QStringLiteral("load"), load_case},
        {QStringLiteral("calendar"), calendar_case},
        {QStringLiteral("statistics"), statistics_case},
        {QStringLiteral("statistics-words"), statistics_words_case},
    };
}

// Runs the whole measurement of unchanged saves when called and keeps only its text, so no goal is
// applied to it.
QString store_save_detail(BenchContext& ctx)
{
    QString detail;
    save_case(ctx, detail);
    return detail;
}
