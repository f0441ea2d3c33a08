// The window's ways back to a note (search, the same day in earlier years, a
// mood word's days) and its safe copies, run through its menus and buttons.

#include "app/backup_actions.h"
#include "dialogs/backup_progress_dialog.h"
#include "dialogs/period_selection_dialog.h"
#include "dialogs/restore_dialog.h"
#include "dialogs/search_dialog.h"
#include "dialogs/statistics_dialog.h"
#include "dialogs/word_days_dialog.h"
#include "store/database_manager.h"
#include "support/backups.h"
#include "support/diaries.h"
#include "support/editor_fixture.h"
#include "support/files.h"
#include "support/read_only.h"

#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMessageBox>
#include <QRadioButton>
#include <QStatusBar>
#include <QStatusTipEvent>

namespace {

// The user who is not selected at first. The notes of this user show whether a search or an
// earlier-year line keeps to the current user or reaches beyond.
const QString OTHER_USER = QStringLiteral("바다");

// Two users with notes in several years; the window opens on the first user.
void make_years_diary(const QString& path)
{
    // Closed when the function returns, so the window later opens a finished file that nobody else
    // holds.
    DatabaseManager db(path);
    // The order counts: in a new diary the first user gets id 1 and the second id 2, and the notes
    // below use those numbers directly.
    db.add_user(FIXTURE_USER);
    db.add_user(OTHER_USER);
    db.add_observer(FIXTURE_OBSERVER);
    const auto note = [&db](qint64 user, const char* date, const QString& text, const QStringList& low = {}) {
        QVERIFY(save_over(db, user, QLatin1String(date), FIXTURE_OBSERVER, text, QString(), QString(), low, {},
                             std::nullopt));
    };
    // Two earlier years share 10 March, so the line about this day has a nearest one to choose and
    // another to go on to.
    note(1, "2021-03-10", QStringLiteral("다섯 해 전의 봄"));
    note(1, "2024-03-10", QStringLiteral("두 해 전의 봄"));
    // This note and the next carry the same mood word, which gives the list of the word's days
    // exactly two rows.
    note(1, "2026-03-02", QStringLiteral("놀이터에서 그네를 탔다"), {QStringLiteral("슬픈")});
    note(1, "2026-03-05", QStringLiteral("비 오는 날"), {QStringLiteral("슬픈")});
    note(1, "2026-03-11", QStringLiteral("맑은 날"));
    // Falls on the same day of the year as the first user's note of 11 March 2026. The line must
    // stay hidden there, as it belongs to someone else.
    note(2, "2025-03-11", QStringLiteral("바다의 작년 봄"));
    // Shares the word for playground with a note of the first user, so a search limited to the
    // selected user finds one note where a search of both would find two.
    note(2, "2025-08-01", QStringLiteral("바닷가 놀이터에서 모래성"));
}

} // namespace

// The fixture base supplies the diary path, the window and the scripted prompts. Dialogs opened by
// the window are passed to prompts->on_dialog, which recognises each by its type, works its
// widgets and returns its result.
class TestFindingAndCopies : public EditorTestBase
{
    Q_OBJECT

private slots:
    void ctrl_f_is_the_search_entry();
    void a_found_note_is_shown_data();
    void a_found_note_is_shown();
    void this_day_line_data();
    void this_day_line();
    void a_word_day_opens_its_note();
    void backup_on_request_from_the_menu();
    void restore_from_the_menu_reloads_the_window();
    void daily_copy_after_the_first_save_of_a_day();
    void each_loaded_diary_gets_its_daily_copy();
    void status_bar_says_why_there_is_no_copy_data();
    void status_bar_says_why_there_is_no_copy();
    void restore_keeps_the_link_the_diary_was_opened_by();

private:
    // File → "백업에서 복원…", "다른 파일…" `file`, confirmed.
    void restore_from_other_file(DiaryWindow& window, const QString& file)
    {
        // Queued before the menu entry is triggered, because clicking the button for another file
        // asks for a path at once.
        prompts->file_answers << file;
        // One callback serves the whole chain of dialogs. The click inside the restore dialog can
        // open further ones, so it may be entered again before the first call has returned.
        prompts->on_dialog = [](QDialog& dialog) {
            if (auto* restore = qobject_cast<RestoreDialog*>(&dialog)) {
                restore->other_file_button()->click();
                return restore->result();
            }
            if (qobject_cast<QMessageBox*>(&dialog))
                return int(QMessageBox::Yes);
            // The progress dialog is really run, since its event loop has to turn until the work
            // is finished. Any dialog not expected here is turned down.
            return qobject_cast<BackupProgressDialog*>(&dialog) ? dialog.exec() : int(QDialog::Rejected);
        };
        window.menu_action(QStringLiteral("백업에서 복원…"))->trigger();
    }

    // Fills the diary before the window opens it, then goes to a given day, so the results do not
    // depend on today's date.
    std::unique_ptr<DiaryWindow> open_years_window(const QDate& day)
    {
        make_years_diary(diary_path());
        auto window = open_window();
        window->navigate_to(window->current_user(), day);
        return window;
    }
};

void TestFindingAndCopies::ctrl_f_is_the_search_entry()
{
    make_years_diary(diary_path());
    auto window = open_window();
    window->show();
    // Shortcuts are delivered only to an active window, so the key press has to wait for that.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    // The focus is in a text field on purpose: the shortcut must reach the window while the user
    // is writing and must not be taken by the editor.
    window->emotion_text->setFocus();
    QTest::keyClick(window->emotion_text, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(prompts->asked_titles, QStringList{QStringLiteral("기록 찾기")});
    QCOMPARE(window->menu_action(QStringLiteral("기록 찾기…"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+F")));
}

void TestFindingAndCopies::a_found_note_is_shown_data()
{
    QTest::addColumn<bool>("all_users");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("text");
    QTest::newRow("the selected user's note") << false << QStringLiteral("놀이터") << FIXTURE_USER
                                              << QDate(2026, 3, 2) << QStringLiteral("놀이터에서 그네를 탔다");
    // The word stands only in the other user's note, so the row needs the search over all users
    // and makes the window change both user and date.
    QTest::newRow("another user's note") << true << QStringLiteral("모래") << OTHER_USER << QDate(2025, 8, 1)
                                         << QStringLiteral("바닷가 놀이터에서 모래성");
}

void TestFindingAndCopies::a_found_note_is_shown()
{
    QFETCH(bool, all_users);
    QFETCH(QString, query);
    QFETCH(QString, user);
    QFETCH(QDate, date);
    QFETCH(QString, text);
    auto window = open_years_window(QDate(2026, 3, 11));
    // Starts at a value no row count can have, so a search dialog that never opened is told apart
    // from one that found nothing.
    int found = -1;
    prompts->on_dialog = [&](QDialog& dialog) {
        auto* search = qobject_cast<SearchDialog*>(&dialog);
        if (!search)
            return int(QDialog::Rejected);
        // Clicked before the text is entered, so that the search already covers all users when
        // Return starts it.
        if (all_users)
            search->all_users_button()->click();
        search->show();
        search->search_field()->setText(query);
        QTest::keyClick(search->search_field(), Qt::Key_Return);
        found = search->result_list()->model()->rowCount();
        // Return in the list picks the current result and closes the dialog; its result then tells
        // the window to go to that note.
        QTest::keyClick(search->result_list(), Qt::Key_Return);
        return search->result();
    };
    window->menu_action(QStringLiteral("기록 찾기…"))->trigger();
    QCOMPARE(found, 1);
    QCOMPARE(window->current_date(), date);
    QCOMPARE(window->user_combo->currentText(), user);
    // The box lists the users in the order of get_users(), so its index leads to the id. This
    // catches a window that shows the new name but still works for the old user.
    QCOMPARE(window->current_user(), window->diary().get_users().at(window->user_combo->currentIndex()).id);
    QCOMPARE(window->emotion_text->toPlainText(), text);
}

void TestFindingAndCopies::this_day_line_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("opened");
    // The line on the opened note's own day.
    QTest::addColumn<QString>("then");
    // 2024 is nearer to 2026 than 2021, so the line says two years. On the opened day in 2024 it
    // is worked out anew and says three, for 2021.
    QTest::newRow("nearest of two earlier years") << QDate(2026, 3, 10) << QStringLiteral("📖 2년 전 오늘의 기록이 있어요")
                                                  << QStringLiteral("두 해 전의 봄")
                                                  << QStringLiteral("📖 3년 전 오늘의 기록이 있어요");
    QTest::newRow("an earlier year before the nearest") << QDate(2024, 3, 10)
                                                        << QStringLiteral("📖 3년 전 오늘의 기록이 있어요")
                                                        << QStringLiteral("다섯 해 전의 봄") << QString();
    // The only earlier note on 11 March belongs to the other user, so nothing is offered.
    QTest::newRow("another user's earlier year") << QDate(2026, 3, 11) << QString() << QString() << QString();
    QTest::newRow("the earliest year") << QDate(2021, 3, 10) << QString() << QString() << QString();
    // No note exists on this day, and the ones from 2021 and 2024 lie ahead of it. Only years
    // before the shown one count.
    QTest::newRow("a later year only") << QDate(2020, 3, 10) << QString() << QString() << QString();
}

void TestFindingAndCopies::this_day_line()
{
    QFETCH(QDate, day);
    QFETCH(QString, line);
    QFETCH(QString, opened);
    QFETCH(QString, then);
    auto window = open_years_window(day);
    auto* button = window->part<QPushButton>("this_day_btn");
    // The window is never shown here, so isVisible() would be false in any case. isVisibleTo()
    // asks whether the button would appear along with the window.
    QCOMPARE(button->isVisibleTo(window.get()), !line.isEmpty());
    if (line.isEmpty())
        return;
    QCOMPARE(button->text(), line);
    button->click();
    QCOMPARE(window->emotion_text->toPlainText(), opened);
    QCOMPARE(window->current_date().toString(QStringLiteral("MM-dd")), day.toString(QStringLiteral("MM-dd")));
    // The month and day stay the same while the date goes back, so the button leads to an earlier
    // year and not merely to another note.
    QVERIFY(window->current_date() < day);
    // The same button is updated for the day just opened, and is hidden when no earlier year is
    // left.
    QCOMPARE(button->isVisibleTo(window.get()), !then.isEmpty());
    if (!then.isEmpty())
        QCOMPARE(button->text(), then);
}

void TestFindingAndCopies::a_word_day_opens_its_note()
{
    // A March day without a note, so arriving on 5 March can only come from the chosen row.
    auto window = open_years_window(QDate(2026, 3, 20));
    QStringList listed;
    // The dialogs arrive in a chain: the period is accepted as offered, the statistics open the
    // days of the word, and that list comes through this callback again while open_word_days() is
    // still running.
    prompts->on_dialog = [&](QDialog& dialog) {
        if (qobject_cast<PeriodSelectionDialog*>(&dialog))
            return int(QDialog::Accepted); // this month
        if (auto* days = qobject_cast<WordDaysDialog*>(&dialog)) {
            for (int row = 0; row < days->day_list()->count(); ++row)
                listed << days->day_list()->item(row)->text();
            // Rows count from 0 and run from the older day to the newer, so row 1 is 5 March and
            // not the 2 March that is selected by position 0.
            days->day_list()->setCurrentRow(1);
            QTest::keyClick(days->day_list(), Qt::Key_Return);
            return days->result();
        }
        if (auto* statistics = qobject_cast<StatisticsDialog*>(&dialog)) {
            statistics->open_word_days(QStringLiteral("슬픈"));
            return statistics->result();
        }
        return int(QDialog::Rejected);
    };
    window->show_statistics();
    QCOMPARE(listed.size(), 2);
    QCOMPARE(window->current_date(), QDate(2026, 3, 5));
    QCOMPARE(window->emotion_text->toPlainText(), QStringLiteral("비 오는 날"));
}

void TestFindingAndCopies::backup_on_request_from_the_menu()
{
    make_diary(diary_path());
    auto window = open_window();
    // Only the progress dialog is run for real, so that the copying can finish; any other dialog
    // is refused.
    prompts->on_dialog = [](QDialog& dialog) {
        return qobject_cast<BackupProgressDialog*>(&dialog) ? dialog.exec() : int(QDialog::Rejected);
    };
    const QString target = path(QStringLiteral("손으로 만든 백업.db"));
    prompts->save_answers << target;
    // Its folder is offered to the file manager, to carry the copy on.
    prompts->offer_choices << QStringLiteral("폴더 열기");
    window->menu_action(QStringLiteral("백업 만들기…"))->trigger();
    QCOMPARE(prompts->messages.last().title, QStringLiteral("완료"));
    QCOMPARE(prompts->last_offers, QStringList{QStringLiteral("폴더 열기")});
    QCOMPARE(prompts->opened, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(target).absolutePath())});
    // Compares the notes read from both files, since a correct copy of a database need not match
    // it byte for byte.
    QCOMPARE(all_notes(target), all_notes(diary_path()));
}

void TestFindingAndCopies::restore_from_the_menu_reloads_the_window()
{
    make_years_diary(diary_path());
    const QString copy = path(QStringLiteral("예전 일기.db"));
    // Copied while no connection is open, so the file is complete by itself. It keeps the state
    // from before the changes made below.
    QVERIFY(QFile::copy(diary_path(), copy));
    auto window = open_window();
    window->navigate_to(window->current_user(), QDate(2026, 3, 11));
    window->emotion_text->setPlainText(QStringLiteral("복원하면 사라질 글"));
    window->save_btn->click();
    // A user added since the copy was made is gone with the restore.
    add_user(*window, *prompts, QStringLiteral("새 식구"));
    // Two users from the start and the added one. This makes sure the change really happened
    // before the restore is expected to undo it.
    QCOMPARE(window->user_combo->count(), 3);

    restore_from_other_file(*window, copy);
    QCOMPARE(prompts->messages.last().title, QStringLiteral("완료"));
    // The user list was read again from the restored file; a window that kept its old list would
    // still show three.
    QCOMPARE(window->user_combo->count(), 2);
    QCOMPARE(window->user_combo->currentText(), FIXTURE_USER);
    // Goes to the day explicitly, so the check does not depend on which day the window shows after
    // a restore.
    window->navigate_to(window->current_user(), QDate(2026, 3, 11));
    QCOMPARE(window->emotion_text->toPlainText(), QStringLiteral("맑은 날"));
}

void TestFindingAndCopies::daily_copy_after_the_first_save_of_a_day()
{
    make_diary(diary_path());
    auto window = open_window();
    auto* copies = window->findChild<BackupActions*>();
    QVERIFY(copies);
    QDateTime now(QDate(2026, 12, 15), QTime(9, 30));
    // The clock returns the local variable by reference, so changing it below moves the time for
    // the backup code without waiting.
    copies->set_clock([&now] { return now; });
    const QString folder = path(QStringLiteral("백업"));

    // The copy is made in the background after the save. Waiting for it to finish keeps the checks
    // from looking too early, and a hang fails after 30 seconds.
    const auto save_and_settle = [&] {
        window->save_btn->click();
        QTRY_VERIFY_WITH_TIMEOUT(!copies->automatic_copy_running(), 30'000);
    };
    save_and_settle();
    // The name carries the date and time of the set clock, 15 December at 9:30, and not those of
    // the machine.
    QCOMPARE(finished_copies(folder), QStringList{QStringLiteral("DoranDiary-2026-12-15-0930-1번.db")});
    QVERIFY2(window->statusBar()->currentMessage().contains(QStringLiteral("자동 백업")),
             qPrintable(window->statusBar()->currentMessage()));
    QVERIFY(!window->statusBar()->isHidden());
    QCOMPARE(all_notes(QDir(folder).filePath(finished_copies(folder).first())), all_notes(diary_path()));
    // A menu's empty hint passing over the notice clears it, and the bar
    // goes with it rather than staying as an empty strip.
    QStatusTipEvent passing_hint{QString()};
    QCoreApplication::sendEvent(window.get(), &passing_hint);
    QVERIFY(window->statusBar()->currentMessage().isEmpty());
    QVERIFY(window->statusBar()->isHidden());

    // 10:30 on the same day: the save goes through, but the day already has its copy, so the
    // number stays at one.
    now = now.addSecs(3600);
    save_and_settle();
    QCOMPARE(finished_copies(folder).size(), 1);

    // The next calendar day brings a second copy, and the first is kept.
    now = now.addDays(1);
    save_and_settle();
    QCOMPARE(finished_copies(folder).size(), 2);
    // The bar was hidden above, so a new notice has to bring it back and not only set its text.
    QVERIFY(!window->statusBar()->isHidden());
    QVERIFY(window->statusBar()->currentMessage().contains(QStringLiteral("자동 백업")));
}

// One teacher, two classes: the diary opened first in the morning and the
// one loaded after it each get their copy of the day.
void TestFindingAndCopies::each_loaded_diary_gets_its_daily_copy()
{
    make_diary(diary_path());
    const QString second = path(QStringLiteral("2반.db"));
    make_diary(second);
    auto window = open_window();
    auto* copies = window->findChild<BackupActions*>();
    // The time stands still, so both copies get the same date and minute and differ only by the
    // diary's name.
    copies->set_clock([] { return QDateTime(QDate(2026, 12, 15), QTime(9, 30)); });
    const QString folder = path(QStringLiteral("백업"));
    window->save_btn->click();
    // The first copy must be finished before another diary is loaded, so that each one is tested
    // by itself.
    QTRY_VERIFY_WITH_TIMEOUT(!copies->automatic_copy_running(), 30'000);

    prompts->file_answers << second;
    window->menu_action(QStringLiteral("Load Database"))->trigger();
    QCOMPARE(prompts->messages.last().title, QStringLiteral("완료"));
    // The text makes the second diary differ from the first, so a copy taken from the wrong file
    // would fail the comparison of notes below.
    window->emotion_text->setPlainText(QStringLiteral("2반의 하루"));
    window->save_btn->click();
    QTRY_VERIFY_WITH_TIMEOUT(!copies->automatic_copy_running(), 30'000);
    QCOMPARE(finished_copies(folder), (QStringList{QStringLiteral("2반-2026-12-15-0930-1번.db"),
                                                   QStringLiteral("DoranDiary-2026-12-15-0930-1번.db")}));
    QCOMPARE(all_notes(QDir(folder).filePath(QStringLiteral("2반-2026-12-15-0930-1번.db"))), all_notes(second));
    // The whole message is compared, which shows that it names the copy of the diary now loaded
    // and not the earlier one.
    QCOMPARE(window->statusBar()->currentMessage(),
             QStringLiteral("💾 오늘의 자동 백업을 만들었습니다: 2반-2026-12-15-0930-1번.db"));
}

void TestFindingAndCopies::status_bar_says_why_there_is_no_copy_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("said");
    // Only the start of the message is compared, because the folder's path follows and differs
    // with each run.
    QTest::newRow("백업 cannot be written")
        << QStringLiteral("read-only") << QStringLiteral("⚠️ 자동 백업을 만들지 못했습니다: 백업 폴더에 쓸 수 없습니다: ");
    QTest::newRow("the diary is damaged") << QStringLiteral("damaged") << QStringLiteral("일기 파일이 손상되었습니다. ");
}

void TestFindingAndCopies::status_bar_says_why_there_is_no_copy()
{
    QFETCH(QString, cause);
    QFETCH(QString, said);
    make_large_diary(diary_path(), 30, 20'000);
    const QString folder = path(QStringLiteral("백업"));
    // The folder has to exist before it can be locked; otherwise the backup code would be free to
    // create it.
    QDir().mkpath(folder);
    auto window = open_window();
    auto* copies = window->findChild<BackupActions*>();
    copies->set_clock([] { return QDateTime(QDate(2026, 12, 15), QTime(9, 30)); });
    // Declared outside the branch so that the folder stays locked until the end of the function,
    // past the background copy.
    std::unique_ptr<ReadOnlyGuard> guard;
    if (cause == QLatin1String("read-only")) {
        guard = std::make_unique<ReadOnlyGuard>(folder);
        if (!guard->active())
            QSKIP("cannot make a folder read-only here (root without the immutable attribute)");
    } else {
        // Pages of an old note's photo go bad while the window is open.
        damage_diary(diary_path());
    }
    window->emotion_text->setPlainText(QStringLiteral("오늘의 기록"));
    window->save_btn->click();
    // The save itself succeeds in both cases. A copy that cannot be made must not cost the user
    // the note, and the damaged pages belong to an older one.
    QCOMPARE(prompts->messages.last().title, QStringLiteral("성공"));
    QTRY_VERIFY_WITH_TIMEOUT(!copies->automatic_copy_running(), 30'000);
    QVERIFY2(window->statusBar()->currentMessage().startsWith(said), qPrintable(window->statusBar()->currentMessage()));
    // Nothing that looks like a finished copy may remain, since a user could later try to restore
    // from it.
    QCOMPARE(finished_copies(folder), QStringList());
    if (cause == QLatin1String("damaged")) {
        // From then on the diary is read only, as one found damaged at
        // opening: the window says so, and the next save writes nothing.
        QVERIFY(window->diary().damaged());
        // The message comes from the event loop some time after the copy has ended, so it is
        // waited for and not checked once.
        QTRY_VERIFY(prompts->messages.last().text.startsWith(QStringLiteral("일기 파일이 손상되었습니다. 읽기 전용")));
        // Read after the damage is known, so the comparison below covers only the refused save and
        // not the successful one before it.
        const QByteArray before = file_bytes(diary_path());
        window->emotion_text->setPlainText(QStringLiteral("손상을 알고 난 뒤의 글"));
        window->save_btn->click();
        QCOMPARE(prompts->messages.last().title, QStringLiteral("오류"));
        QCOMPARE(file_bytes(diary_path()), before);
        // The refused text stays in the editor, so the user can still copy it elsewhere.
        QCOMPARE(window->emotion_text->toPlainText(), QStringLiteral("손상을 알고 난 뒤의 글"));
    }
}

// The diary was opened through a symbolic link into another folder: a
// restore from the menu replaces the file behind the link, the link stays,
// and the window goes on saving into that file.
void TestFindingAndCopies::restore_keeps_the_link_the_diary_was_opened_by()
{
    const QString cloud = path(QStringLiteral("cloud"));
    QDir().mkpath(cloud);
    const QString real = cloud + QStringLiteral("/real.db");
    make_years_diary(real);
    const QString copy = path(QStringLiteral("예전 일기.db"));
    QVERIFY(QFile::copy(real, copy));
    // The link target is relative and is resolved from the link's own folder, as in a synchronised
    // folder next to the diary.
    QVERIFY(QFile::link(QStringLiteral("cloud/real.db"), diary_path()));
    auto window = open_window();
    window->navigate_to(window->current_user(), QDate(2026, 3, 11));
    window->emotion_text->setPlainText(QStringLiteral("복원하면 사라질 글"));
    window->save_btn->click();

    restore_from_other_file(*window, copy);
    QCOMPARE(prompts->messages.last().title, QStringLiteral("완료"));
    // A restore that replaced the path it was given would leave a plain file here, and the file
    // behind the link would keep its old notes.
    QCOMPARE(QFileInfo(diary_path()).symLinkTarget(), real);
    QCOMPARE(all_notes(real), all_notes(copy));
    // No navigation this time: the window has to reload the day it is showing by itself.
    QCOMPARE(window->emotion_text->toPlainText(), QStringLiteral("맑은 날"));

    window->emotion_text->setPlainText(QStringLiteral("복원한 뒤에 쓴 글"));
    window->save_btn->click();
    QCOMPARE(prompts->messages.last().title, QStringLiteral("성공"));
    // Opens the real file by its own path and not through the link, so it proves that the save
    // after the restore reached that file. The temporary manager lives until the end of the
    // statement, long enough for the note to be compared.
    QCOMPARE(DatabaseManager(real).load_note(window->current_user().value(), QDate(2026, 3, 11)).note->emotion,
             QStringLiteral("복원한 뒤에 쓴 글"));
}

// Creates the QApplication and runs the private slots in the order of their declaration. The
// generated file below is needed because the test class is declared in this source file.
QTEST_MAIN(TestFindingAndCopies)
#include "tst_finding_and_copies.moc"
