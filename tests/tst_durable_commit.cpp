// What the program reports as done must survive a power cut right after:
// a commit is the deletion of the journal, which is a change of the folder,
// so the folder must reach the disk before "성공" is shown. And a diary that
// another tool switched to a write-ahead log goes back to being one file.
#include "support/diaries.h"
#include "support/faulty_vfs.h"
#include "support/files.h"
#include "support/mounts.h"
#include "support/raw_db.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <functional>

namespace {

const QString NEW_TEXT = QStringLiteral("정전 직전에 저장한 글");
const QString NEW_NAME = QStringLiteral("새 이름");
const QString NEW_DAY = QStringLiteral("2019-09-09");

enum class Operation { SaveNewNote, OverwriteNote, SaveExpectingVersion, AddUser, AddObserver, CreateDiary, UpgradeDiary };

void prepare(Operation operation, const QString& path)
{
    if (operation == Operation::CreateDiary)
        return;
    if (operation == Operation::UpgradeDiary)
        copy_test_data(QStringLiteral("old_layout.db"), path);
    else
        make_diary(path);
}

// Runs the operation on the diary; `starting` is called just before the
// operation's own writes. True when the operation reported success.
bool act(Operation operation, const QString& path, const std::function<void()>& starting)
{
    if (operation == Operation::CreateDiary || operation == Operation::UpgradeDiary) {
        starting();
        DatabaseManager db(path);
        return true;
    }
    DatabaseManager db(path);
    const QString day = operation == Operation::SaveNewNote ? NEW_DAY : today_text();
    const NoteVersion version = db.load_note(1, day_of(day)).version;
    starting();
    switch (operation) {
    case Operation::AddUser:
        return db.add_user(NEW_NAME).has_value();
    case Operation::AddObserver:
        return db.add_observer(NEW_NAME).has_value();
    case Operation::SaveExpectingVersion:
        return db.save_note(1, note_of(day, FIXTURE_OBSERVER, NEW_TEXT, QString(), QString(), {}, {}, noise(40'000, 3)), version)
                   .outcome
            == SaveOutcome::Saved;
    default:
        return save_over(db, 1, day, FIXTURE_OBSERVER, NEW_TEXT, QString(), QString(), {}, {},
                            noise(40'000, 3));
    }
}

// Whether the diary holds what the operation did, read as any SQLite reader
// would read it (a journal left beside it is rolled back first).
bool done_in(Operation operation, const QString& path)
{
    RawDb raw(path);
    switch (operation) {
    case Operation::SaveNewNote:
    case Operation::OverwriteNote:
    case Operation::SaveExpectingVersion: {
        const QString day = operation == Operation::SaveNewNote ? NEW_DAY : today_text();
        return raw.rows("SELECT emotion_text FROM notes WHERE user_id = 1 AND date = ?", {day})
                   .value(0)
                   .value(0)
                   .toString()
            == NEW_TEXT;
    }
    case Operation::AddUser:
        return raw.rows("SELECT 1 FROM users WHERE name = ?", {NEW_NAME}).size() == 1;
    case Operation::AddObserver:
        return raw.rows("SELECT 1 FROM observers WHERE name = ?", {NEW_NAME}).size() == 1;
    case Operation::CreateDiary:
        return raw.rows("SELECT 1 FROM sqlite_master WHERE name IN ('users', 'observers', 'notes')").size() == 3;
    case Operation::UpgradeDiary:
        return raw.rows("SELECT 1 FROM pragma_table_info('notes') WHERE name = 'photo_data'").size() == 1;
    }
    return false;
}

void add_operations()
{
    QTest::addColumn<Operation>("operation");
    QTest::newRow("saving a new note") << Operation::SaveNewNote;
    QTest::newRow("overwriting a note") << Operation::OverwriteNote;
    QTest::newRow("saving over a note read before") << Operation::SaveExpectingVersion;
    QTest::newRow("adding a user") << Operation::AddUser;
    QTest::newRow("adding an observer") << Operation::AddObserver;
    QTest::newRow("creating a new diary") << Operation::CreateDiary;
    QTest::newRow("upgrading an old diary") << Operation::UpgradeDiary;
}

QString journal_mode_of(const QString& path)
{
    return RawDb(path).rows("PRAGMA journal_mode").value(0).value(0).toString();
}

} // namespace

class TestDurableCommit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void everyCommitIsSyncedWithItsFolder_data() { add_operations(); }

    // Walks the log of what SQLite asked of the disk as a power cut would
    // see it: the diary's writes are on the disk once the diary is synced,
    // and the commit (the journal's deletion) once the folder is.
    void everyCommitIsSyncedWithItsFolder()
    {
        QFETCH(Operation, operation);
        FaultyVfs::Installed recording;
        const QString path = dir.filePath(QStringLiteral("log-%1.db").arg(QTest::currentDataTag()));
        prepare(operation, path);
        QVERIFY(act(operation, path, [] { FaultyVfs::start_log(); }));
        const QList<FaultyVfs::Operation> log = FaultyVfs::take_log();

        const QString diary = QFileInfo(path).canonicalFilePath();
        const QString journal = diary + QStringLiteral("-journal");
        bool diary_unsynced = false;
        int commits = 0;
        for (const FaultyVfs::Operation& op : log) {
            if (op.file == diary && op.kind == FaultyVfs::Operation::Sync)
                diary_unsynced = false;
            else if (op.file == diary)
                diary_unsynced = true;
            if (op.file == journal && op.kind == FaultyVfs::Operation::Delete) {
                QVERIFY2(!diary_unsynced, "the journal was deleted before the diary was synced");
                QVERIFY2(op.sync_folder, "the journal was deleted without syncing its folder");
                ++commits;
            }
        }
        QVERIFY(commits >= 1);
        QVERIFY(!log.isEmpty());
        const FaultyVfs::Operation& last = log.last();
        QVERIFY2(last.kind == FaultyVfs::Operation::Delete && last.file == journal,
                 "the operation returned before its commit was on the disk");
        QVERIFY(done_in(operation, path));
    }

    void workIsOnADiskImageTakenRightAfter_data() { add_operations(); }

    // The power cut for real: the diary lives on a file system in an image
    // file, and the image is copied the moment the operation returns. The
    // copy, mounted as a disk found after a power cut, must hold the work.
    void workIsOnADiskImageTakenRightAfter()
    {
        QFETCH(Operation, operation);
        if (geteuid() != 0 || !QFileInfo::exists(QStringLiteral("/dev/loop-control")))
            QSKIP("needs root and loop devices");
        const QString folder = dir.filePath(QStringLiteral("image-%1").arg(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder));
        const QString image = folder + QStringLiteral("/disk.img");
        const QString copy = folder + QStringLiteral("/after-power-cut.img");
        if (!ImageDisk::format(image, 24))
            QSKIP("cannot make an ext4 image here (mkfs.ext4 missing)");
        {
            ImageDisk disk(image, folder + QStringLiteral("/disk"));
            if (!disk.mounted())
                QSKIP("cannot mount a loop device here");
            const QString path = folder + QStringLiteral("/disk/DoranDiary.db");
            prepare(operation, path);
            // What was there before is on the disk for certain.
            const int fd = ::open(QFile::encodeName(folder + QStringLiteral("/disk")).constData(), O_RDONLY);
            QVERIFY(fd >= 0 && syncfs(fd) == 0);
            ::close(fd);

            QVERIFY(act(operation, path, [] {}));
            QVERIFY(QFile::copy(image, copy));
            QVERIFY(done_in(operation, path));
        }
        ImageDisk after(copy, folder + QStringLiteral("/after"));
        QVERIFY(after.mounted());
        const QString found = folder + QStringLiteral("/after/DoranDiary.db");
        QVERIFY2(done_in(operation, found), "the work was rolled back on the disk after the power cut");
        QCOMPARE(integrity_of(found), QStringLiteral("ok"));
    }

    void writeAheadLogDiaryBecomesOneFileAgain_data()
    {
        QTest::addColumn<bool>("still_open");
        // The tool crashed: its log, holding its last note, lies beside the diary.
        QTest::newRow("log left behind") << false;
        // The tool still has the diary open in its mode: the diary is used
        // as it is and goes back once the tool has let go.
        QTest::newRow("log in use by another program") << true;
    }

    void writeAheadLogDiaryBecomesOneFileAgain()
    {
        QFETCH(bool, still_open);
        const QString folder = dir.filePath(QStringLiteral("wal-%1").arg(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/tool")));
        const QString source = folder + QStringLiteral("/tool/diary.db");
        make_diary(source);
        auto tool = std::make_unique<RawDb>(source);
        QVERIFY(tool->exec("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0"));
        QVERIFY(tool->run("INSERT INTO notes (user_id, date, emotion_text, mood_low, mood_high) "
                          "VALUES (1, '2020-01-01', '로그에만 있는 글', '', '')",
                          {}));
        QVERIFY(QFileInfo(source + QStringLiteral("-wal")).size() > 0);

        QString path = source;
        if (!still_open) {
            path = folder + QStringLiteral("/diary.db");
            QVERIFY(QFile::copy(source, path));
            QVERIFY(QFile::copy(source + QStringLiteral("-wal"), path + QStringLiteral("-wal")));
        }
        {
            DatabaseManager db(path);
            QCOMPARE(stored_note(db, 1, QStringLiteral("2020-01-01"))->emotion, QStringLiteral("로그에만 있는 글"));
            QVERIFY(save_over(db, 1, NEW_DAY, QString(), NEW_TEXT, QString(), QString(), {}, {}, std::nullopt));
        }
        if (still_open) {
            QCOMPARE(journal_mode_of(path), QStringLiteral("wal"));
            tool.reset();
            DatabaseManager again(path);
        }
        QCOMPARE(journal_mode_of(path), QStringLiteral("delete"));
        QVERIFY(!QFileInfo::exists(path + QStringLiteral("-wal")));

        // The backup advice holds: the one file is the whole diary.
        const QString lone = folder + QStringLiteral("/backup.db");
        QVERIFY(QFile::copy(path, lone));
        RawDb backup(lone);
        QCOMPARE(backup.rows("SELECT emotion_text FROM notes WHERE date IN ('2020-01-01', ?) ORDER BY date", {NEW_DAY}),
                 (QList<QVariantList>{{NEW_TEXT}, {QStringLiteral("로그에만 있는 글")}}));
        QCOMPARE(backup.rows("SELECT count(*) FROM notes").value(0).value(0).toInt(), 5);
    }

private:
    QTemporaryDir dir;
};

QTEST_GUILESS_MAIN(TestDurableCommit)
#include "tst_durable_commit.moc"
