// Corrections through the real window: a first note on a new diary is kept;
// names renamed and removed, the day's note moved and deleted, each after the
// unsaved-changes question; a damaged diary refuses them all.

#include "dialogs/backup_progress_dialog.h"
#include "dialogs/move_note_dialog.h"
#include "dialogs/restore_dialog.h"
#include "store/diary_backup.h"
#include "store/note_search.h"
#include "support/diaries.h"
#include "support/editor_fixture.h"
#include "support/raw_db.h"
#include "support/widgets.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QMenu>

namespace {

// Answers are queued in prompts->choices as button texts, and CANCEL is also compared with
// prompts->last_buttons, so these words have to stay the same as the ones on the window's buttons.
const QString SAVE = QStringLiteral("저장");
const QString DISCARD = QStringLiteral("저장 안 함");
const QString CANCEL = QStringLiteral("취소");
// renamed_observer_follows_on_the_form pins this exact wording. That gives meaning to the check in
// first_note_on_a_new_diary_is_kept that no question had this text: if the window's words changed
// and this constant did not, the inequality there would hold for any question.
const QString UNSAVED = QStringLiteral("저장하지 않은 내용이 있습니다.\n저장할까요?");
// Seeded on disk by open_written_diary, while TYPED goes into the form by hand. Which of the two a
// test finds afterwards tells whether the form was reloaded from the file or kept what was typed.
const QString ON_FILE = QStringLiteral("파일에 있던 글");
const QString TYPED = QStringLiteral("새로 쓴 글");
const QString DAMAGED = QStringLiteral("일기 파일이 손상되어 읽기 전용으로 열려 있습니다. 파일에는 아무것도 쓰지 않았습니다.");

QDate today()
{
    return QDate::currentDate();
}

// Reads through a connection of its own, so it sees what was committed to the file and not what
// the window holds in memory. The fixed order lets a test compare the whole list at once, which
// also catches a stray extra row.
QList<QVariantList> notes_on_file(const QString& diary)
{
    return RawDb(diary).rows("SELECT user_id, date, observer_name, emotion_text FROM notes ORDER BY user_id, date");
}

} // namespace

// The tests share one pattern: prepare the diary file, open the window on it, queue the answers in
// prompts, trigger the action, then compare form, file and recorded questions. Answers go in first
// because the questions come up while the triggering call is still running.
class TestEditActions : public EditorTestBase
{
    Q_OBJECT

    // 민지 (1) with a note today by 엄마, 서준 (2) without notes; observers
    // 엄마 and 아빠 (who wrote nothing).
    std::unique_ptr<DiaryWindow> open_written_diary()
    {
        {
            // The inner block ends this manager's life before open_window(), so the window does
            // not start out sharing the file with a second manager.
            DatabaseManager db(diary_path());
            add_family(db);
            // The note carries a mood besides its text, so the deletion test has more than the
            // text to see cleared from the form.
            save_over(db, 1, note_of(today_text(), QStringLiteral("엄마"), ON_FILE, {}, {}, {},
                                     {QStringLiteral("기쁜")}));
        }
        return open_window();
    }

    // Dialogs as a person would answer them: the backup's progress runs for
    // real, the move goes to `move_to`.
    void answer_dialogs(const QDate& move_date = {}, qint64 move_user = 0)
    {
        // The two values are captured by copy because the function runs later, when a dialog comes
        // up, and by then the parameters of answer_dialogs are gone.
        prompts->on_dialog = [move_date, move_user](QDialog& dialog) {
            if (qobject_cast<BackupProgressDialog*>(&dialog))
                return dialog.exec();
            if (auto* move = qobject_cast<MoveNoteDialog*>(&dialog)) {
                // A default QDate is invalid, so calling answer_dialogs() without arguments means
                // that a move dialog is turned down.
                if (!move_date.isValid())
                    return int(QDialog::Rejected);
                // The move dialog is not run here: its widgets are filled directly and Accepted is
                // returned as the result. findData looks the user up by id, not by position; an id
                // missing from the list gives -1, which leaves nothing selected.
                move->date_edit->setDate(move_date);
                move->user_list->setCurrentIndex(move->user_list->findData(move_user));
                return int(QDialog::Accepted);
            }
            return int(QDialog::Rejected);
        };
    }

private slots:
    // QtTest pairs a slot with the one of the same name ending in _data and runs it once per row,
    // so the two names have to be changed together.
    void first_note_on_a_new_diary_is_kept_data();
    void first_note_on_a_new_diary_is_kept();
    void renamed_user_keeps_the_form_and_is_found_by_the_new_name();
    void renamed_observer_follows_on_the_form();
    void names_alike_or_with_notes_are_refused_data();
    void names_alike_or_with_notes_are_refused();
    void removed_user_leaves_the_list();
    void moved_note_is_followed_by_the_form_data();
    void moved_note_is_followed_by_the_form();
    void deleted_note_can_be_brought_back_data();
    void deleted_note_can_be_brought_back();
    void a_damaged_diary_refuses_every_correction();
};

void TestEditActions::first_note_on_a_new_diary_is_kept_data()
{
    // The test body tells the ways apart by comparing these strings, and a value it does not know
    // falls through to its last branch, the save button. A new way therefore needs a branch of its
    // own as well as a row.
    QTest::addColumn<QString>("way");
    QTest::newRow("plus button") << "plus button";
    QTest::newRow("the line that says what comes first") << "first step";
    QTest::newRow("save offers to add") << "save";
    QTest::newRow("another day first, then plus") << "another day";
}

void TestEditActions::first_note_on_a_new_diary_is_kept()
{
    QFETCH(QString, way);
    auto window = open_window();
    window->emotion_text->setPlainText(TYPED);
    button_for(window->high_buttons, QStringLiteral("기쁜"))->click();
    prompts->text_answers.enqueue(QStringLiteral("민지"));
    QDate day = today();
    if (way == QLatin1String("plus button")) {
        window->add_user_btn->click();
    } else if (way == QLatin1String("first step")) {
        window->part<QPushButton>("first_step")->click();
    } else if (way == QLatin1String("another day")) {
        // The date changes while there is still no user, and the typed text has to come along. The
        // variable is reused for the row expected on file: with today at 10 March, the note must
        // be stored under 9 March.
        day = today().addDays(-1);
        window->navigate_to(std::nullopt, day);
        QCOMPARE(window->current_date(), day);
        QCOMPARE(window->emotion_text->toPlainText(), TYPED);
        window->add_user_btn->click();
    } else {
        // With no user yet, saving asks first, and this picks the button that adds one; the name
        // queued above then answers the name prompt. The same click goes on to save, which is why
        // the later block that saves by hand leaves this way out.
        prompts->choices.enqueue(QStringLiteral("사용자 추가"));
        window->save_btn->click();
    }
    // Nothing asked about the text, the name shown, the text still there.
    for (const ShownMessage& q : prompts->questions)
        QVERIFY2(q.text != UNSAVED, qPrintable(q.text));
    QCOMPARE(combo_texts(window->user_combo), QStringList{QStringLiteral("민지")});
    QCOMPARE(window->user_combo->currentText(), QStringLiteral("민지"));
    QCOMPARE(window->current_user(), std::optional<qint64>(1));
    // isVisibleTo asks whether the button would show if the window did, so the check does not
    // depend on the window being on screen.
    QVERIFY(!window->part<QPushButton>("first_step")->isVisibleTo(window.get()));
    QCOMPARE(window->emotion_text->toPlainText(), TYPED);
    QCOMPARE(checked_texts(window->high_buttons), QStringList{QStringLiteral("기쁜")});

    if (way != QLatin1String("save")) {
        // Still unsaved: leaving asks, and saving keeps it.
        QVERIFY(window->has_unsaved_changes());
        window->save_btn->click();
    }
    QVERIFY(!window->has_unsaved_changes());
    QCOMPARE(notes_on_file(diary_path()),
             (QList<QVariantList>{{qint64(1), stored_date_text(day), QString(), TYPED}}));
    expect_last(prompts, Prompts::Icon::Information, QStringLiteral("성공"),
                QStringLiteral("오늘의 도란일기가 저장되었습니다! 📝"));
}

void TestEditActions::renamed_user_keeps_the_form_and_is_found_by_the_new_name()
{
    auto window = open_written_diary();
    window->emotion_text->setPlainText(TYPED);
    prompts->text_answers.enqueue(QStringLiteral(" 민지아 "));
    // Through the list's own context menu.
    prompts->menu_choice = QStringLiteral("이름 바꾸기…");
    // Emitting the signal runs the connected slot directly, without a real right click;
    // menu_choice set above decides which entry is taken.
    emit window->user_combo->customContextMenuRequested(QPoint(5, 5));
    QCOMPARE(prompts->asked_titles.last(), QStringLiteral("사용자 이름 바꾸기"));
    QCOMPARE(prompts->last_text_initial, QStringLiteral("민지")); // corrected, not typed again
    QVERIFY(prompts->questions.isEmpty());                        // the note on file is not touched
    // The answer was typed with a blank on both sides, and the list must show it without them.
    QCOMPARE(combo_texts(window->user_combo), (QStringList{QStringLiteral("민지아"), QStringLiteral("서준")}));
    QCOMPARE(window->user_combo->currentText(), QStringLiteral("민지아"));
    QCOMPARE(window->emotion_text->toPlainText(), TYPED);
    QVERIFY(window->has_unsaved_changes());

    // The form now shows TYPED, but nothing was saved, so the file still holds ON_FILE. Searching
    // for that old text must find the one note and name its writer by the new name.
    NoteSearch search(window->diary());
    const QList<SearchResult> found = search.describe(ON_FILE, search.find(ON_FILE));
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().user_name, QStringLiteral("민지아"));
}

// Notes refer to a user by user_id but hold the observer's name as text, so this rename changes
// the note itself. That is why the unsaved text has to be settled first here, while renaming a
// user asks nothing.
void TestEditActions::renamed_observer_follows_on_the_form()
{
    auto window = open_written_diary();
    QCOMPARE(window->observer_combo->currentText(), QStringLiteral("엄마"));
    window->emotion_text->setPlainText(TYPED);
    prompts->choices.enqueue(SAVE);
    prompts->text_answers.enqueue(QStringLiteral("어머니"));
    window->menu_action(QStringLiteral("관찰자 이름 바꾸기…"))->trigger();
    // The question first, then the name.
    QCOMPARE(prompts->questions.size(), 1);
    QCOMPARE(prompts->questions[0].text, UNSAVED);
    QCOMPARE(prompts->last_text_initial, QStringLiteral("엄마"));
    QCOMPARE(combo_texts(window->observer_combo), (QStringList{QStringLiteral("어머니"), QStringLiteral("아빠")}));
    QCOMPARE(window->observer_combo->currentText(), QStringLiteral("어머니"));
    QCOMPARE(notes_on_file(diary_path()),
             (QList<QVariantList>{{qint64(1), today_text(), QStringLiteral("어머니"), TYPED}}));
    // The form is what the file holds: saving again is no change by another hand.
    QVERIFY(!window->has_unsaved_changes());
    // The question from the rename is still recorded; without clearing it, the last check could
    // not show that the second save asked nothing.
    prompts->questions.clear();
    window->emotion_text->setPlainText(QStringLiteral("한 번 더"));
    QVERIFY(window->save_data());
    QVERIFY(prompts->questions.isEmpty());
}

void TestEditActions::names_alike_or_with_notes_are_refused_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("said");
    // QtTest turns these plain literals into QString by decoding them as UTF-8, so the source has
    // to stay in that encoding. The actions work on the selected names, 민지 and 엄마, and the answers
    // are the names they collide with.
    QTest::newRow("user, same name") << "사용자 이름 바꾸기…" << "서준" << "오류" << "이미 존재하는 이름입니다.";
    // The blanks make the answer differ from the stored name as typed, so the message must also
    // explain why the two count as one. The exact match in the row before gets the short message.
    QTest::newRow("user, blanks around another") << "사용자 이름 바꾸기…" << " 서준 " << "오류"
        << "이미 존재하는 이름입니다.\n'서준'와(과) 같은 이름으로 봅니다 (앞뒤 빈칸과 영문 대소문자는 가리지 않습니다).";
    QTest::newRow("user, only blanks") << "사용자 이름 바꾸기…" << "   " << "오류" << "이름이 비어 있습니다. 이름을 입력해주세요!";
    QTest::newRow("observer, same name") << "관찰자 이름 바꾸기…" << "아빠" << "오류" << "이미 존재하는 이름입니다.";
    // An empty answer means that no name is queued, since removing does not ask for one. The count
    // of 1 in the message is the single note written by open_written_diary.
    QTest::newRow("user with notes") << "사용자 지우기…" << "" << "알림"
                                     << "'민지'의 기록이 1개 있어 지울 수 없습니다.\n기록이 없는 이름만 지울 수 있습니다.";
    QTest::newRow("observer with notes") << "관찰자 지우기…" << "" << "알림"
        << "'엄마'이(가) 쓴 기록이 1개 있어 지울 수 없습니다.\n기록이 없는 이름만 지울 수 있습니다.";
}

void TestEditActions::names_alike_or_with_notes_are_refused()
{
    QFETCH(QString, action);
    QFETCH(QString, answer);
    QFETCH(QString, title);
    QFETCH(QString, said);
    auto window = open_written_diary();
    // UNION ALL keeps a row even if a user and an observer had the same id and name, where a plain
    // UNION would merge them. The refused action must leave this snapshot as it was.
    const QList<QVariantList> names = RawDb(diary_path()).rows("SELECT id, name FROM users UNION ALL "
                                                               "SELECT id, name FROM observers");
    if (!answer.isEmpty())
        prompts->text_answers.enqueue(answer);
    window->menu_action(action)->trigger();
    expect_last(prompts, Prompts::Icon::Warning, title, said);
    QCOMPARE(RawDb(diary_path()).rows("SELECT id, name FROM users UNION ALL SELECT id, name FROM observers"), names);
    QCOMPARE(combo_texts(window->user_combo), (QStringList{QStringLiteral("민지"), QStringLiteral("서준")}));
    QCOMPARE(window->emotion_text->toPlainText(), ON_FILE);
}

void TestEditActions::removed_user_leaves_the_list()
{
    auto window = open_written_diary();
    // Position 1 in the list is the second user, 서준, whose id is 2. He has no notes, so his
    // removal is allowed and the first attempt is stopped by the cancelled question alone.
    window->user_combo->setCurrentIndex(1);
    QCOMPARE(window->current_user(), std::optional<qint64>(2));
    window->emotion_text->setPlainText(TYPED);
    // Cancelled at the question about the text: nothing removed.
    prompts->choices.enqueue(CANCEL);
    window->menu_action(QStringLiteral("사용자 지우기…"))->trigger();
    QCOMPARE(window->diary().get_users().size(), 2);
    QCOMPARE(window->emotion_text->toPlainText(), TYPED);

    // Answers are taken in the order queued: first the one about the typed text, then the one
    // confirming the removal. Swapped, each would reach the wrong question.
    prompts->choices.enqueue(DISCARD);
    prompts->choices.enqueue(QStringLiteral("지우기"));
    window->menu_action(QStringLiteral("사용자 지우기…"))->trigger();
    QCOMPARE(prompts->questions.last().text,
             QStringLiteral("사용자 '서준'을(를) 목록에서 지울까요?\n이 이름으로 쓴 기록은 없습니다."));
    QCOMPARE(combo_texts(window->user_combo), QStringList{QStringLiteral("민지")});
    // With the selected user gone, the window falls back to 민지 and loads her note, so the form
    // shows ON_FILE again and has nothing to save.
    QCOMPARE(window->current_user(), std::optional<qint64>(1));
    QCOMPARE(window->emotion_text->toPlainText(), ON_FILE);
    QVERIFY(!window->has_unsaved_changes());
}

void TestEditActions::moved_note_is_followed_by_the_form_data()
{
    QTest::addColumn<QDate>("to_date");
    QTest::addColumn<qint64>("to_user");
    QTest::addColumn<bool>("taken");
    QTest::newRow("another day") << today().addDays(-3) << qint64(1) << false;
    QTest::newRow("another child") << today() << qint64(2) << false;
    // The test body writes a note for yesterday in each row, so this target is occupied, while the
    // first row goes three days back to stay clear of it.
    QTest::newRow("a day that has a note") << today().addDays(-1) << qint64(1) << true;
}

void TestEditActions::moved_note_is_followed_by_the_form()
{
    QFETCH(QDate, to_date);
    QFETCH(qint64, to_user);
    QFETCH(bool, taken);
    auto window = open_written_diary();
    // Written through the window's own diary while the form stays on today's note, which remains
    // the one to be moved.
    save_over(window->diary(), 1, note_of(stored_date_text(today().addDays(-1)), QString(), QStringLiteral("어제")));
    answer_dialogs(to_date, to_user);
    prompts->menu_choice = QStringLiteral("이 날의 기록 옮기기…");
    emit window->date_btn->customContextMenuRequested(QPoint(5, 5));
    QCOMPARE(prompts->asked_titles.last(), QStringLiteral("기록 옮기기"));
    if (taken) {
        expect_last(prompts, Prompts::Icon::Warning, QStringLiteral("알림"),
                    QStringLiteral("'민지'의 %1에는 이미 기록이 있습니다.\n기록이 없는 날로만 옮길 수 있습니다.")
                        .arg(to_date.toString(QStringLiteral("yyyy년 MM월 dd일"))));
        // A refused move must leave the note where it was and the form on its day, so the checks
        // for a completed move are skipped.
        QVERIFY(window->diary().load_note(1, today()).note);
        QCOMPARE(window->current_date(), today());
        return;
    }
    // Both ends are checked, since a copy would pass the second check alone. For "another child",
    // user 1 must have nothing today and user 2 must have the text.
    QVERIFY(!window->diary().load_note(1, today()).note);
    QCOMPARE(window->diary().load_note(to_user, to_date).note->emotion, ON_FILE);
    QCOMPARE(window->current_user(), std::optional<qint64>(to_user));
    QCOMPARE(window->current_date(), to_date);
    QCOMPARE(window->emotion_text->toPlainText(), ON_FILE);
    QVERIFY(window->diary().get_dates_with_notes(to_user).contains(to_date));
    QVERIFY(!window->has_unsaved_changes());
}

void TestEditActions::deleted_note_can_be_brought_back_data()
{
    // In both columns an empty string means that the question is not expected and nothing is
    // queued for it. In the last row the second is empty because cancelling the first question
    // ends the action before the deletion is asked about.
    QTest::addColumn<QString>("unsaved_answer");
    QTest::addColumn<QString>("delete_answer");
    QTest::newRow("deleted") << QString() << QStringLiteral("지우기");
    QTest::newRow("typed text discarded, deleted") << DISCARD << QStringLiteral("지우기");
    QTest::newRow("declined") << QString() << CANCEL;
    QTest::newRow("stayed at the unsaved question") << CANCEL << QString();
}

void TestEditActions::deleted_note_can_be_brought_back()
{
    QFETCH(QString, unsaved_answer);
    QFETCH(QString, delete_answer);
    auto window = open_written_diary();
    // Called without a date, since no move is made here; it is needed so that the progress dialog
    // of the backup made before the deletion really runs.
    answer_dialogs();
    if (!unsaved_answer.isEmpty()) {
        window->emotion_text->setPlainText(TYPED);
        prompts->choices.enqueue(unsaved_answer);
    }
    if (!delete_answer.isEmpty())
        prompts->choices.enqueue(delete_answer);
    window->menu_action(QStringLiteral("이 날의 기록 지우기…"))->trigger();

    const QList<BackupEntry> copies = DiaryBackup(diary_path()).list_copies();
    // Cancelling at the unsaved question must stop everything that follows, so not even a backup
    // may exist and the typed text must still be in the form.
    if (unsaved_answer == CANCEL) {
        QCOMPARE(prompts->questions.size(), 1);
        QVERIFY(copies.isEmpty());
        QCOMPARE(window->emotion_text->toPlainText(), TYPED);
        QVERIFY(window->diary().load_note(1, today()).note);
        return;
    }
    // The copy was made before the question, which names it, and holds the note.
    QCOMPARE(copies.size(), 1);
    // The count shows when the copy was taken: today's note is the only one in this diary, so a
    // copy made after the deletion would hold 0.
    QCOMPARE(copies.first().notes, 1);
    QCOMPARE(prompts->questions.last().text,
             QStringLiteral("'민지'의 %1 기록을 지울까요?\n\n지우기 전에 일기를 백업해 두었습니다:\n%2\n"
                            "지운 기록은 File → \"백업에서 복원…\"에서 이 백업을 골라 되살릴 수 있습니다.")
                 .arg(today().toString(QStringLiteral("yyyy년 MM월 dd일")),
                      QStringLiteral("%1 (%2)").arg(describe_taken(copies.first()),
                                                    QFileInfo(copies.first().path).fileName())));
    QCOMPARE(prompts->last_buttons, (QStringList{QStringLiteral("지우기"), CANCEL}));
    // Declining keeps the note and the form, but the backup made before the question is already
    // there, as the checks above have shown for this row too.
    if (delete_answer == CANCEL) {
        QCOMPARE(window->emotion_text->toPlainText(), ON_FILE);
        QVERIFY(window->diary().load_note(1, today()).note);
        return;
    }
    QVERIFY(!window->diary().load_note(1, today()).note);
    QVERIFY(window->emotion_text->toPlainText().isEmpty());
    QVERIFY(checked_texts(window->high_buttons).isEmpty());
    QVERIFY(!window->has_unsaved_changes());
    // The deletion must also reach the search and the list of days with notes, or either would
    // still lead to a note that is gone.
    NoteSearch search(window->diary());
    QVERIFY(search.find(ON_FILE).isEmpty());
    QVERIFY(window->diary().get_dates_with_notes(1).isEmpty());
}

void TestEditActions::a_damaged_diary_refuses_every_correction()
{
    auto window = open_written_diary();
    // A valid target is prepared, so the move cannot be stopped merely by a turned-down dialog; it
    // has to be the damage that refuses it.
    answer_dialogs(today().addDays(-2), 1);
    const QList<QVariantList> before = notes_on_file(diary_path());
    // This tells the open diary that it is damaged without touching the file's bytes, so
    // notes_on_file can still read it for the comparison below.
    window->diary().mark_damaged(QStringLiteral("database disk image is malformed"));
    window->emotion_text->setPlainText(TYPED);
    for (const char* action : {"사용자 이름 바꾸기…", "사용자 지우기…", "관찰자 이름 바꾸기…", "관찰자 지우기…",
                               "이 날의 기록 옮기기…", "이 날의 기록 지우기…"}) {
        // Cleared on each pass so that the count of 1 belongs to this action and not to the ones
        // before it.
        prompts->messages.clear();
        window->menu_action(QString::fromUtf8(action))->trigger();
        QCOMPARE(prompts->messages.size(), 1);
        expect_last(prompts, Prompts::Icon::Warning, QStringLiteral("알림"), DAMAGED);
    }
    // The form holds unsaved text throughout, so a question here would mean that the refusal came
    // too late. It has to come before the unsaved question, the name prompt and the backup.
    QVERIFY(prompts->questions.isEmpty());
    QVERIFY(prompts->asked_titles.isEmpty());
    QCOMPARE(notes_on_file(diary_path()), before);
    QVERIFY(DiaryBackup(diary_path()).list_copies().isEmpty());
    QCOMPARE(window->emotion_text->toPlainText(), TYPED);
}

// QTEST_MAIN sets up a QApplication, which the window's widgets need. The include after it brings
// in the moc output for the Q_OBJECT class defined in this source.
QTEST_MAIN(TestEditActions)
#include "tst_edit_actions.moc"
