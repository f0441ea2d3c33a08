// A child process saves notes as fast as it can and is killed at random
// moments; whatever it was told had been saved must be in the file, whole.
// Another makes the daily copy over and over and is killed the same way:
// every copy under a real name is whole, and the diary is untouched.
#include "store/database_manager.h"
#include "store/diary_backup.h"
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
};

QTEST_GUILESS_MAIN(TestCrashSafety)
#include "tst_crash_safety.moc"
