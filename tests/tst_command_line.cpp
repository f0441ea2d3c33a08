/*
 * Runs the built program as a child process and judges its answers to command-line questions by
 * exit code, standard output and standard error. Each run gets a fresh temporary directory as both
 * working directory and HOME, so a test can look there afterwards for anything the program
 * created. Data rows pair an argument list with the first line expected back; the other tests look
 * inside the help text and at an output that cannot be written.
 */
#include "uikit/app_info.h"
#include "support/files.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Run
{
    // Stays -1 when the program timed out or crashed, so such a run matches neither the 0 nor the
    // 1 the tests ask for.
    int exit_code = -1;
    QString out;
    QString err;
};

// Starts the program as a terminal user would, in `dir`, with no display at
// all: a question answered only after the toolkit started would fail here.
Run run_program(const QString& dir, const QStringList& arguments, const QString& stdout_file = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), dir);
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(dir);
    // With standard output sent to a file, nothing is left to read from the pipe and `out` comes
    // back empty.
    if (!stdout_file.isEmpty())
        process.setStandardOutputFile(stdout_file);
    process.start(QStringLiteral(DORAN_EXE), arguments);
    Run run;
    if (!process.waitForFinished(30000)) {
        // After 30 seconds the child is killed, and the second wait lets it end before QProcess is
        // destroyed. The caller gets -1 and two empty strings.
        process.kill();
        process.waitForFinished();
        return run;
    }
    if (process.exitStatus() == QProcess::NormalExit)
        run.exit_code = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void questions_are_answered_without_a_diary_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("first_line");

        const QString version = APP_TITLE + QStringLiteral(" (DoranDiary) ") + APP_VERSION;
        const QString usage = QStringLiteral("사용법: DoranDiary [Qt 옵션...]");
        QTest::newRow("--version") << QStringList{"--version"} << version;
        QTest::newRow("--help") << QStringList{"--help"} << usage;
        QTest::newRow("-h") << QStringList{"-h"} << usage;
        // Qt's own options beside a question do not start the toolkit.
        QTest::newRow("after Qt options") << QStringList{"-platform", "offscreen", "--version"} << version;
        QTest::newRow("first question wins") << QStringList{"--help", "--version"} << usage;
    }

    void questions_are_answered_without_a_diary()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, first_line);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());

        const Run run = run_program(dir.path(), arguments);
        QVERIFY2(run.exit_code == 0, qPrintable(QStringLiteral("exit %1: %2").arg(run.exit_code).arg(run.err)));
        // Section 0 to 0 is the text before the first newline, so the rest of a longer help text
        // is not compared here.
        QCOMPARE(run.out.section(QLatin1Char('\n'), 0, 0), first_line);
        QCOMPARE(run.err, QString());
        // Asking a question must leave the directory empty: no diary, and no settings under HOME.
        QCOMPARE(entries(dir.path()), QStringList());
    }

    void help_names_every_option()
    {
        QTemporaryDir dir;
        const Run run = run_program(dir.path(), {QStringLiteral("--help")});
        for (const char* option : {"-h, --help", "--version", "Usage: DoranDiary", "-platform"})
            QVERIFY2(run.out.contains(QLatin1String(option)), option);
    }

    // An answer that could not be written is a failure, not a silent success.
    void unwritable_output_fails()
    {
        if (!QFileInfo::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full on this system");
        QTemporaryDir dir;
        const Run run = run_program(dir.path(), {QStringLiteral("--version")}, QStringLiteral("/dev/full"));
        QCOMPARE(run.exit_code, 1);
        QVERIFY2(run.err.contains(QStringLiteral("도란일기:")), qPrintable(run.err));
        QCOMPARE(entries(dir.path()), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
