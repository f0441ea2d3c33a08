// A child process saves notes as fast as it can and is killed at random
// moments; whatever it was told had been saved must be in the file, whole.
// Another makes the daily copy over and over and is killed the same way:
// every copy under a real name is whole, and the diary is untouched. A
// third merges another diary into one and is killed while it writes: the
// diary is as it was, or wholly merged once the merge was announced.
#include "store/database_manager.h"
#include "store/diary_backup.h"
#include "store/diary_merge.h"
#include "store/note_search.h"
#include "support/backups.h"
#include "support/crash_notes.h"
#include "support/raw_db.h"
#include "support/search_index.h"

#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cstdio>

class TestCrashSafety : public QObject
{
    Q_OBJECT

private slots:
    void killedSaverLosesNothingAcknowledged_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("rounds");
        QTest::addColumn<int>("max_delay_us");
        // On disk a save mostly waits for its syncs (of the journal, the
        // diary and the folder), so kills land there; on a busy disk one
        // save can take tens of milliseconds, and the delay leaves room for
        // a few. In memory kills land anywhere in SQLite's own work, between
        // the writes of one save; a save there is mostly the work of
        // indexing its long texts for search, a few milliseconds each.
        QTest::newRow("disk") << QDir::tempPath() << 100 << 150'000;
        if (QFileInfo(QStringLiteral("/dev/shm")).isWritable())
            QTest::newRow("memory file system") << QStringLiteral("/dev/shm") << 200 << 40'000;
    }

    void killedSaverLosesNothingAcknowledged()
    {
        QFETCH(QString, where);
        QFETCH(int, rounds);
        QFETCH(int, max_delay_us);
        QTemporaryDir dir(where + QStringLiteral("/doran-crash-XXXXXX"));
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("crash.db"));
        const QString helper = QCoreApplication::applicationDirPath() + QStringLiteral("/crash_helper");
        QVERIFY(QFileInfo::exists(helper));

        QRandomGenerator random(20240601);
        QMap<QString, int> last_acked;   // date → number of the last acknowledged save
        QSet<int> maybe_saved;           // every number that may have reached the file
        int next = 0;
        int acked_total = 0;
        int killed_mid_save = 0;

        for (int round = 0; round < rounds; ++round) {
            QProcess child;
            child.start(helper, {QStringLiteral("save"), path, QString::number(next)});
            QVERIFY2(child.waitForStarted(5000), qPrintable(child.errorString()));
            // Kill at a random moment: sometimes while the diary is still
            // being opened, mostly somewhere inside a save.
            if (round % 10 != 0) {
                QVERIFY(child.waitForReadyRead(5000));
                QThread::usleep(random.bounded(max_delay_us));
            } else {
                QThread::usleep(random.bounded(3'000));
            }
            child.kill();
            QVERIFY(child.waitForFinished(5000));
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);

            int last = next - 1;
            const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
            // The last piece has no newline: it was never a whole announcement.
            for (int k = 0; k + 1 < lines.size(); ++k) {
                const QByteArray& line = lines.at(k);
                if (line.startsWith("failed"))
                    QFAIL(line.constData());
                if (!line.startsWith("saved "))
                    continue;
                const int i = line.mid(6).toInt();
                QCOMPARE(i, last + 1);
                last = i;
                last_acked[crash_date(i)] = i;
                ++acked_total;
            }
            for (int i = next; i <= last + 1; ++i)
                maybe_saved.insert(i);
            if (last >= next)
                ++killed_mid_save;
            next = last + 2;

            // Opening after the crash is what rolls a half-written save back.
            {
                RawDb raw(path);
                const auto check = raw.rows("PRAGMA integrity_check");
                QVERIFY(!check.isEmpty());
                QCOMPARE(check.first().first().toString(), QStringLiteral("ok"));
            }
            if (!QFileInfo::exists(path))
                continue;
            DatabaseManager db(path);
            // Absent when the kill came before the index was first built.
            if (!RawDb(path).rows("SELECT 1 FROM sqlite_master WHERE name = 'note_search'").isEmpty())
                QCOMPARE(search_index_differences(path), QString());
            for (auto it = last_acked.cbegin(); it != last_acked.cend(); ++it) {
                const std::optional<NoteData> stored = stored_note(db, 1, it.key());
                QVERIFY2(stored, qPrintable(QStringLiteral("acknowledged note of %1 is gone").arg(it.key())));
                const int found = crash_number(*stored);
                // A later save of the same date may have landed without being
                // announced; an earlier one must never come back.
                QVERIFY2(found >= it.value() && maybe_saved.contains(found),
                         qPrintable(QStringLiteral("%1: found #%2, acknowledged #%3")
                                        .arg(it.key()).arg(found).arg(it.value())));
                QVERIFY(crash_date(found) == it.key());
                QVERIFY2(same_note(*stored, crash_note(found)),
                         qPrintable(QStringLiteral("note #%1 came back altered").arg(found)));
            }
        }
        std::printf("%s: crash rounds survived: %d, acknowledged saves: %d, "
                    "rounds killed after at least one save: %d\n",
                    qPrintable(where), rounds, acked_total, killed_mid_save);
        QVERIFY(acked_total >= rounds);
        QVERIFY(killed_mid_save >= rounds / 2);
    }

    void killedBackupLeavesNoHalfCopy()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("DoranDiary.db"));
        const QString folder = dir.filePath(QStringLiteral("백업"));
        const QString helper = QCoreApplication::applicationDirPath() + QStringLiteral("/crash_helper");
        make_large_diary(path, 40, 40'000);
        const QByteArray diary = file_bytes(path);
        const QList<QVariantList> notes = all_notes(path);

        // How long one copy takes here and now, so that kills land within
        // copies however busy the machine is.
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(int(DiaryBackup(path).make_copy_to(dir.filePath(QStringLiteral("timing.db"))).status),
                 int(BackupStatus::Done));
        const quint32 copy_us = quint32(qMax<qint64>(1000, timer.nsecsElapsed() / 1000));
        QFile::remove(dir.filePath(QStringLiteral("timing.db")));

        QRandomGenerator random(20261215);
        int next_day = 0;
        int made = 0;
        int killed_unfinished = 0;
        for (int round = 0; round < 40; ++round) {
            QProcess child;
            child.start(helper, {QStringLiteral("backup"), path, QString::number(next_day)});
            QVERIFY2(child.waitForStarted(5000), qPrintable(child.errorString()));
            // Mostly in the copy after one that was announced; sometimes
            // while the first copy, or the process itself, is starting.
            if (round % 4 != 0)
                QVERIFY(child.waitForReadyRead(30'000));
            QThread::usleep(random.bounded(copy_us * 2));
            child.kill();
            QVERIFY(child.waitForFinished(5000));
            const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
            for (const QByteArray& line : lines) {
                if (line.startsWith("failed"))
                    QFAIL(line.constData());
                if (line.startsWith("made ")) {
                    ++made;
                    next_day = line.mid(5).toInt() + 1;
                }
            }
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);
            // The day the kill interrupted, again: its copy is still due.
            if (!unfinished_files(folder).isEmpty())
                ++killed_unfinished;

            QCOMPARE(file_bytes(path), diary);
            for (const QString& name : finished_copies(folder)) {
                const QString copy = QDir(folder).filePath(name);
                QVERIFY2(integrity_of(copy) == QLatin1String("ok"), qPrintable(name));
                QVERIFY2(all_notes(copy) == notes, qPrintable(name));
            }
        }
        std::printf("backup kill rounds: %d, copies announced: %d, rounds that left an unfinished copy: %d\n", 40,
                    made, killed_unfinished);
        QVERIFY(made >= 30);
        QVERIFY(killed_unfinished >= 5);

        // The next copy clears what the kills left.
        const BackupOutcome after = DiaryBackup(path).make_daily_copy(QDateTime(QDate(2031, 1, 1), QTime(9, 30)));
        QCOMPARE(int(after.status), int(BackupStatus::Done));
        QCOMPARE(unfinished_files(folder), QStringList());
        QCOMPARE(all_notes(after.path), notes);
    }

    void killedMergeLeavesDiaryWhole()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("DoranDiary.db"));
        const QString other = dir.filePath(QStringLiteral("laptop.db"));
        const QString helper = QCoreApplication::applicationDirPath() + QStringLiteral("/crash_helper");
        // Half the other's days are here too, written otherwise; it has a child of its own.
        make_large_diary(path, 20, 40'000);
        make_large_diary(other, 60, 60'000);
        {
            DatabaseManager db(other);
            const qint64 child = *db.add_user(QStringLiteral("바다"));
            for (int i = 0; i < 10; ++i)
                QVERIFY(save_over(db, child, QDate(2021, 1, 1).addDays(i).toString(Qt::ISODate), FIXTURE_OBSERVER,
                                  QStringLiteral("바다 %1").arg(i), {}, {}, {}, {}, noise(50'000, quint32(i + 99))));
        }
        {
            DatabaseManager db(path);
            NoteSearch(db).build_search_index();
        }
        const QByteArray diary = file_bytes(path);
        const QList<QVariantList> before = all_notes(path);
        const QList<QVariantList> users_before = RawDb(path).rows("SELECT * FROM users ORDER BY id");

        // The diary wholly merged, and how long the writing takes here and now.
        const QString merged = dir.filePath(QStringLiteral("merged.db"));
        QVERIFY(QFile::copy(path, merged));
        QElapsedTimer timer;
        {
            QProcess child;
            child.start(helper, {QStringLiteral("merge"), merged, other});
            QVERIFY(child.waitForReadyRead(30'000));
            timer.start();
            QVERIFY(child.waitForFinished(30'000));
            QVERIFY2(child.readAllStandardOutput().contains("merged"), "the merge itself failed");
        }
        const quint32 merge_us = quint32(qMax<qint64>(2000, timer.nsecsElapsed() / 1000));
        const QList<QVariantList> after = all_notes(merged);
        const QList<QVariantList> users_after = RawDb(merged).rows("SELECT * FROM users ORDER BY id");
        QCOMPARE(after.size(), 20 + 40 + 10);

        QRandomGenerator random(20261218);
        int interrupted = 0;
        int mid_write = 0;
        for (int round = 0; round < 30; ++round) {
            write_file(path, diary);
            QFile::remove(path + QStringLiteral("-journal"));
            QProcess child;
            child.start(helper, {QStringLiteral("merge"), path, other});
            QVERIFY2(child.waitForStarted(5000), qPrintable(child.errorString()));
            QVERIFY(child.waitForReadyRead(30'000));
            QThread::usleep(random.bounded(merge_us));
            child.kill();
            QVERIFY(child.waitForFinished(5000));
            const QByteArray output = child.readAllStandardOutput();
            QVERIFY2(!output.contains("failed"), output.constData());
            const bool announced = output.contains("merged\n");
            // A journal left behind: the kill came while the merge was being written.
            if (QFileInfo(path + QStringLiteral("-journal")).size() > 0)
                ++mid_write;

            // Opening after the kill is what rolls a half-written merge back.
            QCOMPARE(integrity_of(path), QStringLiteral("ok"));
            const QList<QVariantList> now = all_notes(path);
            QVERIFY2(now == before || now == after, qPrintable(QStringLiteral("round %1: %2 notes, neither before nor after")
                                                                    .arg(round).arg(now.size())));
            QCOMPARE(RawDb(path).rows("SELECT * FROM users ORDER BY id"), now == before ? users_before : users_after);
            if (announced)
                QCOMPARE(now.size(), after.size());
            if (now == before)
                ++interrupted;
            QCOMPARE(search_index_differences(path), QString());
        }
        std::printf("merge kill rounds: 30, left as before: %d, killed while writing: %d\n", interrupted, mid_write);
        QVERIFY(interrupted >= 5);
        QVERIFY(mid_write >= 3);
    }
};

QTEST_GUILESS_MAIN(TestCrashSafety)
#include "tst_crash_safety.moc"
