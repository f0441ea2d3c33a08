// The main window's form and its editing flows, on real diary files.

#include "store/moods.h"
#include "store/database_manager.h"
#include "app/start_up.h"
#include "support/diaries.h"
#include "support/editor_fixture.h"
#include "support/files.h"
#include "support/images.h"
#include "support/raw_db.h"
#include "support/widgets.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QMenuBar>
#include <QStyle>

#include <cstdio>

namespace {

// What the photo label shows whenever it has no picture: on an empty form, for a user without a
// note, and for stored bytes that do not decode.
const QString PLACEHOLDER = QStringLiteral("사진을 드래그하거나\n클릭하세요");

// Reads a stream from its start, wherever writing left it, and leaves it open for the caller to
// close. The rewind is also what C requires between writing to a stream and reading from it.
QString read_all(std::FILE* file)
{
    std::rewind(file);
    QByteArray bytes;
    char chunk[512];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.append(chunk, qsizetype(n));
    // Decoded only once all bytes are together: a Korean character takes three bytes in UTF-8 and
    // could be cut in two at the edge of a 512-byte chunk.
    return QString::fromUtf8(bytes);
}

} // namespace

// Most tests open a window on the file at diary_path(), drive it through its widgets or slots, and
// then read the same file through RawDb, a connection apart from the window's own. Dialogs never
// wait for a person: answers are put into the queues of `prompts` before the call that asks, and
// what was asked or reported is read back from its lists afterwards.
class TestMainWindow : public EditorTestBase
{
    Q_OBJECT

private slots:
    void first_start_on_an_empty_diary();
    void form_layout();
    void ctrl_o_opens_the_database_dialog();
    void added_users_are_selected_with_an_empty_form();
    // Qt Test calls a slot ending in _data first and then runs the slot of the same name once for
    // each row it added. Renaming one of the two without the other breaks the pair.
    void refused_names_change_nothing_data();
    void refused_names_change_nothing();
    void adding_an_observer_keeps_the_texts();
    void note_reloads_after_switching_user_and_back();
    void words_outside_the_vocabulary_are_dropped();
    void texts_round_trip_unchanged_data();
    void texts_round_trip_unchanged();
    void stored_photo_that_does_not_decode_is_kept();
    void empty_observer_list_saves_an_empty_observer();
    void load_database_switches_to_another_diary();
    void failed_load_keeps_the_previous_diary_data();
    void failed_load_keeps_the_previous_diary();
    void foreign_users_table_is_refused_and_the_form_kept();
    void mood_button_clicked_twice_is_unchecked_again_data();
    void mood_button_clicked_twice_is_unchecked_again();
    void mood_buttons_keep_their_frame_background();
    void mood_words_stay_inside_their_buttons();
    void mood_buttons_look_as_checked_after_each_day_data();
    void mood_buttons_look_as_checked_after_each_day();
    void store_failures_in_slots_are_reported();
    void start_up_on_an_unusable_file_data();
    void start_up_on_an_unusable_file();
};

void TestMainWindow::first_start_on_an_empty_diary()
{
    auto window = open_window();
    QCOMPARE(window->user_combo->count(), 0);
    QCOMPARE(window->observer_combo->count(), 0);
    QVERIFY(!window->current_user());
    QVERIFY(window->emotion_text->toPlainText().isEmpty());
    QCOMPARE(window->photo_label->text(), PLACEHOLDER);
    QVERIFY(checked_texts(window->low_buttons + window->high_buttons).isEmpty());

    // The line under the top row says what comes first.
    QVERIFY(window->part<QPushButton>("first_step")->isVisibleTo(window.get()));

    // Saving says so too, and offers the way there; declined, nothing is written.
    window->save_btn->click();
    // The notice comes as a question with buttons, not as a plain message, so it is counted in the
    // other list. No choice is queued, which counts as declining, and the empty list of asked
    // titles shows that no name was asked for.
    QVERIFY(prompts->messages.isEmpty());
    QCOMPARE(prompts->questions.size(), 1);
    QCOMPARE(prompts->questions[0].title, QStringLiteral("알림"));
    QCOMPARE(prompts->questions[0].text, QStringLiteral("노트 사용자를 선택하거나 추가해주세요!"));
    QCOMPARE(prompts->last_buttons, (QStringList{QStringLiteral("사용자 추가"), QStringLiteral("확인")}));
    QVERIFY(prompts->asked_titles.isEmpty());
    // Reads the file itself, since the form alone could not show that a row had been written.
    RawDb raw(diary_path());
    QCOMPARE(raw.rows("SELECT COUNT(*) FROM notes").at(0).at(0).toInt(), 0);
}

void TestMainWindow::form_layout()
{
    auto window = open_window();
    QCOMPARE(window->windowTitle(), QStringLiteral("도란일기 (v1.0.0)"));
    // The day is formatted here in the same pattern, so the expected text follows the calendar and
    // needs no fixed date.
    QCOMPARE(window->date_btn->text(),
             QStringLiteral("📅 ") + QDate::currentDate().toString(QStringLiteral("yyyy년 MM월 dd일"))
                 + QStringLiteral(" ▼"));
    QCOMPARE(window->current_date(), QDate::currentDate());

    // Twenty buttons a frame, in vocabulary order, four to a row.
    const struct
    {
        QList<QPushButton*> buttons;
        QGridLayout* grid;
        QStringList words;
        QString type;
    } frames[] = {{window->low_buttons, window->low_grid, MOODS_LOW, QStringLiteral("low")},
                  {window->high_buttons, window->high_grid, MOODS_HIGH, QStringLiteral("high")}};
    for (const auto& frame : frames) {
        // Checked before the loop, which takes exactly 20 buttons and words by index.
        QCOMPARE(frame.buttons.size(), 20);
        QCOMPARE(frame.grid->rowCount(), 5);
        QCOMPARE(frame.grid->columnCount(), 4);
        for (int i = 0; i < 20; ++i) {
            QPushButton* btn = frame.buttons[i];
            QCOMPARE(btn->text(), frame.words[i]);
            // Whole division gives the row and the remainder the column: button 7 sits in row 1,
            // column 3, and button 19 in row 4, column 3, the last cell of the five by four grid.
            QCOMPARE(frame.grid->itemAtPosition(i / 4, i % 4)->widget(), btn);
            QVERIFY(btn->isCheckable());
            QCOMPARE(btn->property("class").toString(), QStringLiteral("MoodBtn"));
            QCOMPARE(btn->property("type").toString(), frame.type);
        }
    }
}

void TestMainWindow::ctrl_o_opens_the_database_dialog()
{
    auto window = open_window();
    window->show();
    // Shortcuts fire only in the active window, so being exposed is not enough here.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    window->emotion_text->setFocus();
    // The keys go to a text editor that has the focus, the place where a user would press them
    // while writing, so the shortcut has to work from inside it.
    QTest::keyClick(window->emotion_text, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(prompts->asked_titles, QStringList{QStringLiteral("데이터베이스 불러오기")});
    QVERIFY(prompts->messages.isEmpty()); // cancelled: nothing happens
}

void TestMainWindow::added_users_are_selected_with_an_empty_form()
{
    auto window = open_window();
    add_user(*window, *prompts, QStringLiteral("민지"));
    QCOMPARE(prompts->asked_titles, QStringList{QStringLiteral("사용자 추가")});
    QCOMPARE(window->user_combo->currentText(), QStringLiteral("민지"));
    // The first user of a new diary gets id 1 and the second id 2; other tests write notes for
    // user 1 on the strength of this.
    QCOMPARE(window->current_user(), std::optional<qint64>(1));
    QVERIFY(window->emotion_text->toPlainText().isEmpty());

    // An unsaved form is discarded when a user is added and the question
    // about it is answered so.
    window->emotion_text->setPlainText(QStringLiteral("아직 저장 안 함"));
    button_for(window->low_buttons, QStringLiteral("슬픈"))->click();
    // Queued before the call, because the question comes up while add_user() is still running.
    prompts->choices.enqueue(QStringLiteral("저장 안 함"));
    add_user(*window, *prompts, QStringLiteral(" 서준 ")); // taken as typed
    // One question after two added users: the first was added over an empty form, which has
    // nothing to lose and asks nothing.
    QCOMPARE(prompts->questions.size(), 1);
    // The spaces around the second name are kept, in the list as well as in the current text.
    QCOMPARE(combo_texts(window->user_combo), (QStringList{QStringLiteral("민지"), QStringLiteral(" 서준 ")}));
    QCOMPARE(window->user_combo->currentText(), QStringLiteral(" 서준 "));
    QCOMPARE(window->current_user(), std::optional<qint64>(2));
    QVERIFY(window->emotion_text->toPlainText().isEmpty());
    QVERIFY(checked_texts(window->low_buttons).isEmpty());
    QVERIFY(prompts->messages.isEmpty());
}

void TestMainWindow::refused_names_change_nothing_data()
{
    QTest::addColumn<bool>("observer");
    // Two kinds of nothing are told apart: no value stands for a cancelled dialog, an empty string
    // for one confirmed without a name. Both have to be passed over in silence, so their rows
    // expect no message.
    QTest::addColumn<std::optional<QString>>("answer");
    QTest::addColumn<QString>("message");

    const QString duplicate = QStringLiteral("이미 존재하는 이름입니다.");
    QTest::newRow("user: duplicate") << false << std::optional<QString>(QStringLiteral("민지")) << duplicate;
    QTest::newRow("user: cancelled") << false << std::optional<QString>() << QString();
    QTest::newRow("user: empty") << false << std::optional<QString>(QString()) << QString();
    QTest::newRow("observer: duplicate") << true << std::optional<QString>(QStringLiteral("엄마")) << duplicate;
    QTest::newRow("observer: cancelled") << true << std::optional<QString>() << QString();
    QTest::newRow("observer: empty") << true << std::optional<QString>(QString()) << QString();
}

void TestMainWindow::refused_names_change_nothing()
{
    QFETCH(bool, observer);
    QFETCH(std::optional<QString>, answer);
    QFETCH(QString, message);

    auto window = open_window();
    // Creates the names that the duplicate rows then offer a second time, one in each list.
    add_user(*window, *prompts, QStringLiteral("민지"));
    prompts->text_answers.enqueue(QStringLiteral("엄마"));
    window->add_new_observer();
    // Text that is not saved yet: if a refused name still cleared or reloaded the form, it would
    // be gone below.
    window->emotion_text->setPlainText(QStringLiteral("쓰는 중"));

    prompts->text_answers.enqueue(answer);
    if (observer)
        window->add_new_observer();
    else
        window->add_new_user();

    QCOMPARE(combo_texts(window->user_combo), QStringList{QStringLiteral("민지")});
    QCOMPARE(combo_texts(window->observer_combo), QStringList{QStringLiteral("엄마")});
    QCOMPARE(window->emotion_text->toPlainText(), QStringLiteral("쓰는 중"));
    // An empty expected message means that no box may appear at all.
    if (message.isEmpty()) {
        QVERIFY(prompts->messages.isEmpty());
    } else {
        QCOMPARE(prompts->messages.size(), 1);
        QCOMPARE(prompts->messages[0].icon, Prompts::Icon::Warning);
        QCOMPARE(prompts->messages[0].title, QStringLiteral("오류"));
        QCOMPARE(prompts->messages[0].text, message);
    }
}

void TestMainWindow::adding_an_observer_keeps_the_texts()
{
    auto window = open_window();
    add_user(*window, *prompts, QStringLiteral("민지"));
    prompts->text_answers.enqueue(QStringLiteral("엄마"));
    window->add_new_observer();
    window->emotion_text->setPlainText(QStringLiteral("기분 좋은 날"));
    window->learning_text->setPlainText(QStringLiteral("구구단 7단"));
    button_for(window->high_buttons, QStringLiteral("기쁜"))->click();

    // The second observer is added over a form with unsaved texts and a checked mood. Unlike a new
    // user, it belongs to the note being written, so the list changes and the new name is selected
    // while everything else stays.
    prompts->text_answers.enqueue(QStringLiteral("담임 선생님"));
    window->add_new_observer();
    QCOMPARE(prompts->asked_titles.last(), QStringLiteral("관찰자 추가"));
    QCOMPARE(combo_texts(window->observer_combo),
             (QStringList{QStringLiteral("엄마"), QStringLiteral("담임 선생님")}));
    QCOMPARE(window->observer_combo->currentText(), QStringLiteral("담임 선생님"));
    QCOMPARE(window->emotion_text->toPlainText(), QStringLiteral("기분 좋은 날"));
    QCOMPARE(window->learning_text->toPlainText(), QStringLiteral("구구단 7단"));
    QCOMPARE(checked_texts(window->high_buttons), QStringList{QStringLiteral("기쁜")});
}

void TestMainWindow::note_reloads_after_switching_user_and_back()
{
    auto window = open_window();
    add_user(*window, *prompts, QStringLiteral("민지"));
    add_user(*window, *prompts, QStringLiteral("서준"));
    for (const char* name : {"엄마", "아빠"}) {
        prompts->text_answers.enqueue(QString::fromUtf8(name));
        window->add_new_observer();
    }
    // Adding 서준 left that user selected. Going back to index 0 makes 민지, with id 1, the owner of
    // the note written below.
    window->user_combo->setCurrentIndex(0);

    // Picks 아빠 by index, the second of the two observers, which the stored row and the reload are
    // both checked against.
    window->observer_combo->setCurrentIndex(1);
    window->emotion_text->setPlainText(QStringLiteral("속상했지만 괜찮아졌어요"));
    window->growth_text->setPlainText(QStringLiteral("먼저 사과하기"));
    window->learning_text->setPlainText(QStringLiteral("달팽이의 눈"));
    // Clicked out of order; saved in button order.
    for (const char* word : {"슬픈", "답답한"})
        button_for(window->low_buttons, QString::fromUtf8(word))->click();
    for (const char* word : {"믿음이생기는", "감동한"})
        button_for(window->high_buttons, QString::fromUtf8(word))->click();
    window->process_photo_file(write_image(path(QStringLiteral("photo.jpg")), 800, 600));
    // Taken from the window, so the stored photo is compared with the bytes the form holds and not
    // with the file that was dropped in. value() throws if no photo was accepted.
    const QByteArray photo = window->current_photo_bytes().value();

    window->save_btn->click();
    QCOMPARE(prompts->messages.size(), 1);
    QCOMPARE(prompts->messages[0].icon, Prompts::Icon::Information);
    QCOMPARE(prompts->messages[0].title, QStringLiteral("성공"));
    QCOMPARE(prompts->messages[0].text, QStringLiteral("오늘의 도란일기가 저장되었습니다! 📝"));

    RawDb raw(diary_path());
    const QList<QVariantList> rows = raw.rows(
        "SELECT user_id, date, observer_name, emotion_text, growth_text, learning_text, mood_low, "
        "mood_high, photo_data FROM notes");
    QCOMPARE(rows.size(), 1);
    // Comparing the whole row at once ties the note to its user and day too. The moods were
    // clicked as 슬픈, then 답답한, but are stored as "답답한,슬픈".
    QCOMPARE(rows[0], (QVariantList{qint64(1), today_text(), QStringLiteral("아빠"),
                                    QStringLiteral("속상했지만 괜찮아졌어요"), QStringLiteral("먼저 사과하기"),
                                    QStringLiteral("달팽이의 눈"), QStringLiteral("답답한,슬픈"),
                                    QStringLiteral("감동한,믿음이생기는"), photo}));

    // The other user has no note: everything is cleared, the photo included.
    window->user_combo->setCurrentIndex(1);
    QCOMPARE(window->current_user(), std::optional<qint64>(2));
    QVERIFY(window->emotion_text->toPlainText().isEmpty());
    QVERIFY(window->growth_text->toPlainText().isEmpty());
    QVERIFY(window->learning_text->toPlainText().isEmpty());
    QVERIFY(checked_texts(window->low_buttons + window->high_buttons).isEmpty());
    // The bytes and the picture are checked apart, because a label that looks empty could still
    // leave the first user's photo to be saved with the second user's note.
    QVERIFY(!window->current_photo_bytes());
    QCOMPARE(window->photo_label->text(), PLACEHOLDER);
    QVERIFY(window->photo_label->pixmap().isNull());

    // Moves the observer away from 아빠 first. When that name is back after the switch, it can only
    // have come from the loaded note.
    window->observer_combo->setCurrentIndex(0);
    window->user_combo->setCurrentIndex(0);
    QCOMPARE(window->observer_combo->currentText(), QStringLiteral("아빠"));
    QCOMPARE(window->emotion_text->toPlainText(), QStringLiteral("속상했지만 괜찮아졌어요"));
    QCOMPARE(window->growth_text->toPlainText(), QStringLiteral("먼저 사과하기"));
    QCOMPARE(window->learning_text->toPlainText(), QStringLiteral("달팽이의 눈"));
    QCOMPARE(checked_texts(window->low_buttons), (QStringList{QStringLiteral("답답한"), QStringLiteral("슬픈")}));
    QCOMPARE(checked_texts(window->high_buttons),
             (QStringList{QStringLiteral("감동한"), QStringLiteral("믿음이생기는")}));
    QCOMPARE(window->current_photo_bytes(), std::optional<QByteArray>(photo));
    // 800 by 600 is shown at a quarter of its size with its proportions kept. The
    // device-independent size is compared so that the numbers hold on a scaled screen too.
    QCOMPARE(window->photo_label->pixmap().deviceIndependentSize().toSize(), QSize(200, 150));
    QVERIFY(window->photo_label->text().isEmpty());
    // Loaded buttons were re-polished: the checked rule's bold shows.
    QVERIFY(button_for(window->low_buttons, QStringLiteral("슬픈"))->font().bold());
    // The counterpart: a word that is not in the note must not be bold.
    QVERIFY(!button_for(window->low_buttons, QStringLiteral("외로운"))->font().bold());
    // Still only the message from saving; switching users back and forth reports nothing.
    QCOMPARE(prompts->messages.size(), 1);
}

void TestMainWindow::words_outside_the_vocabulary_are_dropped()
{
    {
        // Opening the store creates the file and its tables, which the raw insert below relies on.
        // 민지 is the first user and so has the id 1 used there. The block closes the store before
        // the other connection writes.
        DatabaseManager db(diary_path());
        db.add_user(QStringLiteral("민지"));
        db.add_observer(QStringLiteral("엄마"));
    }
    {
        // As another tool might have written it: an observer missing from the
        // observers table, and words no button carries.
        RawDb raw(diary_path());
        // The low list carries 없는말, which no button has. The high list is out of button order and
        // names 기쁜 twice, once with a space before it.
        QVERIFY(raw.run("INSERT INTO notes (user_id, date, observer_name, emotion_text, growth_text, "
                        "learning_text, mood_low, mood_high) VALUES (1, ?, '할머니', '', '', '', ?, ?)",
                        {today_text(), QStringLiteral("답답한,없는말,슬픈"),
                         QStringLiteral("행복한, 기쁜,기쁜")}));
    }
    auto window = open_window();
    // From "답답한,없는말,슬픈" two buttons are left checked. The high list gives 기쁜 once, however often
    // it was named, and in button order it comes before 행복한.
    QCOMPARE(checked_texts(window->low_buttons), (QStringList{QStringLiteral("답답한"), QStringLiteral("슬픈")}));
    QCOMPARE(checked_texts(window->high_buttons), (QStringList{QStringLiteral("기쁜"), QStringLiteral("행복한")}));
    // The note's observer is put after the stored ones, so the form can show and save the name
    // without losing it.
    QCOMPARE(combo_texts(window->observer_combo), (QStringList{QStringLiteral("엄마"), QStringLiteral("할머니")}));
    QCOMPARE(window->observer_combo->currentText(), QStringLiteral("할머니"));

    window->save_data();
    RawDb raw(diary_path());
    // Saving writes what the buttons show: the unknown word is gone and the moods are in button
    // order, while the unlisted observer is kept.
    QCOMPARE(raw.rows("SELECT mood_low, mood_high, observer_name FROM notes").at(0),
             (QVariantList{QStringLiteral("답답한,슬픈"), QStringLiteral("기쁜,행복한"), QStringLiteral("할머니")}));
    // Shown, never added to the observers table; gone at the next refill
    // that does not load this note again.
    QCOMPARE(raw.rows("SELECT COUNT(*) FROM observers").at(0).at(0).toInt(), 1);
    // Goes to a day without a note first. Refilling the lists while today's note is open would
    // load it again and bring 할머니 back.
    window->navigate_to(window->current_user(), QDate::currentDate().addDays(-1));
    window->load_lists();
    QCOMPARE(combo_texts(window->observer_combo), QStringList{QStringLiteral("엄마")});
}

void TestMainWindow::texts_round_trip_unchanged_data()
{
    // Each row holds something a rich text editor could change on the way: markup taken as
    // formatting would turn the first into a plain x, entities would become single characters, and
    // spaces, tabs or empty lines could be folded.
    QTest::addColumn<QString>("text");
    QTest::newRow("tag") << QStringLiteral("<b>x</b>");
    QTest::newRow("whole html page") << QStringLiteral("<html><body><p>안녕</p></body></html>");
    QTest::newRow("entity") << QStringLiteral("&lt;3 &amp; 😊");
    QTest::newRow("lines and spaces") << QStringLiteral("  첫 줄\n\n둘째 줄\t끝  ");
}

void TestMainWindow::texts_round_trip_unchanged()
{
    QFETCH(QString, text);
    auto window = open_window();
    add_user(*window, *prompts, QStringLiteral("민지"));
    for (QTextEdit* editor : {window->emotion_text, window->growth_text, window->learning_text})
        editor->setPlainText(text);
    window->save_data();

    // Load from the file into a fresh window, then save once more unchanged.
    window = open_window();
    // The fresh window selects the only user and loads today's note by itself, so the texts seen
    // here come from the file.
    for (QTextEdit* editor : {window->emotion_text, window->growth_text, window->learning_text})
        QCOMPARE(editor->toPlainText(), text);
    // A change made only on the way back from the editor to the file would slip past the check
    // above; the second save brings it out.
    window->save_data();
    RawDb raw(diary_path());
    QCOMPARE(raw.rows("SELECT emotion_text, growth_text, learning_text FROM notes").at(0),
             (QVariantList{text, text, text}));
}

void TestMainWindow::stored_photo_that_does_not_decode_is_kept()
{
    // Valid bytes that no image format recognises, so loading them gives no picture.
    const QByteArray odd_bytes("not an image at all");
    {
        DatabaseManager db(diary_path());
        db.add_user(QStringLiteral("민지"));
        QVERIFY(save_over(db, 1, today_text(), QString(), QString(), QString(), QString(), {}, {}, odd_bytes));
    }
    auto window = open_window();
    // The form keeps the stored bytes apart from the preview. The label falls back to its
    // placeholder, but the photo still counts as present.
    QCOMPARE(window->current_photo_bytes(), std::optional<QByteArray>(odd_bytes));
    QCOMPARE(window->photo_label->text(), PLACEHOLDER);
    // Changes something else in the note. A save that took the photo from the label would now
    // write nothing in its place.
    window->emotion_text->setPlainText(QStringLiteral("사진은 그대로"));
    window->save_data();
    RawDb raw(diary_path());
    QCOMPARE(raw.rows("SELECT photo_data FROM notes").at(0).at(0).toByteArray(), odd_bytes);
}

void TestMainWindow::empty_observer_list_saves_an_empty_observer()
{
    auto window = open_window();
    add_user(*window, *prompts, QStringLiteral("민지"));
    window->save_data();
    RawDb raw(diary_path());
    // With no observer to choose from, the note is still saved, with an empty name instead of
    // being refused.
    QCOMPARE(raw.rows("SELECT observer_name FROM notes").at(0).at(0), QVariant(QString()));
    // Loading that note again must not add an empty entry to the list, although a name missing
    // from the list is otherwise added when its note is loaded.
    window->load_data();
    QCOMPARE(window->observer_combo->count(), 0);
}

void TestMainWindow::load_database_switches_to_another_diary()
{
    const QString other = path(QStringLiteral("other.db"));
    {
        DatabaseManager db(other);
        db.add_user(QStringLiteral("하늘"));
        db.add_user(QStringLiteral("바다"));
        db.add_observer(QStringLiteral("선생님"));
        // The note belongs to user 1, which is 하늘, the first one added to this file, so it is what
        // the window shows right after the switch.
        QVERIFY(save_over(db, 1, today_text(), QStringLiteral("선생님"), QStringLiteral("다른 일기"), QString(),
                             QString(), {QStringLiteral("피곤한")}, {}, std::nullopt));
    }
    auto window = open_window();
    add_user(*window, *prompts, QStringLiteral("민지"));
    window->emotion_text->setPlainText(QStringLiteral("저장 안 한 글"));

    // Two answers for one call: the file dialog takes the path, and the question about the unsaved
    // text takes the choice.
    prompts->file_answers.enqueue(other);
    prompts->choices.enqueue(QStringLiteral("저장 안 함"));
    window->load_database_file();
    QCOMPARE(prompts->questions.size(), 1);
    QCOMPARE(prompts->asked_titles.last(), QStringLiteral("데이터베이스 불러오기"));
    QCOMPARE(prompts->messages.size(), 1);
    QCOMPARE(prompts->messages[0].icon, Prompts::Icon::Information);
    QCOMPARE(prompts->messages[0].title, QStringLiteral("완료"));
    QCOMPARE(prompts->messages[0].text, QStringLiteral("데이터베이스가 로드되었습니다:\n") + other);
    // No name from the old file is left. The first user of the new one is selected and today's
    // note loaded without further action.
    QCOMPARE(combo_texts(window->user_combo), (QStringList{QStringLiteral("하늘"), QStringLiteral("바다")}));
    QCOMPARE(combo_texts(window->observer_combo), QStringList{QStringLiteral("선생님")});
    QCOMPARE(window->emotion_text->toPlainText(), QStringLiteral("다른 일기"));
    QCOMPARE(checked_texts(window->low_buttons), QStringList{QStringLiteral("피곤한")});

    // Saving now writes into the new file only.
    window->user_combo->setCurrentIndex(1);
    // Saves a note for 바다, who had none, so the other file goes from one note to two. The first
    // file still has none, since its text was never saved.
    window->save_data();
    QCOMPARE(RawDb(other).rows("SELECT COUNT(*) FROM notes").at(0).at(0).toInt(), 2);
    QCOMPARE(RawDb(diary_path()).rows("SELECT COUNT(*) FROM notes").at(0).at(0).toInt(), 0);

    // Cancelling the dialog changes nothing.
    window->load_database_file();
    // The two messages are those of the switch and of the save. With no file answer left in the
    // queue the dialog counts as cancelled and adds none.
    QCOMPARE(prompts->messages.size(), 2);
    QCOMPARE(combo_texts(window->user_combo), (QStringList{QStringLiteral("하늘"), QStringLiteral("바다")}));
}

void TestMainWindow::failed_load_keeps_the_previous_diary_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content"); // empty: the file is not created
    QTest::addColumn<QString>("reason");

    // The line is 21 bytes long, so 200 of them make 4200, well past the 100-byte header that
    // SQLite looks at to tell its own files.
    QTest::newRow("text file") << QStringLiteral("notes.txt") << QByteArray("그냥 글입니다.\n").repeated(200)
                               << QStringLiteral("file is not a database");
    // SQLite creates a missing file when it opens one, but not a missing folder, so this path
    // fails at opening and not at reading.
    QTest::newRow("missing folder") << QStringLiteral("gone/DoranDiary.db") << QByteArray()
                                    << QStringLiteral("unable to open database file");
}

void TestMainWindow::failed_load_keeps_the_previous_diary()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);

    auto window = open_window();
    add_user(*window, *prompts, QStringLiteral("민지"));
    window->emotion_text->setPlainText(QStringLiteral("첫 기록"));
    // Saved first, so that no question about unsaved text comes before the load.
    window->save_data();
    // Drops the message from saving; the count below is then about the load alone.
    prompts->messages.clear();
    const QString target = path(file);
    if (!content.isEmpty())
        write_file(target, content);

    prompts->file_answers.enqueue(target);
    window->load_database_file();
    QCOMPARE(prompts->messages.size(), 1);
    QCOMPARE(prompts->messages[0].icon, Prompts::Icon::Critical);
    QCOMPARE(prompts->messages[0].title, QStringLiteral("오류"));
    QCOMPARE(prompts->messages[0].text, QStringLiteral("데이터베이스 로드 실패: ") + reason);
    // Trying to open a file must leave it byte for byte as it was, even when it turns out not to
    // be a diary.
    if (!content.isEmpty())
        QCOMPARE(file_bytes(target), content);

    // The previous diary is still open and usable.
    QCOMPARE(combo_texts(window->user_combo), QStringList{QStringLiteral("민지")});
    QCOMPARE(window->emotion_text->toPlainText(), QStringLiteral("첫 기록"));
    window->emotion_text->setPlainText(QStringLiteral("고친 기록"));
    // Proves more than the lists above do: the window still has a working connection to the first
    // file and writes into it.
    window->save_data();
    QCOMPARE(prompts->messages.last().title, QStringLiteral("성공"));
    QCOMPARE(RawDb(diary_path()).rows("SELECT emotion_text FROM notes").at(0).at(0).toString(),
             QStringLiteral("고친 기록"));
}

void TestMainWindow::foreign_users_table_is_refused_and_the_form_kept()
{
    // Opens as a database, but its users table is not ours: refused before the switch.
    const QString odd = path(QStringLiteral("odd.db"));
    {
        // Opened and closed at once, only to have a complete diary file. Then just the users table
        // is swapped, so everything else about the file fits.
        DatabaseManager db(odd);
    }
    {
        RawDb raw(odd);
        QVERIFY(raw.exec("DROP TABLE users"));
        QVERIFY(raw.exec("CREATE TABLE users (nickname TEXT)"));
    }
    // Taken after the raw connection is closed and before the load, so a difference later can only
    // come from the attempt to open the file.
    const QByteArray odd_before = file_bytes(odd);
    auto window = open_window();
    add_user(*window, *prompts, QStringLiteral("민지"));
    window->emotion_text->setPlainText(QStringLiteral("쓰던 글"));

    // Leaving the text unsaved loses it only once the other file is in use.
    prompts->file_answers.enqueue(odd);
    prompts->choices.enqueue(QStringLiteral("저장 안 함"));
    window->load_database_file();
    QCOMPARE(prompts->messages.size(), 1);
    QCOMPARE(prompts->messages[0].title, QStringLiteral("오류"));
    // Only the start of the text is compared; what follows it is left open.
    QVERIFY(prompts->messages[0].text.startsWith(QStringLiteral("데이터베이스 로드 실패: 도란일기 데이터베이스가 아닙니다")));
    QCOMPARE(file_bytes(odd), odd_before);
    QCOMPARE(window->emotion_text->toPlainText(), QStringLiteral("쓰던 글"));
    // The form still belongs to the first diary: its text is saved there, although the user had
    // agreed to let it go.
    window->save_data();
    QCOMPARE(prompts->messages.size(), 2);
    QCOMPARE(prompts->messages[1].title, QStringLiteral("성공"));
    QCOMPARE(RawDb(diary_path()).rows("SELECT emotion_text FROM notes").at(0).at(0).toString(),
             QStringLiteral("쓰던 글"));
}

void TestMainWindow::mood_button_clicked_twice_is_unchecked_again_data()
{
    // The word's colour while checked differs between the frames; unchecked, both use the same
    // grey, which is why it has no column.
    QTest::addColumn<bool>("high");
    QTest::addColumn<QString>("checked_colour");
    QTest::newRow("low") << false << QStringLiteral("#d84315");
    QTest::newRow("high") << true << QStringLiteral("#2e7d32");
}

void TestMainWindow::mood_button_clicked_twice_is_unchecked_again()
{
    QFETCH(bool, high);
    QFETCH(QString, checked_colour);
    auto window = open_window();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QPushButton* btn = (high ? window->high_buttons : window->low_buttons).at(5);

    // A real press and release at the button, so the click passes through the same event handling
    // as a user's.
    QTest::mouseClick(btn, Qt::LeftButton);
    QVERIFY(btn->isChecked());
    // The font and the palette show the style rule applied when the button was last polished. If
    // the state changed without a new polish, isChecked() would be right and these two would still
    // show the old look.
    QVERIFY(btn->font().bold());
    QCOMPARE(btn->palette().color(QPalette::ButtonText).name(), checked_colour);

    QTest::mouseClick(btn, Qt::LeftButton);
    QVERIFY(!btn->isChecked());
    QVERIFY(!btn->font().bold());
    QCOMPARE(btn->palette().color(QPalette::ButtonText).name(), QStringLiteral("#555555"));
}

void TestMainWindow::mood_buttons_look_as_checked_after_each_day_data()
{
    QTest::addColumn<QStringList>("first_day");
    QTest::addColumn<QStringList>("second_day");
    const QString gloomy = QStringLiteral("슬픈");
    const QString tired = QStringLiteral("피곤한");
    // The four rows cover each way a button can go from one day to the next: off, on, staying on,
    // and one going off while another comes on. Words in a list stand in button order, because
    // they are compared with checked_texts() as they are.
    QTest::newRow("checked, then not") << QStringList{gloomy} << QStringList{};
    QTest::newRow("not, then checked") << QStringList{} << QStringList{gloomy};
    QTest::newRow("checked on both days") << QStringList{gloomy, tired} << QStringList{gloomy};
    QTest::newRow("one word for another") << QStringList{gloomy} << QStringList{tired};
}

// Days are shown one after another in the same buttons; whichever of them
// changes state, and whichever stays, each must look as it is checked.
void TestMainWindow::mood_buttons_look_as_checked_after_each_day()
{
    QFETCH(QStringList, first_day);
    QFETCH(QStringList, second_day);
    const QDate first = QDate::currentDate().addDays(-1);
    {
        // Both days are written before the window opens, so the buttons change only through
        // loading and never through a click, which would restyle them by another route.
        DatabaseManager db(diary_path());
        db.add_user(QStringLiteral("민지"));
        QVERIFY(save_over(db, 1, first.toString(Qt::ISODate), QString(), QString(), QString(), QString(),
                             first_day, {}, std::nullopt));
        QVERIFY(save_over(db, 1, today_text(), QString(), QString(), QString(), QString(), second_day, {},
                             std::nullopt));
    }
    auto window = open_window();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // The window opens on today. Going to yesterday first and then back shows the two days in the
    // order the row names them.
    for (const auto& [day, words] : {std::pair{first, first_day}, std::pair{QDate::currentDate(), second_day}}) {
        QVERIFY(window->navigate_to(window->current_user(), day));
        QCOMPARE(checked_texts(window->low_buttons), words);
        for (QPushButton* btn : window->low_buttons) {
            // Looks at every button of the frame, not just those named in the row, so one left
            // over from the previous day is found. Its text names it when the check fails.
            QVERIFY2(btn->font().bold() == btn->isChecked(), qPrintable(btn->text()));
            QCOMPARE(btn->palette().color(QPalette::ButtonText).name(),
                     btn->isChecked() ? QStringLiteral("#d84315") : QStringLiteral("#555555"));
        }
    }
}

void TestMainWindow::mood_buttons_keep_their_frame_background()
{
    auto window = open_window();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const struct
    {
        // For each frame, the colour behind its buttons and the border colour of a checked one.
        QList<QPushButton*> buttons;
        QColor frame, checked_border;
    } frames[] = {{window->low_buttons, QColor(0xFF, 0xF5, 0xF5), QColor(0xFF, 0x9A, 0xA2)},
                  {window->high_buttons, QColor(0xF1, 0xF8, 0xE9), QColor(0xB5, 0xEA, 0xD7)}};
    for (const auto& frame : frames) {
        // Two neighbours from the same frame: the first is clicked, the second stays as it was, so
        // both states are compared with one background.
        QPushButton* checked = frame.buttons.at(0);
        QPushButton* unchecked = frame.buttons.at(1);
        QTest::mouseClick(checked, Qt::LeftButton);
        const QImage on = checked->grab().toImage();
        const QImage off = unchecked->grab().toImage();
        // Half the height keeps the samples away from the corners. At x = 8 the pixel lies inside
        // the border and before the word, where the frame's own colour has to show; x = 0 and x =
        // 1 are the two outermost columns.
        const int mid = on.height() / 2;
        QVERIFY(near(on.pixelColor(8, mid), frame.frame, 2));
        QVERIFY(near(off.pixelColor(8, mid), frame.frame, 2));
        // A checked border is two pixels wide, so both columns carry its colour. The limit of 12
        // is wider than the 2 used for the flat background.
        QVERIFY(near(on.pixelColor(0, mid), frame.checked_border, 12));
        QVERIFY(near(on.pixelColor(1, mid), frame.checked_border, 12));
        QVERIFY(near(off.pixelColor(0, mid), QColor(0xE6, 0xE6, 0xE6), 12));
        QVERIFY(near(off.pixelColor(1, mid), frame.frame, 2)); // the unchecked border is one pixel
    }
}

// The longest words of both vocabularies ("호기심이생기는", "의심스러운") stay
// inside their buttons on the form and clear of their borders, chosen (bold,
// in a border of 2 pixels) and not.
void TestMainWindow::mood_words_stay_inside_their_buttons()
{
    auto window = open_window();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const QList<QPushButton*> buttons = window->low_buttons + window->high_buttons;
    // The unchecked pass has to come first: the buttons start that way, and one click on each then
    // checks all 40 for the second pass.
    for (const bool chosen : {false, true}) {
        if (chosen) {
            for (QPushButton* btn : buttons)
                QTest::mouseClick(btn, Qt::LeftButton);
            // Lets the layout and style changes caused by the clicks take effect before anything
            // is measured, as bold words are wider.
            QApplication::processEvents();
        }
        const int border = chosen ? 2 : 1;
        for (QPushButton* btn : buttons) {
            QCOMPARE(btn->isChecked(), chosen);
            // An empty answer means that the word fits. Otherwise the answer is itself the failure
            // message.
            const QString outside = word_outside_its_button(btn, border);
            QVERIFY2(outside.isEmpty(), qPrintable(outside));
        }
    }
}

void TestMainWindow::store_failures_in_slots_are_reported()
{
    auto window = open_window();
    add_user(*window, *prompts, QStringLiteral("민지"));
    add_user(*window, *prompts, QStringLiteral("서준"));
    window->emotion_text->setPlainText(QStringLiteral("잃으면 안 되는 글"));
    {
        // The file is damaged behind the window's back.
        RawDb raw(diary_path());
        // Dropped through another connection, so the window learns of it only when its next
        // statement fails.
        QVERIFY(raw.exec("DROP TABLE notes"));
    }

    window->save_btn->click();
    QCOMPARE(prompts->messages.size(), 1);
    QCOMPARE(prompts->messages[0].icon, Prompts::Icon::Critical);
    QCOMPARE(prompts->messages[0].title, QStringLiteral("에러"));
    // SQLite's reason on a line of its own.
    QCOMPARE(prompts->messages[0].text, QStringLiteral("저장 중 문제가 발생했습니다.\nno such table: notes"));
    // After a failed save the form is the only place where the text still exists, so it has to
    // stay.
    QCOMPARE(window->emotion_text->toPlainText(), QStringLiteral("잃으면 안 되는 글"));

    // Every signal-driven load reports instead of throwing into the event loop.
    prompts->choices.enqueue(QStringLiteral("저장 안 함"));
    // One discarding choice is enough for the three calls: this switch empties the form, and the
    // two after it find nothing unsaved.
    window->user_combo->setCurrentIndex(0);
    window->load_data();
    window->load_lists();
    // One message from the failed save and one from each of the three loads; a load that reported
    // twice or not at all would change the count.
    QCOMPARE(prompts->messages.size(), 4);
    for (int i = 1; i < 4; ++i) {
        QCOMPARE(prompts->messages[i].icon, Prompts::Icon::Critical);
        QCOMPARE(prompts->messages[i].title, QStringLiteral("오류"));
        QCOMPARE(prompts->messages[i].text, QStringLiteral("기록을 불러오지 못했습니다: no such table: notes"));
    }

    // A note that could not be read is never overwritten: the form no longer
    // shows the other user's note, and saving waits for a load that works.
    QCOMPARE(window->current_user(), std::optional<qint64>(1));
    QVERIFY(window->emotion_text->toPlainText().isEmpty());
    {
        // Puts a working, empty notes table back, so the next save would succeed in the store.
        // That it is refused shows that the window itself remembers the failed load.
        RawDb raw(diary_path());
        QVERIFY(raw.exec("CREATE TABLE notes (id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER, "
                         "date TEXT, observer_name TEXT, emotion_text TEXT, growth_text TEXT, "
                         "learning_text TEXT, mood_low TEXT, mood_high TEXT, photo_data BLOB, "
                         "UNIQUE(user_id, date))"));
    }
    window->emotion_text->setPlainText(QStringLiteral("새 글"));
    window->save_data();
    // A warning of its own kind, not the error box from before: nothing went wrong while writing,
    // the window did not try.
    QCOMPARE(prompts->messages.size(), 5);
    QCOMPARE(prompts->messages[4].icon, Prompts::Icon::Warning);
    QCOMPARE(prompts->messages[4].title, QStringLiteral("알림"));
    QCOMPARE(prompts->messages[4].text,
             QStringLiteral("이 날의 기록을 불러오지 못해 저장하지 않았습니다.\n"
                            "사용자나 날짜를 다시 골라 기록을 불러온 뒤 저장해주세요."));
    // The refused save left no row behind.
    QCOMPARE(RawDb(diary_path()).rows("SELECT COUNT(*) FROM notes").at(0).at(0).toInt(), 0);

    // The text typed above is unsaved, so loading asks again. This load works, even though it
    // finds no note, and with that saving is open again.
    prompts->choices.enqueue(QStringLiteral("저장 안 함"));
    window->load_data();
    window->emotion_text->setPlainText(QStringLiteral("새 글"));
    window->save_data();
    QCOMPARE(prompts->messages.last().title, QStringLiteral("성공"));
    QCOMPARE(RawDb(diary_path()).rows("SELECT emotion_text FROM notes").at(0).at(0).toString(),
             QStringLiteral("새 글"));
}

void TestMainWindow::start_up_on_an_unusable_file_data()
{
    QTest::addColumn<QString>("file");
    // An empty array cannot stand for an empty file here, because the test creates no file at all
    // for it.
    QTest::addColumn<QByteArray>("content"); // empty: the file is not created
    QTest::addColumn<QString>("reason");
    QTest::newRow("not a database") << QStringLiteral("DoranDiary.db") << QByteArray("메모장에서 쓴 글\n")
                                    << QStringLiteral("file is not a database");
    // The folder is never made, so opening fails before there is any content to judge.
    QTest::newRow("missing folder") << QStringLiteral("gone/DoranDiary.db") << QByteArray()
                                    << QStringLiteral("unable to open database file");
}

void TestMainWindow::start_up_on_an_unusable_file()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    const QString target = path(file);
    if (!content.isEmpty())
        write_file(target, content);

    // A temporary stream takes the place of the program's error output; it has no name to clean up
    // and vanishes when closed.
    std::FILE* diagnostics = std::tmpfile();
    QVERIFY(diagnostics);
    const std::unique_ptr<DoranDiaryApp> window = open_main_window(target, diagnostics);
    // Read before closing, since the contents are gone afterwards.
    const QString written = read_all(diagnostics);
    std::fclose(diagnostics);

    // A start that fails gives back no window instead of one without a diary.
    QVERIFY(!window);
    // The two-argument arg() fills both places in one pass, so a path that itself contains
    // something like %1 is not filled in a second time.
    const QString expected = QStringLiteral("도란일기 데이터베이스를 열 수 없습니다: %1\n(%2)").arg(reason, target);
    QCOMPARE(prompts->messages.size(), 1);
    QCOMPARE(prompts->messages[0].icon, Prompts::Icon::Critical);
    QCOMPARE(prompts->messages[0].title, QStringLiteral("오류"));
    QCOMPARE(prompts->messages[0].text, expected);
    // The stream gets the same words as the message box, with one line break at the end.
    QCOMPARE(written, expected + QLatin1Char('\n'));
    if (!content.isEmpty())
        QCOMPARE(file_bytes(target), content);

    // A usable file opens the window.
    QVERIFY(open_main_window(path(QStringLiteral("usable.db")), diagnostics = std::tmpfile()));
    // A start that works writes nothing to the stream. `diagnostics` now points to the second
    // temporary file, as the first is already closed.
    QVERIFY(read_all(diagnostics).isEmpty());
    std::fclose(diagnostics);
}

// Creates the QApplication that the windows need and runs the slots in the order they are
// declared. The moc include has to stay in this file, where the Q_OBJECT class is defined.
QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
