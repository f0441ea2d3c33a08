// The disk turns against the diary: another program holds the file, the
// file or its folder cannot be written, the disk is full, or any single
// write fails. Saving must fail cleanly, keep the form, and harm nothing.
#include "support/diary_window.h"
#include "support/diaries.h"
#include "support/fake_prompts.h"
#include "support/faulty_vfs.h"
#include "support/files.h"
#include "support/mounts.h"
#include "support/read_only.h"
#include "support/raw_db.h"

#include <algorithm>

#include <QComboBox>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

const QString SAVE_FAILED = QStringLiteral("저장 중 문제가 발생했습니다.");

// The box keeps its first line and names, on the second, what SQLite said.
void expect_save_failed(const FakePrompts* fake, const QStringList& sqlite_words)
{
    // A failed check returns from this helper alone and the calling test runs on. Testing for an
    // empty list first keeps last() from being called on one.
    QVERIFY(!fake->messages.isEmpty());
    const ShownMessage& m = fake->messages.last();
    QCOMPARE(m.title, QStringLiteral("에러"));
    QCOMPARE(int(m.icon), int(Prompts::Icon::Critical));
    const QStringList lines = m.text.split(QLatin1Char('\n'));
    // Exactly one line break is allowed, and this check must come before lines.at(1) is read
    // below.
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0), SAVE_FAILED);
    // One matching phrase is enough, because the same refusal can reach SQLite by different routes
    // and be worded differently. The match is case-sensitive.
    QVERIFY2(std::any_of(sqlite_words.begin(), sqlite_words.end(),
                         [&](const QString& words) { return lines.at(1).contains(words); }),
             qPrintable(m.text));
}
const QString SAVED = QStringLiteral("오늘의 도란일기가 저장되었습니다! 📝");

// Holds a small tmpfs over a folder for as long as the object lives. A failed mount does not
// throw, so callers must ask mounted() before relying on it. Whatever was written into the mount
// is gone once it is released.
class TmpfsMount
{
public:
    TmpfsMount(const QString& dir, const QByteArray& size)
        : dir_(QFile::encodeName(dir))
    {
        const QByteArray options = "size=" + size;
        // The mount point has to exist before mount() is called, hence mkpath in the middle; the
        // chain stops at the first step that fails and leaves mounted_ false.
        mounted_ = have_private_mounts() && QDir().mkpath(dir)
            && mount("tmpfs", dir_.constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~TmpfsMount()
    {
        // MNT_DETACH takes the folder out of the tree at once even if some file in it is still
        // open, where a plain unmount would fail as busy.
        if (mounted_)
            umount2(dir_.constData(), MNT_DETACH);
    }
    // A copy would unmount the same folder a second time.
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool mounted() const { return mounted_; }
    bool make_read_only()
    {
        // A remount keeps the files and changes just the flags, so source and type may be null.
        // The kernel refuses it while a file there is open for writing, so the diary must be
        // closed first.
        return mount(nullptr, dir_.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    QByteArray dir_;
    bool mounted_ = false;
};

// Tries a real open instead of reading permission bits, since those do not bind root. A folder is
// probed by creating a file in it, a file by opening it.
bool can_write_into(const QString& path)
{
    if (QFileInfo(path).isDir()) {
        QFile probe(path + QStringLiteral("/probe"));
        const bool ok = probe.open(QIODevice::WriteOnly);
        if (ok)
            probe.remove();
        return ok;
    }
    QFile file(path);
    // This mode does not truncate, so probing a diary that turns out to be writable leaves its
    // bytes alone.
    return file.open(QIODevice::ReadWrite | QIODevice::Append);
}

// Fills a file system to the last byte.
void fill_up(const QString& path)
{
    QFile filler(path);
    QVERIFY(filler.open(QIODevice::WriteOnly));
    const QByteArray chunk(4096, 'x');
    // QFile buffers small writes and reports them as done, so it is the flush after each chunk
    // that finds out whether the disk took it.
    while (filler.write(chunk) == chunk.size() && filler.flush()) {
    }
    // The last partial block, byte by byte.
    while (filler.write("x", 1) == 1 && filler.flush()) {
    }
}

// Puts some writing on the form: texts, a mood and a photo bigger than the
// free space of the small disks below.
void fill_form(DiaryWindow& app)
{
    // Photo bytes that do not decode are kept as they are, whatever their size.
    NoteData photo_only;
    // expect_form_kept and the full disk test rebuild these bytes from the same size and seed, so
    // the two numbers must change together in all three places.
    photo_only.photo_data = noise(300'000, 99);
    // The photo goes in as part of a whole note, and the three texts are typed over that note
    // afterwards.
    app.form().show_note(photo_only);
    app.emotion_text->setPlainText(QStringLiteral("잃어버리면 안 되는 글"));
    app.growth_text->setPlainText(QStringLiteral("다시 해 보자"));
    app.learning_text->setPlainText(QStringLiteral("디스크가 가득 찼다"));
}

// Compares against the same literals that fill_form typed, so a change to one needs the same
// change to the other.
void expect_form_kept(DiaryWindow& app)
{
    QCOMPARE(app.emotion_text->toPlainText(), QStringLiteral("잃어버리면 안 되는 글"));
    QCOMPARE(app.growth_text->toPlainText(), QStringLiteral("다시 해 보자"));
    QCOMPARE(app.learning_text->toPlainText(), QStringLiteral("디스크가 가득 찼다"));
    QCOMPARE(app.current_photo_bytes(), std::optional<QByteArray>(noise(300'000, 99)));
}

// The diary after an operation that failed halfway: whole, and either as it
// was before or with the operation done completely.
enum class Operation { SaveNote, CreateDiary, UpgradeDiary, AddUser };

} // namespace

// The tests share one temporary folder, so they keep apart by file or folder name; the write fault
// test reuses its two names and clears them itself.
class TestHostileStorage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void lockedDiaryFailsAfterBusyTimeoutAndKeepsTheForm()
    {
        const QString path = dir.filePath(QStringLiteral("locked.db"));
        make_diary(path);
        const auto before = all_notes(path);
        QProcess other;
        // The lock is held by a separate process, which prints "locked" once it has it. Waiting
        // for that line keeps save_data() from running before the lock is in place.
        other.start(QCoreApplication::applicationDirPath() + QStringLiteral("/crash_helper"),
                    {QStringLiteral("lock"), path});
        QVERIFY(other.waitForReadyRead(10'000));
        QCOMPARE(other.readLine().trimmed(), QByteArray("locked"));

        // Starting up only reads, so it works while the other program writes.
        FakePrompts* fake = FakePrompts::install();
        DiaryWindow app(path);
        QCOMPARE(app.emotion_text->toPlainText(), QStringLiteral("기록 0"));
        fill_form(app);

        QElapsedTimer waited;
        waited.start();
        app.save_data();
        // It waited for the other program as long as SQLite's busy timeout
        // allows, rather than failing at once.
        QVERIFY(waited.elapsed() >= 4'500);
        expect_save_failed(fake, {"locked"});
        expect_form_kept(app);

        // The newline tells the helper to let go. Waiting for its exit means the notes are read,
        // and the second save made, with the lock gone.
        other.write("\n");
        other.closeWriteChannel();
        QVERIFY(other.waitForFinished(10'000));
        QCOMPARE(other.exitCode(), 0);
        QCOMPARE(all_notes(path), before);

        // The form is not filled again: this save succeeds with what the failed one left in it.
        app.save_data();
        expect_last(fake, Prompts::Icon::Information, QStringLiteral("성공"), SAVED);
        // Read back through a new DatabaseManager, so the text comes from the file and not from
        // the window.
        QCOMPARE(stored_note(DatabaseManager(path), 1, today_text())->emotion,
                 QStringLiteral("잃어버리면 안 되는 글"));
    }

    void readOnlyDiaryOpensAndRefusesWritesCleanly_data()
    {
        // The string both names the row's folder and picks the setup by its beginning or end:
        // "file wal" starts with "file", so the diary file is guarded, and ends with "wal", so the
        // log mode is switched first.
        QTest::addColumn<QString>("what");
        QTest::newRow("read-only file") << "file";
        QTest::newRow("read-only folder") << "folder";
        QTest::newRow("read-only file system") << "mount";
        // SQLite reads a write-ahead log diary from a read-only file when it
        // may put its index files beside it.
        QTest::newRow("read-only file, write-ahead log") << "file wal";
        // The same two conditions as the faulty disk makes them, on any machine.
        QTest::newRow("read-only file, faulty disk") << "faulty file";
        QTest::newRow("read-only folder, faulty disk") << "faulty folder";
    }

    void readOnlyDiaryOpensAndRefusesWritesCleanly()
    {
        QFETCH(QString, what);
        const QString folder = dir.filePath(QStringLiteral("ro-") + what);
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/일기.db");
        const QString other = dir.filePath(QStringLiteral("other-") + what + QStringLiteral(".db"));
        make_diary(other);

        // These live until the test returns, also when it returns early by QSKIP, so the condition
        // holds through the last check and is then lifted.
        std::unique_ptr<TmpfsMount> mount;
        std::unique_ptr<ReadOnlyGuard> guard;
        std::unique_ptr<FaultyVfs::Installed> faulty;
        const bool simulated = what.startsWith(QLatin1String("faulty"));
        if (simulated) {
            faulty = std::make_unique<FaultyVfs::Installed>();
            make_diary(path);
            // Set after make_diary, which could not write the diary under this condition.
            FaultyVfs::set_read_only(what == QLatin1String("faulty file"), what == QLatin1String("faulty folder"));
        } else if (what == QLatin1String("mount")) {
            mount = std::make_unique<TmpfsMount>(folder, "1m");
            if (!mount->mounted())
                QSKIP("cannot mount a file system here (needs root with CAP_SYS_ADMIN)");
            make_diary(path);
            // The diary is created while the mount still takes writes, and frozen afterwards.
            QVERIFY(mount->make_read_only());
        } else {
            make_diary(path);
            // Write-ahead logging is recorded in the database file itself, so the window's later
            // connections use it too. The switch writes to the file and so must come before the
            // guard.
            if (what.endsWith(QLatin1String("wal")))
                QVERIFY(RawDb(path).exec("PRAGMA journal_mode = WAL"));
            guard = std::make_unique<ReadOnlyGuard>(what.startsWith(QLatin1String("file")) ? path : folder);
            if (!guard->active())
                QSKIP("cannot make a file read-only here (root without the immutable attribute)");
        }
        // The faulty disk refuses writes inside SQLite's file layer, while an ordinary open would
        // still succeed, so the probe makes sense for the real conditions alone.
        if (!simulated)
            QVERIFY2(!can_write_into(what == QLatin1String("folder") ? folder : path),
                     "the read-only condition is not real");
        // Taken after the journal mode switch, which changes the file. Comparing whole bytes at
        // the end is stricter than comparing notes.
        const QByteArray before = file_bytes(path);

        FakePrompts* fake = FakePrompts::install();
        {
            DiaryWindow app(path);
            QCOMPARE(app.user_combo->currentText(), FIXTURE_USER);
            QCOMPARE(app.emotion_text->toPlainText(), QStringLiteral("기록 0"));
            fill_form(app);
            app.save_data();
            // SQLite says "readonly" when the database itself refuses the write, and "unable to
            // open" when it cannot create the journal in the folder.
            expect_save_failed(fake, {"readonly", "unable to open"});
            expect_form_kept(app);

            // The answer is queued before the call that asks for it. A refused user must not show
            // up in the list either, so the count stays at the one fixture user.
            fake->text_answers << QStringLiteral("새 사용자");
            app.add_new_user();
            QCOMPARE(fake->messages.last().title, QStringLiteral("오류"));
            QCOMPARE(app.user_combo->count(), 1);
        }
        {
            // Loading it from another diary works as well.
            DiaryWindow app(other);
            fake->file_answers << path;
            app.load_database_file();
            expect_last(fake, Prompts::Icon::Information, QStringLiteral("완료"),
                        QStringLiteral("데이터베이스가 로드되었습니다:\n") + path);
            QCOMPARE(app.emotion_text->toPlainText(), QStringLiteral("기록 0"));
        }
        // Both windows are closed by now, so this also covers anything written on closing.
        QCOMPARE(file_bytes(path), before);
        QVERIFY(!QFileInfo::exists(path + QStringLiteral("-journal")));
    }

    void fullDiskFailsTheSaveAndHarmsNothing_data()
    {
        QTest::addColumn<bool>("real_disk");
        // The faulty disk runs out at a byte count of our choosing on any
        // machine; the small tmpfs is a real full file system where one can
        // be mounted.
        QTest::newRow("faulty disk") << false;
        QTest::newRow("full tmpfs") << true;
    }

    void fullDiskFailsTheSaveAndHarmsNothing()
    {
        QFETCH(bool, real_disk);
        const QString folder = dir.filePath(real_disk ? QStringLiteral("tmpfs") : QStringLiteral("faulty"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/full.db");
        const QString filler = folder + QStringLiteral("/filler");

        std::unique_ptr<TmpfsMount> mount;
        std::unique_ptr<FaultyVfs::Installed> faulty;
        if (real_disk) {
            // 512k is 524,288 bytes: small enough to fill quickly, yet with room for the diary and
            // its 300,000-byte photo once the filler is removed.
            mount = std::make_unique<TmpfsMount>(folder, "512k");
            if (!mount->mounted())
                QSKIP("cannot mount a small tmpfs here (needs root with CAP_SYS_ADMIN)");
        } else {
            faulty = std::make_unique<FaultyVfs::Installed>();
        }
        make_diary(path);

        FakePrompts* fake = FakePrompts::install();
        DiaryWindow app(path);
        const auto before = all_notes(path);
        fill_form(app);
        // Space runs out after the window has opened and the form is filled, so the save is what
        // meets the full disk. The faulty disk leaves 4096 bytes, far below the 300,000 the photo
        // needs.
        if (real_disk)
            fill_up(filler);
        else
            FaultyVfs::set_free_bytes(4096);

        app.save_data();
        expect_save_failed(fake, {"full"});
        expect_form_kept(app);
        // Checked while the disk is still full, so the diary has to be whole without any space
        // being freed.
        QCOMPARE(integrity_of(path), QStringLiteral("ok"));
        QCOMPARE(all_notes(path), before);

        if (real_disk)
            QVERIFY(QFile::remove(filler));
        else
            FaultyVfs::heal();
        // Same window, same form: once there is room, the retry must store everything, the photo
        // included.
        app.save_data();
        expect_last(fake, Prompts::Icon::Information, QStringLiteral("성공"), SAVED);
        const auto after = stored_note(DatabaseManager(path), 1, today_text());
        QCOMPARE(after->emotion, QStringLiteral("잃어버리면 안 되는 글"));
        QCOMPARE(after->photo_data, std::optional<QByteArray>(noise(300'000, 99)));
        QCOMPARE(integrity_of(path), QStringLiteral("ok"));
    }

    void anyFailedWriteLeavesTheDiaryWhole_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::newRow("saving a note") << Operation::SaveNote;
        QTest::newRow("creating a new diary") << Operation::CreateDiary;
        QTest::newRow("upgrading an old diary") << Operation::UpgradeDiary;
        QTest::newRow("adding a user") << Operation::AddUser;
    }

    // Fails, in turn, every write, sync, truncate and delete that the
    // operation makes, one per run.
    void anyFailedWriteLeavesTheDiaryWhole()
    {
        QFETCH(Operation, operation);
        FaultyVfs::Installed faulty;
        const QString pristine = dir.filePath(QStringLiteral("pristine.db"));
        const QString work = dir.filePath(QStringLiteral("work.db"));
        // QFile::copy does not overwrite, so the old file has to go first. The journal goes too:
        // SQLite would take one left by the previous run for this copy's own and roll it into the
        // fresh file.
        auto fresh_copy = [&] {
            QFile::remove(work);
            QFile::remove(work + QStringLiteral("-journal"));
            if (QFileInfo::exists(pristine))
                QVERIFY(QFile::copy(pristine, work));
        };
        // An earlier row leaves its pristine file in the shared folder. Creating a diary needs
        // none, so that fresh_copy leaves the working path empty.
        QFile::remove(pristine);
        if (operation == Operation::SaveNote || operation == Operation::AddUser) {
            make_diary(pristine);
        } else if (operation == Operation::UpgradeDiary) {
            copy_test_data(QStringLiteral("old_layout.db"), pristine);
        }
        const QString new_text = QStringLiteral("새로 쓴 기록");
        const QByteArray new_photo = noise(30'000, 7);
        const auto before = QFileInfo::exists(pristine) ? all_notes(pristine) : QList<QVariantList>();

        // Runs the operation on the working copy; false when it failed.
        auto run = [&](const std::function<void()>& arm) -> bool {
            try {
                // Arming decides which writes count. Saving and adding a user arm after the diary
                // is open, so opening it is left out; for creating and upgrading, the constructor
                // is the operation and arming comes before it.
                if (operation == Operation::SaveNote || operation == Operation::AddUser) {
                    DatabaseManager db(work);
                    arm();
                    // Failure can show as an empty result here or as a StoreError, and both end up
                    // as false.
                    if (operation == Operation::AddUser)
                        return db.add_user(QStringLiteral("새 이름")).has_value();
                    return save_over(db, 1, today_text(), FIXTURE_OBSERVER, new_text, QString(), QString(),
                                        {}, {QStringLiteral("행복한")}, new_photo);
                }
                arm();
                DatabaseManager db(work);
                return true;
            } catch (const StoreError&) {
                return false;
            }
        };

        // A run without faults counts the steps. If it counts 12, the loop below makes 12 runs,
        // failing step 1 in the first and step 12 in the last.
        fresh_copy();
        QVERIFY(run([] { FaultyVfs::count_from_zero(); }));
        const int steps = FaultyVfs::operations();
        QVERIFY(steps > 0);

        int failed_runs = 0;
        for (int n = 1; n <= steps; ++n) {
            fresh_copy();
            const bool done = run([n] { FaultyVfs::fail_at(n, SQLITE_IOERR); });
            // Exactly one failure means the run got as far as step n and that what SQLite did
            // afterwards, such as rolling back, was not disturbed.
            QVERIFY2(FaultyVfs::failures() == 1, qPrintable(QStringLiteral("step %1 was not reached").arg(n)));
            FaultyVfs::heal();
            // A run may succeed in spite of its fault, so success is not an error here; the state
            // of the diary is judged the same way in both cases.
            failed_runs += done ? 0 : 1;
            const QString where = QStringLiteral("failure at step %1 of %2").arg(n).arg(steps);

            // Opening again is what rolls a half-done write back.
            QVERIFY2(run([] {}) || operation == Operation::AddUser, qPrintable(where));
            QCOMPARE(integrity_of(work), QStringLiteral("ok"));
            switch (operation) {
            case Operation::SaveNote: {
                const auto notes = all_notes(work);
                // An equal count shows that today's note was replaced and not added a second time.
                QCOMPARE(notes.size(), before.size());
                // The rerun above saved the new note; the others are untouched.
                for (int k = 0; k < notes.size(); ++k) {
                    // Column 2 holds the date. The other notes are compared by position, so
                    // all_notes must list them in the same order before and after.
                    if (notes[k][2].toString() != today_text())
                        QCOMPARE(notes[k], before[k]);
                }
                QCOMPARE(stored_note(DatabaseManager(work), 1, today_text())->photo_data,
                         std::optional<QByteArray>(new_photo));
                break;
            }
            case Operation::CreateDiary:
            case Operation::UpgradeDiary: {
                const auto columns = RawDb(work).rows("SELECT name FROM pragma_table_info('notes')");
                // A new diary and an upgraded one must end with the same layout, whichever step
                // failed on the way.
                QCOMPARE(columns.size(), 10);
                QCOMPARE(columns.last().first().toString(), QStringLiteral("photo_data"));
                QCOMPARE(RawDb(work).rows("SELECT name FROM sqlite_master WHERE name IN "
                                          "('users', 'observers', 'notes')").size(), 3);
                // An upgrade must also carry the old note over, which the layout checks alone
                // would not show.
                if (operation == Operation::UpgradeDiary)
                    QCOMPARE(stored_note(DatabaseManager(work), 1, QStringLiteral("2024-05-05"))->emotion,
                             QStringLiteral("옛 기록"));
                break;
            }
            // If the faulted run did add the name, the rerun may be refused, which is why its
            // result is not required above. The list settles it: the new name must be there
            // exactly once.
            case Operation::AddUser: {
                QStringList names;
                for (const NamedEntry& user : DatabaseManager(work).get_users())
                    names << user.name;
                QCOMPARE(names, (QStringList{FIXTURE_USER, QStringLiteral("새 이름")}));
                QCOMPARE(all_notes(work), before);
                break;
            }
            }
        }
        std::printf("%s: %d write faults injected, %d of them made the operation fail\n",
                    QTest::currentDataTag(), steps, failed_runs);
        // Without this, a loop whose faults never upset the operation would pass and prove
        // nothing.
        QVERIFY(failed_runs > 0);
    }

private:
    // Deleted with its contents when the test object goes.
    QTemporaryDir dir;
};

// Supplies main() with the application object that the widgets need. The moc include follows
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestHostileStorage)
#include "tst_hostile_storage.moc"
