/*
 * Checks how a Period turns a kind and a reference date into query bounds, which notes
 * DatabaseManager then selects, and how the mood words in them are counted. initTestCase() writes
 * one diary for two users into a temporary folder, and the tests that share it only read it. Tests
 * that need other rows write their own files in the same folder. Functions ending in _data supply
 * rows of input and expected results, and QtTest runs the function of the same name once for each
 * row.
 */
#include "store/database_manager.h"
#include "support/diaries.h"
#include "support/raw_db.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// The ids that the first and second user added to a new diary file receive. The tests rely on that
// order instead of reading the result of add_user().
const qint64 CHILD = 1;
const qint64 SIBLING = 2;

// Saved out of date order on purpose: the queries must sort, not rely on the
// order rows were written.
const QStringList CHILD_DATES = {
    "2024-03-01", "2023-12-31", "0999-03-15", "2024-02-29", "2023-11-30", "2024-01-01",
    "9999-12-31", "2022-12-31", "2023-12-01", "1000-01-01", "2024-01-31", "0999-04-01",
    "2023-01-01", "2024-02-01", "0999-12-31",
};
// These dates fall in December 2023 and February 2024, months that are also queried for the child,
// so a query that ignored the user would return 2023-12-15 or 2024-02-10 as well. The list is
// already in date order and is compared without sorting.
const QStringList SIBLING_DATES = {"2023-12-15", "2024-02-10", "2024-02-29"};

QList<NoteData> notes_in(DatabaseManager& db, qint64 user, const Period& period)
{
    QList<NoteData> notes;
    db.for_each_filtered_note(user, period, [&](const NoteData& note) {
        notes.append(note);
        return true;
    });
    return notes;
}

QStringList dates_of(const QList<NoteData>& notes)
{
    QStringList dates;
    for (const NoteData& note : notes)
        dates << note.stored_date;
    return dates;
}

// Builds both tables from complete notes, as the yardstick for get_mood_statistics_filtered().
// Each word list is joined back into one text first because count_moods() takes the joined form
// and adds to the table it is given.
QPair<MoodCounts, MoodCounts> count_over_notes(const QList<NoteData>& notes)
{
    MoodCounts low;
    MoodCounts high;
    for (const NoteData& note : notes) {
        count_moods(low, join_moods(note.mood_low));
        count_moods(high, join_moods(note.mood_high));
    }
    return {low, high};
}

} // namespace

class TestPeriodQueries : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this once, before the first test. The date is also saved as the emotion text,
    // so a later test can tell that the text and the date it reads belong to the same row.
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        path = dir.filePath("periods.db");
        DatabaseManager db(path);
        QVERIFY(db.add_user("아이").has_value());
        QVERIFY(db.add_user("동생").has_value());
        for (const QString& date : CHILD_DATES)
            QVERIFY(save_over(db, CHILD, date, "엄마", date, "", "", NO_MOODS, NO_MOODS, std::nullopt));
        for (const QString& date : SIBLING_DATES)
            QVERIFY(save_over(db, SIBLING, date, "아빠", date, "", "", NO_MOODS, NO_MOODS, std::nullopt));
    }

    // The dates a period selects, for each kind around dates where the
    // calendar turns: month ends, a leap day, the year's first and last day,
    // years below 1000 and the last year four digits can write.
    void periodBounds_data()
    {
        // Kinds travel through the table as int and are cast back in periodBounds(). A day needs
        // one bound, a month or year its first day and the first day after it, and all time none.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QDate>("reference");
        QTest::addColumn<QStringList>("bounds");
        const int day = int(Period::Kind::Date);
        const int month = int(Period::Kind::Month);
        const int year = int(Period::Kind::Year);

        QTest::newRow("leap day") << day << QDate(2024, 2, 29) << QStringList{"2024-02-29"};
        QTest::newRow("day below year 1000") << day << QDate(999, 3, 5) << QStringList{"0999-03-05"};
        // The second bound is itself left out, so no month length is needed: February 2024 runs
        // from 2024-02-01 up to but not including 2024-03-01, with the 29th inside.
        QTest::newRow("leap february from its last day")
            << month << QDate(2024, 2, 29) << QStringList{"2024-02-01", "2024-03-01"};
        QTest::newRow("thirty days from the 30th")
            << month << QDate(2023, 11, 30) << QStringList{"2023-11-01", "2023-12-01"};
        QTest::newRow("december from new year's eve")
            << month << QDate(2023, 12, 31) << QStringList{"2023-12-01", "2024-01-01"};
        QTest::newRow("january from new year's day")
            << month << QDate(2024, 1, 1) << QStringList{"2024-01-01", "2024-02-01"};
        QTest::newRow("december below year 1000")
            << month << QDate(999, 12, 15) << QStringList{"0999-12-01", "1000-01-01"};
        // The true next month, "10000-01-01", sorts as text before "9999-12-01" and would leave
        // the range empty. Month 13 is no calendar date, but it sorts after "9999-12-31", so the
        // last day stays inside.
        QTest::newRow("the last december")
            << month << QDate(9999, 12, 31) << QStringList{"9999-12-01", "9999-13-01"};
        QTest::newRow("year from new year's eve")
            << year << QDate(2023, 12, 31) << QStringList{"2023-01-01", "2024-01-01"};
        QTest::newRow("leap year from its leap day")
            << year << QDate(2024, 2, 29) << QStringList{"2024-01-01", "2025-01-01"};
        QTest::newRow("the last year") << year << QDate(9999, 6, 15) << QStringList{"9999-01-01", "9999-13-01"};
        QTest::newRow("all time") << int(Period::Kind::All) << QDate(2024, 2, 29) << QStringList{};
    }

    void periodBounds()
    {
        QFETCH(int, kind);
        QFETCH(QDate, reference);
        QFETCH(QStringList, bounds);

        const PeriodRange range = Period(Period::Kind(kind), reference).range();
        QCOMPARE(range.params, bounds);
        // Each placeholder in the clause takes one entry of params, so the two counts must agree
        // for each kind; for all time both are zero.
        QCOMPARE(range.clause.count(QLatin1Char('?')), bounds.size());
    }

    void chooserWordsNameKinds_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("kind");
        QTest::newRow("date") << "date" << int(Period::Kind::Date);
        QTest::newRow("month") << "month" << int(Period::Kind::Month);
        QTest::newRow("year") << "year" << int(Period::Kind::Year);
        QTest::newRow("all") << "all" << int(Period::Kind::All);
        // Words are matched exactly, capitals included, and an unknown one widens to all time
        // instead of failing.
        QTest::newRow("unknown") << "week" << int(Period::Kind::All);
        QTest::newRow("another case") << "Month" << int(Period::Kind::All);
    }
    void chooserWordsNameKinds()
    {
        QFETCH(QString, mode);
        QFETCH(int, kind);
        const Period period = Period::from_mode(mode, QDate(2024, 2, 29));
        QCOMPARE(int(period.kind()), kind);
        QCOMPARE(period.reference(), QDate(2024, 2, 29));
    }

    void periodAroundNoDateSelectsNothing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("expected");
        QTest::newRow("date") << int(Period::Kind::Date) << 0;
        QTest::newRow("month") << int(Period::Kind::Month) << 0;
        QTest::newRow("year") << int(Period::Kind::Year) << 0;
        // A default QDate is invalid, so the three dated kinds match nothing. All time builds no
        // bounds from the date and still finds all 15 notes of the child.
        QTest::newRow("all time needs no date") << int(Period::Kind::All) << int(CHILD_DATES.size());
    }
    void periodAroundNoDateSelectsNothing()
    {
        QFETCH(int, kind);
        QFETCH(int, expected);
        DatabaseManager db(path);
        QCOMPARE(db.count_filtered_notes(CHILD, Period(Period::Kind(kind), QDate())), expected);
    }

    void periodSelectsItsNotesInDateOrder_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("december ends at the next new year")
            << "month" << "2023-12-15" << QStringList{"2023-12-01", "2023-12-31"};
        QTest::newRow("leap february keeps the 29th, drops march 1st")
            << "month" << "2024-02-10" << QStringList{"2024-02-01", "2024-02-29"};
        QTest::newRow("month below ten")
            << "month" << "2024-01-05" << QStringList{"2024-01-01", "2024-01-31"};
        // The diary also holds 2022-12-31 and 2024-01-01, one day outside on either side, so a
        // bound that is off by one shows up here.
        QTest::newRow("year keeps its first and last day")
            << "year" << "2023-06-01"
            << QStringList{"2023-01-01", "2023-11-30", "2023-12-01", "2023-12-31"};
        QTest::newRow("year below 1000 is padded")
            << "year" << "0999-03-15" << QStringList{"0999-03-15", "0999-04-01", "0999-12-31"};
        QTest::newRow("month below year 1000 is padded")
            << "month" << "0999-03-15" << QStringList{"0999-03-15"};
        QTest::newRow("december below year 1000 rolls into 1000")
            << "month" << "0999-12-01" << QStringList{"0999-12-31"};
        QTest::newRow("the last year of the calendar")
            << "year" << "9999-01-01" << QStringList{"9999-12-31"};
        QTest::newRow("the last december of the calendar")
            << "month" << "9999-12-01" << QStringList{"9999-12-31"};
        QTest::newRow("date with a note") << "date" << "2024-02-29" << QStringList{"2024-02-29"};
        QTest::newRow("date without a note") << "date" << "2024-02-28" << QStringList{};
        QTest::newRow("month without notes") << "month" << "2024-05-01" << QStringList{};

        QStringList all = CHILD_DATES;
        all.sort();
        QTest::newRow("all") << "all" << "2024-02-10" << all;
        QTest::newRow("unknown mode means all") << "week" << "2024-02-10" << all;
    }

    void periodSelectsItsNotesInDateOrder()
    {
        QFETCH(QString, mode);
        QFETCH(QString, date);
        QFETCH(QStringList, expected);

        DatabaseManager db(path);
        const Period period = Period::from_mode(mode, day_of(date));
        const QList<NoteData> notes = notes_in(db, CHILD, period);
        QCOMPARE(dates_of(notes), expected);
        for (const NoteData& note : notes) {
            // Both users have a note on 2024-02-29, and the dates alone could not tell them apart.
            // Only the child's notes name this observer.
            QCOMPARE(note.observer, QStringLiteral("엄마"));
            QCOMPARE(note.emotion, note.stored_date);
            QCOMPARE(note.date, day_of(note.stored_date));
        }
        QCOMPARE(db.count_filtered_notes(CHILD, period), expected.size());
    }

    void allLeavesOtherUsersOut()
    {
        DatabaseManager db(path);
        const Period all(Period::Kind::All, QDate(2024, 2, 10));
        QCOMPARE(dates_of(notes_in(db, SIBLING, all)), SIBLING_DATES);
        QVERIFY(notes_in(db, 3, all).isEmpty());
    }

    void wordsAreMetInDateOrder()
    {
        DatabaseManager db(dir.filePath("first-met.db"));
        db.add_user("아이");
        // The 2nd is saved before the 1st: date order, not save order, decides.
        QVERIFY(save_over(db, 1, "2024-05-02", "", "", "", "", {"슬픈", "피곤한"}, {"기쁜"}, std::nullopt));
        QVERIFY(save_over(db, 1, "2024-05-01", "", "", "", "", {"피곤한"}, {"행복한", "기쁜"}, std::nullopt));

        const auto [low, high] = db.get_mood_statistics_filtered(1, Period(Period::Kind::Month, QDate(2024, 5, 1)));
        // Read by date, the 1st brings 피곤한, then the 2nd adds 슬픈 and raises 피곤한 to 2. Save order
        // would meet 슬픈 first.
        QCOMPARE(low, (MoodCounts{{"피곤한", 2}, {"슬픈", 1}}));
        QCOMPARE(high, (MoodCounts{{"행복한", 1}, {"기쁜", 2}}));
    }

    void storedWordsAreCountedAsTheyAre_data()
    {
        QTest::addColumn<QVariant>("stored_low");
        QTest::addColumn<MoodCounts>("expected");

        // An empty text means no words, not one empty word, and NULL counts the same. Any other
        // text is split at each comma: "슬픈,,슬픈" has three parts with an empty one in the middle,
        // and a lone comma has two empty parts.
        QTest::newRow("empty text") << QVariant(QString("")) << MoodCounts{};
        QTest::newRow("NULL") << QVariant() << MoodCounts{};
        QTest::newRow("two commas in a row")
            << QVariant(QString("슬픈,,슬픈")) << MoodCounts{{"슬픈", 2}, {"", 1}};
        QTest::newRow("a lone comma") << QVariant(QString(",")) << MoodCounts{{"", 2}};
        QTest::newRow("words outside the vocabulary")
            << QVariant(QString("배고픈,슬픈,배고픈")) << MoodCounts{{"배고픈", 2}, {"슬픈", 1}};
        QTest::newRow("no trimming") << QVariant(QString("슬픈, 슬픈")) << MoodCounts{{"슬픈", 1}, {" 슬픈", 1}};
    }

    void storedWordsAreCountedAsTheyAre()
    {
        QFETCH(QVariant, stored_low);
        QFETCH(MoodCounts, expected);

        // Each row gets its own file, named after its data tag, so earlier inserts cannot add to
        // the counts. Opening and closing a DatabaseManager first creates the notes table that the
        // raw insert needs.
        const QString file = dir.filePath(QString("stored-%1.db").arg(QTest::currentDataTag()));
        { DatabaseManager db(file); }
        {
            RawDb raw(file);
            QVERIFY(raw.run("INSERT INTO notes (user_id, date, mood_low, mood_high) VALUES (?, ?, ?, ?)",
                            {qint64(1), QString("2024-05-01"), stored_low, QString("")}));
        }
        DatabaseManager db(file);
        const auto [low, high] = db.get_mood_statistics_filtered(1, Period(Period::Kind::All, QDate(2024, 5, 1)));
        QCOMPARE(low, expected);
        QVERIFY(high.isEmpty());
    }

    void emptyPeriodGivesTwoEmptyTables()
    {
        DatabaseManager db(path);
        const auto [low, high] = db.get_mood_statistics_filtered(CHILD, Period(Period::Kind::Month, QDate(2024, 5, 1)));
        QVERIFY(low.isEmpty());
        QVERIFY(high.isEmpty());
    }

    // The statistics run their own, lighter query; they must still count
    // exactly the notes that the export would write.
    void statisticsEqualCountingOverTheNotes_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("date");

        QTest::newRow("date") << "date" << "2023-03-18";
        QTest::newRow("month") << "month" << "2023-03-18";
        QTest::newRow("december") << "month" << "2023-12-01";
        QTest::newRow("year") << "year" << "2023-03-18";
        QTest::newRow("all") << "all" << "2023-03-18";
        QTest::newRow("empty month") << "month" << "2030-01-01";
    }

    void statisticsEqualCountingOverTheNotes()
    {
        QFETCH(QString, mode);
        QFETCH(QString, date);

        const QString file = dir.filePath("mixed.db");
        // The first row to run writes the diary and later rows reuse it. The check must come
        // before the DatabaseManager below, because opening one creates the file, and an empty
        // diary would then pass for a written one.
        if (!QFile::exists(file))
            write_mixed_diary(file);
        DatabaseManager db(file);
        const Period period = Period::from_mode(mode, day_of(date));
        const auto expected = count_over_notes(notes_in(db, CHILD, period));
        const auto actual = db.get_mood_statistics_filtered(CHILD, period);
        QCOMPARE(actual.first, expected.first);
        QCOMPARE(actual.second, expected.second);
        // Two empty tables would also compare equal, so rows covering several notes must find
        // words. The single date is exempt because its high moods are set to NULL, and 2030 lies
        // after the last note.
        if (mode != "date" && !date.startsWith("2030"))
            QVERIFY(!actual.first.isEmpty() && !actual.second.isEmpty());
    }

private:
    // Two years of notes for two users, saved in a shuffled order, with photos,
    // stray words, empty and NULL mood texts.
    static void write_mixed_diary(const QString& file)
    {
        DatabaseManager db(file);
        db.add_user("아이");
        db.add_user("동생");
        const QStringList low_words = {"슬픈", "피곤한", "외로운", "화나는", "배고픈", ""};
        const QStringList high_words = {"기쁜", "행복한", "설레는", "차분한", "신나는"};
        const QByteArray photo(4096, '\x89');
        QList<int> order;
        for (int i = 0; i < 730; i += 5)
            order << i;
        // The swaps follow fixed arithmetic, not a random source, so each run saves the 146 days
        // in the same order and a failure can be repeated.
        for (int i = 0; i < order.size(); ++i)
            order.swapItemsAt(i, (i * 7919 + 13) % order.size());
        for (int i : order) {
            const QString day = QDate(2022, 6, 1).addDays(i).toString("yyyy-MM-dd");
            QStringList low;
            QStringList high;
            // Gives zero to three words, three places apart in a list of six, so a third word
            // repeats the first: day 15 gets 화나는, 슬픈, 화나는. Day 25 gets just the empty word.
            for (int k = 0; k < (i % 4); ++k)
                low << low_words.at((i * 5 + k * 3) % low_words.size());
            for (int k = 0; k < (i % 3); ++k)
                high << high_words.at((i * 3 + k) % high_words.size());
            const auto photo_data = i % 2 ? std::optional<QByteArray>(photo) : std::nullopt;
            QVERIFY(save_over(db, CHILD, day, "엄마", "", "", "", low, high, photo_data));
            // The sibling has the same days with low and high words exchanged, so mixing up the
            // users changes the counts.
            QVERIFY(save_over(db, SIBLING, day, "아빠", "", "", "", high, low, std::nullopt));
        }
        RawDb raw(file);
        // The updates need the rows in place, so they follow the saves. Both dates lie on the
        // five-day grid: 2023-03-18 is day 290 and 2023-03-03 is day 275.
        QVERIFY(raw.exec("UPDATE notes SET mood_high = NULL WHERE date = '2023-03-18' AND user_id = 1"));
        QVERIFY(raw.exec("UPDATE notes SET mood_low = '피곤한,,슬픈' WHERE date = '2023-03-03'"));
    }

    QTemporaryDir dir;
    QString path;
};

// No test here opens a window, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(TestPeriodQueries)
#include "tst_period_queries.moc"
