/*
 * Drives the diary window's PDF export from the menu action's entry point to the last message,
 * with scripted answers in place of real dialogs. A test fills a diary in a temporary folder, sets
 * a callback that operates the period chooser, queues the save path and further answers, and only
 * then calls export_pdf(), because the answers are used up during that call. Afterwards it checks
 * what the user was asked and told, and which bytes lie in the folder. The folder, window and
 * prompts are renewed around each test, and the progress hooks, which live outside the test
 * object, are put back at the same time.
 */
#include "app/export_action.h"
#include "support/diaries.h"
#include "support/diary_window.h"
#include "dialogs/period_selection_dialog.h"
#include "support/fake_prompts.h"
#include "support/files.h"
#include "support/mounts.h"
#include "support/pdf_files.h"
#include "support/raw_db.h"
#include "support/widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QProgressDialog>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <unistd.h>

namespace {

// Begins with the PDF header, so the export takes it for a PDF and asks before replacing it. The
// marker line makes it differ from any exported file, so comparing bytes shows whether it
// survived.
const QByteArray EARLIER_PDF = "%PDF-1.4\n% the earlier export\n%%EOF\n";

// Notes what the target file holds at the moment the user is told.
class WatchingPrompts : public FakePrompts
{
public:
    // Path to look at when a notice comes. It has to be set before the export starts, since the
    // file is read while the export is still running.
    QString watched;
    // Overwritten by each notice, so it holds the state at the latest one. It is empty when the
    // watched file did not exist then.
    QByteArray bytes_when_told;

    // The file is read before the base class records the message, so the snapshot belongs to the
    // moment of telling and not to the state after export_pdf() returns.
    void message(QWidget* parent, Icon icon, const QString& title, const QString& text) override
    {
        bytes_when_told = QFile::exists(watched) ? file_bytes(watched) : QByteArray();
        FakePrompts::message(parent, icon, title, text);
    }
    // The same snapshot for notices that carry extra buttons. Both kinds are covered, so the test
    // need not know which one the export uses to report success. The base class still chooses the
    // returned button.
    int inform_with_offers(QWidget* parent, const QString& title, const QString& text,
                           const QStringList& offers) override
    {
        bytes_when_told = QFile::exists(watched) ? file_bytes(watched) : QByteArray();
        return FakePrompts::inform_with_offers(parent, title, text, offers);
    }
};

// A folder that nobody may write to: its permissions say so, and for root,
// who ignores them, a read-only bind mount over it does.
bool make_read_only(const QString& path)
{
    // Reading and entering stay allowed, so the folder can still be listed and its files examined.
    // Without the write bits no new entry can be created in it.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                                    | QFile::ReadOther | QFile::ExeOther);
    // For an ordinary user the permission bits are enough. Root passes over them, so the mount
    // below has to do the refusing.
    if (geteuid() != 0)
        return true;
    // Kept in a variable because both mount calls take a raw pointer into these bytes.
    const QByteArray p = QFile::encodeName(path);
    // Two steps are needed because Linux ignores the read-only flag when a bind mount is first
    // made; only the remount applies it. The chain stops at the first failure, and a false result
    // may therefore leave a writable bind mount behind, which cleanup() detaches.
    return have_private_mounts() && mount(p.constData(), p.constData(), nullptr, MS_BIND, nullptr) == 0
           && mount(nullptr, p.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

// Picks the period and, unless `summary_page` is none (the dialog's own
// choice), whether a summary page comes first: the exports below are of the
// notes' pages alone unless they say otherwise.
std::function<int(QDialog&)> choose_period(const QString& mode, std::optional<bool> summary_page = false)
{
    // The captures are copies, because the callback runs long after choose_period() has returned.
    // The cast is unchecked: install this only where the dialog handed over is the period chooser.
    return [mode, summary_page](QDialog& dialog) {
        auto& chooser = static_cast<PeriodSelectionDialog&>(dialog);
        if (mode == QLatin1String("date"))
            chooser.r_date->setChecked(true);
        else if (mode == QLatin1String("month"))
            chooser.r_month->setChecked(true);
        else if (mode == QLatin1String("year"))
            chooser.r_year->setChecked(true);
        else
            chooser.r_all->setChecked(true);
        // A click toggles the box, so it is made only when the state differs from the wish. With
        // the default false and a month, where the box starts ticked, one click clears it; for a
        // day it is already clear and nothing is clicked. An empty option leaves the box as
        // offered.
        if (summary_page && chooser.summary_page && chooser.summary_page->isChecked() != *summary_page)
            chooser.summary_page->click();
        // Accepting directly runs the dialog's own acceptance code without an event loop, and
        // result() then reports what exec() would have returned.
        chooser.on_accept();
        return chooser.result();
    };
}

} // namespace

// Qt Test calls init() before and cleanup() after each test function, and for data-driven ones
// around each row, so no row sees files or answers left by another.
class TestExportAction : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // The window keeps a diary open inside the temporary folder, so it has to go before the folder
    // does. cleanup() does this explicitly, and the declaration order gives the same result on
    // destruction.
    std::unique_ptr<DiaryWindow> app;
    // Not owned here: init() hands the object to Prompts::install() and keeps this pointer to
    // script and inspect it. It must not be used once cleanup() has uninstalled the prompts.
    WatchingPrompts* prompts = nullptr;

    // Read when the window is opened, so a test that wants another file name must set it before
    // calling prepare().
    QString diary_name = QStringLiteral("diary.db");
    // Empty unless a test has locked a folder; it tells cleanup() that there is something to
    // unlock.
    QString read_only_folder;

    // The fixed date matters: the chooser's day, month and year follow the shown date, and the
    // expected file names and page titles are written for 14 March 2026, whatever day the tests
    // run.
    void open_app()
    {
        app = std::make_unique<DiaryWindow>(dir->filePath(diary_name));
        app->navigate_to(app->current_user(), QDate(2026, 3, 14));
    }

    // A diary with one user, the given observers, and a note on each date.
    void prepare(const QString& user, const QStringList& observers, const QStringList& dates)
    {
        // The window comes first because the users and notes below are written through its own
        // open diary, not through a second connection.
        open_app();
        const qint64 id = *app->diary().add_user(user);
        for (const QString& observer : observers)
            app->diary().add_observer(observer);
        // value(0) yields an empty string when the list is empty, which is how the row without an
        // observer still gets its note.
        for (const QString& date : dates) {
            QVERIFY(save_over(app->diary(), id, date, observers.value(0), QStringLiteral("좋았다"), {}, {}, {}, {},
                                      std::nullopt));
        }
        // The rows above went straight into the diary behind the window's back. The lists are
        // reloaded so that the new user becomes the current one, and the navigation then shows
        // that user's note.
        app->load_lists();
        app->navigate_to(app->current_user(), QDate(2026, 3, 14));
    }

private slots:
    void initTestCase() { use_program_fonts(); }

    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        // The plain pointer has to be taken before the move, because the local owner is empty
        // afterwards.
        auto watching = std::make_unique<WatchingPrompts>();
        prompts = watching.get();
        Prompts::install(std::move(watching));
    }

    void cleanup()
    {
        // The observers are lambdas that capture a test's local variables by reference. Left
        // installed, they would reach into a finished stack frame at the next export.
        set_export_progress_observer({});
        // Puts back the limit that the slow-page test lowers to 0, so that later short exports run
        // without a progress dialog again.
        set_slow_export_page(500);
        app.reset();
        if (!read_only_folder.isEmpty()) {
            // Unmounting comes before the permissions, since a read-only mount would refuse the
            // change. For an ordinary user there is no mount and the failing call is ignored. A
            // detaching unmount works even if something still holds the folder.
            umount2(QFile::encodeName(read_only_folder).constData(), MNT_DETACH);
            // Without the write bit back, the temporary folder could not remove what lies in this
            // one.
            QFile::setPermissions(read_only_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            read_only_folder.clear();
        }
        diary_name = QStringLiteral("diary.db");
        Prompts::install(nullptr);
        // Last, because removing the folder deletes the diary that the window had open and the
        // folder that was unlocked above.
        dir.reset();
    }

    void noUserAsksForOne()
    {
        open_app();
        app->export_pdf();
        QCOMPARE(prompts->messages.size(), 1);
        QCOMPARE(prompts->messages[0].icon, Prompts::Icon::Warning);
        QCOMPARE(prompts->messages[0].title, QStringLiteral("알림"));
        QCOMPARE(prompts->messages[0].text, QStringLiteral("사용자를 먼저 선택해주세요."));
        // No dialog title was recorded, so the check for a user comes before the period chooser
        // and not after it.
        QVERIFY(prompts->asked_titles.isEmpty());
    }

    void userIdZeroCountsAsNone()
    {
        { DatabaseManager make(dir->filePath(QStringLiteral("diary.db"))); }
        {
            // The block above closes the diary it has just created, with its tables in place,
            // before this raw connection opens it. This one closes at the end of its own block,
            // before the window opens the file.
            RawDb raw(dir->filePath(QStringLiteral("diary.db")));
            // The id is given outright because ids handed out by SQLite itself start at 1.
            QVERIFY(raw.exec("INSERT INTO users (id, name) VALUES (0, '영')"));
            QVERIFY(raw.exec("INSERT INTO notes (user_id, date, observer_name, emotion_text, growth_text, "
                             "learning_text, mood_low, mood_high) VALUES (0, '2026-03-14', '', '', '', '', '', '')"));
        }
        open_app();
        // The window does select user 0. The refusal below therefore comes from how the export
        // reads the id, and not from an empty selection.
        QCOMPARE(app->current_user(), std::optional<qint64>(0));
        // Were the chooser to appear, it would be answered and the export would go on, and the
        // recorded titles would give it away.
        prompts->on_dialog = choose_period(QStringLiteral("all"));
        app->export_pdf();
        QCOMPARE(prompts->messages.size(), 1);
        QCOMPARE(prompts->messages[0].text, QStringLiteral("사용자를 먼저 선택해주세요."));
        QVERIFY(prompts->asked_titles.isEmpty());
    }

    void cancelledPeriodChoiceEndsSilently()
    {
        prepare(QStringLiteral("민지"), {QStringLiteral("엄마")}, {QStringLiteral("2026-03-14")});
        // No dialog callback is set, so the fake turns the chooser down as a user pressing cancel
        // would.
        app->export_pdf();
        QCOMPARE(prompts->asked_titles, QStringList{QStringLiteral("PDF 내보내기 설정")});
        QVERIFY(prompts->messages.isEmpty());
    }

    void periodWithoutNotesSaysSo()
    {
        // The only note is from February while the window stands on 14 March, so choosing the
        // month selects a March without notes.
        prepare(QStringLiteral("민지"), {QStringLiteral("엄마")}, {QStringLiteral("2026-02-14")});
        prompts->on_dialog = choose_period(QStringLiteral("month"));
        app->export_pdf();
        QCOMPARE(prompts->messages.size(), 1);
        QCOMPARE(prompts->messages[0].icon, Prompts::Icon::Warning);
        QCOMPARE(prompts->messages[0].title, QStringLiteral("알림"));
        QCOMPARE(prompts->messages[0].text, QStringLiteral("선택하신 기간에 저장된 기록이 없습니다."));
        // The period is checked for notes before a file name is asked for, so the user does not
        // pick a target in vain.
        QVERIFY(!prompts->asked_titles.contains(QStringLiteral("PDF 저장")));
    }

    void defaultFileNameByMode_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QStringList>("observers");
        QTest::addColumn<QString>("expected");
        const QStringList mum{QStringLiteral("엄마")};
        QTest::newRow("date") << "date" << "민지" << mum << "2026-03-14_민지_엄마_도란일기.pdf";
        QTest::newRow("month, two digits") << "month" << "민지" << mum << "2026_03_민지_엄마_도란일기.pdf";
        QTest::newRow("year") << "year" << "민지" << mum << "2026년전체_민지_엄마_도란일기.pdf";
        QTest::newRow("all") << "all" << "민지" << mum << "민지_엄마_전체기록_도란일기.pdf";
        // The observer's place stays in the name even when it is empty, hence the two underscores
        // in a row.
        QTest::newRow("no observer") << "month" << "민지" << QStringList{} << "2026_03_민지__도란일기.pdf";
        // Each refused character becomes one underscore and the dots stay. The user's two slashes
        // and backslash give ".._민_지_"; the observer's colon gives "엄마_아빠", followed by six
        // underscores for * ? " < > |. The joining underscore makes that run seven long. With the
        // slashes gone, the name cannot lead out of the folder.
        QTest::newRow("names with refused characters")
            << "date" << "../민/지\\" << QStringList{"엄마:아빠*?\"<>|"}
            << "2026-03-14_.._민_지__엄마_아빠_______도란일기.pdf";
    }
    void defaultFileNameByMode()
    {
        QFETCH(QString, mode);
        QFETCH(QString, user);
        QFETCH(QStringList, observers);
        QFETCH(QString, expected);
        prepare(user, observers, {QStringLiteral("2026-03-14")});
        prompts->on_dialog = choose_period(mode);
        app->export_pdf();
        // Comparing the whole list checks the order as well: first the period, then the file.
        QCOMPARE(prompts->asked_titles,
                 (QStringList{QStringLiteral("PDF 내보내기 설정"), QStringLiteral("PDF 저장")}));
        // The fake keeps the full path the save dialog was opened with; only its last part is the
        // suggested name.
        QCOMPARE(QFileInfo(prompts->last_save_dir).fileName(), expected);
        // Cancelling the save dialog ends the export without a word.
        QVERIFY(prompts->messages.isEmpty());
        QCOMPARE(entries(dir->path()), QStringList{QStringLiteral("diary.db")});
    }

    // A very long user name would make a default name that no file system
    // takes; it is cut on a character boundary, keeping ".pdf".
    void overlongDefaultNameIsShortened_data()
    {
        QTest::addColumn<QString>("user");
        // Three UTF-8 bytes per syllable make 360 bytes, though the name has only 120 characters.
        // A limit counted in characters would let it pass.
        QTest::newRow("Hangul") << QString(120, QChar(0xAC00));
        // Four UTF-8 bytes each make 320 bytes. Each emoji is a surrogate pair, so a cut between
        // its two units would leave half a character.
        QTest::newRow("emoji, two UTF-16 units each") << QString::fromUtf8("😀").repeated(80);
        QTest::newRow("Latin") << QString(300, QLatin1Char('a'));
    }
    void overlongDefaultNameIsShortened()
    {
        QFETCH(QString, user);
        prepare(user, {QStringLiteral("엄마")}, {QStringLiteral("2026-03-14")});
        prompts->on_dialog = choose_period(QStringLiteral("date"));
        app->export_pdf();
        const QString name = QFileInfo(prompts->last_save_dir).fileName();
        // Common Linux file systems limit a name to 255 bytes, not characters, so the length is
        // taken after encoding.
        QVERIFY2(name.toUtf8().size() <= 255, qPrintable(name));
        QVERIFY(name.endsWith(QStringLiteral(".pdf")));
        // Twenty UTF-16 units are ten whole emoji, so the compared prefix does not itself split a
        // pair. It also shows that the date is kept and the user's name is what gets cut.
        QVERIFY(name.startsWith(QStringLiteral("2026-03-14_") + user.left(20)));
        // Whole characters: the name reads back from UTF-8 unchanged.
        QCOMPARE(QString::fromUtf8(name.toUtf8()), name);
        // And the export writes under it.
        prompts->save_answers.enqueue(dir->filePath(name));
        // The first run had no queued answer and ended at the save dialog; it served only to learn
        // the name. The chooser callback is still installed and answers this second run too.
        app->export_pdf();
        QCOMPARE(prompts->messages.last().title, QStringLiteral("완료"));
        QVERIFY(QFile::exists(dir->filePath(name)));
    }

    // The chooser's box decides whether the PDF begins with the period's
    // summary; the message counts the notes written, not the pages.
    void summaryPageAsChosen_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("summary_page"); // -1: as the chooser offers it
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("notes");
        QTest::addColumn<QString>("first_page");
        // Two notes plus the summary give three pages, while the message still speaks of two
        // notes.
        QTest::newRow("a month, as offered") << "month" << -1 << 3 << 2 << "2026년 3월 한눈에 보기";
        QTest::newRow("a month without it") << "month" << 0 << 2 << 2 << "2026년 3월 2일 (월)";
        // For a single day the chooser leaves the summary out, so the note's own page comes first.
        QTest::newRow("a day, as offered") << "date" << -1 << 1 << 1 << "2026년 3월 14일 (토)";
        QTest::newRow("a day with it") << "date" << 1 << 2 << 1 << "2026년 3월 14일 한눈에 보기";
    }
    void summaryPageAsChosen()
    {
        QFETCH(QString, mode);
        QFETCH(int, summary_page);
        QFETCH(int, pages);
        QFETCH(int, notes);
        QFETCH(QString, first_page);
        // The later date is stored first. The row without a summary expects 2 March on page one,
        // so the pages must follow the dates and not the order of saving.
        prepare(QStringLiteral("민지"), {QStringLiteral("엄마")},
                {QStringLiteral("2026-03-14"), QStringLiteral("2026-03-02")});
        const QString path = dir->filePath(QStringLiteral("보고서.pdf"));
        // -1 becomes an empty option, which leaves the box alone; 0 and 1 become false and true
        // and set it.
        prompts->on_dialog =
            choose_period(mode, summary_page < 0 ? std::nullopt : std::optional<bool>(summary_page == 1));
        prompts->save_answers.enqueue(path);
        app->export_pdf();

        QCOMPARE(prompts->messages.size(), 1);
        QCOMPARE(prompts->messages[0].title, QStringLiteral("완료"));
        QCOMPARE(prompts->messages[0].text,
                 QStringLiteral("총 %1개의 기록을 PDF로 저장했습니다!\n(경로: %2)").arg(notes).arg(path));
        QCOMPARE(pdf_page_count(file_bytes(path)), pages);
        // Text taken from a PDF may break lines or widen gaps anywhere, so runs of white space are
        // reduced to one space before the title is searched for.
        static const QRegularExpression blanks(QStringLiteral("\\s+"));
        const QString text = pdf_text(path, 1).replace(blanks, QStringLiteral(" "));
        QVERIFY2(text.contains(first_page), qPrintable(text));
    }

    void completeFileBeforeSuccessIsTold()
    {
        prepare(QStringLiteral("민지"), {QStringLiteral("엄마")},
                {QStringLiteral("2026-03-14"), QStringLiteral("2026-03-02")});
        const QString path = dir->filePath(QStringLiteral("보고서.pdf"));
        // Set before the export, so that the prompts read this path at the moment the success
        // message arrives.
        prompts->watched = path;
        prompts->on_dialog = choose_period(QStringLiteral("month"));
        prompts->save_answers.enqueue(path);
        bool progress_shown = false;
        set_export_progress_observer([&](QProgressDialog&) { progress_shown = true; });
        app->export_pdf();

        QCOMPARE(prompts->messages.size(), 1);
        QCOMPARE(prompts->messages[0].icon, Prompts::Icon::Information);
        QCOMPARE(prompts->messages[0].title, QStringLiteral("완료"));
        QCOMPARE(prompts->messages[0].text,
                 QStringLiteral("총 2개의 기록을 PDF로 저장했습니다!\n(경로: %1)").arg(path));
        QVERIFY(prompts->bytes_when_told.trimmed().endsWith("%%EOF"));
        // Counts the pages in the snapshot, not in the file as it is now. A message sent before
        // the file was finished would fail here even if the file became complete later.
        QCOMPARE(pdf_page_count(prompts->bytes_when_told), 2);
        // Two quick pages under the normal limit never reach the observer, so a short export shows
        // no progress dialog.
        QVERIFY(!progress_shown);
    }

    // The finished PDF is offered to the desktop's viewer, or its folder to
    // the file manager; nothing is opened unless asked for.
    void finishedPdfOffersToOpenIt_data()
    {
        QTest::addColumn<QString>("offer"); // "" = 확인
        QTest::addColumn<bool>("desktop_opens");
        QTest::addColumn<bool>("folder");
        QTest::newRow("열기") << "열기" << true << false;
        QTest::newRow("폴더 열기") << "폴더 열기" << true << true;
        QTest::newRow("확인") << "" << true << false;
        // Here the viewer is asked for but the desktop refuses, which must lead to an error
        // message after the success message.
        QTest::newRow("열기, nothing on the desktop takes PDFs") << "열기" << false << false;
    }

    void finishedPdfOffersToOpenIt()
    {
        QFETCH(QString, offer);
        QFETCH(bool, desktop_opens);
        QFETCH(bool, folder);
        prepare(QStringLiteral("민지"), {QStringLiteral("엄마")}, {QStringLiteral("2026-03-14")});
        const QString path = dir->filePath(QStringLiteral("보고서.pdf"));
        prompts->on_dialog = choose_period(QStringLiteral("month"));
        prompts->save_answers.enqueue(path);
        prompts->desktop_opens = desktop_opens;
        // With nothing queued the notice is closed by its plain confirming button, which the empty
        // offer stands for.
        if (!offer.isEmpty())
            prompts->offer_choices.enqueue(offer);
        app->export_pdf();

        QCOMPARE(prompts->last_offers, (QStringList{QStringLiteral("열기"), QStringLiteral("폴더 열기")}));
        QCOMPARE(prompts->messages.first().title, QStringLiteral("완료"));
        // The file's own path for opening it, its parent folder for showing it.
        const QString opened = folder ? QFileInfo(path).absolutePath() : QFileInfo(path).absoluteFilePath();
        // The fake records the request even when the desktop turns it down, so the refused row
        // expects the URL here as well.
        QCOMPARE(prompts->opened,
                 offer.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl::fromLocalFile(opened)});
        if (desktop_opens) {
            QCOMPARE(prompts->messages.size(), 1);
        } else {
            // The export itself succeeded, so its message stays first and the failure to open is
            // reported as a second one, naming what could not be opened.
            expect_last(prompts, Prompts::Icon::Critical, QStringLiteral("오류"),
                        QStringLiteral("이 파일을 여는 프로그램을 찾지 못했습니다.\n(경로: %1)")
                            .arg(QDir::toNativeSeparators(opened)));
        }
    }

    void unwritableTargetIsAnError()
    {
        prepare(QStringLiteral("민지"), {QStringLiteral("엄마")}, {QStringLiteral("2026-03-14")});
        const QString path = dir->filePath(QStringLiteral("없는 폴더/보고서.pdf"));
        prompts->on_dialog = choose_period(QStringLiteral("date"));
        prompts->save_answers.enqueue(path);
        app->export_pdf();

        QCOMPARE(prompts->messages.size(), 1);
        QCOMPARE(prompts->messages[0].icon, Prompts::Icon::Critical);
        QCOMPARE(prompts->messages[0].title, QStringLiteral("오류"));
        QVERIFY(prompts->messages[0].text.startsWith(QStringLiteral("PDF 저장 중 오류 발생: ")));
        QVERIFY(prompts->messages[0].text.contains(path));
        // The missing folder was not created along the way, and no partial file was left next to
        // the diary.
        QCOMPARE(entries(dir->path()), QStringList{QStringLiteral("diary.db")});
    }

    // Whatever the user picks, the diary and files that are not PDFs are never
    // written over; an earlier PDF only when the user says so.
    void targetIsCheckedBeforeWriting_data()
    {
        QTest::addColumn<QString>("diary");      // the open diary's file name
        QTest::addColumn<QString>("setup");      // what is in the folder beforehand
        QTest::addColumn<QString>("chosen");     // what the save dialog answers
        QTest::addColumn<QString>("choice");     // the answer to the replace question; "" = not asked
        QTest::addColumn<QString>("written");    // the PDF written, or "" when none
        QTest::addColumn<QString>("error");      // part of the error message, or "" when none

        const QString diary = QStringLiteral("diary.db");
        // The diary itself is named like a PDF here, so its extension gives no protection and the
        // target has to be recognised as the open file.
        QTest::newRow("the diary itself") << "일기장.pdf" << "" << "일기장.pdf" << "" << "" << "열려 있는 일기장";
        QTest::newRow("the diary by another spelling")
            << "일기장.pdf" << "subfolder" << "sub/../일기장.pdf" << "" << "" << "열려 있는 일기장";
        QTest::newRow("a symlink to the diary") << diary << "symlink" << "link.pdf" << "" << "" << "열려 있는 일기장";
        // A hard link has no target to follow: both names are equal and their paths differ. Only
        // the identity of the file on disk reveals that it is the diary.
        QTest::newRow("a hard link to the diary") << diary << "hardlink" << "hard.pdf" << "" << "" << "열려 있는 일기장";
        QTest::newRow("a file that is not a PDF") << diary << "text" << "보고서.pdf" << "" << "" << "PDF 파일이 아니라서";
        QTest::newRow("an earlier PDF, replaced") << diary << "pdf" << "보고서.pdf" << "바꾸기" << "보고서.pdf" << "";
        QTest::newRow("an earlier PDF, kept") << diary << "pdf" << "보고서.pdf" << "취소" << "" << "";
        QTest::newRow("a name without .pdf") << diary << "" << "보고서" << "" << "보고서.pdf" << "";
        // The extension is added before the checks, so the file examined is the one that would
        // really be written. "보고서" itself does not exist, but "보고서.pdf" does and holds plain text.
        QTest::newRow("a name without .pdf, a text file with it")
            << diary << "text" << "보고서" << "" << "" << "PDF 파일이 아니라서";
        QTest::newRow("a name without .pdf, an earlier PDF with it")
            << diary << "pdf" << "보고서" << "바꾸기" << "보고서.pdf" << "";
        // Adding the extension turns "diary.db" into "diary.db.pdf", which is a different file, so
        // the export goes ahead and the diary is untouched.
        QTest::newRow("the diary's name without .pdf") << diary << "" << diary << "" << "diary.db.pdf" << "";
        QTest::newRow("a vanished folder") << diary << "" << "없는 폴더/보고서.pdf" << "" << "" << "그 폴더가 없습니다";
        QTest::newRow("a read-only folder")
            << diary << "read-only" << "읽기 전용/보고서.pdf" << "" << "" << "쓸 수 있는 권한이 없습니다";
        // 90 syllables of three bytes and four bytes for ".pdf" make 274, above the 255 that a
        // name may have.
        QTest::newRow("a name too long for the file system")
            << diary << "" << QString(90, QChar(0xAC00)) + ".pdf" << "" << "" << "파일 이름이 너무 깁니다";
    }
    void targetIsCheckedBeforeWriting()
    {
        QFETCH(QString, diary);
        QFETCH(QString, setup);
        QFETCH(QString, chosen);
        QFETCH(QString, choice);
        QFETCH(QString, written);
        QFETCH(QString, error);
        // Must come before prepare(), which opens the diary under this name.
        diary_name = diary;
        prepare(QStringLiteral("민지"), {QStringLiteral("엄마")}, {QStringLiteral("2026-03-14")});
        const QString diary_path = dir->filePath(diary);
        if (setup == QLatin1String("subfolder"))
            QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("sub")));
        if (setup == QLatin1String("symlink"))
            QVERIFY(QFile::link(diary_path, dir->filePath(QStringLiteral("link.pdf"))));
        if (setup == QLatin1String("hardlink")) {
            // The system call is used because QFile::link() makes symbolic links, which the row
            // above covers already.
            QCOMPARE(::link(QFile::encodeName(diary_path).constData(),
                            QFile::encodeName(dir->filePath(QStringLiteral("hard.pdf"))).constData()),
                     0);
        }
        if (setup == QLatin1String("text"))
            write_file(dir->filePath(QStringLiteral("보고서.pdf")), "shopping list");
        if (setup == QLatin1String("pdf"))
            write_file(dir->filePath(QStringLiteral("보고서.pdf")), EARLIER_PDF);
        if (setup == QLatin1String("read-only")) {
            QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("읽기 전용")));
            // Noted before the attempt, so cleanup() also undoes a lock that was only half made
            // when the test is skipped.
            read_only_folder = dir->filePath(QStringLiteral("읽기 전용"));
            if (!make_read_only(read_only_folder))
                QSKIP("this machine allows no read-only folder for root");
        }
        // Taken after the setup and before the export, subfolders and hidden files included, so
        // that a stray temporary file would show up in the comparison at the end.
        QMap<QString, QByteArray> before;
        QDirIterator files(dir->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            before.insert(file, file_bytes(file));
        }

        prompts->on_dialog = choose_period(QStringLiteral("date"));
        prompts->save_answers.enqueue(dir->filePath(chosen));
        // Queued only when a question is expected. An unexpected question is caught below, where
        // the list of questions must be empty.
        if (!choice.isEmpty())
            prompts->choices.enqueue(choice);
        app->export_pdf();

        if (choice.isEmpty()) {
            QVERIFY(prompts->questions.isEmpty());
        } else {
            QCOMPARE(prompts->questions.size(), 1);
            QCOMPARE(prompts->questions[0].title, QStringLiteral("알림"));
            // The question names the file with its extension, even in the row where the user typed
            // "보고서" without it.
            QCOMPARE(prompts->questions[0].text, QStringLiteral("\"보고서.pdf\" 파일이 이미 있습니다.\n바꿀까요?"));
            QCOMPARE(prompts->last_buttons, (QStringList{QStringLiteral("바꾸기"), QStringLiteral("취소")}));
        }
        const QString written_path = written.isEmpty() ? QString() : dir->filePath(written);
        // Three endings are possible: an error names its reason, a written file is reported with
        // its final path, and a refused replacement ends without a message, because the user
        // already knows.
        if (!error.isEmpty()) {
            QCOMPARE(prompts->messages.size(), 1);
            QCOMPARE(prompts->messages[0].icon, Prompts::Icon::Critical);
            QCOMPARE(prompts->messages[0].title, QStringLiteral("오류"));
            QVERIFY2(prompts->messages[0].text.contains(error), qPrintable(prompts->messages[0].text));
        } else if (!written.isEmpty()) {
            QCOMPARE(prompts->messages.size(), 1);
            QCOMPARE(prompts->messages[0].title, QStringLiteral("완료"));
            QVERIFY(prompts->messages[0].text.endsWith(QStringLiteral("(경로: %1)").arg(written_path)));
            QCOMPARE(pdf_page_count(file_bytes(written_path)), 1);
        } else {
            QVERIFY(prompts->messages.isEmpty());
        }
        // Every file that was there keeps its bytes, the diary first of all,
        // except the PDF the user let be replaced; nothing else is left behind.
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            // When nothing may be written, the written path is empty and equals no key, so no file
            // is exempt from the comparison.
            if (it.key() != written_path)
                QVERIFY2(file_bytes(it.key()) == it.value(), qPrintable(it.key()));
        }
        // Asks the window's still open diary for the note, which shows that it remains usable and
        // not only unchanged on disk.
        QCOMPARE(stored_note(app->diary(), *app->current_user(), QStringLiteral("2026-03-14"))->emotion,
                 QStringLiteral("좋았다"));
        QStringList after;
        QDirIterator now(dir->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (now.hasNext())
            after << now.next();
        QStringList expected = before.keys();
        // A replaced PDF is already among the files from before; only a new name has to be added.
        if (!written_path.isEmpty() && !expected.contains(written_path))
            expected << written_path;
        // A directory iterator gives no fixed order and the new path was appended at the end, so
        // both lists are sorted before they are compared.
        after.sort();
        expected.sort();
        QCOMPARE(after, expected);
    }

    // A short export whose page is slow shows its progress while the first
    // page is being made, and can be cancelled there.
    void slowPageShowsProgressFromTheFirst_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("to the end") << false;
        QTest::newRow("cancelled on the first page") << true;
    }
    void slowPageShowsProgressFromTheFirst()
    {
        QFETCH(bool, cancel);
        prepare(QStringLiteral("민지"), {QStringLiteral("엄마")}, {QStringLiteral("2026-03-14")});
        const QString path = dir->filePath(QStringLiteral("보고서.pdf"));
        prompts->on_dialog = choose_period(QStringLiteral("date"));
        prompts->save_answers.enqueue(path);
        // With the limit at 0 even a single quick page counts as slow, so the dialog appears
        // without a page that really takes long.
        set_slow_export_page(0);
        QStringList labels;
        bool before_the_file = false;
        set_export_progress_observer([&](QProgressDialog& dialog) {
            QVERIFY(dialog.isVisible());
            // An empty list marks the first report. The target must not exist yet at that point,
            // which proves that progress is shown before the PDF is in place.
            if (labels.isEmpty())
                before_the_file = !QFile::exists(path);
            labels << dialog.labelText();
            if (cancel)
                dialog.cancel();
        });
        app->export_pdf();
        // The dialog is a child of the window; one left over would stay with it after the export.
        QVERIFY(app->findChild<QProgressDialog*>() == nullptr);
        QVERIFY(before_the_file);
        QVERIFY(labels.first().contains(QStringLiteral("0 / 1쪽")));
        if (cancel) {
            // Cancelling at the first report stops the work at once: no second report, no message
            // and no file.
            QCOMPARE(labels.size(), 1);
            QVERIFY(prompts->messages.isEmpty());
            QVERIFY(!QFile::exists(path));
        } else {
            QVERIFY(labels.last().contains(QStringLiteral("1 / 1쪽")));
            QCOMPARE(prompts->messages.last().title, QStringLiteral("완료"));
            QCOMPARE(pdf_page_count(file_bytes(path)), 1);
        }
    }

    void longExportShowsProgressAndCanBeCancelled_data()
    {
        QTest::addColumn<int>("cancel_at_step");   // 0: never
        QTest::newRow("to the end") << 0;
        QTest::newRow("cancelled on the second page") << 2;
    }
    void longExportShowsProgressAndCanBeCancelled()
    {
        QFETCH(int, cancel_at_step);
        QStringList dates;
        // The day is padded to two digits, so 3 becomes "2026-03-03". Seven dates give seven
        // pages, which is enough for the dialog to appear under the normal limit.
        for (int day = 1; day <= 7; ++day)
            dates << QStringLiteral("2026-03-%1").arg(day, 2, 10, QLatin1Char('0'));
        prepare(QStringLiteral("민지"), {QStringLiteral("엄마")}, dates);
        const QString path = dir->filePath(QStringLiteral("보고서.pdf"));
        // An earlier PDF lies at the target, so the cancelled row can show that agreeing to
        // replace it does not yet destroy it.
        write_file(path, EARLIER_PDF);
        prompts->on_dialog = choose_period(QStringLiteral("month"));
        prompts->save_answers.enqueue(path);
        prompts->choices.enqueue(QStringLiteral("바꾸기"));

        QStringList labels;
        int steps = 0;
        set_export_progress_observer([&](QProgressDialog& dialog) {
            ++steps;
            QVERIFY(dialog.isVisible());
            QVERIFY(dialog.isModal());
            QCOMPARE(dialog.maximum(), 7);
            labels << dialog.labelText();
            // Counting starts at 1, so a value of 0 never matches and the export runs to its end.
            if (steps == cancel_at_step)
                dialog.cancel();
        });
        app->export_pdf();
        QVERIFY(app->findChild<QProgressDialog*>() == nullptr);

        if (cancel_at_step == 0) {
            // One report before the first page and one after each of the seven, from "0 / 7" to "7
            // / 7".
            QCOMPARE(steps, 8);
            QVERIFY(labels.first().contains(QStringLiteral("0 / 7")));
            QVERIFY(labels.last().contains(QStringLiteral("7 / 7")));
            QCOMPARE(prompts->messages.size(), 1);
            QCOMPARE(prompts->messages[0].title, QStringLiteral("완료"));
            QCOMPARE(pdf_page_count(file_bytes(path)), 7);
        } else {
            QCOMPARE(steps, cancel_at_step);
            QVERIFY(prompts->messages.isEmpty());
            // The replacement takes effect only when the export is complete. Until then the old
            // file keeps its bytes, and the listing below shows that no partial file stays beside
            // it.
            QCOMPARE(file_bytes(path), EARLIER_PDF);
            QCOMPARE(entries(dir->path()), (QStringList{QStringLiteral("diary.db"), QStringLiteral("보고서.pdf")}));
        }
    }
};

// Supplies a main() with a QApplication, which the widgets need. The moc file is included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestExportAction)
#include "tst_export_action.moc"
