/*
 * Generates a diary from a plan and stores it through DatabaseManager. write_sample_diary checks
 * the plan and the target path, then has write_notes fill a partial file, which takes the final
 * name after the last save. For each day and user, write_notes asks sample_note for the content
 * and sample_photo_png for the picture its key names. Each note seeds a random generator of its
 * own, so its content does not depend on which notes were made before it.
 */
#include "tools/sample_diary/sample_diary.h"

#include "store/moods.h"
#include "store/database_manager.h"
#include "photo/photo_processing.h"
#include "tools/sample_diary/sample_photo.h"
#include "tools/sample_diary/sample_random.h"
#include "tools/sample_diary/sample_texts.h"

#include <QFileInfo>
#include <QHash>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>

namespace {

const QSize SAMPLE_PHOTO_SIZE(1024, 768);

// Keys of photos that belong to one note only lie above every pool index.
constexpr qint64 OWN_PHOTO_KEYS = qint64(1) << 40;

// The user's factor is far larger than a present-day Julian day number, so users and dates do not
// share an input: user 2 on 2025-12-31 gives 200000000 + 2461041 = 202461041.
quint64 note_seed(const SampleDiaryPlan& plan, int user_index, const QDate& date)
{
    return SampleRandom::mix(plan.seed, quint64(user_index) * 100'000'000ull + quint64(date.toJulianDay()));
}

// Picks `count` distinct indices below `n`, with `weight(i)` favouring some,
// returned in ascending order (the order of the buttons).
template <typename Weight>
QList<int> pick_weighted(SampleRandom& rng, int n, int count, Weight weight)
{
    QList<int> chosen;
    double total = 0;
    for (int i = 0; i < n; ++i)
        total += weight(i);
    // Each round draws a point on the line of remaining weights and walks along it, skipping taken
    // indices. With weights 1, 5, 2 and a draw of 0.5, at starts at 4, falls to 3, then to -2, so
    // index 1 is picked and total drops to 3.
    while (chosen.size() < count && chosen.size() < n) {
        double at = rng.unit() * total;
        // Stands when rounding leaves at just above or at zero after the whole walk.
        int pick = n - 1;
        for (int i = 0; i < n; ++i) {
            if (chosen.contains(i))
                continue;
            at -= weight(i);
            if (at < 0) {
                pick = i;
                break;
            }
        }
        if (chosen.contains(pick))
            continue; // rounding landed on a taken word; draw again
        chosen.append(pick);
        // Taken weights must leave total, because the walk skips them and would otherwise often
        // run off the end.
        total -= weight(pick);
    }
    std::sort(chosen.begin(), chosen.end());
    return chosen;
}

// Turns a list of probabilities into a count: the first share is the chance of 0, the second of 1,
// and so on. With shares 0.35, 0.35, 0.2, 0.1 a draw of 0.8 shrinks to 0.45, then 0.1, which is
// below 0.2, so the result is 2.
int pick_count(SampleRandom& rng, std::initializer_list<double> shares)
{
    double at = rng.unit();
    int count = 0;
    for (double share : shares) {
        if (at < share)
            return count;
        at -= share;
        ++count;
    }
    // Reached when the shares add up to slightly less than the draw; the largest count absorbs the
    // remainder.
    return count - 1;
}

// Joins distinct sentences in the order drawn, unlike moods, which keeps vocabulary order. Repeats
// are drawn again, so the pool must hold at least max entries for the loop to end.
QString sentences(SampleRandom& rng, const QStringList& pool, int min, int max)
{
    const int count = rng.between(min, max);
    QList<int> picked;
    while (picked.size() < count) {
        const int i = rng.below(int(pool.size()));
        if (!picked.contains(i))
            picked.append(i);
    }
    QStringList parts;
    for (int i : picked)
        parts << pool.at(i);
    return parts.join(QLatin1Char(' '));
}

QStringList moods(SampleRandom& rng, const QStringList& vocabulary, int user_index, int count)
{
    // Each child leans towards some words, so rankings differ between users.
    const auto weight = [&](int i) {
        // lean runs from 0 to 4, so weights run from 1 to 17. Word 2 gets lean 4 and weight 17 for
        // user 0, but lean 2 and weight 5 for user 1.
        const int lean = (i * 7 + user_index * 3) % 5;
        return 1.0 + lean * lean;
    };
    QStringList words;
    for (int i : pick_weighted(rng, int(vocabulary.size()), count, weight))
        words << vocabulary.at(i);
    return words;
}

} // namespace

// The share is written in thousandths to keep a decimal point out of the name. The default plan
// gives s1-u3-o2-y10-p850-pool40-20251231.
QString SampleDiaryPlan::key() const
{
    return QStringLiteral("s%1-u%2-o%3-y%4-p%5-pool%6-%7")
        .arg(seed)
        .arg(users)
        .arg(observers)
        .arg(years)
        .arg(qRound(photo_share * 1000))
        .arg(photo_pool)
        .arg(last_day.toString(QStringLiteral("yyyyMMdd")));
}

QString check_sample_plan(const SampleDiaryPlan& plan)
{
    if (plan.users < 1 || plan.users > 1000)
        return QStringLiteral("사용자 수는 1에서 1000 사이여야 합니다.");
    if (plan.observers < 1 || plan.observers > 1000)
        return QStringLiteral("관찰자 수는 1에서 1000 사이여야 합니다.");
    if (plan.years < 1 || plan.years > 100)
        return QStringLiteral("기간(년)은 1에서 100 사이여야 합니다.");
    // Written as a negated range so that NaN, which fails both comparisons, is rejected too.
    if (!(plan.photo_share >= 0.0 && plan.photo_share <= 1.0))
        return QStringLiteral("사진 비율은 0에서 1 사이여야 합니다.");
    if (plan.photo_pool < 0 || plan.photo_pool > 100'000)
        return QStringLiteral("사진 묶음 크기는 0에서 100000 사이여야 합니다.");
    // Validity is tested first because first_day is computed from last_day.
    if (!plan.last_day.isValid() || plan.first_day().year() < 1)
        return QStringLiteral("마지막 날짜가 올바르지 않습니다.");
    return {};
}

// Indices past the end of the name list get a numbered name counted from 1, so every index yields
// a name.
QString sample_user_name(int user_index)
{
    const QStringList& names = sample_user_names();
    return user_index < names.size() ? names.at(user_index)
                                     : QStringLiteral("아이 %1").arg(user_index + 1);
}

QString sample_observer_name(int observer_index)
{
    const QStringList& names = sample_observer_names();
    return observer_index < names.size() ? names.at(observer_index)
                                         : QStringLiteral("관찰자 %1").arg(observer_index + 1);
}

// All fields draw from one generator in turn, so adding, removing or reordering a draw changes
// everything after it. That includes the observer line: with a single observer it draws nothing.
SampleNote sample_note(const SampleDiaryPlan& plan, int user_index, const QDate& date)
{
    SampleRandom rng(note_seed(plan, user_index, date));
    SampleNote note;
    // The first observer writes most of the notes.
    const int observer = plan.observers == 1 || rng.chance(0.55) ? 0 : rng.between(1, plan.observers - 1);
    note.observer = sample_observer_name(observer);
    note.emotion = sentences(rng, sample_emotion_sentences(), 2, 4);
    note.growth = sentences(rng, sample_growth_sentences(), 1, 2);
    note.learning = sentences(rng, sample_learning_sentences(), 1, 3);
    note.mood_low = moods(rng, MOODS_LOW, user_index, pick_count(rng, {0.35, 0.35, 0.2, 0.1}));
    note.mood_high = moods(rng, MOODS_HIGH, user_index, pick_count(rng, {0.15, 0.3, 0.3, 0.18, 0.07}));
    if (rng.chance(plan.photo_share)) {
        // An own key packs the user above 24 bits of Julian day, so the two parts do not overlap.
        // User 1 on 2025-12-31 gets OWN_PHOTO_KEYS + 16777216 + 2461041.
        note.photo_key = plan.photo_pool > 0
                             ? qint64(rng.below(plan.photo_pool))
                             : OWN_PHOTO_KEYS + (qint64(user_index) << 24) + date.toJulianDay() % (1 << 24);
    }
    return note;
}

// The picture depends on the plan's seed and the key alone, so notes with the same key carry the
// same photo. The XOR keeps the seed input for photos apart from the one note_seed uses.
QByteArray sample_photo_png(const SampleDiaryPlan& plan, qint64 photo_key)
{
    const QImage image = render_sample_photo(SampleRandom::mix(plan.seed ^ 0x50484f544fULL, quint64(photo_key)),
                                             SAMPLE_PHOTO_SIZE);
    return photo_from_image(image).png_bytes;
}

namespace {

// Users and observers are added before any note, and user_ids keeps the store's ids in user index
// order for the saves below. Any refusal by the store ends the run with an exception.
SampleDiaryReport write_notes(const SampleDiaryPlan& plan, const QString& path,
                              const std::function<void(qint64, qint64)>& progress)
{
    DatabaseManager db(path);
    SampleDiaryReport report;
    QList<qint64> user_ids;
    for (int u = 0; u < plan.users; ++u) {
        const std::optional<qint64> id = db.add_user(sample_user_name(u));
        if (!id)
            throw SampleDiaryError(QStringLiteral("사용자를 추가하지 못했습니다: %1").arg(sample_user_name(u)));
        user_ids << *id;
    }
    for (int o = 0; o < plan.observers; ++o) {
        if (!db.add_observer(sample_observer_name(o)))
            throw SampleDiaryError(QStringLiteral("관찰자를 추가하지 못했습니다: %1").arg(sample_observer_name(o)));
    }
    report.users = plan.users;
    report.observers = plan.observers;

    const QDate first = plan.first_day();
    // Both end days count, hence the + 1. The default plan covers 3653 days from 2016-01-01, so
    // three users make 10959 notes.
    const qint64 total = (first.daysTo(plan.last_day) + 1) * plan.users;
    // Holds encoded pool photos by key, so each is rendered at most once. Photos belonging to one
    // note bypass it, since keeping them would only use memory.
    QHash<qint64, QByteArray> pool;
    for (QDate day = first; day <= plan.last_day; day = day.addDays(1)) {
        const QString date = day.toString(QStringLiteral("yyyy-MM-dd"));
        for (int u = 0; u < plan.users; ++u) {
            const SampleNote note = sample_note(plan, u, day);
            std::optional<QByteArray> photo;
            if (note.photo_key >= 0) {
                if (plan.photo_pool > 0) {
                    auto it = pool.find(note.photo_key);
                    if (it == pool.end())
                        it = pool.insert(note.photo_key, sample_photo_png(plan, note.photo_key));
                    photo = *it;
                } else {
                    photo = sample_photo_png(plan, note.photo_key);
                }
                // Counts every use, so a pool photo carried by ten notes adds ten photos and ten
                // times its size.
                ++report.photos;
                report.photo_bytes += photo->size();
            }
            NoteData stored;
            stored.date = day;
            stored.observer = note.observer;
            stored.emotion = note.emotion;
            stored.growth = note.growth;
            stored.learning = note.learning;
            stored.mood_low = note.mood_low;
            stored.mood_high = note.mood_high;
            stored.photo_data = photo;
            // A new file: no day has a note before this one.
            if (db.save_note(user_ids.at(u), stored, NoteVersion()).outcome != SaveOutcome::Saved)
                throw SampleDiaryError(QStringLiteral("%1의 %2 기록을 저장하지 못했습니다.")
                                           .arg(sample_user_name(u), date));
            ++report.notes;
            if (progress)
                progress(report.notes, total);
        }
    }
    return report;
}

} // namespace

// Plan and path are checked before anything is created. A failure after that leaves through an
// exception, and the destructor of partial then deletes the unfinished file.
SampleDiaryReport write_sample_diary(const SampleDiaryPlan& plan, const QString& path,
                                     const std::function<void(qint64, qint64)>& progress)
{
    const QString problem = check_sample_plan(plan);
    if (!problem.isEmpty())
        throw SampleDiaryError(problem);
    // Never write generated notes into somebody's real diary.
    if (QFileInfo::exists(path))
        throw SampleDiaryError(QStringLiteral("이미 있는 파일에는 예시 일기를 쓰지 않습니다: %1").arg(path));

    // The diary appears under its name only when complete, so an interrupted
    // run never leaves something that looks like a finished sample.
    QTemporaryFile partial(path + QStringLiteral(".XXXXXX.partial"));
    if (!partial.open())
        throw SampleDiaryError(QStringLiteral("파일을 만들 수 없습니다: %1 (%2)").arg(path, partial.errorString()));
    // Only the reserved name is needed from here on; the store opens the file itself by that name.
    partial.close();
    SampleDiaryReport report;
    try {
        // The DatabaseManager is local to write_notes, so it is destroyed before the rename below.
        report = write_notes(plan, partial.fileName(), progress);
    } catch (...) {
        // The temporary file object removes only its own file, so the journal beside it has to be
        // deleted here.
        QFile::remove(partial.fileName() + QStringLiteral("-journal"));
        throw;
    }
    if (!partial.rename(path))
        throw SampleDiaryError(QStringLiteral("완성된 일기를 %1(으)로 옮기지 못했습니다: %2").arg(path, partial.errorString()));
    // After the rename the object refers to the finished diary, and its destructor would delete it
    // if automatic removal stayed on.
    partial.setAutoRemove(false);
    // A temporary file is private to its owner; a diary is an ordinary file.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                    | QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    return report;
}
