// One window per diary file: a second start on an open diary brings the first
// window forward and ends without touching the file; "Load Database" of a
// diary open elsewhere does the same; other diaries open alongside.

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

#include <memory>

#include <unistd.h>

namespace {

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

} // namespace

class TestOneWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir runtime_;
    std::unique_ptr<QTemporaryDir> dir_;
    FakePrompts* prompts_ = nullptr;

    QString path(const QString& name) const { return dir_->filePath(name); }

    // The program itself, started in `folder` on its DoranDiary.db.
    std::unique_ptr<QProcess> start_program(const QString& folder)
    {
        auto program = std::make_unique<QProcess>();
        program->setProgram(QStringLiteral(DORAN_PROGRAM));
        program->setWorkingDirectory(folder);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
        program->setProcessEnvironment(env);
        program->start();
        return program;
    }

    QStringList sockets() const
    {
        return QDir(runtime_.path()).entryList({QStringLiteral("doran-diary-*")}, QDir::System);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(runtime_.isValid());
        // The sockets of this run stay among themselves, as a user's do.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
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

    void second_start_raises_the_first_window_and_ends()
    {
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

        auto second = start_program(dir_->path());
        QTRY_VERIFY_WITH_TIMEOUT(second->state() == QProcess::NotRunning, 20000);
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QTRY_VERIFY(window.isActiveWindow());
        QVERIFY(state_of(diary) == before);
        QCOMPARE(entries(dir_->path()), QStringList{QStringLiteral("DoranDiary.db")});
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
        crashing->kill(); // no chance to close its sockets
        QVERIFY(crashing->waitForFinished());
        QCOMPARE(sockets().size(), 2);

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
