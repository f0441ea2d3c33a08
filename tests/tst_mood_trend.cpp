/*
 * Tests how a mood trend is read, worded, placed and drawn, all against one SQLite file.
 * initTestCase fills that file through raw SQL; the other slots share its path, open it again and
 * only read it. Expected figures come from two sides: values typed by hand in the _data slots, and
 * sql_figures, which counts words by their commas without the store's own splitting. The drawing
 * tests paint into an image or a PDF and read the result back, while the bucket naming test builds
 * its trend in memory.
 */
#include "store/database_manager.h"
#include "store/mood_trend.h"
#include "support/diaries.h"
#include "support/pdf_files.h"
#include "support/raw_db.h"
#include "uikit/mood_charts.h"

#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// These ids are never read back from the file. They hold because initTestCase adds two users, in
// this order, to a new database.
const qint64 CHILD = 1;
const qint64 SIBLING = 2;

// Changing a row of NOTES also moves expectations typed by hand further down: the table lines, the
// top words, the number of days with a note, and the first and last day of all time.
struct RawNote
{
    qint64 user;
    QString date;
    QVariant low;  // as stored: a text, or NULL
    QVariant high;
    bool photo = false;
};

// Written past the store, as another tool may: empty segments, NULL, a date
// out of form, the same word twice in one note. Out of date order on purpose.
const QList<RawNote> NOTES = {
    {CHILD, "2024-03-31", "피곤한", "기쁜,기쁜"},
    {CHILD, "2024-01-15", "슬픈,피곤한", "기쁜", true},
    {CHILD, "2024-02-01", "", "기쁜,행복한"},
    {CHILD, "2024-02-14", "화나는", "기쁜"},
    {CHILD, "2024-02-29", "슬픈", "", true},
    {CHILD, "2024-03-01", "", ""},
    {CHILD, "2024-03-04", "외로운,슬픈", "행복한"},
    {CHILD, "2024-03-10", "슬픈", "설레는,기쁜"},
    {CHILD, "2024-03-11", "슬픈,,화나는", "기쁜", true},
    {CHILD, "2024-03-15", "슬픈", "기쁜"},
    {CHILD, "2024-03-20", "걱정되는", QVariant()},
    {CHILD, "2024-3-5", "슬픈", "기쁜"},
    {CHILD, "2024-07-20", "슬픈", "", true},
    {CHILD, "2024-12-31", "", "감동한"},
    {CHILD, "2025-01-01", "슬픈", "기쁜"},
    // Another child's notes in the same days never count for the first.
    {SIBLING, "2024-03-06", "겁나는,겁나는", "기쁜"},
    {SIBLING, "2024-03-11", "슬픈", ""},
    {SIBLING, "2024-04-17", "", "즐거운", true},
    {SIBLING, "2024-05-20", "불안한", "기쁜"},
};

// Words in a stored text counted by SQL alone: one more than its commas,
// none in an empty text or NULL.
const char* const WORDS_SQL =
    "SELECT count(*),"
    " coalesce(sum(CASE WHEN coalesce(mood_low, '') = '' THEN 0"
    "  ELSE length(mood_low) - length(replace(mood_low, ',', '')) + 1 END), 0),"
    " coalesce(sum(CASE WHEN coalesce(mood_high, '') = '' THEN 0"
    "  ELSE length(mood_high) - length(replace(mood_high, ',', '')) + 1 END), 0),"
    " coalesce(sum(length(photo_data) > 0), 0)"
    " FROM notes WHERE user_id = ?";
// Checks the form only, digits and dashes in their places, so "2024-3-5" is left out. It begins
// with AND because it is appended to a query that already has its WHERE.
const char* const WELL_FORMED = " AND date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'";

// The fields stand in the order of WORDS_SQL's columns, since sql_figures fills them by position.
// Reordering one without the other would swap figures without a compile error.
struct Figures
{
    int notes = 0;
    int falling = 0;
    int rising = 0;
    int photos = 0;
};

QString iso(const QDate& day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

// Adds up how often the words were chosen, not how many different words there are: a word counted
// 4 and two counted 1 give 6.
int total(const MoodCounts& counts)
{
    int sum = 0;
    for (const auto& entry : counts)
        sum += entry.second;
    return sum;
}

// Turns each entry into "word count" so that a failed comparison prints readable text. The empty
// word comes out as " 1", with its leading space, which is how the expected lists write it.
QStringList words_of(const MoodCounts& counts)
{
    QStringList words;
    for (const auto& [word, count] : counts)
        words << QStringLiteral("%1 %2").arg(word).arg(count);
    return words;
}

// Compares channel by channel and leaves alpha out. A difference of up to 11 in each of red, green
// and blue still passes, so a painted pixel need not match the named colour exactly.
bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) < 12 && std::abs(a.green() - b.green()) < 12
        && std::abs(a.blue() - b.blue()) < 12;
}

} // namespace

class TestMoodTrend : public QObject
{
    Q_OBJECT

    // What SQL alone finds in [first, last] (well-formed dates only), or
    // between two texts (half-open, any date text) when `well_formed` is false.
    Figures sql_figures(qint64 user, const QString& from, const QString& to, bool inclusive_and_well_formed)
    {
        RawDb raw(path);
        // The query ends in "user_id = ?", so the user is the first parameter and the two bounds
        // must follow in the order of their placeholders.
        QByteArray sql(WORDS_SQL);
        QVariantList params{user};
        // An empty `from` means no date limit at all, which is how the all-time rows ask for every
        // note of the user, the one with a malformed date included.
        if (!from.isEmpty()) {
            // Dates are compared as text. For the yyyy-MM-dd form that equals the order of days;
            // for other forms it does not: "2024-3-5" sorts after "2024-12-31" but before
            // "2025-01-01", so it falls into the year's range and not into March's.
            sql += inclusive_and_well_formed ? " AND date >= ? AND date <= ?" : " AND date >= ? AND date < ?";
            params << from << to;
        }
        if (inclusive_and_well_formed)
            sql += WELL_FORMED;
        const auto rows = raw.rows(sql.constData(), params);
        // An aggregate query without GROUP BY yields exactly one row even when nothing matches,
        // and the coalesce calls turn the sums of no rows into 0, so reading rows[0] needs no
        // check.
        return {rows[0][0].toInt(), rows[0][1].toInt(), rows[0][2].toInt(), rows[0][3].toInt()};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        path = dir.filePath("trend.db");
        {
            // The store's manager opens the new file first, because the raw inserts below need its
            // notes table and the two users. The inner block closes it before the second
            // connection starts to write.
            DatabaseManager db(path);
            QVERIFY(db.add_user("아이").has_value());
            QVERIFY(db.add_user("동생").has_value());
        }
        RawDb raw(path);
        for (const RawNote& note : NOTES) {
            // Notes without a photo keep NULL in photo_data. The SQL tests length(photo_data) > 0,
            // which is NULL for them and is passed over by sum.
            const QVariant photo = note.photo ? QVariant(noise(3000, 7)) : QVariant();
            raw.rows("INSERT INTO notes (user_id, date, observer_name, emotion_text, growth_text, learning_text,"
                     " mood_low, mood_high, photo_data) VALUES (?, ?, '엄마', '', '', '', ?, ?, ?)",
                     {note.user, note.date, note.low, note.high, photo});
        }
        // The loop ignores what each insert returns, so this count is what shows that all rows
        // arrived, the odd ones among them.
        QCOMPARE(raw.rows("SELECT count(*) FROM notes")[0][0].toInt(), NOTES.size());
    }

    void stepFollowsTheSpan_data()
    {
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<int>("step");
        // The steps travel through the table as ints, and the test casts the result the same way,
        // because QFETCH needs exactly the type its column was declared with.
        const int day = int(TrendStep::Day);
        const int week = int(TrendStep::Week);
        const int month = int(TrendStep::Month);
        // The spans count both ends. 1 March to 31 March is 31 days and still goes by day, one day
        // more goes by week. In the leap year 2024, 1 January to 1 July is 182 + 1 = 183 days, the
        // last span by week; 2 July makes it go by month.
        QTest::newRow("one day") << QDate(2024, 3, 11) << QDate(2024, 3, 11) << day;
        QTest::newRow("31 days") << QDate(2024, 3, 1) << QDate(2024, 3, 31) << day;
        QTest::newRow("32 days") << QDate(2024, 3, 1) << QDate(2024, 4, 1) << week;
        QTest::newRow("183 days") << QDate(2024, 1, 1) << QDate(2024, 7, 1) << week;
        QTest::newRow("184 days") << QDate(2024, 1, 1) << QDate(2024, 7, 2) << month;
        QTest::newRow("ten years") << QDate(2016, 1, 1) << QDate(2025, 12, 31) << month;
    }

    void stepFollowsTheSpan()
    {
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QFETCH(int, step);
        QCOMPARE(int(trend_step_for(first, last)), step);
    }

    // The trend's every figure against SQL on the same file: each step's
    // notes and words, the totals (which are also the statistics' sums),
    // the photos; the steps cover the span without gap or overlap, weeks
    // from Monday to Sunday and months from their first day.
    void figuresEqualWhatSqlCounts_data()
    {
        QTest::addColumn<qint64>("user");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QDate>("reference");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("buckets");
        QTest::addColumn<QString>("range_from"); // the period's own half-open text range
        QTest::addColumn<QString>("range_to");
        QTest::addColumn<int>("undated");

        const int date = int(Period::Kind::Date);
        const int month = int(Period::Kind::Month);
        const int year = int(Period::Kind::Year);
        const int all = int(Period::Kind::All);
        // The note of this day stores "슬픈,,화나는": two commas, so three falling words, the empty one
        // between them included.
        QTest::newRow("a day") << CHILD << date << QDate(2024, 3, 11) << QDate(2024, 3, 11) << QDate(2024, 3, 11)
                               << int(TrendStep::Day) << 1 << "2024-03-11" << "2024-03-12" << 0;
        // 6 March 2024 is a Wednesday, so the first step is cut short to 6 to 10 March. Then come
        // the weeks from Monday 11 March, and the last step is Monday 20 May alone: 1 + 11 = 12
        // steps. With no reference date, the span runs from the child's earliest dated note to the
        // latest.
        QTest::newRow("weeks of all time") << SIBLING << all << QDate() << QDate(2024, 3, 6) << QDate(2024, 5, 20)
                                           << int(TrendStep::Week) << 12 << "" << "" << 0;
        QTest::newRow("a month") << CHILD << month << QDate(2024, 3, 20) << QDate(2024, 3, 1) << QDate(2024, 3, 31)
                                 << int(TrendStep::Day) << 31 << "2024-03-01" << "2024-04-01" << 0;
        // The text range of the year also catches "2024-3-5", which belongs to no step. So the
        // total is 14 notes while the steps hold 13, and one note is undated.
        QTest::newRow("a year") << CHILD << year << QDate(2024, 6, 1) << QDate(2024, 1, 1) << QDate(2024, 12, 31)
                                << int(TrendStep::Month) << 12 << "2024-01-01" << "2025-01-01" << 1;
        // A period without notes still gets its full row of steps, 31 here, each with zeros.
        QTest::newRow("an empty month") << CHILD << month << QDate(2024, 5, 9) << QDate(2024, 5, 1)
                                        << QDate(2024, 5, 31) << int(TrendStep::Day) << 31 << "2024-05-01"
                                        << "2024-06-01" << 0;
        QTest::newRow("leap February") << CHILD << month << QDate(2024, 2, 2) << QDate(2024, 2, 1)
                                       << QDate(2024, 2, 29) << int(TrendStep::Day) << 29 << "2024-02-01"
                                       << "2024-03-01" << 0;
        // From 15 January 2024 to 1 January 2025 there are 13 calendar months; the first step
        // starts on the 15th and the last is a single day.
        QTest::newRow("all time by month") << CHILD << all << QDate() << QDate(2024, 1, 15) << QDate(2025, 1, 1)
                                           << int(TrendStep::Month) << 13 << "" << "" << 1;
    }

    void figuresEqualWhatSqlCounts()
    {
        QFETCH(qint64, user);
        QFETCH(int, kind);
        QFETCH(QDate, reference);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QFETCH(int, step);
        QFETCH(int, buckets);
        QFETCH(QString, range_from);
        QFETCH(QString, range_to);
        QFETCH(int, undated);

        DatabaseManager db(path);
        const Period period(Period::Kind(kind), reference);
        const MoodTrend trend = read_mood_trend(db, user, period);
        QCOMPARE(trend.first, first);
        QCOMPARE(trend.last, last);
        QCOMPARE(int(trend.step), step);
        QCOMPARE(trend.buckets.size(), buckets);

        // `next` is the day on which the following step has to begin. Starting at `first` and
        // ending one day past `last`, it shows a gap, an overlap or a missing tail at once.
        QDate next = first;
        for (const TrendBucket& b : trend.buckets) {
            QCOMPARE(b.first, next);
            QVERIFY(b.last >= b.first);
            if (trend.step == TrendStep::Day)
                QCOMPARE(b.last, b.first);
            if (trend.step == TrendStep::Week) {
                // The first and last step may be cut by the span's own ends, so each edge may be
                // either the calendar's or the span's. The limit of seven days keeps two weeks
                // from being merged into one step.
                QVERIFY(b.first == first || b.first.dayOfWeek() == Qt::Monday);
                QVERIFY(b.last == last || b.last.dayOfWeek() == Qt::Sunday);
                QVERIFY(b.first.daysTo(b.last) < 7);
            }
            if (trend.step == TrendStep::Month) {
                QVERIFY(b.first == first || b.first.day() == 1);
                QVERIFY(b.last == last || b.last.day() == b.last.daysInMonth());
                QCOMPARE(b.last.month(), b.first.month());
            }
            const Figures sql = sql_figures(user, iso(b.first), iso(b.last), true);
            QCOMPARE(b.notes, sql.notes);
            QCOMPARE(b.falling, sql.falling);
            QCOMPARE(b.rising, sql.rising);
            next = b.last.addDays(1);
        }
        QCOMPARE(next, last.addDays(1));

        // The totals are checked against the period's text range, not against the sum of the
        // steps, since a note with a malformed date counts in the totals only.
        const Figures whole = sql_figures(user, range_from, range_to, false);
        QCOMPARE(trend.notes, whole.notes);
        QCOMPARE(trend.falling_total, whole.falling);
        QCOMPARE(trend.rising_total, whole.rising);
        QCOMPARE(trend.photos, whole.photos);
        // Without the photos' count, every other figure is the same.
        const MoodTrend without_photos = read_mood_trend(db, user, period, PhotoCount::Skipped);
        QCOMPARE(without_photos.photos, 0);
        // The table text holds each step's figures and the totals, so one comparison of the two
        // texts covers them all.
        QCOMPARE(mood_trend_table_text(without_photos), mood_trend_table_text(trend));
        QCOMPARE(without_photos.top_falling, trend.top_falling);
        QCOMPARE(trend.undated_notes, undated);
        QCOMPARE(trend.empty(), whole.notes == 0);

        // The statistics of the same period count the same words.
        const auto [low, high] = db.get_mood_statistics_filtered(user, period);
        QCOMPARE(trend.falling_total, total(low));
        QCOMPARE(trend.rising_total, total(high));
        QCOMPARE(trend.top_falling, top_mood_words(low));
        QCOMPARE(trend.top_rising, top_mood_words(high));
    }

    // The top three as the statistics rank them: most chosen first, ties in
    // the order first met (by date), the empty word of ",," counted as a word.
    void topWordsRankAsTheStatistics_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QDate>("reference");
        QTest::addColumn<QStringList>("falling");
        QTest::addColumn<QStringList>("rising");
        // "슬픈" is chosen on 4, 10, 11 and 15 March, hence 4. The words chosen once follow by date:
        // "외로운" on the 4th, then the empty word on the 11th. "피곤한" of 31 March was inserted first
        // but does not lead the ties, so insertion order would fail here. "기쁜" reaches 5 because
        // the note of the 31st holds it twice.
        QTest::newRow("March") << int(Period::Kind::Month) << QDate(2024, 3, 1)
                               << QStringList{"슬픈 4", "외로운 1", " 1"}
                               << QStringList{"기쁜 5", "행복한 1", "설레는 1"};
        QTest::newRow("one day") << int(Period::Kind::Date) << QDate(2024, 3, 11)
                                 << QStringList{"슬픈 1", " 1", "화나는 1"} << QStringList{"기쁜 1"};
        QTest::newRow("nothing") << int(Period::Kind::Month) << QDate(2024, 5, 1) << QStringList() << QStringList();
    }

    void topWordsRankAsTheStatistics()
    {
        QFETCH(int, kind);
        QFETCH(QDate, reference);
        QFETCH(QStringList, falling);
        QFETCH(QStringList, rising);
        DatabaseManager db(path);
        const MoodTrend trend = read_mood_trend(db, CHILD, Period(Period::Kind(kind), reference));
        QCOMPARE(words_of(trend.top_falling), falling);
        QCOMPARE(words_of(trend.top_rising), rising);
    }

    // Each day's balance against SQL, for every day of a month, a leap day
    // and a date out of form among them.
    void dayBalancesEqualWhatSqlCounts_data()
    {
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<int>("days");
        // Seven notes have a well-formed date in March. 1 March counts although it has no words;
        // "2024-3-5" does not count for the 5th.
        QTest::newRow("March") << QDate(2024, 3, 1) << QDate(2024, 3, 31) << 7;
        QTest::newRow("leap February") << QDate(2024, 2, 1) << QDate(2024, 2, 29) << 3;
        QTest::newRow("an empty month") << QDate(2024, 5, 1) << QDate(2024, 5, 31) << 0;
        // As text, "2024-3-5" lies between these two dates. The expected 2 shows that a plain text
        // range is not enough and that the malformed date has to be dropped.
        QTest::newRow("across a year") << QDate(2024, 12, 31) << QDate(2025, 1, 1) << 2;
    }

    void dayBalancesEqualWhatSqlCounts()
    {
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QFETCH(int, days);
        DatabaseManager db(path);
        const QList<DayBalance> balances = read_day_balances(db, CHILD, first, last);
        QCOMPARE(balances.size(), days);
        QDate before;
        int notes = 0;
        for (QDate day = first; day <= last; day = day.addDays(1)) {
            const Figures sql = sql_figures(CHILD, iso(day), iso(day), true);
            const auto found = std::find_if(balances.cbegin(), balances.cend(),
                                            [&](const DayBalance& b) { return b.date == day; });
            // This relies on the child having at most one note for each well-formed date in NOTES.
            // A second note on the same day would make the SQL count 2 and fail the comparison.
            QCOMPARE(found != balances.cend(), sql.notes == 1);
            if (found == balances.cend())
                continue;
            // `before` starts invalid, so the first day found has nothing to follow. After that
            // the dates must grow strictly, which rules out both disorder and a day listed twice.
            QVERIFY(!before.isValid() || before < found->date);
            before = found->date;
            QCOMPARE(found->falling, sql.falling);
            QCOMPARE(found->rising, sql.rising);
            ++notes;
        }
        QCOMPARE(notes, days);
    }

    // The calendar's tints read back from its pixels: green where more
    // rising words, pink where more falling, both where as many, the paper
    // where no note or no word.
    void calendarTintsFollowTheBalance_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("upper_left");
        QTest::addColumn<QString>("lower_right");
        QTest::newRow("more rising") << QDate(2024, 3, 10) << "rising" << "rising";
        QTest::newRow("more falling") << QDate(2024, 3, 11) << "falling" << "falling";
        QTest::newRow("falling without rising (NULL)") << QDate(2024, 3, 20) << "falling" << "falling";
        QTest::newRow("as many of both") << QDate(2024, 3, 15) << "falling" << "rising";
        QTest::newRow("a note without words") << QDate(2024, 3, 1) << "paper" << "paper";
        QTest::newRow("no note") << QDate(2024, 3, 2) << "paper" << "paper";
    }

    void calendarTintsFollowTheBalance()
    {
        QFETCH(QDate, day);
        QFETCH(QString, upper_left);
        QFETCH(QString, lower_right);
        DatabaseManager db(path);
        const QList<DayBalance> days = read_day_balances(db, CHILD, QDate(2024, 3, 1), QDate(2024, 3, 31));
        QImage image(560, 480, QImage::Format_RGB32);
        const QColor paper(Qt::white);
        image.fill(paper);
        const QRectF area(10, 10, 540, 460);
        {
            // The painter ends with this block, before any pixel is read back.
            QPainter p(&image);
            paint_mood_calendar(p, area, 2024, 3, days, QFont());
        }
        const QRectF cell = mood_calendar_day_rect(area, 2024, 3, day);
        QVERIFY(!cell.isEmpty());
        QCOMPARE(mood_calendar_day_at(area, 2024, 3, cell.center()), day);
        // Names the colour found at a point. A pixel close to none of the three gives its hex
        // value, so a failure shows what was really painted there.
        const auto colour_name = [&](const QPointF& at) {
            const QColor c = image.pixelColor(at.toPoint());
            if (near(c, falling_colour()))
                return QStringLiteral("falling");
            if (near(c, rising_colour()))
                return QStringLiteral("rising");
            if (near(c, paper))
                return QStringLiteral("paper");
            return c.name();
        };
        // The two sample points lie on either side of the line from the cell's lower left to its
        // upper right corner: their fractions add up to 0.53 and 1.47. A day with as many of both
        // is split so that the falling tint shows at the first point and the rising one at the
        // second.
        QCOMPARE(colour_name(cell.topLeft() + QPointF(cell.width() * 0.25, cell.height() * 0.28)), upper_left);
        QCOMPARE(colour_name(cell.topLeft() + QPointF(cell.width() * 0.75, cell.height() * 0.72)), lower_right);
    }

    // Every day of a month is found where it is drawn; nothing outside it.
    void calendarDaysAreFoundWhereDrawn()
    {
        const QRectF area(0, 0, 350, 300);
        for (const bool with_title : {true, false}) {
            // The loop ends when the month changes, so it covers 29 February as well. The same
            // with_title goes into both calls, as the cells are looked up in the layout they were
            // computed for.
            for (QDate day(2024, 2, 1); day.month() == 2; day = day.addDays(1)) {
                const QRectF cell = mood_calendar_day_rect(area, 2024, 2, day, with_title);
                QCOMPARE(mood_calendar_day_at(area, 2024, 2, cell.center(), with_title), day);
            }
        }
        QVERIFY(!mood_calendar_day_at(area, 2024, 2, QPointF(2, 2)).isValid());
        // The 1st of February 2024 is a Thursday: the first row's Sunday is empty.
        const QRectF first = mood_calendar_day_rect(area, 2024, 2, QDate(2024, 2, 1));
        // Thursday is the fifth column when weeks begin on Sunday, so four cell widths to the left
        // is the Sunday of the same row, a cell before the month begins.
        QVERIFY(!mood_calendar_day_at(area, 2024, 2, first.center() - QPointF(4 * first.width(), 0)).isValid());
        // A day of another month has no cell, even one right after the month's end.
        QVERIFY(mood_calendar_day_rect(area, 2024, 2, QDate(2024, 3, 1)).isEmpty());
    }

    // Steps' names and what pointing at one says.
    void bucketNamesAndDescriptions_data()
    {
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<int>("falling");
        QTest::addColumn<int>("rising");
        QTest::addColumn<int>("notes");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("description");
        // Rows of days or weeks name the year only when the span crosses into another one, as in
        // the two new year rows. A month carries its year in its own name. Without notes the
        // description says so instead of giving zeros.
        QTest::newRow("a day") << QDate(2026, 3, 14) << QDate(2026, 3, 14) << 2 << 5 << 1 << "3월 14일"
                               << "3월 14일: 기운이 떨어질 때 2개, 기운이 차오를 때 5개 (노트 1개)";
        QTest::newRow("a week") << QDate(2026, 3, 9) << QDate(2026, 4, 26) << 4 << 0 << 3 << "3월 9일 주"
                                << "3월 9일 주: 기운이 떨어질 때 4개, 기운이 차오를 때 0개 (노트 3개)";
        QTest::newRow("a month") << QDate(2025, 3, 1) << QDate(2026, 2, 28) << 0 << 0 << 0 << "2025년 3월"
                                 << "2025년 3월: 기록 없음";
        QTest::newRow("a day across a new year") << QDate(2025, 12, 31) << QDate(2026, 1, 9) << 1 << 1 << 1
                                                 << "2025년 12월 31일"
                                                 << "2025년 12월 31일: 기운이 떨어질 때 1개, 기운이 차오를 때 1개 (노트 1개)";
        QTest::newRow("a week across a new year")
            << QDate(2025, 12, 29) << QDate(2026, 3, 1) << 0 << 2 << 2 << "2025년 12월 29일 주"
            << "2025년 12월 29일 주: 기운이 떨어질 때 0개, 기운이 차오를 때 2개 (노트 2개)";
    }

    void bucketNamesAndDescriptions()
    {
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QFETCH(int, falling);
        QFETCH(int, rising);
        QFETCH(int, notes);
        QFETCH(QString, label);
        QFETCH(QString, description);
        MoodTrend trend;
        trend.first = first;
        trend.last = last;
        trend.step = trend_step_for(first, last);
        // The single bucket is one day long whatever the step is, so the name must come from its
        // first day, the step and the span's ends, not from the bucket's own length.
        trend.buckets = {{first, first, falling, rising, notes}};
        QCOMPARE(trend_bucket_label(trend, 0), label);
        QCOMPARE(trend_bucket_description(trend, 0), description);
        // An index past the last bucket gives an empty label.
        QCOMPARE(trend_bucket_label(trend, 1), QString());
    }

    // The text alternative: every step a line of its figures, the totals,
    // and what the totals hold that no step does.
    void tableTextHoldsTheFigures_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QDate>("reference");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("a day") << int(Period::Kind::Date) << QDate(2024, 3, 11)
                               << QStringList{"날짜\t기운이 떨어질 때\t기운이 차오를 때\t노트", "3월 11일\t3\t1\t1",
                                              "합계\t3\t1\t1"};
        // Without any word the text is one sentence in place of the header, the steps and the
        // totals.
        QTest::newRow("an empty month") << int(Period::Kind::Month) << QDate(2024, 5, 1)
                                        << QStringList{"이 기간에는 기록된 기분 단어가 없어요."};
        // The months add up to 14 falling words, 12 rising words and 13 notes. The malformed
        // "2024-3-5" adds one to each, giving 15, 13 and 14, and the last line explains the
        // difference.
        QTest::newRow("a year") << int(Period::Kind::Year) << QDate(2024, 1, 1)
                                << QStringList{"달\t기운이 떨어질 때\t기운이 차오를 때\t노트",
                                               "2024년 1월\t2\t1\t1",
                                               "2024년 2월\t2\t3\t3",
                                               "2024년 3월\t9\t7\t7",
                                               "2024년 4월\t0\t0\t0",
                                               "2024년 5월\t0\t0\t0",
                                               "2024년 6월\t0\t0\t0",
                                               "2024년 7월\t1\t0\t1",
                                               "2024년 8월\t0\t0\t0",
                                               "2024년 9월\t0\t0\t0",
                                               "2024년 10월\t0\t0\t0",
                                               "2024년 11월\t0\t0\t0",
                                               "2024년 12월\t0\t1\t1",
                                               "합계\t15\t13\t14",
                                               "날짜를 읽을 수 없는 노트 1개는 합계에만 들어 있어요."};
    }

    void tableTextHoldsTheFigures()
    {
        QFETCH(int, kind);
        QFETCH(QDate, reference);
        QFETCH(QStringList, lines);
        DatabaseManager db(path);
        const MoodTrend trend = read_mood_trend(db, CHILD, Period(Period::Kind(kind), reference));
        QCOMPARE(mood_trend_table_text(trend).split(QLatin1Char('\n')), lines);
    }

    // A step is found under every point of its column; a trend without words
    // has no steps to point at, only its sentence.
    void stepsAreFoundWhereDrawn()
    {
        DatabaseManager db(path);
        const QRectF area(0, 0, 480, 240);
        const QFont font;
        const MoodTrend year = read_mood_trend(db, CHILD, Period(Period::Kind::Year, QDate(2024, 1, 1)));
        // April and other months without words are in this loop too: their columns must have a
        // size and be found, although they have no bar to show.
        for (int i = 0; i < year.buckets.size(); ++i) {
            const QRectF column = trend_bucket_rect(area, year, i, font);
            QVERIFY(!column.isEmpty());
            QCOMPARE(trend_bucket_at(area, year, column.center(), font), i);
            QCOMPARE(trend_bucket_at(area, year, column.topLeft() + QPointF(1, 1), font), i);
        }
        // Points at the far left and at the very top of the area lie outside all columns, and -1
        // stands for no step.
        QCOMPARE(trend_bucket_at(area, year, QPointF(1, 120), font), -1);
        QCOMPARE(trend_bucket_at(area, year, QPointF(240, 1), font), -1);

        const MoodTrend empty = read_mood_trend(db, CHILD, Period(Period::Kind::Month, QDate(2024, 5, 1)));
        QCOMPARE(mood_trend_empty_text(empty), QStringLiteral("이 기간에는 기록된 기분 단어가 없어요."));
        // The empty month has its 31 steps in the trend, yet none can be pointed at, because only
        // the sentence is shown.
        QCOMPARE(trend_bucket_at(area, empty, QPointF(240, 120), font), -1);
        QVERIFY(mood_trend_empty_text(year).isEmpty());
    }

    // Into a PDF the charts go as vectors with real text: their dates,
    // counts, legends and the empty period's sentence are found by pdftotext.
    void chartsPaintRealTextIntoAPdf()
    {
        DatabaseManager db(path);
        const MoodTrend year = read_mood_trend(db, CHILD, Period(Period::Kind::Year, QDate(2024, 1, 1)));
        const MoodTrend empty = read_mood_trend(db, CHILD, Period(Period::Kind::Month, QDate(2024, 5, 1)));
        const QList<DayBalance> march = read_day_balances(db, CHILD, QDate(2024, 3, 1), QDate(2024, 3, 31));
        const QString pdf = dir.filePath("charts.pdf");
        {
            // The painter is declared after the writer and so is destroyed first. The file is
            // finished when the block ends, and only then is it read.
            QPdfWriter writer(pdf);
            writer.setPageSize(QPageSize(QPageSize::A4));
            writer.setResolution(300);
            QPainter p(&writer);
            QFont font(QStringLiteral("Noto Sans CJK KR"));
            font.setPointSizeF(9);
            const qreal width = writer.width();
            // The four drawings are stacked by fractions of the page width so that none covers
            // another: the trend to 0.45, the empty trend from 0.5 to 0.6, the calendar from 0.65
            // to 1.15, the legend from 1.2.
            paint_mood_trend(p, QRectF(0, 0, width, width * 0.45), year, font);
            paint_mood_trend(p, QRectF(0, width * 0.5, width, width * 0.1), empty, font);
            paint_mood_calendar(p, QRectF(0, width * 0.65, width * 0.6, width * 0.5), 2024, 3, march, font);
            // The legend's height is asked for with the writer as device, since its 300 dpi makes
            // text take more units than on a screen.
            paint_mood_legend(p, QRectF(0, width * 1.2, width, mood_legend_height(width, font, &writer)), font);
        }
        // Simplifying turns line breaks and runs of spaces into single spaces, so phrases of
        // several words are found however the extracted text is broken up.
        const QString text = pdf_text(pdf).simplified();
        for (const QString& expected :
             {QStringLiteral("기운이 떨어질 때"), QStringLiteral("기운이 차오를 때"), QStringLiteral("2024년"),
              QStringLiteral("3월"), QStringLiteral("12월"), QStringLiteral("이 기간에는 기록된 기분 단어가 없어요."),
              QStringLiteral("2024년 3월"), QStringLiteral("31"), QStringLiteral("둘이 같은 날"),
              QStringLiteral("기분 단어 없는 기록")})
            QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" not in: ") + text));
        // No picture in it: the charts are drawn, not pasted in as bitmaps.
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!QString::fromLatin1(file.readAll()).contains(QRegularExpression(QStringLiteral("/Subtype\\s*/Image"))));
    }

private:
    // The directory goes away with the test object, and the database and the PDF with it. `path`
    // is set from it in initTestCase and stays the same afterwards.
    QTemporaryDir dir;
    QString path;
};

// The generated main also creates the application object, which the fonts and painting used above
// need.
QTEST_MAIN(TestMoodTrend)
#include "tst_mood_trend.moc"
