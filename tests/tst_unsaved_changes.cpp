// Unsaved changes in the main window: every way of leaving the form asks,
// and the answer is kept to; the window's keys; lists that ignore the wheel;
// a save that notices another program's change; boxes that show plain text.

#include "dialogs/calendar_dialog.h"
#include "dialogs/help_dialog.h"
#include "report/pdf_report_widget.h"
#include "store/database_manager.h"
#include "app/start_up.h"
#include "support/diaries.h"
#include "support/editor_fixture.h"
#include "support/files.h"
#include "support/images.h"
#include "support/raw_db.h"
#include "support/widgets.h"
#include "uikit/user_settings.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTimer>
#include <QWheelEvent>

namespace {

const QString SAVE = QStringLiteral("저장");
const QString DISCARD = QStringLiteral("저장 안 함");
const QString CANCEL = QStringLiteral("취소");
const QString CLOSE_BOX = QString(); // Escape or the box's close button
const QString WRITTEN = QStringLiteral("오늘 쓴 글");
const QString ON_FILE = QStringLiteral("파일에 있던 글");
const QString YESTERDAY = QStringLiteral("어제 쓴 글");

QDate today()
{
    return QDate::currentDate();
}

// Reads the file through its own RawDb connection instead of asking the window, so a check sees
// what was really written and not what the form holds. A day without a note gives an empty string.
QString text_on_file(const QString& diary, qint64 user, const QDate& date)
{
    // The date is bound as yyyy-MM-dd text, the same form the tests pass to save_over. In another
    // format the query would match no row, and the function would return an empty string rather
    // than fail.
    const auto rows = RawDb(diary).rows("SELECT emotion_text FROM notes WHERE user_id = ? AND date = ?",
                                        {user, date.toString(QStringLiteral("yyyy-MM-dd"))});
    return rows.isEmpty() ? QString() : rows.first().first().toString();
}

// A calendar run that picks `day` as a click would.
std::function<int(QDialog&)> pick_day(const QDate& day)
{
    // The day is captured by value because the handler runs later, from prompts->on_dialog, when
    // the caller's QDate temporary is already gone.
    return [day](QDialog& dialog) {
        auto* calendar = qobject_cast<CalendarDialog*>(&dialog);
        if (!calendar)
            return int(QDialog::Rejected);
        calendar->on_date_clicked(day);
        // Hands back the result that the click itself left on the dialog, so the test does not
        // force an acceptance that on_date_clicked did not give.
        return calendar->result();
    };
}

} // namespace

// The tests share one pattern: put the answers into prompts, do the action, then read what prompts
// recorded. The answers must be in place first, because the boxes and dialogs are answered while
// the action is still running.
class TestUnsavedChanges : public EditorTestBase
{
    Q_OBJECT

    // Two users, each with a note today; the first also yesterday.
    std::unique_ptr<DiaryWindow> open_written_diary()
    {
        {
            // The inner block destroys this DatabaseManager before open_window() runs, so the
            // window starts from a file that is already filled and that no other connection of the
            // test holds.
            DatabaseManager db(diary_path());
            // Must come before the notes: save_over names users by the ids 1 and 2, and the tests
            // expect user 1 to be 민지 and user 2 to own the note by 서준.
            add_family(db);
            const QString day = today().toString(QStringLiteral("yyyy-MM-dd"));
            // addDays crosses month ends, so on 1 March 2026 this is 2026-02-28. The calendar and
            // Alt+Left rows land on this note.
            const QString before = today().addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
            save_over(db, 1, day, QStringLiteral("엄마"), ON_FILE, {}, {}, {}, {}, std::nullopt);
            save_over(db, 1, before, QStringLiteral("엄마"), YESTERDAY, {}, {}, {}, {}, std::nullopt);
            save_over(db, 2, day, QStringLiteral("아빠"), QStringLiteral("서준의 글"), {}, {}, {}, {}, std::nullopt);
        }
        return open_window();
    }

    // Makes a second diary with one user and no notes. Its user name differs from those in the
    // first diary and its form is empty, which is how a test recognises that the window really
    // switched. The connection closes on return; just the path is handed out.
    QString other_diary()
    {
        const QString other = path(QStringLiteral("other.db"));
        DatabaseManager db(other);
        db.add_user(QStringLiteral("다른 집"));
        return other;
    }

    // Sends the first key combination of the sequence and drops the rest, so "Ctrl+K, Ctrl+S"
    // would arrive as Ctrl+K alone. The sequence must not be empty. Callers aim at the text field,
    // which shows that a key works while the user is typing.
    static void press(QWidget* target, const QKeySequence& keys)
    {
        const QKeyCombination key = keys[0];
        QTest::keyClick(target, key.key(), key.keyboardModifiers());
    }

private slots:
    void initTestCase()
    {
        // The remembered folders go to a folder of this run, before anything reads them.
        config_ = std::make_unique<QTemporaryDir>();
        // On Unix QStandardPaths takes the configuration folder from this variable. QtTest calls
        // initTestCase once, before the first test, so no test function runs with the variable
        // still pointing at the folder of the person running the tests.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_->path()));
    }

    void every_way_of_leaving_asks_data();
    void every_way_of_leaving_asks();
    void question_only_when_the_form_differs_data();
    void question_only_when_the_form_differs();
    void a_failed_save_stays();
    void keys_of_the_window();
    void wheel_over_a_list_scrolls_the_form_data();
    void wheel_over_a_list_scrolls_the_form();
    void note_changed_elsewhere_is_not_overwritten_unasked_data();
    void note_changed_elsewhere_is_not_overwritten_unasked();
    void names_added_elsewhere_show_up_data();
    void names_added_elsewhere_show_up();
    void texts_are_shown_as_plain_text();
    void dialogs_start_in_pictures_and_documents_then_the_last_folder();

private:
    // QTemporaryDir deletes its folder when destroyed, so it is held here for as long as the tests
    // run. The last test also writes its user-dirs.dirs into it.
    std::unique_ptr<QTemporaryDir> config_;
};

void TestUnsavedChanges::every_way_of_leaving_asks_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("answer");
    for (const char* way : {"close", "Ctrl+Q", "calendar", "Alt+Left", "user list", "load diary", "add user"}) {
        // Crosses 7 ways with 4 answers, which gives 28 rows. The closed box has no button text of
        // its own, so its row gets a written label instead.
        for (const QString& answer : {SAVE, DISCARD, CANCEL, CLOSE_BOX}) {
            QTest::addRow("%s, %s", way, answer.isEmpty() ? "box closed" : qPrintable(answer))
                << QString::fromLatin1(way) << answer;
        }
    }
}

void TestUnsavedChanges::every_way_of_leaving_asks()
{
    QFETCH(QString, way);
    QFETCH(QString, answer);
    const QString other = other_diary();
    auto window = open_written_diary();
    window->show();
    // Qt matches window shortcuts against the active window, so the key rows would do nothing if
    // they were sent before the window became active.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QCOMPARE(window->emotion_text->toPlainText(), ON_FILE);
    window->emotion_text->setFocus();
    window->emotion_text->setPlainText(WRITTEN);
    // An empty answer is not queued, so for the closed box the question finds no choice waiting.
    if (!answer.isEmpty())
        prompts->choices.enqueue(answer);

    // The final branch stands for "add user" without testing for it, here and in the checks at the
    // end. A new way added to the data needs its own branch in both places, or it would run as
    // "add user".
    if (way == QLatin1String("close")) {
        window->close();
    } else if (way == QLatin1String("Ctrl+Q")) {
        press(window->emotion_text, QKeySequence(QStringLiteral("Ctrl+Q")));
    } else if (way == QLatin1String("calendar")) {
        // Has to be set before the click, since the calendar is opened and answered inside
        // click().
        prompts->on_dialog = pick_day(today().addDays(-1));
        window->date_btn->click();
    } else if (way == QLatin1String("Alt+Left")) {
        press(window->emotion_text, QKeySequence(QStringLiteral("Alt+Left")));
    } else if (way == QLatin1String("user list")) {
        window->user_combo->setCurrentIndex(1);
    } else if (way == QLatin1String("load diary")) {
        // File choosers, text entries and questions draw on separate queues, so this entry does
        // not get mixed up with the answer queued above.
        prompts->file_answers.enqueue(other);
        press(window->emotion_text, QKeySequence(QStringLiteral("Ctrl+O")));
    } else {
        prompts->text_answers.enqueue(QStringLiteral("새 사람"));
        window->add_user_btn->click();
    }

    // Exactly one question, also when the user stays. In the user list row with a cancel, the list
    // has already moved to the second user and must be back on 민지 afterwards; putting it back must
    // not ask again.
    QCOMPARE(prompts->questions.size(), 1);
    QCOMPARE(prompts->questions[0].title, QStringLiteral("알림"));
    QCOMPARE(prompts->questions[0].text, QStringLiteral("저장하지 않은 내용이 있습니다.\n저장할까요?"));
    // The inner parentheses keep the commas of the braced list from splitting the macro's
    // arguments. The comparison covers the order of the buttons as well as their texts.
    QCOMPARE(prompts->last_buttons, (QStringList{SAVE, DISCARD, CANCEL}));

    // The file holds the written text only when it was saved.
    QCOMPARE(text_on_file(diary_path(), 1, today()), answer == SAVE ? WRITTEN : ON_FILE);

    // Closing the box counts as a cancel: the window, diary, user, day and typed text must all be
    // as before, and the text must still count as unsaved.
    const bool stays = answer == CANCEL || answer == CLOSE_BOX;
    if (stays) {
        QVERIFY(window->isVisible());
        QCOMPARE(window->diary().path(), diary_path());
        QCOMPARE(window->current_user(), std::optional<qint64>(1));
        QCOMPARE(window->user_combo->currentText(), QStringLiteral("민지"));
        QCOMPARE(window->current_date(), today());
        QCOMPARE(window->emotion_text->toPlainText(), WRITTEN);
        QVERIFY(window->has_unsaved_changes());
        return;
    }
    // Gone on to where the user was going.
    if (way == QLatin1String("close") || way == QLatin1String("Ctrl+Q")) {
        QVERIFY(!window->isVisible());
        return;
    }
    QVERIFY(!window->has_unsaved_changes());
    if (way == QLatin1String("calendar") || way == QLatin1String("Alt+Left")) {
        QCOMPARE(window->current_date(), today().addDays(-1));
        QCOMPARE(window->emotion_text->toPlainText(), YESTERDAY);
    } else if (way == QLatin1String("user list")) {
        QCOMPARE(window->current_user(), std::optional<qint64>(2));
        QCOMPARE(window->emotion_text->toPlainText(), QStringLiteral("서준의 글"));
    } else if (way == QLatin1String("load diary")) {
        QCOMPARE(window->diary().path(), other);
        QCOMPARE(window->user_combo->currentText(), QStringLiteral("다른 집"));
        QVERIFY(window->emotion_text->toPlainText().isEmpty());
    } else {
        QCOMPARE(window->user_combo->currentText(), QStringLiteral("새 사람"));
        // The family holds users 1 and 2, so the newly added one gets id 3. That user has no note
        // for today, hence the empty form.
        QCOMPARE(window->current_user(), std::optional<qint64>(3));
        QVERIFY(window->emotion_text->toPlainText().isEmpty());
    }
}

void TestUnsavedChanges::question_only_when_the_form_differs_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("asked");
    // "nothing" matches no branch of the test, so the row examines the form just as it was loaded.
    // A misspelt change would fall through in the same way.
    QTest::newRow("nothing") << "nothing" << false;
    QTest::newRow("typed and undone") << "typed and undone" << false;
    QTest::newRow("word clicked twice") << "word clicked twice" << false;
    QTest::newRow("observer changed and back") << "observer changed and back" << false;
    QTest::newRow("typed") << "typed" << true;
    QTest::newRow("word clicked") << "word clicked" << true;
    QTest::newRow("photo taken") << "photo taken" << true;
    QTest::newRow("photo removed") << "photo removed" << true;
    QTest::newRow("observer changed") << "observer changed" << true;
    QTest::newRow("saved after typing") << "saved after typing" << false;
}

// Checks the same expectation twice: first through has_unsaved_changes(), then by really leaving
// the day and counting the questions. The two must agree, otherwise the window would ask
// needlessly or drop changes without a word.
void TestUnsavedChanges::question_only_when_the_form_differs()
{
    QFETCH(QString, change);
    QFETCH(bool, asked);
    {
        DatabaseManager db(diary_path());
        db.add_user(QStringLiteral("민지"));
        db.add_observer(QStringLiteral("엄마"));
        db.add_observer(QStringLiteral("아빠"));
        // The note holds a chosen word and a photo, so the comparison has to cope with more than
        // texts, and the "photo removed" row has something to remove.
        save_over(db, 1, today().toString(QStringLiteral("yyyy-MM-dd")), QStringLiteral("엄마"), ON_FILE, {}, {},
                     {QStringLiteral("슬픈")}, {}, encoded(two_colour_image(40, 30), "PNG"));
    }
    auto window = open_window();
    // Loading a note must not count as a change; the rows below rely on starting from an unchanged
    // form.
    QVERIFY(!window->has_unsaved_changes());
    QPushButton* word = button_for(window->high_buttons, QStringLiteral("기쁜"));
    if (change == QLatin1String("typed and undone")) {
        // Uses real key presses: the text grows by two characters, is reported as changed, then
        // loses the same two to Backspace. What counts is the difference from the loaded note, not
        // whether something was ever typed.
        window->emotion_text->moveCursor(QTextCursor::End);
        QTest::keyClicks(window->emotion_text, QStringLiteral("!!"));
        QVERIFY(window->has_unsaved_changes());
        QTest::keyClick(window->emotion_text, Qt::Key_Backspace);
        QTest::keyClick(window->emotion_text, Qt::Key_Backspace);
    } else if (change == QLatin1String("word clicked twice")) {
        word->click();
        word->click();
    } else if (change == QLatin1String("observer changed and back")) {
        // Going back to 0 undoes the change because index 0 is 엄마, the observer the note was saved
        // with, and index 1 is someone else.
        window->observer_combo->setCurrentIndex(1);
        window->observer_combo->setCurrentIndex(0);
    } else if (change == QLatin1String("typed")) {
        window->learning_text->setPlainText(QStringLiteral("배움"));
    } else if (change == QLatin1String("word clicked")) {
        word->click();
    } else if (change == QLatin1String("photo taken")) {
        window->process_photo_file(write_image(path(QStringLiteral("photo.jpg")), 80, 60));
    } else if (change == QLatin1String("photo removed")) {
        // The choice is set before the signal because the menu is answered while the signal is
        // being handled. The check on the photo bytes then proves that the removal took place
        // before the form is judged.
        prompts->menu_choice = QStringLiteral("사진 삭제");
        emit window->photo_label->customContextMenuRequested(QPoint(5, 5));
        QVERIFY(!window->current_photo_bytes());
    } else if (change == QLatin1String("observer changed")) {
        window->observer_combo->setCurrentIndex(1);
    } else if (change == QLatin1String("saved after typing")) {
        window->emotion_text->setPlainText(WRITTEN);
        window->save_btn->click();
        QCOMPARE(prompts->messages.last().title, QStringLiteral("성공"));
    }
    QCOMPARE(window->has_unsaved_changes(), asked);

    // Queued in every row, but used up just where a question is expected. navigate_to must succeed
    // either way, since discarding also lets the user go on.
    prompts->choices.enqueue(DISCARD);
    QVERIFY(window->navigate_to(window->current_user(), today().addDays(1)));
    QCOMPARE(prompts->questions.size(), asked ? 1 : 0);
    QCOMPARE(window->current_date(), today().addDays(1));
}

void TestUnsavedChanges::a_failed_save_stays()
{
    auto window = open_written_diary();
    window->emotion_text->setPlainText(WRITTEN);
    // The file turns every write away behind the window's back.
    QVERIFY(RawDb(diary_path()).exec("CREATE TRIGGER refuse BEFORE UPDATE ON notes "
                                     "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    prompts->choices.enqueue(SAVE);
    // Answering "save" is not enough to leave: when the save fails, navigate_to returns false and
    // the day, the typed text and the unsaved state stay, so the user can try again.
    QVERIFY(!window->navigate_to(window->current_user(), today().addDays(-1)));
    // Today's note already exists, so saving it runs into the update trigger. "refused" is the
    // message raised by the trigger, shown below the window's own line.
    expect_last(prompts, Prompts::Icon::Critical, QStringLiteral("에러"),
                QStringLiteral("저장 중 문제가 발생했습니다.\nrefused"));
    QCOMPARE(window->current_date(), today());
    QCOMPARE(window->emotion_text->toPlainText(), WRITTEN);
    QVERIFY(window->has_unsaved_changes());
    QCOMPARE(text_on_file(diary_path(), 1, today()), ON_FILE);
}

// The steps build on each other. The save comes first so that walking the days afterwards has
// nothing to ask about, and the day reached by each key depends on the keys before it.
void TestUnsavedChanges::keys_of_the_window()
{
    auto window = open_written_diary();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    window->emotion_text->setFocus();

    // Ctrl+S saves as the button does.
    window->emotion_text->setPlainText(WRITTEN);
    press(window->emotion_text, QKeySequence(QStringLiteral("Ctrl+S")));
    expect_last(prompts, Prompts::Icon::Information, QStringLiteral("성공"),
                QStringLiteral("오늘의 도란일기가 저장되었습니다! 📝"));
    QCOMPARE(text_on_file(diary_path(), 1, today()), WRITTEN);

    // Alt+Right and Alt+Left walk the days; nothing is unsaved, so nothing is asked.
    press(window->emotion_text, QKeySequence(QStringLiteral("Alt+Right")));
    QCOMPARE(window->current_date(), today().addDays(1));
    QVERIFY(window->emotion_text->toPlainText().isEmpty());
    // The form stands on tomorrow here, so two steps back lead over today to yesterday, where a
    // note is on file.
    press(window->emotion_text, QKeySequence(QStringLiteral("Alt+Left")));
    press(window->emotion_text, QKeySequence(QStringLiteral("Alt+Left")));
    QCOMPARE(window->current_date(), today().addDays(-1));
    QCOMPARE(window->emotion_text->toPlainText(), YESTERDAY);
    QVERIFY(prompts->questions.isEmpty());

    // F1 opens the guide.
    QString guide_title;
    // The title is recorded for a HelpDialog alone, so it stays empty if F1 opens nothing or some
    // other dialog. The handler refers to a local variable and must not be called after this
    // function has returned.
    prompts->on_dialog = [&](QDialog& dialog) {
        if (qobject_cast<HelpDialog*>(&dialog))
            guide_title = dialog.windowTitle();
        return int(QDialog::Rejected);
    };
    press(window->emotion_text, QKeySequence(Qt::Key_F1));
    QVERIFY(!guide_title.isEmpty());

    // F10 reaches the menu bar, at its first menu.
    press(window->emotion_text, QKeySequence(Qt::Key_F10));
    // Tested on its own first because the next line dereferences the action; a failing QVERIFY
    // leaves the function.
    QVERIFY(window->menuBar()->activeAction());
    QCOMPARE(window->menuBar()->activeAction()->text(), QStringLiteral("File"));
}

void TestUnsavedChanges::wheel_over_a_list_scrolls_the_form_data()
{
    QTest::addColumn<QString>("list");
    QTest::newRow("user") << "user";
    QTest::newRow("observer") << "observer";
}

void TestUnsavedChanges::wheel_over_a_list_scrolls_the_form()
{
    QFETCH(QString, list);
    auto window = open_written_diary();
    // Short enough that the form scrolls.
    window->resize(950, 500);
    window->show();
    // Being exposed is enough here, as the wheel events are sent straight to the list and need no
    // active window. The wait lets the layout settle before the scroll range is read.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Unsaved text acts as a tripwire: if the wheel did switch the user, the window would ask, and
    // the check for no questions would fail.
    window->emotion_text->setPlainText(WRITTEN);
    QComboBox* combo = list == QLatin1String("user") ? window->user_combo : window->observer_combo;
    // The text fields scroll too, but they are not QScrollArea objects, so this search finds the
    // area around the form.
    QScrollBar* scroll = window->findChild<QScrollArea*>()->verticalScrollBar();
    QVERIFY(scroll->maximum() > 0);
    const int index = combo->currentIndex();

    // One wheel notch is 120 units, and negative values turn it down. The sum is -120, so the form
    // ends one notch below the top.
    for (int notch : {-120, -120, 120}) {
        const QPointF at(combo->width() / 2.0, combo->height() / 2.0);
        QWheelEvent wheel(at, combo->mapToGlobal(at), QPoint(), QPoint(0, notch), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // Qt passes a wheel event that a widget leaves unaccepted on to its parent, which is how a
        // turn over the list can reach the form's scroll area.
        QApplication::sendEvent(combo, &wheel);
    }
    QCOMPARE(combo->currentIndex(), index);
    QVERIFY(!combo->hasFocus());
    QVERIFY(scroll->value() > 0); // two notches down, one up
    QVERIFY(prompts->questions.isEmpty());
    QCOMPARE(window->emotion_text->toPlainText(), WRITTEN);
}

void TestUnsavedChanges::note_changed_elsewhere_is_not_overwritten_unasked_data()
{
    QTest::addColumn<bool>("note_existed");
    QTest::addColumn<QString>("answer");
    QTest::newRow("note changed, replace") << true << QStringLiteral("바꾸기");
    QTest::newRow("note changed, cancel") << true << CANCEL;
    QTest::newRow("note changed, box closed") << true << CLOSE_BOX;
    QTest::newRow("note written meanwhile, replace") << false << QStringLiteral("바꾸기");
    QTest::newRow("note written meanwhile, cancel") << false << CANCEL;
}

void TestUnsavedChanges::note_changed_elsewhere_is_not_overwritten_unasked()
{
    QFETCH(bool, note_existed);
    QFETCH(QString, answer);
    auto window = open_written_diary();
    // open_written_diary() leaves the day three days ahead empty, so there the window loads no
    // note and the other program creates one. For today the other program changes a note the
    // window has already loaded.
    const QDate day = note_existed ? today() : today().addDays(3);
    QVERIFY(window->navigate_to(window->current_user(), day));
    window->emotion_text->setPlainText(WRITTEN);
    {
        // Another program writes the same day's note meanwhile.
        DatabaseManager elsewhere(diary_path());
        // Has to come after the window has loaded the day. Written earlier, this text would simply
        // be loaded into the form and there would be no conflict to ask about.
        QVERIFY(save_over(elsewhere, 1, day.toString(QStringLiteral("yyyy-MM-dd")), QStringLiteral("아빠"),
                                    QStringLiteral("다른 곳의 글"), {}, {}, {}, {}, std::nullopt));
    }
    if (!answer.isEmpty())
        prompts->choices.enqueue(answer);
    const bool saved = window->save_data();

    QCOMPARE(prompts->questions.size(), 1);
    QCOMPARE(prompts->questions[0].title, QStringLiteral("알림"));
    QCOMPARE(prompts->questions[0].text,
             QStringLiteral("다른 곳에서 이 날의 기록이 바뀌었습니다.\n지금 내용으로 바꿀까요?"));
    QCOMPARE(prompts->last_buttons, (QStringList{QStringLiteral("바꾸기"), CANCEL}));
    const bool replace = answer == QStringLiteral("바꾸기");
    QCOMPARE(saved, replace);
    QCOMPARE(text_on_file(diary_path(), 1, day), replace ? WRITTEN : QStringLiteral("다른 곳의 글"));
    QCOMPARE(window->emotion_text->toPlainText(), WRITTEN);
    // A refused replacement leaves both texts alive: the other program's in the file and the
    // user's in the form, still unsaved.
    QCOMPARE(window->has_unsaved_changes(), !replace);
    if (replace) {
        expect_last(prompts, Prompts::Icon::Information, QStringLiteral("성공"),
                    QStringLiteral("오늘의 도란일기가 저장되었습니다! 📝"));
        // Saved once it was asked: the next save of the same note asks nothing.
        window->growth_text->setPlainText(QStringLiteral("다짐"));
        QVERIFY(window->save_data());
        QCOMPARE(prompts->questions.size(), 1);
    } else {
        // Cancelling is not an error, so neither a success nor a failure message may follow.
        QVERIFY(prompts->messages.isEmpty());
    }
}

void TestUnsavedChanges::names_added_elsewhere_show_up_data()
{
    QTest::addColumn<bool>("observer");
    QTest::newRow("user") << false;
    QTest::newRow("observer") << true;
}

void TestUnsavedChanges::names_added_elsewhere_show_up()
{
    QFETCH(bool, observer);
    auto window = open_written_diary();
    window->emotion_text->setPlainText(WRITTEN);
    {
        DatabaseManager elsewhere(diary_path());
        if (observer)
            elsewhere.add_observer(QStringLiteral("할머니"));
        else
            elsewhere.add_user(QStringLiteral("동생"));
    }
    QComboBox* combo = observer ? window->observer_combo : window->user_combo;
    const QString selected = combo->currentText();
    // Shows that the open window does not yet know the new name, so its appearance further down
    // must come from the attempt to add it.
    QVERIFY(!combo_texts(combo).contains(observer ? QStringLiteral("할머니") : QStringLiteral("동생")));

    prompts->text_answers.enqueue(observer ? QStringLiteral("할머니") : QStringLiteral("동생"));
    (observer ? window->add_observer_btn : window->add_user_btn)->click();
    // The name is refused because the file has it, although the list on screen did not show it.
    // Unlike a successful "add user", this keeps the same user, so the unsaved text raises no
    // question.
    expect_last(prompts, Prompts::Icon::Warning, QStringLiteral("오류"), QStringLiteral("이미 존재하는 이름입니다."));
    QVERIFY(combo_texts(combo).contains(observer ? QStringLiteral("할머니") : QStringLiteral("동생")));
    // The lists caught up with the file; the form was not left.
    QCOMPARE(combo->currentText(), selected);
    QCOMPARE(window->current_user(), std::optional<qint64>(1));
    QCOMPARE(window->emotion_text->toPlainText(), WRITTEN);
    QVERIFY(prompts->questions.isEmpty());
}

void TestUnsavedChanges::texts_are_shown_as_plain_text()
{
    const QString markup = QStringLiteral("<a href=\"https://example.com\">여기</a><b>굵게</b>");

    // The real boxes, read and closed as soon as they show.
    Prompts::install(nullptr);
    QStringList box_texts;
    QList<Qt::TextFormat> formats;
    // A real box blocks its caller in an event loop of its own, so the test reads and closes it
    // from a timer that keeps firing there. Ticks that find no message box do nothing.
    const auto read_box = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        box_texts << box->text();
        // This is the object name QMessageBox gives to the label that draws its text, so the
        // format is taken from what is really displayed, with the box's own setting as a fallback.
        const QLabel* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        formats << (label ? label->textFormat() : box->textFormat());
        box->reject();
    };
    QTimer reader;
    connect(&reader, &QTimer::timeout, this, read_box);
    // Must be running before the first box opens; otherwise nothing would close the box and the
    // test would hang.
    reader.start(20);

    // A path in a failure at start-up.
    const QString folder = path(markup);
    QVERIFY(!open_main_window(folder + QStringLiteral("/DoranDiary.db"), stdout));
    // A text from elsewhere in a question.
    Prompts::current().choose(nullptr, QStringLiteral("알림"), markup, {QStringLiteral("확인"), CANCEL});
    reader.stop();
    QCOMPARE(box_texts.size(), 2);
    // The match ends after "https:" so that it does not depend on whether the double slash
    // survives in a path. The next check covers the end of the path.
    QVERIFY(box_texts[0].contains(QStringLiteral("<a href=\"https:")));
    QVERIFY(box_texts[0].contains(QStringLiteral("<b>굵게</b>/DoranDiary.db")));
    QCOMPARE(box_texts[1], markup);
    for (Qt::TextFormat format : formats)
        QCOMPARE(format, Qt::PlainText);

    // A user's name on the report page: its markup is the name itself.
    PDFReportWidget page;
    NoteData note;
    note.date = QDate(2026, 3, 14);
    note.observer = markup;
    page.update_content(note, markup);
    for (QLabel* label : {page.obs_label(), page.user_label()}) {
        QVERIFY(label->text().contains(markup));
        // For a label treated as rich text, Qt strips the tags from the accessible name. Finding
        // the whole markup in it means the label shows the name literally and a screen reader gets
        // the same text.
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(label);
        QVERIFY(spoken->text(QAccessible::Name).contains(markup));
    }
}

void TestUnsavedChanges::dialogs_start_in_pictures_and_documents_then_the_last_folder()
{
    QTemporaryDir home;
    const QString pictures = home.filePath(QStringLiteral("그림"));
    const QString documents = home.filePath(QStringLiteral("문서"));
    QVERIFY(QDir().mkpath(pictures) && QDir().mkpath(documents));
    // On Linux QStandardPaths reads the pictures and documents folders from this file in the
    // configuration folder, which initTestCase has moved to config_.
    write_file(config_->filePath(QStringLiteral("user-dirs.dirs")),
               QStringLiteral("XDG_PICTURES_DIR=\"%1\"\nXDG_DOCUMENTS_DIR=\"%2\"\n").arg(pictures, documents).toUtf8());
    // Folders remembered by earlier tests would take the place of the two defaults, so the
    // settings start out empty.
    QFile::remove(user_settings_file());

    {
        // This window is destroyed at the end of the block, so the folder seen by the second
        // window can come only from what was stored.
        auto window = open_written_diary();
        prompts->menu_choice.clear();
        emit window->photo_label->left_pressed();
        QCOMPARE(prompts->last_open_dir, pictures);
        const QString photo_folder = dir->filePath(QStringLiteral("사진들"));
        QVERIFY(QDir().mkpath(photo_folder));
        // last_open_dir tells where a chooser started, not where it ended. The press that picks
        // a.jpg therefore still reports the pictures folder, and the one after it starts in the
        // photo's folder.
        prompts->file_answers.enqueue(write_image(photo_folder + QStringLiteral("/a.jpg"), 80, 60));
        emit window->photo_label->left_pressed();
        QCOMPARE(prompts->last_open_dir, pictures);
        emit window->photo_label->left_pressed();
        QCOMPARE(prompts->last_open_dir, photo_folder);

        prompts->on_dialog = [](QDialog& dialog) {
            dialog.accept();
            return int(QDialog::Accepted);
        };
        window->pdf_btn->click();
        // The save chooser is given a full path with a proposed file name, so the folder is cut
        // out before comparing. With no save answer queued, this first export leaves the documents
        // folder as the start.
        QCOMPARE(QFileInfo(prompts->last_save_dir).absolutePath(), documents);
        QVERIFY(QFileInfo(prompts->last_save_dir).fileName().endsWith(QStringLiteral("_도란일기.pdf")));
        prompts->save_answers.enqueue(dir->filePath(QStringLiteral("내보내기.pdf")));
        window->pdf_btn->click();
        // The click before this one saved into dir, having started in documents; this one shows
        // that the next chooser starts where that file went.
        window->pdf_btn->click();
        QCOMPARE(QFileInfo(prompts->last_save_dir).absolutePath(), dir->path());
    }
    // Remembered for the next run.
    auto window = open_window();
    emit window->photo_label->left_pressed();
    QCOMPARE(prompts->last_open_dir, dir->filePath(QStringLiteral("사진들")));
}

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestUnsavedChanges)
#include "tst_unsaved_changes.moc"
