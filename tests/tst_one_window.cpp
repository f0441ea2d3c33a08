// One window per diary file: a second start on an open diary brings the first
// window forward and ends without touching the file, however it was started;
// "Load Database" of a diary open elsewhere does the same; other diaries open
// alongside; nothing another user leaves in the claims' places disables them.

#include "app/claim_folder.h"
#include "app/diary_claim.h"
#include "support/diaries.h"
#include "support/diary_window.h"
#include "support/fake_prompts.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <memory>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The user that owns nothing, for the files of "another user".
constexpr uid_t NOBODY = 65534;

struct FileState
{
    QByteArray bytes;
    QDateTime modified;
    bool operator==(const FileState& other) const { return bytes == other.bytes && modified == other.modified; }
};

FileState state_of(const QString& path)
{
    return {file_bytes(path), QFileInfo(path).lastModified()};
}

// Calls the window's socket at `name`, says `words` and hangs up; false when
// no one answers there.
bool call_socket(const QString& name, const QByteArray& words)
{
    const QByteArray path = QFile::encodeName(name);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool answered = fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    if (answered && !words.isEmpty())
        answered = ::send(fd, words.constData(), size_t(words.size()), MSG_NOSIGNAL) == words.size();
    if (fd >= 0)
        ::close(fd);
    return answered;
}

} // namespace

class TestOneWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir home_;
    QTemporaryDir runtime_;
    std::unique_ptr<QTemporaryDir> dir_;
    FakePrompts* prompts_ = nullptr;

    QString path(const QString& name) const { return dir_->filePath(name); }

    // The program itself, started in `folder` on its DoranDiary.db, with
    // this process's environment but for `runtime` as XDG_RUNTIME_DIR (none
    // when empty).
    std::unique_ptr<QProcess> start_program(const QString& folder, const QString& runtime)
    {
        auto program = std::make_unique<QProcess>();
        program->setProgram(QStringLiteral(DORAN_PROGRAM));
        program->setWorkingDirectory(folder);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (runtime.isEmpty())
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        else
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        program->setProcessEnvironment(env);
        program->start();
        return program;
    }
    std::unique_ptr<QProcess> start_program(const QString& folder) { return start_program(folder, runtime_.path()); }

    // The sockets and locks of the claims made so far.
    static QStringList sockets() { return QDir(claim_folder()).entryList(QDir::System); }
    static QStringList locks() { return QDir(claim_folder()).entryList({QStringLiteral("*.lock")}, QDir::Files); }

    // Makes `path` a folder or a file (with `bytes`) of another user, open to all.
    static bool plant(const QString& path, bool folder, const QByteArray& bytes = {})
    {
        if (!folder)
            write_file(path, bytes);
        else if (!QDir().mkpath(path))
            return false;
        const QByteArray name = QFile::encodeName(path);
        return ::chown(name.constData(), NOBODY, NOBODY) == 0 && ::chmod(name.constData(), folder ? 0777 : 0666) == 0;
    }
    static uid_t owner_of(const QString& path)
    {
        struct stat st = {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_uid : uid_t(-1);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(home_.isValid());
        QVERIFY(runtime_.isValid());
        // The claims of this run stay among themselves, as a user's do.
        qputenv("HOME", QFile::encodeName(home_.path()));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
        QVERIFY(claim_folder().startsWith(home_.path() + QStringLiteral("/.cache/DoranDiary/claims-")));
    }

    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        prompts_ = FakePrompts::install();
    }

    void cleanup()
    {
        Prompts::install(nullptr);
        dir_.reset();
    }

    void one_file_by_any_name_is_one_claim_data()
    {
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("open_elsewhere");
        QTest::newRow("same path") << "DoranDiary.db" << true;
        QTest::newRow("another spelling") << "sub/../DoranDiary.db" << true;
        QTest::newRow("symbolic link") << "link.db" << true;
        QTest::newRow("hard link") << "hard.db" << true;
        QTest::newRow("another folder") << "sub/DoranDiary.db" << false;
        QTest::newRow("another file") << "other.db" << false;
    }
    void one_file_by_any_name_is_one_claim()
    {
        QFETCH(QString, second);
        QFETCH(bool, open_elsewhere);
        const QString diary = path(QStringLiteral("DoranDiary.db"));
        QVERIFY(QDir().mkpath(path(QStringLiteral("sub"))));
        ClaimResult first = DiaryClaim::take(diary);
        QVERIFY(!first.open_elsewhere);
        QVERIFY(first.claim);
        QSignalSpy raised(first.claim.get(), &DiaryClaim::raise_requested);
        // The file is made only after it was claimed, as at a first start.
        { DatabaseManager create(diary); }
        first.claim->cover_created_file();
        QVERIFY(QFile::link(diary, path(QStringLiteral("link.db"))));
        QVERIFY(QFile::exists(path(QStringLiteral("link.db"))));
        QCOMPARE(::link(QFile::encodeName(diary).constData(), QFile::encodeName(path(QStringLiteral("hard.db")))), 0);

        const ClaimResult again = DiaryClaim::take(path(second));
        QCOMPARE(again.open_elsewhere, open_elsewhere);
        QCOMPARE(bool(again.claim), !open_elsewhere);
        if (open_elsewhere)
            QTRY_COMPARE(raised.size(), 1);
        QCOMPARE(first.claim->covers(path(second)), open_elsewhere);
        QTest::qWait(50);
        QCOMPARE(raised.size(), open_elsewhere ? 1 : 0);
    }

    // However the second copy was started, it finds the first: the claims
    // do not depend on a runtime folder, nor on one another user made.
    void second_start_raises_the_first_window_and_ends_data()
    {
        QTest::addColumn<QString>("runtime");
        QTest::newRow("as the first") << "same";
        QTest::newRow("without a runtime folder") << "";
        QTest::newRow("runtime folder of another user") << "another user's";
        QTest::newRow("runtime folder open to all") << "open";
    }
    void second_start_raises_the_first_window_and_ends()
    {
        QFETCH(QString, runtime);
        QString runtime_folder = runtime_.path();
        if (runtime == QLatin1String("another user's") || runtime == QLatin1String("open")) {
            runtime_folder = path(QStringLiteral("run"));
            QVERIFY(QDir().mkpath(runtime_folder));
            QCOMPARE(::chmod(QFile::encodeName(runtime_folder).constData(), 0777), 0);
            if (runtime == QLatin1String("another user's")
                && ::chown(QFile::encodeName(runtime_folder).constData(), NOBODY, NOBODY) != 0)
                QSKIP("giving a folder to another user needs the superuser");
        } else if (runtime.isEmpty()) {
            runtime_folder.clear();
        }
        const QString diary = path(QStringLiteral("DoranDiary.db"));
        make_diary(diary);
        DiaryWindow window(diary);
        ClaimResult claim = DiaryClaim::take(diary);
        QVERIFY(claim.claim);
        window.hold_claim(std::move(claim.claim));
        window.show();
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QVERIFY(!window.isActiveWindow());
        const FileState before = state_of(diary);

        auto second = start_program(dir_->path(), runtime_folder);
        QTRY_VERIFY_WITH_TIMEOUT(second->state() == QProcess::NotRunning, 20000);
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QTRY_VERIFY(window.isActiveWindow());
        QVERIFY(state_of(diary) == before);
        QStringList left = entries(dir_->path());
        left.removeAll(QStringLiteral("run"));
        QCOMPARE(left, QStringList{QStringLiteral("DoranDiary.db")});
        if (!runtime_folder.isEmpty() && runtime_folder != runtime_.path())
            QCOMPARE(entries(runtime_folder), QStringList());
    }

    // What another user left where the claims are made (possible only for
    // the superuser inside the user's own folders) is never trusted or used,
    // and keeps nothing from working.
    void files_of_another_user_are_never_used_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::newRow("claim folder of another user") << "folder";
        QTest::newRow("lock files and sockets of another user") << "files";
    }
    void files_of_another_user_are_never_used()
    {
        QFETCH(QString, planted);
        const QString diary = path(QStringLiteral("DoranDiary.db"));
        make_diary(diary);
        const QString own_folder = claim_folder();
        QStringList names;
        {
            const ClaimResult first = DiaryClaim::take(diary);
            QVERIFY(first.claim);
            names = locks() + sockets();
            QCOMPARE(names.size(), 4);
        }
        QCOMPARE(locks(), QStringList());
        QString foreign;
        if (planted == QLatin1String("folder")) {
            QVERIFY(QDir(own_folder).removeRecursively());
            foreign = own_folder;
            if (!plant(foreign, true))
                QSKIP("giving a folder to another user needs the superuser");
            QVERIFY(claim_folder() != foreign);
            QCOMPARE(owner_of(claim_folder()), ::geteuid());
        } else {
            for (const QString& name : std::as_const(names)) {
                if (!plant(own_folder + QLatin1Char('/') + name, false, "14\n"))
                    QSKIP("giving a file to another user needs the superuser");
            }
        }

        const ClaimResult first = DiaryClaim::take(diary);
        QVERIFY(!first.open_elsewhere);
        QVERIFY(first.claim);
        QSignalSpy raised(first.claim.get(), &DiaryClaim::raise_requested);
        QVERIFY(DiaryClaim::take(diary).open_elsewhere);
        QTRY_COMPARE(raised.size(), 1);
        if (!foreign.isEmpty()) {
            QCOMPARE(entries(foreign), QStringList());
            QCOMPARE(owner_of(foreign), NOBODY);
        }
        for (const QString& name : locks() + sockets())
            QCOMPARE(owner_of(claim_folder() + QLatin1Char('/') + name), ::geteuid());
        if (!foreign.isEmpty())
            QVERIFY(QDir(foreign).removeRecursively());
    }

    // The window's socket comes forward for "raise" only; a caller that says
    // anything else, or hangs up without a word, changes nothing, and the
    // next copy still reaches the window.
    void window_comes_forward_only_when_asked_data()
    {
        QTest::addColumn<QByteArray>("words");
        QTest::addColumn<int>("raises");
        QTest::newRow("asked") << QByteArray("raise\n") << 1;
        QTest::newRow("hung up silently") << QByteArray() << 0;
        QTest::newRow("something else") << QByteArray("hello\n") << 0;
        QTest::newRow("no line end") << QByteArray("raise") << 0;
        QTest::newRow("a page of anything") << QByteArray(8000, 'x') + QByteArray("raise\n") << 0;
    }
    void window_comes_forward_only_when_asked()
    {
        QFETCH(QByteArray, words);
        QFETCH(int, raises);
        const QString diary = path(QStringLiteral("DoranDiary.db"));
        make_diary(diary);
        const ClaimResult first = DiaryClaim::take(diary);
        QVERIFY(first.claim);
        QSignalSpy raised(first.claim.get(), &DiaryClaim::raise_requested);
        const QStringList names = sockets();
        QCOMPARE(names.size(), 2);
        QVERIFY(call_socket(claim_folder() + QLatin1Char('/') + names.first(), words));
        if (raises > 0)
            QTRY_COMPARE(raised.size(), raises);
        QTest::qWait(100);
        QCOMPARE(raised.size(), raises);

        QVERIFY(DiaryClaim::take(diary).open_elsewhere);
        QTRY_COMPARE(raised.size(), raises + 1);
    }

    // On a session bus the window is reached there, its sockets unused: a
    // second copy still brings it forward when they are gone.
    void window_comes_forward_on_the_session_bus()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("needs a session bus (run under dbus-run-session)");
        const QString diary = path(QStringLiteral("DoranDiary.db"));
        make_diary(diary);
        const ClaimResult first = DiaryClaim::take(diary);
        QVERIFY(first.claim);
        QSignalSpy raised(first.claim.get(), &DiaryClaim::raise_requested);
        for (const QString& name : sockets())
            QVERIFY(QFile::remove(claim_folder() + QLatin1Char('/') + name));

        // The window answers the call from this event loop, kept running.
        auto second = start_program(dir_->path());
        QTRY_COMPARE_WITH_TIMEOUT(second->state(), QProcess::NotRunning, 20000);
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(raised.size(), 1);
        QVERIFY(DiaryClaim::take(diary).open_elsewhere);
        QTRY_COMPARE(raised.size(), 2);
    }

    void diary_in_another_folder_opens_alongside()
    {
        const QString diary = path(QStringLiteral("DoranDiary.db"));
        make_diary(diary);
        ClaimResult first = DiaryClaim::take(diary);
        QVERIFY(first.claim);
        QVERIFY(QDir().mkpath(path(QStringLiteral("elsewhere"))));

        auto second = start_program(path(QStringLiteral("elsewhere")));
        QVERIFY(second->waitForStarted());
        // Running with its own diary, not ended.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path(QStringLiteral("elsewhere/DoranDiary.db"))), 20000);
        QTest::qWait(500);
        QCOMPARE(second->state(), QProcess::Running);
        second->kill();
        QVERIFY(second->waitForFinished());
    }

    void crashed_copy_does_not_block_the_next_start()
    {
        const QString diary = path(QStringLiteral("DoranDiary.db"));
        make_diary(diary);
        auto crashing = start_program(dir_->path());
        QVERIFY(crashing->waitForStarted());
        // Both names of the file are held once it is open.
        QTRY_COMPARE_WITH_TIMEOUT(sockets().size(), 2, 20000);
        QTRY_COMPARE(locks().size(), 2);
        crashing->kill(); // no chance to let go of anything
        QVERIFY(crashing->waitForFinished());
        QCOMPARE(sockets().size(), 2);
        QCOMPARE(locks().size(), 2);

        ClaimResult next = DiaryClaim::take(diary);
        QVERIFY(!next.open_elsewhere);
        QVERIFY(next.claim);
        // And the claim taken over holds.
        QVERIFY(DiaryClaim::take(diary).open_elsewhere);
    }

    void load_database_of_a_diary_open_elsewhere_raises_it()
    {
        const QString mine = path(QStringLiteral("mine.db"));
        const QString theirs = path(QStringLiteral("theirs.db"));
        make_diary(mine);
        { DatabaseManager create(theirs); }
        DiaryWindow window(mine);
        window.emotion_text->setPlainText(QStringLiteral("쓰던 글"));
        auto other_window = std::make_unique<ClaimResult>(DiaryClaim::take(theirs));
        QVERIFY(other_window->claim);
        QSignalSpy raised(other_window->claim.get(), &DiaryClaim::raise_requested);
        const FileState before = state_of(theirs);

        prompts_->file_answers.enqueue(theirs);
        window.load_database_file();
        QTRY_COMPARE(raised.size(), 1);
        // This window keeps its own diary and its unsaved text, unasked.
        QCOMPARE(window.diary().path(), mine);
        QCOMPARE(window.emotion_text->toPlainText(), QStringLiteral("쓰던 글"));
        QVERIFY(prompts_->questions.isEmpty());
        QVERIFY(prompts_->messages.isEmpty());
        QVERIFY(state_of(theirs) == before);

        // Once the other window is gone, the diary opens here, and is then held here.
        other_window.reset();
        prompts_->file_answers.enqueue(theirs);
        prompts_->choices.enqueue(QStringLiteral("저장 안 함"));
        window.load_database_file();
        QCOMPARE(window.diary().path(), theirs);
        QVERIFY(DiaryClaim::take(theirs).open_elsewhere);
        QVERIFY(!DiaryClaim::take(mine).open_elsewhere);
    }
};

QTEST_MAIN(TestOneWindow)
#include "tst_one_window.moc"
