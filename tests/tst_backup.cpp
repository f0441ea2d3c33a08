// Automatic copies and copies on request: made once a day, equal to the
// diary, kept by the retention rules, never half a copy under a real name,
// and never at the cost of a save or of the diary itself.
#include "store/diary_backup.h"
#include "store/file_sync.h"
#include "support/backups.h"
#include "support/diaries.h"
#include "support/faulty_vfs.h"
#include "support/files.h"
#include "support/mounts.h"
#include "support/raw_db.h"
#include "support/read_only.h"

#include <QProcess>
#include <QStorageInfo>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <limits>

#include <sys/stat.h>

namespace {

const QDateTime MORNING(QDate(2026, 12, 15), QTime(9, 30));

// The name of the morning copy of `day`, in a run of one copy a day from `first`.
QString day_name(const QDate& day, const QDate& first)
{
    return QStringLiteral("DoranDiary-%1-0930-%2번.db")
        .arg(day.toString(QStringLiteral("yyyy-MM-dd")))
        .arg(first.daysTo(day) + 1);
}

QStringList day_names(const QList<QDate>& days, const QDate& first)
{
    QStringList names;
    for (const QDate& day : days)
        names << day_name(day, first);
    names.sort();
    return names;
}

void save_extra_note(const QString& diary, const QString& date, const QString& text)
{
    DatabaseManager db(diary);
    QVERIFY(save_over(db, 1, date, FIXTURE_OBSERVER, text, QString(), QString(), {}, {}, noise(30'000, 99)));
}

// Takes up to `bytes` of the disk with a file written, not merely sized:
// a sparse file takes no room.
void fill_disk(const QString& path, qint64 bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    const QByteArray block(64 * 1024, 'x');
    while (bytes > 0 && f.write(block.constData(), qMin<qint64>(bytes, block.size())) > 0)
        bytes -= block.size();
    f.flush();
    ::fsync(f.handle());
}

} // namespace

class TestBackup : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        diary = dir->filePath(QStringLiteral("DoranDiary.db"));
        folder = dir->filePath(QStringLiteral("백업"));
    }

    void dailyCopyIsMadeOnceADayAndEqualsTheDiary()
    {
        make_diary(diary);
        DiaryBackup backup(diary);
        const BackupOutcome first = backup.make_daily_copy(MORNING);
        QCOMPARE(int(first.status), int(BackupStatus::Done));
        QCOMPARE(first.path, QDir(folder).filePath(QStringLiteral("DoranDiary-2026-12-15-0930-1번.db")));
        QCOMPARE(integrity_of(first.path), QStringLiteral("ok"));
        const QList<QVariantList> at_copy = all_notes(diary);
        QCOMPARE(all_notes(first.path), at_copy);
        QCOMPARE(RawDb(first.path).rows("SELECT * FROM users"), RawDb(diary).rows("SELECT * FROM users"));
        QCOMPARE(RawDb(first.path).rows("PRAGMA journal_mode").value(0).value(0).toString(), QStringLiteral("delete"));

        // Later that day the diary changes, but the day has its copy.
        save_extra_note(diary, QStringLiteral("2026-12-15"), QStringLiteral("저녁에 쓴 글"));
        const BackupOutcome evening = backup.make_daily_copy(MORNING.addSecs(9 * 3600));
        QCOMPARE(int(evening.status), int(BackupStatus::NotDue));
        QCOMPARE(finished_copies(folder), QStringList{QStringLiteral("DoranDiary-2026-12-15-0930-1번.db")});
        QCOMPARE(all_notes(first.path), at_copy);

        const BackupOutcome next_day = backup.make_daily_copy(MORNING.addDays(1));
        QCOMPARE(int(next_day.status), int(BackupStatus::Done));
        QCOMPARE(all_notes(next_day.path), all_notes(diary));
        QVERIFY(all_notes(next_day.path) != at_copy);
        // Nothing but the two copies: no unfinished file, no lock.
        QCOMPARE(entries(folder), (QStringList{QStringLiteral("DoranDiary-2026-12-15-0930-1번.db"),
                                               QStringLiteral("DoranDiary-2026-12-16-0930-2번.db")}));
    }

    void copiesCarryTheDiarysName()
    {
        const QString family = dir->filePath(QStringLiteral("가족 일기.db"));
        make_diary(family);
        make_diary(diary);
        QCOMPARE(int(DiaryBackup(family).make_daily_copy(MORNING).status), int(BackupStatus::Done));
        // The other diary in the same folder has no copy of that day yet.
        QCOMPARE(int(DiaryBackup(diary).make_daily_copy(MORNING).status), int(BackupStatus::Done));
        QCOMPARE(finished_copies(folder), (QStringList{QStringLiteral("DoranDiary-2026-12-15-0930-1번.db"),
                                                       QStringLiteral("가족 일기-2026-12-15-0930-1번.db")}));
        QCOMPARE(DiaryBackup(diary).names().on_request(MORNING.date()), QStringLiteral("DoranDiary-백업-2026-12-15.db"));
    }

    // Day by day through five weeks and a half, with the clock set for each
    // backup: what stays in the end is exactly what the rules promise, and
    // at no point is today's copy or yesterday's missing.
    void retentionAcrossAMonth_data()
    {
        QTest::addColumn<int>("size_factor");
        QTest::addColumn<QStringList>("kept");
        // From Monday 2 November to Wednesday 9 December: the seven days to
        // 9 December, and the Sundays that end the four weeks before the
        // current one (6 December is among the seven days already).
        const QList<QDate> seven_days = {QDate(2026, 12, 3), QDate(2026, 12, 4), QDate(2026, 12, 5),
                                         QDate(2026, 12, 6), QDate(2026, 12, 7), QDate(2026, 12, 8),
                                         QDate(2026, 12, 9)};
        const QDate first(2026, 11, 2);
        QTest::newRow("room for every copy")
            << 100
            << day_names(QList<QDate>{QDate(2026, 11, 15), QDate(2026, 11, 22), QDate(2026, 11, 29)} + seven_days, first);
        // Each copy is as large as the diary: three of them fill the budget.
        QTest::newRow("three times the diary's size")
            << 3 << day_names({QDate(2026, 12, 7), QDate(2026, 12, 8), QDate(2026, 12, 9)}, first);
        // Less than two copies' worth: the newest two all the same.
        QTest::newRow("budget below two copies") << 1 << day_names({QDate(2026, 12, 8), QDate(2026, 12, 9)}, first);
    }

    void retentionAcrossAMonth()
    {
        QFETCH(int, size_factor);
        QFETCH(QStringList, kept);
        make_diary(diary);
        BackupSettings settings;
        settings.retention.size_factor = size_factor;
        DiaryBackup backup(diary, settings);
        const QDate first(2026, 11, 2);
        for (QDate day = first; day <= QDate(2026, 12, 9); day = day.addDays(1)) {
            const BackupOutcome outcome = backup.make_daily_copy(QDateTime(day, QTime(9, 30)));
            QCOMPARE(int(outcome.status), int(BackupStatus::Done));
            const QStringList present = finished_copies(folder);
            QVERIFY(present.contains(day_name(day, first)));
            if (day > first)
                QVERIFY2(present.contains(day_name(day.addDays(-1), first)), qPrintable(day.toString()));
            QVERIFY(present.size() <= 11);
        }
        QCOMPARE(finished_copies(folder), kept);
    }

    // The rules on their own, where sizes and odd histories are easy to set.
    void retentionRules_data()
    {
        QTest::addColumn<QList<QDate>>("days");
        // The copies' numbers, in the order they were made; none: names
        // of an earlier version, without one.
        QTest::addColumn<QList<int>>("numbers");
        QTest::addColumn<QList<qint64>>("sizes");
        QTest::addColumn<qint64>("diary_size");
        QTest::addColumn<QList<QDate>>("kept");
        const QDate today(2026, 12, 9); // a Wednesday
        // Used now and then: the last seven copies stay, however old.
        QList<QDate> sparse;
        for (int k = 0; k < 10; ++k)
            sparse << today.addDays(-20 * k);
        QTest::newRow("a copy every twenty days")
            << sparse << QList<int>() << QList<qint64>(10, 1) << qint64(100) << sparse.mid(0, 7);
        // A diary that grew: the small old copies fit beside the big new ones.
        QTest::newRow("old copies smaller than the diary")
            << QList<QDate>{today, today.addDays(-1), today.addDays(-2), today.addDays(-10), today.addDays(-17)}
            << QList<int>() << QList<qint64>{100, 100, 60, 30, 20} << qint64(100)
            << QList<QDate>{today, today.addDays(-1), today.addDays(-2), today.addDays(-10)};
        QTest::newRow("a copy larger than the whole budget")
            << QList<QDate>{today, today.addDays(-1), today.addDays(-2)} << QList<int>()
            << QList<qint64>{500, 500, 1} << qint64(100) << QList<QDate>{today, today.addDays(-1)};
        // Beyond the seven days, each earlier week keeps its newest copy; a
        // week without one keeps nothing, and a fifth week back is let go.
        QList<QDate> week_days;
        for (int k = 1; k <= 7; ++k)
            week_days << today.addDays(-k);
        QTest::newRow("weeks with gaps")
            << week_days + QList<QDate>{today.addDays(-13), today.addDays(-15), today.addDays(-21),
                                        today.addDays(-22), today.addDays(-37)}
            << QList<int>() << QList<qint64>(12, 1) << qint64(100)
            << week_days + QList<QDate>{today.addDays(-13), today.addDays(-21)};

        // Clocks set wrong. The copy made last (the highest number) and the
        // one before it stay whatever their dates; a copy dated after today
        // is old.
        const QDate ahead(2099, 3, 1);
        QTest::newRow("the copy before the new one is dated in the future")
            << QList<QDate>{today.addDays(-8), today.addDays(-7), ahead, today} << QList<int>{1, 2, 3, 4}
            << QList<qint64>(4, 100) << qint64(100) << QList<QDate>{today.addDays(-7), ahead, today};
        QTest::newRow("copies dated in the future, made before the last three")
            << QList<QDate>{ahead, ahead.addDays(1), today.addDays(-2), today.addDays(-1), today}
            << QList<int>{1, 2, 3, 4, 5} << QList<qint64>(5, 1) << qint64(100)
            << QList<QDate>{today.addDays(-2), today.addDays(-1), today};
        const QDate behind(2000, 1, 1);
        QTest::newRow("copies dated years back, made last before today's")
            << QList<QDate>{today.addDays(-4), today.addDays(-3), behind, behind.addDays(1), today}
            << QList<int>{1, 2, 3, 4, 5} << QList<qint64>(5, 100) << qint64(100)
            << QList<QDate>{behind, behind.addDays(1), today};
        // An earlier version's names count as made before any numbered one,
        // even the one dated today.
        QTest::newRow("names without a number")
            << QList<QDate>{today, ahead, today.addDays(-2), today.addDays(-1)} << QList<int>{0, 0, 1, 2}
            << QList<qint64>(4, 100) << qint64(100) << QList<QDate>{today, today.addDays(-2), today.addDays(-1)};
    }

    void retentionRules()
    {
        QFETCH(QList<QDate>, days);
        QFETCH(QList<int>, numbers);
        QFETCH(QList<qint64>, sizes);
        QFETCH(qint64, diary_size);
        QFETCH(QList<QDate>, kept);
        QList<StoredCopy> copies;
        for (int i = 0; i < days.size(); ++i)
            copies.append({QStringLiteral("/b/%1").arg(i), QDateTime(days.at(i), QTime(9, 30)), sizes.at(i),
                           numbers.value(i)});
        const QList<StoredCopy> doomed = copies_to_delete(copies, QDate(2026, 12, 9), diary_size, RetentionRules{});
        QList<QDate> remaining = days;
        for (const StoredCopy& copy : doomed)
            remaining.removeOne(copy.taken.date());
        std::sort(remaining.begin(), remaining.end());
        std::sort(kept.begin(), kept.end());
        QCOMPARE(remaining, kept);
    }

    // The computer's clock jumps to 2099 for a few days and back, later to
    // 2000 and back, as a dead clock battery or a second system on the
    // machine makes it, over copies an earlier version named without a
    // number. Every day's copy holds the diary as it was saved and stays,
    // with the one made before it; once the clock has been right for two
    // weeks, what was dated wrong has gone like any old copy.
    void wrongClockNeverCostsTheNewCopy_data()
    {
        QTest::addColumn<int>("size_factor");
        QTest::addColumn<QDate>("first_kept");
        QTest::newRow("three times the diary's size") << 3 << QDate(2026, 12, 25);
        // The last seven days and the Sunday before them. On the days in
        // 2000 every copy dated later counted as old, and only the newest
        // two stayed: the copies of earlier weeks went then.
        QTest::newRow("room for every copy") << 100 << QDate(2026, 12, 20);
    }

    void wrongClockNeverCostsTheNewCopy()
    {
        QFETCH(int, size_factor);
        QFETCH(QDate, first_kept);
        make_diary(diary);
        QDir().mkpath(folder);
        for (const char* earlier : {"DoranDiary-2026-10-30-0930.db", "DoranDiary-2098-05-05-0930.db"})
            QVERIFY(QFile::copy(diary, QDir(folder).filePath(QLatin1String(earlier))));

        QList<QDate> clock;
        const auto days_from = [&clock](const QDate& first, int days) {
            for (int i = 0; i < days; ++i)
                clock << first.addDays(i);
        };
        days_from(QDate(2026, 11, 2), 21);
        days_from(QDate(2099, 3, 1), 3);
        // Back on the day of the last copy made by the right clock: that
        // copy is older than the three since, so the day's copy is due.
        days_from(QDate(2026, 11, 22), 21);
        days_from(QDate(2000, 1, 1), 2);
        days_from(QDate(2026, 12, 14), 14);

        BackupSettings settings;
        settings.retention.size_factor = size_factor;
        DiaryBackup backup(diary, settings);
        QString last_made;
        for (int round = 0; round < clock.size(); ++round) {
            const QDateTime now(clock.at(round), QTime(9, 30));
            const QString when = QStringLiteral("round %1, %2").arg(round).arg(now.toString(Qt::ISODate));
            save_extra_note(diary, QStringLiteral("2026-01-01"), QStringLiteral("%1번째 저장").arg(round));
            QVERIFY2(!backup.made_on(now.date()), qPrintable(when));
            const BackupOutcome made = backup.make_daily_copy(now);
            QVERIFY2(made.status == BackupStatus::Done, qPrintable(when + QLatin1Char(' ') + made.reason));
            QVERIFY2(QFileInfo::exists(made.path), qPrintable(when));
            QCOMPARE(all_notes(made.path), all_notes(diary));
            QCOMPARE(backup.automatic_copies().first().path, made.path);
            if (!last_made.isEmpty())
                QVERIFY2(QFileInfo::exists(last_made), qPrintable(when));
            QVERIFY(backup.made_on(now.date()));
            QCOMPARE(int(backup.make_daily_copy(now.addSecs(3600)).status), int(BackupStatus::NotDue));
            last_made = made.path;
        }
        QList<QDate> left;
        for (const StoredCopy& copy : backup.automatic_copies())
            left.prepend(copy.taken.date());
        QList<QDate> expected;
        for (QDate day = first_kept; day <= clock.last(); day = day.addDays(1))
            expected << day;
        QCOMPARE(left, expected);
    }

    void listsCopiesWithTheirNotes()
    {
        make_diary(diary);
        DiaryBackup backup(diary);
        QCOMPARE(int(backup.make_daily_copy(MORNING.addDays(-1)).status), int(BackupStatus::Done));
        save_extra_note(diary, QStringLiteral("2001-01-01"), QStringLiteral("하나 더"));
        QCOMPARE(int(backup.make_daily_copy(MORNING).status), int(BackupStatus::Done));
        // Files in the folder that are not this diary's copies stay unlisted.
        write_file(QDir(folder).filePath(QStringLiteral("DoranDiary-백업-2026-12-01.db")), "x");
        write_file(QDir(folder).filePath(QStringLiteral("DoranDiary-2026-12-01-0930.db.part")), "x");
        write_file(QDir(folder).filePath(QStringLiteral("DoranDiaryX-2026-12-01-0930.db")), "x");
        write_file(QDir(folder).filePath(QStringLiteral("DoranDiary-2026-12-01-093.db")), "x");
        write_file(QDir(folder).filePath(QStringLiteral("DoranDiary-2026-12-01-0930-복원-전.db")), "not a diary");

        const QList<BackupEntry> listed = backup.list_copies();
        QCOMPARE(listed.size(), 3);
        QCOMPARE(listed.at(0).taken, MORNING);
        QCOMPARE(listed.at(0).notes, 4);
        QCOMPARE(listed.at(0).size, QFileInfo(listed.at(0).path).size());
        QCOMPARE(listed.at(1).taken, MORNING.addDays(-1));
        QCOMPARE(listed.at(1).notes, 3);
        QCOMPARE(int(listed.at(2).kind), int(BackupEntry::Kind::BeforeRestore));
        QCOMPARE(listed.at(2).notes, -1);
    }

    // A save never waits for the whole copy: the copy reads a few pages at a
    // time and starts again when the diary changed, so it ends as the diary
    // after the last save.
    void saveDuringRunningBackupSucceeds()
    {
        make_large_diary(diary, 60, 60'000);
        BackupSettings settings;
        settings.copy.pages_per_step = 1;
        settings.copy.max_restarts = 1000;
        DiaryBackup backup(diary, settings);
        QSemaphore started;
        std::atomic<bool> running{true};
        std::atomic<int> steps{0};
        BackupOutcome outcome;
        std::unique_ptr<QThread> worker(QThread::create([&] {
            outcome = backup.make_daily_copy(MORNING, [&](qint64, qint64) {
                if (steps++ == 0)
                    started.release();
                return true;
            });
            running = false;
        }));
        worker->start();
        QVERIFY(started.tryAcquire(1, 10'000));

        DatabaseManager db(diary);
        int saved_while_copying = 0;
        for (int i = 0; i < 8; ++i) {
            const bool was_running = running;
            QVERIFY(save_over(db, 1, QStringLiteral("2026-12-%1").arg(i + 10), FIXTURE_OBSERVER,
                                 QStringLiteral("복사 중에 쓴 글 %1").arg(i), QString(), QString(), {}, {},
                                 noise(40'000, quint32(i))));
            if (was_running && running)
                ++saved_while_copying;
        }
        QVERIFY(worker->wait(60'000));
        QCOMPARE(int(outcome.status), int(BackupStatus::Done));
        QVERIFY2(saved_while_copying > 0, "the copy was over before the first save");
        QCOMPARE(all_notes(outcome.path), all_notes(diary));
        QCOMPARE(integrity_of(outcome.path), QStringLiteral("ok"));
    }

    void fullDiskSkipsTheCopyAndLosesNothing_data()
    {
        QTest::addColumn<QString>("how");
        // The check before the copy finds too little room.
        QTest::newRow("too little room to start") << QStringLiteral("room");
        // Another program fills the disk while the copy is written.
        QTest::newRow("disk fills while copying") << QStringLiteral("fills");
        // SQLite is told the disk is full (no mount needed).
        QTest::newRow("full as SQLite sees it") << QStringLiteral("vfs");
    }

    void fullDiskSkipsTheCopyAndLosesNothing()
    {
        QFETCH(QString, how);
        QString where = dir->path();
        std::unique_ptr<ImageDisk> disk;
        if (how != QLatin1String("vfs")) {
            if (geteuid() != 0 || !QFileInfo::exists(QStringLiteral("/dev/loop-control")))
                QSKIP("needs root and loop devices");
            if (!ImageDisk::format(dir->filePath(QStringLiteral("disk.img")), 24))
                QSKIP("cannot make an ext4 image here (mkfs.ext4 missing)");
            where = dir->filePath(QStringLiteral("disk"));
            disk = std::make_unique<ImageDisk>(dir->filePath(QStringLiteral("disk.img")), where);
            if (!disk->mounted())
                QSKIP("cannot mount a loop device here");
        }
        diary = where + QStringLiteral("/DoranDiary.db");
        folder = where + QStringLiteral("/백업");
        make_large_diary(diary, 25, 200'000); // about 5 MB
        BackupSettings settings;
        settings.free_space_margin = 0;
        DiaryBackup backup(diary, settings);
        const BackupOutcome yesterday = backup.make_daily_copy(MORNING.addDays(-1));
        QCOMPARE(int(yesterday.status), int(BackupStatus::Done));
        const QByteArray diary_before = file_bytes(diary);
        const QByteArray copy_before = file_bytes(yesterday.path);

        QString filler = where + QStringLiteral("/filler");
        CopyProgress fill_up;
        std::unique_ptr<FaultyVfs::Installed> faulty;
        if (how == QLatin1String("room")) {
            // Leaves a little less than the diary free.
            fill_disk(filler, QStorageInfo(where).bytesAvailable() - QFileInfo(diary).size() + 100'000);
        } else if (how == QLatin1String("fills")) {
            fill_up = [&](qint64 done, qint64) {
                if (done > 0 && !QFileInfo::exists(filler))
                    fill_disk(filler, std::numeric_limits<qint64>::max());
                return true;
            };
        } else {
            faulty = std::make_unique<FaultyVfs::Installed>();
            FaultyVfs::set_free_bytes(1'000'000);
        }

        const BackupOutcome today = backup.make_daily_copy(MORNING, fill_up);
        faulty.reset();
        QCOMPARE(int(today.status), int(BackupStatus::NotEnoughSpace));
        QVERIFY2(today.reason.startsWith(QStringLiteral("저장 공간이 부족합니다")), qPrintable(today.reason));
        QCOMPARE(finished_copies(folder), QStringList{QFileInfo(yesterday.path).fileName()});
        QCOMPARE(unfinished_files(folder), QStringList());
        QCOMPARE(file_bytes(diary), diary_before);
        QCOMPARE(file_bytes(yesterday.path), copy_before);

        // Once there is room again, saving and the day's copy both work.
        QFile::remove(filler);
        save_extra_note(diary, QStringLiteral("2026-12-15"), QStringLiteral("공간이 생긴 뒤"));
        QCOMPARE(int(backup.make_daily_copy(MORNING.addSecs(60)).status), int(BackupStatus::Done));
    }

    void leftoversOfAnInterruptedCopyAreRemoved()
    {
        make_diary(diary);
        QDir().mkpath(folder);
        const QString mine = BackupNames::partial_suffix();
        // This user's, and those of an earlier version, which named no user.
        const QStringList ours = {QStringLiteral("DoranDiary-2026-12-14-0930-7번.db") + mine,
                                  QStringLiteral("DoranDiary-2026-12-14-0930-7번.db") + mine + QStringLiteral("-journal"),
                                  QStringLiteral("DoranDiary-2026-12-10-2200-6번-복원-전.db") + mine,
                                  QStringLiteral("DoranDiary-2026-12-14-0930.db.part"),
                                  QStringLiteral("DoranDiary-2026-12-14-0930.db.part-journal"),
                                  QStringLiteral("DoranDiary-2026-12-10-2200-복원-전.db.part")};
        // Another diary's, another user's (which may be writing it now), and a stranger's.
        const QStringList others = {QStringLiteral("가족-2026-12-14-0930-2번.db") + mine,
                                    QStringLiteral("DoranDiary-2026-12-14-0930-7번.db.4242.part"),
                                    QStringLiteral("사진.part")};
        for (const QString& name : ours + others)
            write_file(QDir(folder).filePath(name), "반쯤 쓴 복사본");
        write_file(diary + mine, "반쯤 쓴 복원");
        write_file(diary + QStringLiteral(".part"), "예전 판이 반쯤 쓴 복원");

        QCOMPARE(int(DiaryBackup(diary).make_daily_copy(MORNING).status), int(BackupStatus::Done));
        QStringList expected = others;
        expected << QStringLiteral("DoranDiary-2026-12-15-0930-1번.db");
        expected.sort();
        QCOMPARE(entries(folder), expected);
        QVERIFY(!QFileInfo::exists(diary + mine));
        QVERIFY(!QFileInfo::exists(diary + QStringLiteral(".part")));
    }

    void anotherCopyOfTheProgramAtWork()
    {
        make_diary(diary);
        QDir().mkpath(folder);
        DiaryBackup backup(diary);
        ExclusiveLock other(backup.names().lock_file());
        QVERIFY(other.try_lock());
        const QString unfinished = QDir(folder).filePath(QStringLiteral("DoranDiary-2026-12-15-0929.db.part"));
        write_file(unfinished, "다른 창이 쓰는 중");
        QCOMPARE(int(backup.make_daily_copy(MORNING).status), int(BackupStatus::Busy));
        // Its unfinished copy is its own business.
        QVERIFY(QFileInfo::exists(unfinished));
        other.unlock();
        QCOMPARE(int(backup.make_daily_copy(MORNING).status), int(BackupStatus::Done));
    }

    // Names that mean something to a pattern, or that begin like the name
    // of another diary in the folder: each diary finds exactly its own
    // copies, and its clean-up leaves the other's files alone, its
    // unfinished copy and lock included.
    void oddNamesKeepTheirCopiesApart_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("neighbour");
        QTest::newRow("brackets") << QStringLiteral("일기 [2026].db") << QStringLiteral("일기 2.db");
        QTest::newRow("a star") << QStringLiteral("일기*.db") << QStringLiteral("일기 둘째.db");
        QTest::newRow("a question mark") << QStringLiteral("일기?.db") << QStringLiteral("일기1.db");
        QTest::newRow("spaces") << QStringLiteral("우리 가족 일기.db") << QStringLiteral("우리 가족.db");
        QTest::newRow("the other's name begins with this one")
            << QStringLiteral("DoranDiary.db") << QStringLiteral("DoranDiary-둘째.db");
        QTest::newRow("this name begins with the other's")
            << QStringLiteral("DoranDiary-둘째.db") << QStringLiteral("DoranDiary.db");
        QTest::newRow("the other is named like a copy")
            << QStringLiteral("DoranDiary.db") << QStringLiteral("DoranDiary-2026-12-14-0930.db");
    }

    void oddNamesKeepTheirCopiesApart()
    {
        QFETCH(QString, name);
        QFETCH(QString, neighbour);
        const QString ours = dir->filePath(name);
        const QString theirs = dir->filePath(neighbour);
        make_diary(ours);
        make_diary(theirs);
        save_extra_note(theirs, QStringLiteral("2026-01-01"), QStringLiteral("다른 일기"));
        const DiaryBackup other(theirs);
        QCOMPARE(int(other.make_daily_copy(MORNING.addDays(-1)).status), int(BackupStatus::Done));
        // The other diary's copy is being written right now.
        const QString their_partial = other.names().automatic(MORNING, 2) + BackupNames::partial_suffix();
        write_file(their_partial, "반쯤 쓴 복사본");
        write_file(their_partial + QStringLiteral("-journal"), "저널");
        ExclusiveLock their_lock(other.names().lock_file());
        QVERIFY(their_lock.try_lock());
        const QStringList before = entries(folder);

        BackupSettings settings;
        settings.retention.size_factor = 3;
        const DiaryBackup backup(ours, settings);
        for (int day = 0; day < 5; ++day) {
            const QDateTime now = MORNING.addDays(day);
            QCOMPARE(int(backup.make_daily_copy(now).status), int(BackupStatus::Done));
            QVERIFY(backup.made_on(now.date()));
            QCOMPARE(int(backup.make_daily_copy(now.addSecs(60)).status), int(BackupStatus::NotDue));
        }
        // Five days, and what the rules keep of them: three copies as large as the diary.
        const QList<BackupEntry> listed = backup.list_copies();
        QCOMPARE(listed.size(), 3);
        for (const BackupEntry& entry : listed)
            QCOMPARE(all_notes(entry.path), all_notes(ours));
        for (const QString& file : before)
            QVERIFY2(QFileInfo::exists(QDir(folder).filePath(file)), qPrintable(file));
        QCOMPARE(other.list_copies().size(), 1);
        QCOMPARE(all_notes(other.list_copies().first().path), all_notes(theirs));
    }

    // Two diaries of one folder copied at the same time: the one that
    // starts second clears its own leftovers while the other's copy is
    // half written, and both copies come out whole.
    void twoDiariesBackUpAtOnceInOneFolder()
    {
        const QString second = dir->filePath(QStringLiteral("DoranDiary-둘째.db"));
        make_large_diary(diary, 20, 20'000);
        make_large_diary(second, 25, 20'000);
        BackupSettings settings;
        settings.copy.pages_per_step = 2;
        QSemaphore halfway;
        QSemaphore go_on;
        BackupOutcome of_second;
        std::unique_ptr<QThread> worker(QThread::create([&] {
            bool waited = false;
            of_second = DiaryBackup(second, settings).make_daily_copy(MORNING, [&](qint64 done, qint64 total) {
                if (!waited && done * 2 >= total) {
                    waited = true;
                    halfway.release();
                    go_on.acquire();
                }
                return true;
            });
        }));
        worker->start();
        QVERIFY(halfway.tryAcquire(1, 30'000));
        const BackupOutcome of_first = DiaryBackup(diary, settings).make_daily_copy(MORNING);
        go_on.release();
        QVERIFY(worker->wait(60'000));
        QCOMPARE(int(of_first.status), int(BackupStatus::Done));
        QVERIFY2(of_second.status == BackupStatus::Done, qPrintable(of_second.reason));
        QCOMPARE(all_notes(of_first.path), all_notes(diary));
        QCOMPARE(all_notes(of_second.path), all_notes(second));
        QCOMPARE(integrity_of(of_second.path), QStringLiteral("ok"));
        QCOMPARE(unfinished_files(folder), QStringList());
    }

    // A folder the copy cannot be written to is a failure with its reason,
    // never taken for another window at work; nothing is left behind.
    void unwritableBackupFolderIsAFailure_data()
    {
        QTest::addColumn<bool>("folder_exists");
        QTest::addColumn<QString>("reason");
        QTest::newRow("백업 is read-only") << true << QStringLiteral("백업 폴더에 쓸 수 없습니다: ");
        QTest::newRow("백업 cannot be made") << false << QStringLiteral("백업 폴더를 만들 수 없습니다: ");
    }

    void unwritableBackupFolderIsAFailure()
    {
        QFETCH(bool, folder_exists);
        QFETCH(QString, reason);
        make_diary(diary);
        if (folder_exists)
            QDir().mkpath(folder);
        const QByteArray diary_bytes = file_bytes(diary);
        ReadOnlyGuard guard(folder_exists ? folder : dir->path());
        if (!guard.active())
            QSKIP("cannot make a folder read-only here (root without the immutable attribute)");
        const BackupOutcome outcome = DiaryBackup(diary).make_daily_copy(MORNING);
        QCOMPARE(int(outcome.status), int(BackupStatus::Failed));
        QVERIFY2(outcome.reason.startsWith(reason), qPrintable(outcome.reason));
        QCOMPARE(file_bytes(diary), diary_bytes);
        QCOMPARE(QFileInfo::exists(folder) ? entries(folder) : QStringList(), QStringList());
    }

    // In a folder shared by several users (sticky, writable by all), locks
    // of another user, whether an earlier version's shared one or one held
    // right now, never keep this user's copy from being made; this user's
    // own lock still does.
    void anotherUsersLockNeverStopsACopy()
    {
        if (geteuid() != 0)
            QSKIP("needs root, to run the copy as another user");
        const QString helper = QCoreApplication::applicationDirPath() + QStringLiteral("/crash_helper");
        make_diary(diary);
        QDir().mkpath(folder);
        QCOMPARE(::chmod(QFile::encodeName(dir->path()).constData(), 0777), 0);
        QCOMPARE(::chmod(QFile::encodeName(diary).constData(), 0644), 0);
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 01777), 0);
        // Root's locks, one under the name every user shared before, both
        // held by this process and unreadable to anyone else.
        ExclusiveLock shared_before(QDir(folder).filePath(QStringLiteral(".DoranDiary.lock")));
        ExclusiveLock roots(DiaryBackup(diary).names().lock_file());
        QVERIFY(shared_before.try_lock());
        QVERIFY(roots.try_lock());

        QProcess other_user;
        other_user.setChildProcessModifier([] {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(125);
        });
        other_user.start(helper, {QStringLiteral("daily"), diary, MORNING.toString(Qt::ISODate)});
        QVERIFY(other_user.waitForFinished(30'000));
        if (other_user.error() == QProcess::FailedToStart || other_user.exitCode() == 125)
            QSKIP("cannot run the helper as the user nobody here");
        const QString said = QString::fromUtf8(other_user.readAllStandardOutput()).trimmed();
        QVERIFY2(said.startsWith(QStringLiteral("%1 ").arg(int(BackupStatus::Done))), qPrintable(said));
        const QString copy = said.section(QLatin1Char(' '), 1);
        QCOMPARE(all_notes(copy), all_notes(diary));
        QCOMPARE(int(DiaryBackup(diary).make_daily_copy(MORNING.addDays(1)).status), int(BackupStatus::Busy));
    }

    // A diary whose file ends in a long hole (extended without being
    // written, as some copying tools leave it) takes little room on the
    // disk and its copies take as little: the room asked for is what it
    // uses, not its size.
    void sparseDiaryNeedsOnlyTheRoomItUses_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("daily copy") << QStringLiteral("daily");
        QTest::newRow("copy on request") << QStringLiteral("request");
        QTest::newRow("restore from a sparse file") << QStringLiteral("restore");
    }

    void sparseDiaryNeedsOnlyTheRoomItUses()
    {
        QFETCH(QString, what);
        make_large_diary(diary, 5, 10'000);
        const QString sparse = what == QLatin1String("restore") ? dir->filePath(QStringLiteral("sparse.db")) : diary;
        if (sparse != diary)
            QVERIFY(QFile::copy(diary, sparse));
        const QList<QVariantList> notes = all_notes(sparse);
        const qint64 apparent = qMax(QStorageInfo(dir->path()).bytesAvailable() * 4, qint64(1) << 40);
        {
            QFile file(sparse);
            if (!file.open(QIODevice::ReadWrite) || !file.resize(apparent))
                QSKIP("this file system cannot hold a sparse file that large");
        }
        QVERIFY(bytes_on_disk(sparse) < qint64(10) << 20);

        BackupOutcome outcome;
        if (what == QLatin1String("daily"))
            outcome = DiaryBackup(diary).make_daily_copy(MORNING);
        else if (what == QLatin1String("request"))
            outcome = DiaryBackup(diary).make_copy_to(dir->filePath(QStringLiteral("사본.db")));
        else
            outcome = DiaryBackup(diary).restore_from(sparse, MORNING);
        QVERIFY2(outcome.status == BackupStatus::Done, qPrintable(outcome.reason));
        QCOMPARE(all_notes(what == QLatin1String("restore") ? diary : outcome.path), notes);
    }

    // The copy's check finds the diary's own pages damaged: the outcome
    // says so, apart from a failed copy, and no copy is deleted.
    void damagedDiaryIsToldApartFromAFailedCopy()
    {
        make_large_diary(diary, 30, 20'000);
        BackupSettings roomy;
        roomy.retention.size_factor = 100;
        for (int day = 3; day >= 1; --day)
            QCOMPARE(int(DiaryBackup(diary, roomy).make_daily_copy(MORNING.addDays(-day)).status),
                     int(BackupStatus::Done));
        const QStringList before = entries(folder);
        damage_diary(diary);

        // Rules that would delete a copy after any new one.
        BackupSettings tight;
        tight.retention.size_factor = 1;
        const BackupOutcome outcome = DiaryBackup(diary, tight).make_daily_copy(MORNING);
        QCOMPARE(int(outcome.status), int(BackupStatus::DiaryDamaged));
        QVERIFY2(outcome.reason.startsWith(QStringLiteral("일기 파일이 손상되었습니다 (")), qPrintable(outcome.reason));
        QCOMPARE(entries(folder), before);
        QVERIFY(outcome.deleted.isEmpty());
    }

    void copyOnRequest()
    {
        make_diary(diary);
        const QString usb = dir->filePath(QStringLiteral("usb"));
        QDir().mkpath(usb);
        const QString target = usb + QStringLiteral("/DoranDiary-백업-2026-12-15.db");
        // A file of that name, with a journal an old crash left beside it:
        // the copy replaces it and the journal must not be played into it.
        make_large_diary(target, 3, 10'000);
        write_file(target + QStringLiteral("-journal"), noise(8192, 5));

        const BackupOutcome outcome = DiaryBackup(diary).make_copy_to(target);
        QCOMPARE(int(outcome.status), int(BackupStatus::Done));
        QCOMPARE(outcome.path, target);
        QCOMPARE(entries(usb), QStringList{QFileInfo(target).fileName()});
        QCOMPARE(all_notes(target), all_notes(diary));
        QCOMPARE(integrity_of(target), QStringLiteral("ok"));
        // The automatic copies are not touched by it.
        QVERIFY(!QFileInfo::exists(folder));
    }

    void copyOnRequestOverTheDiaryItselfIsRefused_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("the same name") << QStringLiteral("DoranDiary.db");
        QTest::newRow("another spelling") << QStringLiteral("./usb/../DoranDiary.db");
        QTest::newRow("a link to it") << QStringLiteral("link.db");
        QTest::newRow("a hard link") << QStringLiteral("hard.db");
    }

    void copyOnRequestOverTheDiaryItselfIsRefused()
    {
        QFETCH(QString, target);
        make_diary(diary);
        QDir().mkpath(dir->filePath(QStringLiteral("usb")));
        QVERIFY(QFile::link(diary, dir->filePath(QStringLiteral("link.db"))));
        QCOMPARE(::link(QFile::encodeName(diary).constData(), QFile::encodeName(dir->filePath(QStringLiteral("hard.db"))).constData()), 0);
        const QByteArray before = file_bytes(diary);
        const BackupOutcome outcome = DiaryBackup(diary).make_copy_to(dir->filePath(target));
        QCOMPARE(int(outcome.status), int(BackupStatus::Failed));
        QCOMPARE(outcome.reason, QStringLiteral("지금 쓰고 있는 일기 파일에는 백업을 쓸 수 없습니다"));
        QCOMPARE(file_bytes(diary), before);
        QCOMPARE(unfinished_files(dir->path()), QStringList());
    }

    void cancelledCopyLeavesNothing()
    {
        make_large_diary(diary, 10, 50'000);
        BackupSettings settings;
        settings.copy.pages_per_step = 4;
        int calls = 0;
        const BackupOutcome outcome =
            DiaryBackup(diary, settings).make_daily_copy(MORNING, [&](qint64, qint64) { return ++calls < 5; });
        QCOMPARE(int(outcome.status), int(BackupStatus::Cancelled));
        QCOMPARE(entries(folder), QStringList());
        // Cancelled is not done: the day's copy is still due.
        QVERIFY(!DiaryBackup(diary).made_on(MORNING.date()));
    }

private:
    std::unique_ptr<QTemporaryDir> dir;
    QString diary;
    QString folder;
};

QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
