// Merging another diary through the real window: the unsaved-changes
// question first, the other file chosen (the conflict copies beside the
// diary offered first), the preview with each answer a person can give, the
// result in the file and on the form, files that are refused untouched, a
// merge that fails leaving the diary as it was, and the status bar telling
// once of a conflict copy that appears.

#include "app/merge_actions.h"
#include "dialogs/backup_progress_dialog.h"
#include "dialogs/merge_dialog.h"
#include "support/diaries.h"
#include "support/editor_fixture.h"
#include "support/faulty_vfs.h"
#include "support/files.h"
#include "support/images.h"
#include "support/raw_db.h"
#include "support/widgets.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStatusBar>

namespace {

// The menu tests compare this with prompts->asked_titles to prove that the merge dialog never came
// up.
const QString TITLE = QStringLiteral("다른 일기 합치기");
const QString ONLY_HERE = QStringLiteral("이쪽에만 있는 글");
const QString SAME = QStringLiteral("양쪽에 같은 글");
const QString HERE_TEXT = QStringLiteral("학교 컴퓨터에서 쓴 글");
const QString THERE_TEXT = QStringLiteral("집 노트북에서 쓴 글");
const QString ONLY_THERE = QStringLiteral("저쪽에만 있는 글");
const QString SKY_TEXT = QStringLiteral("하늘이의 첫 노트");
// Two naming styles of conflict copies; both are expected to be recognised from the file name
// beside the diary.
const QString SYNCTHING_COPY = QStringLiteral("DoranDiary.sync-conflict-20261218-101010-ABCDEFG.db");
const QString NEXTCLOUD_COPY = QStringLiteral("DoranDiary (conflicted copy 2026-12-18 101010).db");

// Counts backwards from today: day(0) is today, day(1) yesterday, day(3) three days ago.
QDate day(int back)
{
    return QDate::currentDate().addDays(-back);
}

QString day_text(int back)
{
    // Uses the stored form of the date, so notes written through save_over and looked up through
    // stored_note share one key.
    return stored_date_text(day(back));
}

// One flat colour, so the middle pixel of a scaled thumbnail still tells which side it came from.
// Two calls with the same colour are used as the same photo, with equal bytes.
QByteArray photo(Qt::GlobalColor colour)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(colour);
    return encoded(image, "PNG");
}

QStatusBar* status_bar(const DiaryWindow& window)
{
    // Direct children only, so a status bar nested deeper in some inner widget is not picked up
    // instead of the window's own.
    return window.findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly);
}

QString status_text(const DiaryWindow& window)
{
    // Without a status bar the text is empty, so a comparison fails with a message instead of
    // crashing the run.
    const QStatusBar* bar = status_bar(window);
    return bar ? bar->currentMessage() : QString();
}

// Lists the copies a merge leaves in the 백업 folder beside the diary. A folder that does not exist
// yet gives an empty list, so an empty result means no merge got as far as its copy.
QStringList copies_before_merge(const QString& diary)
{
    return QDir(QFileInfo(diary).dir().filePath(QStringLiteral("백업")))
        .entryList({QStringLiteral("*합치기-전.db")}, QDir::Files);
}

} // namespace

// Each test builds the diaries, opens the window, installs its answers and then triggers the menu
// action. The answers must be in place before the trigger, because the whole merge has run by the
// time trigger() returns; the checks therefore follow directly.
class TestMergeWindow : public EditorTestBase
{
    Q_OBJECT

    QString other_path() const { return path(QStringLiteral("집.db")); }

    // This diary: 민지 (1) and 서준 (2), observed by 엄마 and 아빠; 민지's
    // notes three days ago (only here), two days ago (the same there) and
    // yesterday (written differently there, each side with a photo).
    // The other diary: 하늘 and 민지 (matched by name, not by id), observed
    // by 아빠 and 할머니;
    // 민지's notes two days ago, yesterday and today, and 하늘's today.
    // Yesterday's photos are red here and blue there, unless given.
    void make_diaries(const std::optional<QByteArray>& here_photo = photo(Qt::red),
                      const std::optional<QByteArray>& there_photo = photo(Qt::blue))
    {
        {
            // The inner block closes this manager before the other diary is built, so the notes
            // are complete in the file when the window opens it.
            DatabaseManager here(diary_path());
            add_family(here);
            QVERIFY(save_over(here, 1, day_text(3), QStringLiteral("엄마"), ONLY_HERE, {}, {}, {}, {}, {}));
            QVERIFY(save_over(here, 1, day_text(2), QStringLiteral("엄마"), SAME, {}, {}, {}, {}, {}));
            // Of the last two lists, the first becomes mood_low and the second mood_high. 기쁜 here
            // is therefore a high mood, while 피곤한 on the other side sits one place earlier and is
            // a low one.
            QVERIFY(save_over(here, 1, day_text(1), QStringLiteral("엄마"), HERE_TEXT, {}, {}, {},
                              {QStringLiteral("기쁜")}, here_photo));
        }
        DatabaseManager there(other_path());
        // The order matters: 하늘 gets id 1 and 민지 id 2 here, while 민지 is 1 in this diary. A merge
        // that matched by id would hand 민지's notes to 서준 and 하늘's to 민지.
        there.add_user(QStringLiteral("하늘"));
        there.add_user(QStringLiteral("민지"));
        there.add_observer(QStringLiteral("아빠"));
        there.add_observer(QStringLiteral("할머니"));
        // Same day, observer and text as the note in this diary, so the preview counts it as the
        // same on both sides although the child's id differs.
        QVERIFY(save_over(there, 2, day_text(2), QStringLiteral("엄마"), SAME, {}, {}, {}, {}, {}));
        QVERIFY(save_over(there, 2, day_text(1), QStringLiteral("아빠"), THERE_TEXT, {}, {}, {QStringLiteral("피곤한")},
                          {}, there_photo));
        // This note and the next have no counterpart in this diary; they are the two added notes
        // that the status line and the preview report.
        QVERIFY(save_over(there, 2, day_text(0), QStringLiteral("아빠"), ONLY_THERE, {}, {}, {}, {}, {}));
        QVERIFY(save_over(there, 1, day_text(0), QStringLiteral("할머니"), SKY_TEXT, {}, {}, {}, {}, {}));
    }

    // The window on this diary, showing 민지's note of yesterday.
    std::unique_ptr<DiaryWindow> open_on_conflict()
    {
        auto window = open_window();
        window->navigate_to(1, day(1));
        return window;
    }

    // Backups run for real; the merge dialog is answered by `answer`.
    void answer_merge(const std::function<int(MergeDialog&)>& answer,
                      const std::function<void()>& after_backup = {})
    {
        // The handler stays installed until the next answer_merge replaces it. Callers pass
        // lambdas that capture their locals by reference, so the merge must be started while those
        // locals are alive.
        prompts->on_dialog = [answer, after_backup](QDialog& dialog) {
            if (qobject_cast<BackupProgressDialog*>(&dialog)) {
                // The progress dialog is executed for real so the copy is truly made. after_backup
                // then runs between the finished copy and the writing of the merge, which is where
                // a test can inject a failure.
                const int result = dialog.exec();
                if (after_backup)
                    after_backup();
                return result;
            }
            if (auto* merge = qobject_cast<MergeDialog*>(&dialog))
                return answer(*merge);
            // A dialog of any other kind is turned down, so it cannot wait for input and block the
            // run.
            return int(QDialog::Rejected);
        };
    }

    // The file answer is queued first, since the action asks for the file while trigger() is still
    // running. With conflict copies beside the diary another question comes first, so that test
    // triggers the action itself.
    void start_merge(DiaryWindow& window, const QString& file)
    {
        prompts->file_answers.enqueue(file);
        window.menu_action(QStringLiteral("다른 일기 합치기…"))->trigger();
    }

    // A separate void function because QVERIFY and QCOMPARE leave with a bare return, which a
    // lambda returning int does not allow.
    void check_undecided_dialog(MergeDialog& dialog);

private slots:
    // Qt Test calls the slot with the _data suffix to get the rows for the slot of the same name,
    // so both names of a pair must be changed together.
    void each_answer_is_written_and_shown_data();
    void each_answer_is_written_and_shown();
    void nothing_is_decided_for_the_person();
    void a_joined_note_asks_for_a_photo_only_when_there_are_two_data();
    void a_joined_note_asks_for_a_photo_only_when_there_are_two();
    void unsaved_changes_are_asked_about_first_data();
    void unsaved_changes_are_asked_about_first();
    void files_that_are_not_merged_data();
    void files_that_are_not_merged();
    void a_failed_merge_leaves_the_diary_as_it_was_data();
    void a_failed_merge_leaves_the_diary_as_it_was();
    void conflict_copies_are_told_once_and_offered_first();
    void a_damaged_diary_takes_nothing_in();
    void a_note_changed_there_since_the_last_merge_is_named();
};

void TestMergeWindow::each_answer_is_written_and_shown_data()
{
    QTest::addColumn<QString>("answer");
    // What 민지's note of yesterday holds afterwards: the text here, there,
    // or both joined; which photo; and the status line's account.
    QTest::addColumn<QString>("kept");
    QTest::addColumn<bool>("photo_from_there");
    QTest::addColumn<QString>("status");

    // Each merged row adds the same two notes, 민지's and 하늘's of today, and the same two names, 하늘
    // and 할머니. Only the middle part depends on the answer; keeping this side changes nothing and
    // so adds no part.
    const QString added = QStringLiteral("✅ 합쳤습니다: 노트 2개 추가");
    const QString names = QStringLiteral(", 이름 2개 추가");
    QTest::newRow("이쪽 유지") << "here" << "here" << false << added + names;
    QTest::newRow("저쪽 가져오기") << "there" << "there" << true << added + QStringLiteral(", 1개 바꿈") + names;
    QTest::newRow("둘 다 합치기, 저쪽 사진") << "both" << "both" << true << added + QStringLiteral(", 1개 합침") + names;
    QTest::newRow("모두 이쪽") << "all here" << "here" << false << added + names;
    QTest::newRow("모두 저쪽") << "all there" << "there" << true << added + QStringLiteral(", 1개 바꿈") + names;
    // A single choice made after a bulk button must win, so the status has no 바꿈 part even though
    // 모두 저쪽 was pressed first.
    QTest::newRow("모두 저쪽, then this one 이쪽") << "all there, one here" << "here" << false << added + names;
    // An empty kept marks the cancelled row; the test returns before it looks at the photo and
    // status columns.
    QTest::newRow("취소") << "cancel" << "" << false << "";
}

void TestMergeWindow::each_answer_is_written_and_shown()
{
    QFETCH(QString, answer);
    QFETCH(QString, kept);
    QFETCH(bool, photo_from_there);
    QFETCH(QString, status);
    make_diaries();
    // The other file is held to its exact bytes, this diary to its notes. Both are read before the
    // window opens.
    const QByteArray other_before = file_bytes(other_path());
    const QList<QVariantList> notes_before = all_notes(diary_path());
    auto window = open_on_conflict();
    // Confirms that the form starts on the differing note; otherwise the later checks of what the
    // form shows would prove little.
    QCOMPARE(window->emotion_text->toPlainText(), HERE_TEXT);

    // The dialog is never executed here. Its buttons are clicked directly, and dialog.result()
    // becomes Accepted only if the merge button accepted the dialog.
    answer_merge([&](MergeDialog& dialog) {
        if (answer == QLatin1String("cancel"))
            return int(QDialog::Rejected);
        if (answer == QLatin1String("here"))
            dialog.choice_button(MergeChoice::Here)->click();
        else if (answer == QLatin1String("there"))
            dialog.choice_button(MergeChoice::There)->click();
        else if (answer == QLatin1String("both")) {
            dialog.choice_button(MergeChoice::Both)->click();
            // Both sides have a photo, so the joined note stays undecided, and the merge button
            // disabled, until one of them is picked.
            dialog.photo_button(true)->click();
        } else if (answer == QLatin1String("all here"))
            dialog.all_here_button()->click();
        else if (answer == QLatin1String("all there"))
            dialog.all_there_button()->click();
        else {
            dialog.all_there_button()->click();
            dialog.choice_button(MergeChoice::Here)->click();
        }
        // Clicking a disabled button does nothing, so this case is returned as a rejection; the
        // missing merge then fails the checks below.
        if (!dialog.merge_button()->isEnabled())
            return int(QDialog::Rejected);
        dialog.merge_button()->click();
        return dialog.result();
    });
    start_merge(*window, other_path());

    // The other file is never changed, whatever the answer.
    QCOMPARE(file_bytes(other_path()), other_before);
    // After a cancel there must be no copy either, which pins the order: the copy is made after
    // the dialog is accepted, not before the preview.
    if (kept.isEmpty()) {
        QCOMPARE(all_notes(diary_path()), notes_before);
        QVERIFY(copies_before_merge(diary_path()).isEmpty());
        QCOMPARE(window->emotion_text->toPlainText(), HERE_TEXT);
        QVERIFY(!status_text(*window).startsWith(QStringLiteral("✅")));
        return;
    }
    // Messages are allowed after a merge, but a warning or an error fails the test and prints its
    // text.
    for (const ShownMessage& m : prompts->messages)
        QVERIFY2(m.icon == Prompts::Icon::Information, qPrintable(m.text));
    QCOMPARE(copies_before_merge(diary_path()).size(), 1);
    // Only the beginning is compared, so the status line may go on after the counts.
    QCOMPARE(status_text(*window).left(status.size()), status);

    // Reads the file through its own manager, so the result is checked on disk and not in what the
    // window remembers.
    DatabaseManager db(diary_path());
    const std::optional<NoteData> merged = db.load_note(1, day(1)).note;
    // Guards the dereferences below; without the note the test stops here.
    QVERIFY(merged);
    // Observer and moods are checked along with the text: choosing a side takes its whole note,
    // not just the words.
    if (kept == QLatin1String("here")) {
        QCOMPARE(merged->emotion, HERE_TEXT);
        QCOMPARE(merged->observer, QStringLiteral("엄마"));
        QCOMPARE(merged->mood_high, QStringList{QStringLiteral("기쁜")});
    } else if (kept == QLatin1String("there")) {
        QCOMPARE(merged->emotion, THERE_TEXT);
        QCOMPARE(merged->observer, QStringLiteral("아빠"));
        QCOMPARE(merged->mood_low, QStringList{QStringLiteral("피곤한")});
    } else {
        // Here's text first, then there's, nothing of either lost.
        const qsizetype at_here = merged->emotion.indexOf(HERE_TEXT);
        // A missing text gives -1 from indexOf, so the first condition catches a lost text from
        // here, and the second catches one from there that is lost or stands first.
        QVERIFY2(at_here >= 0 && merged->emotion.indexOf(THERE_TEXT) > at_here, qPrintable(merged->emotion));
    }
    QCOMPARE(merged->photo_data, std::optional<QByteArray>(photo(photo_from_there ? Qt::blue : Qt::red)));

    // The notes only there came in, for 민지 and for the new name 하늘.
    QCOMPARE(stored_note(db, 1, day_text(0))->emotion, ONLY_THERE);
    QCOMPARE(stored_note(db, 1, day_text(3))->emotion, ONLY_HERE);
    QCOMPARE(stored_note(db, 1, day_text(2))->emotion, SAME);
    // Three users means 민지 was matched by name and not added twice: 민지 and 서준 from here, then 하늘.
    QList<NamedEntry> users = db.get_users();
    QCOMPARE(users.size(), 3);
    QCOMPARE(users.last().name, QStringLiteral("하늘"));
    // 하늘's id is taken from this diary's list, because the 1 it had in the other file belongs to
    // 민지 here.
    QCOMPARE(stored_note(db, users.last().id, day_text(0))->emotion, SKY_TEXT);

    // The window follows without being asked: the same child and day, as
    // the file now holds them, and the new names in the lists.
    QCOMPARE(window->current_user(), std::optional<qint64>(1));
    QCOMPARE(window->current_date(), day(1));
    QCOMPARE(window->emotion_text->toPlainText(), merged->emotion);
    QCOMPARE(window->current_photo_bytes(), merged->photo_data);
    // Reloading the form after the merge must not count as an edit, or the person would be asked
    // to save something they never typed.
    QVERIFY(!window->has_unsaved_changes());
    QVERIFY(combo_texts(window->user_combo).contains(QStringLiteral("하늘")));
    QVERIFY(combo_texts(window->observer_combo).contains(QStringLiteral("할머니")));
}

// The dialog as it opens on the diaries of make_diaries(), worked through
// its buttons; rejected by the caller afterwards.
void TestMergeWindow::check_undecided_dialog(MergeDialog& dialog)
{
    // The counts, the new names, and the one note that differs.
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("merge_added"))->text(),
             QStringLiteral("➕ 새로 들어올 노트\n2개"));
    // The counts cover each day once: today's two notes come in, the one of three days ago is
    // kept, that of two days ago is the same, and yesterday's differs.
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("merge_kept"))->text(),
             QStringLiteral("📌 이쪽에만 있는 노트\n1개"));
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("merge_same"))->text(),
             QStringLiteral("🤝 양쪽이 같은 노트\n1개"));
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("merge_conflicts"))->text(),
             QStringLiteral("⚖️ 서로 다른 노트\n1개"));
    const QString names = dialog.findChild<QLabel*>(QStringLiteral("merge_new_names"))->text();
    QVERIFY2(names.contains(QStringLiteral("하늘")) && names.contains(QStringLiteral("할머니")), qPrintable(names));
    QCOMPARE(dialog.conflict_list()->count(), 1);

    // Both versions side by side, with their photos.
    QVERIFY(dialog.side_text(false)->toPlainText().contains(HERE_TEXT));
    QVERIFY(dialog.side_text(true)->toPlainText().contains(THERE_TEXT));
    // Throughout the dialog's accessors false means this side and true the other one.
    for (bool there : {false, true}) {
        const QPixmap thumbnail = dialog.photo_label(there)->pixmap();
        QVERIFY2(!thumbnail.isNull(), there ? "no thumbnail there" : "no thumbnail here");
        // The middle pixel is sampled to stay clear of the thumbnail's edges.
        QCOMPARE(thumbnail.toImage().pixelColor(thumbnail.width() / 2, thumbnail.height() / 2),
                 QColor(there ? Qt::blue : Qt::red));
    }

    // Undecided until the person decides, the joined note's photo too.
    QVERIFY(!dialog.merge_button()->isEnabled());
    QVERIFY(dialog.conflict_list()->item(0)->text().contains(QStringLiteral("아직 고르지 않음")));
    dialog.choice_button(MergeChoice::Both)->click();
    // isVisibleTo asks whether the row would be visible if the dialog were; isVisible would be
    // false throughout, as the dialog is never shown.
    QVERIFY(dialog.photo_row()->isVisibleTo(&dialog));
    QVERIFY(!dialog.merge_button()->isEnabled());
    // Choosing to join is only half an answer here: with two photos the note still counts as
    // undecided until the next click.
    QCOMPARE(dialog.undecided(), 1);
    dialog.photo_button(false)->click();
    QVERIFY(dialog.merge_button()->isEnabled());
    // There is a single conflict, so the first decision is the one made above.
    const MergeDecision decision = dialog.decisions().values().first();
    QCOMPARE(int(decision.choice), int(MergeChoice::Both));
    QCOMPARE(decision.photo_from_there, false);
    // Leaving the joined choice must take the photo question away again and update the note's line
    // in the list.
    dialog.choice_button(MergeChoice::There)->click();
    QVERIFY(!dialog.photo_row()->isVisibleTo(&dialog));
    QVERIFY(dialog.conflict_list()->item(0)->text().contains(QStringLiteral("저쪽 가져오기")));
}

void TestMergeWindow::nothing_is_decided_for_the_person()
{
    make_diaries();
    auto window = open_on_conflict();
    // Set inside the answer, so the test fails if the dialog never opened instead of passing with
    // its checks skipped.
    bool shown = false;
    answer_merge([&](MergeDialog& dialog) {
        shown = true;
        check_undecided_dialog(dialog);
        return int(QDialog::Rejected);
    });
    start_merge(*window, other_path());
    QVERIFY(shown);
    QVERIFY(copies_before_merge(diary_path()).isEmpty());
}

void TestMergeWindow::a_joined_note_asks_for_a_photo_only_when_there_are_two_data()
{
    QTest::addColumn<std::optional<QByteArray>>("here_photo");
    QTest::addColumn<std::optional<QByteArray>>("there_photo");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("photo_from_there");
    const std::optional<QByteArray> none;
    // The photos are wrapped in std::optional because Qt Test requires each value to have exactly
    // the column's type.
    QTest::newRow("two photos") << std::optional(photo(Qt::red)) << std::optional(photo(Qt::blue)) << true << true;
    // Equal photos need no question and either side will do. With a photo on one side only, that
    // one is kept unasked, as the next two rows expect.
    QTest::newRow("the same photo on both sides") << std::optional(photo(Qt::red)) << std::optional(photo(Qt::red))
                                                  << false << false;
    QTest::newRow("a photo only here") << std::optional(photo(Qt::red)) << none << false << false;
    QTest::newRow("a photo only there") << none << std::optional(photo(Qt::blue)) << false << true;
    QTest::newRow("no photo") << none << none << false << false;
}

void TestMergeWindow::a_joined_note_asks_for_a_photo_only_when_there_are_two()
{
    QFETCH(std::optional<QByteArray>, here_photo);
    QFETCH(std::optional<QByteArray>, there_photo);
    QFETCH(bool, asked);
    QFETCH(bool, photo_from_there);
    make_diaries(here_photo, there_photo);
    auto window = open_on_conflict();
    bool photo_row = false;
    bool ready = false;
    answer_merge([&](MergeDialog& dialog) {
        dialog.choice_button(MergeChoice::Both)->click();
        // Both states are read before a photo is picked, since picking one would enable the button
        // and hide the difference.
        photo_row = dialog.photo_row()->isVisibleTo(&dialog);
        ready = dialog.merge_button()->isEnabled();
        // Only the row with two different photos gets here; it picks the other side's, matching
        // its photo_from_there of true.
        if (!ready)
            dialog.photo_button(true)->click();
        dialog.merge_button()->click();
        return dialog.result();
    });
    start_merge(*window, other_path());
    QCOMPARE(photo_row, asked);
    QCOMPARE(ready, !asked);
    const std::optional<NoteData> joined = stored_note(DatabaseManager(diary_path()), 1, day_text(1));
    QVERIFY(joined);
    QVERIFY2(joined->emotion.contains(HERE_TEXT) && joined->emotion.contains(THERE_TEXT), qPrintable(joined->emotion));
    const std::optional<QByteArray> kept = photo_from_there ? there_photo : here_photo;
    // No photo is compared as empty bytes, so a row without photos needs no branch of its own.
    QCOMPARE(joined->photo_data.value_or(QByteArray()), kept.value_or(QByteArray()));
}

void TestMergeWindow::unsaved_changes_are_asked_about_first_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("file_asked");
    QTest::addColumn<QString>("on_form");
    // Cancelling must end the whole action: the typed text stays, the file keeps its old note and
    // no file is asked for.
    QTest::newRow("취소: stays on the form") << "취소" << false << "고치던 글";
    QTest::newRow("저장 안 함: the note on file") << "저장 안 함" << true << HERE_TEXT;
    QTest::newRow("저장: saved first") << "저장" << true << "고치던 글";
}

void TestMergeWindow::unsaved_changes_are_asked_about_first()
{
    QFETCH(QString, answer);
    QFETCH(bool, file_asked);
    QFETCH(QString, on_form);
    make_diaries();
    auto window = open_on_conflict();
    window->emotion_text->setPlainText(QStringLiteral("고치던 글"));
    // Only the answer to the save question is queued and no file, so the test looks no further
    // than whether the file was asked for.
    prompts->choices.enqueue(answer);
    window->menu_action(QStringLiteral("다른 일기 합치기…"))->trigger();

    QCOMPARE(prompts->questions.size(), 1);
    QCOMPARE(prompts->questions.first().text, QStringLiteral("저장하지 않은 내용이 있습니다.\n저장할까요?"));
    QCOMPARE(prompts->asked_titles.contains(QStringLiteral("합칠 일기 고르기")), file_asked);
    QCOMPARE(window->emotion_text->toPlainText(), on_form);
    // Only 저장 may write the typed text; the other two answers leave yesterday's note on file as it
    // was.
    QCOMPARE(stored_note(DatabaseManager(diary_path()), 1, day_text(1))->emotion,
             answer == QStringLiteral("저장") ? on_form : HERE_TEXT);
}

void TestMergeWindow::files_that_are_not_merged_data()
{
    QTest::addColumn<QString>("kind");
    // The icon is carried as an int and turned back into Prompts::Icon for the comparison.
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("starts");

    const int critical = int(Prompts::Icon::Critical);
    // The expected text ends with the line break before the reason, so the wording of the reason
    // is left open.
    QTest::newRow("damaged diary") << "damaged" << critical << "오류" << "'집.db'을(를) 합치지 않았습니다:\n";
    QTest::newRow("another program's database") << "foreign" << critical << "오류" << "'집.db'을(를) 합치지 않았습니다:\n";
    QTest::newRow("not a database at all") << "text" << critical << "오류" << "'집.db'을(를) 합치지 않았습니다:\n";
    QTest::newRow("the open diary itself") << "itself" << int(Prompts::Icon::Warning) << "알림"
                                           << "지금 열려 있는 일기입니다.";
    QTest::newRow("a copy with nothing new") << "copy" << int(Prompts::Icon::Information) << "알림"
                                             << "'집.db'에서 가져올 것이 없습니다.";
}

void TestMergeWindow::files_that_are_not_merged()
{
    QFETCH(QString, kind);
    QFETCH(int, icon);
    QFETCH(QString, title);
    QFETCH(QString, starts);
    make_diaries();
    QString chosen = other_path();
    if (kind == QLatin1String("damaged")) {
        // A page in the middle of the notes overwritten: the file still opens.
        QByteArray bytes = file_bytes(other_path());
        // Makes sure the overwritten stretch, bytes 8192 to 12287, lies inside the file. The
        // replacement has the same length, and the beginning of the file stays intact, so the
        // damage has to be found by more than opening it.
        QVERIFY(bytes.size() > 4 * 4096);
        bytes.replace(2 * 4096, 4096, QByteArray(4096, char(0x5a)));
        write_file(other_path(), bytes);
    } else if (kind == QLatin1String("foreign")) {
        // Removed first so the new database holds nothing but the foreign table.
        QFile::remove(other_path());
        RawDb(other_path()).exec("CREATE TABLE recipes (name TEXT, steps TEXT); INSERT INTO recipes VALUES ('국수', '삶기')");
    } else if (kind == QLatin1String("text")) {
        write_file(other_path(), QByteArrayLiteral("장보기: 우유, 달걀\n"));
    } else if (kind == QLatin1String("itself")) {
        chosen = diary_path();
    } else {
        // QFile::copy refuses to overwrite an existing file, so the old one has to go first.
        QFile::remove(other_path());
        QVERIFY(QFile::copy(diary_path(), other_path()));
    }
    // Taken after the file was prepared, so the damaged or foreign content itself is what must
    // stay untouched.
    const QByteArray other_before = file_bytes(other_path());
    const QList<QVariantList> notes_before = all_notes(diary_path());
    auto window = open_on_conflict();
    // Accepts on purpose: if the merge dialog did appear, the merge would go ahead and be noticed,
    // where a rejection would hide it.
    answer_merge([](MergeDialog&) { return int(QDialog::Accepted); });
    start_merge(*window, chosen);

    QCOMPARE(prompts->messages.size(), 1);
    QCOMPARE(prompts->messages.first().icon, Prompts::Icon(icon));
    QCOMPARE(prompts->messages.first().title, title);
    QVERIFY2(prompts->messages.first().text.startsWith(starts), qPrintable(prompts->messages.first().text));
    if (icon == int(Prompts::Icon::Critical))
        QVERIFY2(prompts->messages.first().text.endsWith(QStringLiteral("\n\n지금의 일기는 그대로입니다.")),
                 qPrintable(prompts->messages.first().text));
    QVERIFY(!prompts->asked_titles.contains(TITLE));
    QCOMPARE(all_notes(diary_path()), notes_before);
    QCOMPARE(file_bytes(other_path()), other_before);
    QVERIFY(copies_before_merge(diary_path()).isEmpty());
    QCOMPARE(window->emotion_text->toPlainText(), HERE_TEXT);
}

void TestMergeWindow::a_failed_merge_leaves_the_diary_as_it_was_data()
{
    QTest::addColumn<QString>("fault");
    // An empty reason leaves the wording open; contains() is true for an empty string, and the
    // length check further down still demands some reason.
    QTest::addColumn<QString>("reason");
    QTest::newRow("disk full after the copy") << "full" << "database or disk is full";
    QTest::newRow("the other diary's note changed after the preview") << "changed" << "";
}

void TestMergeWindow::a_failed_merge_leaves_the_diary_as_it_was()
{
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    make_diaries();
    const QList<QVariantList> notes_before = all_notes(diary_path());
    // Installed before the window opens the diary, and removed by its destructor at the end of the
    // test.
    FaultyVfs::Installed faulty;
    auto window = open_on_conflict();
    const QString other = other_path();
    answer_merge(
        [&](MergeDialog& dialog) {
            dialog.all_there_button()->click();
            if (fault == QLatin1String("changed")) {
                DatabaseManager there(other);
                // Rewrites the note while its preview is open. The accepted answer was given for
                // the earlier text, so the merge must fail rather than write words the person has
                // not seen.
                save_over(there, 2, note_of(day_text(1), QStringLiteral("아빠"), QStringLiteral("미리보기 뒤에 고친 글")));
            }
            return int(QDialog::Accepted);
        },
        [&] {
            // Space runs out only once the copy is finished, so the copy succeeds and the failure
            // falls on the merge's own writing.
            if (fault == QLatin1String("full"))
                FaultyVfs::set_free_bytes(0);
        });
    start_merge(*window, other);
    // Healed before the checks, so reading the diary back is not disturbed by the fault.
    FaultyVfs::heal();

    QCOMPARE(prompts->messages.size(), 1);
    const ShownMessage& said = prompts->messages.first();
    QCOMPARE(said.icon, Prompts::Icon::Critical);
    QVERIFY2(said.text.startsWith(QStringLiteral("합치지 못했습니다:\n")), qPrintable(said.text));
    QVERIFY2(said.text.endsWith(QStringLiteral("\n\n지금의 일기는 그대로입니다.")), qPrintable(said.text));
    QVERIFY2(said.text.contains(reason), qPrintable(said.text));
    // Compares with the length of the bare message, the frame with nothing between its line
    // breaks; a longer text means a reason was filled in.
    QVERIFY2(said.text.size() > QStringLiteral("합치지 못했습니다:\n\n\n지금의 일기는 그대로입니다.").size(),
             "the reason is given");
    QCOMPARE(all_notes(diary_path()), notes_before);
    QCOMPARE(integrity_of(diary_path()), QStringLiteral("ok"));
    QCOMPARE(window->emotion_text->toPlainText(), HERE_TEXT);
    // The new names must be undone together with the notes: 하늘 may not remain in the list.
    QCOMPARE(combo_texts(window->user_combo), (QStringList{QStringLiteral("민지"), QStringLiteral("서준")}));
}

void TestMergeWindow::conflict_copies_are_told_once_and_offered_first()
{
    make_diaries();
    // In place before the window opens, so this copy belongs to the notice at opening.
    QVERIFY(QFile::copy(other_path(), path(SYNCTHING_COPY)));
    auto window = open_on_conflict();
    auto* merges = window->findChild<MergeActions*>(QStringLiteral("merge_actions"));
    QVERIFY(merges);
    // Attached after opening, so the first notice is not counted and the copy added later has to
    // be signal number one.
    QSignalSpy notices(merges, &MergeActions::notice);

    // Told at opening.
    QVERIFY2(status_text(*window).contains(QStringLiteral("동기화 충돌 사본이 있어요: ") + SYNCTHING_COPY),
             qPrintable(status_text(*window)));
    QVERIFY(status_text(*window).contains(QStringLiteral("파일 → 다른 일기 합치기…")));

    // Told when one appears while the diary is open, and only that one.
    QVERIFY(QFile::copy(other_path(), path(NEXTCLOUD_COPY)));
    // The notice arrives through the event loop some time after the file appears, so this waits
    // instead of comparing once.
    QTRY_COMPARE(notices.size(), 1);
    QVERIFY2(notices.first().first().toString().contains(NEXTCLOUD_COPY), qPrintable(notices.first().first().toString()));
    QVERIFY(!notices.first().first().toString().contains(SYNCTHING_COPY));

    // Saving changes the folder too; nothing new is said about the copies.
    window->emotion_text->setPlainText(QStringLiteral("조금 고친 글"));
    QVERIFY(window->save_data());
    // Gives a late notice time to arrive; comparing straight after the save would pass even if one
    // were on its way.
    QTest::qWait(1000);
    QCOMPARE(notices.size(), 1);

    // The merge offers the copies first, and takes the one chosen.
    QString heading;
    answer_merge([&](MergeDialog& dialog) {
        heading = dialog.findChild<QLabel*>(QStringLiteral("merge_heading"))->text();
        return int(QDialog::Rejected);
    });
    // The choice names a button by its text, here the copy itself, so no file dialog should be
    // needed.
    prompts->choices.enqueue(NEXTCLOUD_COPY);
    window->menu_action(QStringLiteral("다른 일기 합치기…"))->trigger();
    // Pins the order as well: the copies stand before the button for another file, and 취소 comes
    // last.
    QCOMPARE(prompts->last_buttons, (QStringList{NEXTCLOUD_COPY, SYNCTHING_COPY, QStringLiteral("다른 파일 고르기…"),
                                                 QStringLiteral("취소")}));
    QVERIFY(!prompts->asked_titles.contains(QStringLiteral("합칠 일기 고르기")));
    QVERIFY2(heading.contains(NEXTCLOUD_COPY), qPrintable(heading));

    // "다른 파일 고르기…" opens the file dialog in the diary's folder.
    prompts->choices.enqueue(QStringLiteral("다른 파일 고르기…"));
    window->menu_action(QStringLiteral("다른 일기 합치기…"))->trigger();
    QVERIFY(prompts->asked_titles.contains(QStringLiteral("합칠 일기 고르기")));
    // Compared as QDir and not as text, so a different spelling of the same folder does not
    // matter.
    QCOMPARE(QDir(prompts->last_open_dir), QDir(dir->path()));
}


void TestMergeWindow::a_damaged_diary_takes_nothing_in()
{
    make_diaries();
    const QList<QVariantList> notes_before = all_notes(diary_path());
    auto window = open_on_conflict();
    // Only the open diary is marked as damaged. The file itself is left intact, so its notes can
    // still be read and compared at the end.
    window->diary().mark_damaged(QStringLiteral("database disk image is malformed"));
    window->emotion_text->setPlainText(QStringLiteral("고치던 글"));
    answer_merge([](MergeDialog&) { return int(QDialog::Accepted); });
    start_merge(*window, other_path());

    // Refused before anything is asked: the typed text stays on the form.
    QVERIFY(prompts->questions.isEmpty());
    QVERIFY(prompts->asked_titles.isEmpty());
    QCOMPARE(prompts->messages.size(), 1);
    QCOMPARE(prompts->messages.first().icon, Prompts::Icon::Warning);
    QCOMPARE(prompts->messages.first().text,
             QStringLiteral("일기 파일이 손상되어 읽기 전용으로 열려 있습니다. 파일에는 아무것도 쓰지 않았습니다."));
    QCOMPARE(window->emotion_text->toPlainText(), QStringLiteral("고치던 글"));
    QCOMPARE(all_notes(diary_path()), notes_before);
}


void TestMergeWindow::a_note_changed_there_since_the_last_merge_is_named()
{
    make_diaries();
    auto window = open_on_conflict();
    answer_merge([](MergeDialog& dialog) {
        // The first merge takes the other side, so afterwards both files hold the same note for
        // yesterday and there is a common state to measure later changes against.
        dialog.all_there_button()->click();
        dialog.merge_button()->click();
        return dialog.result();
    });
    start_merge(*window, other_path());
    QVERIFY(status_text(*window).startsWith(QStringLiteral("✅")));

    // Only the other computer writes that day again: no question, but the
    // preview says that a note here is replaced.
    const QString later = QStringLiteral("집에서 다시 고친 글");
    {
        DatabaseManager there(other_path());
        // Saved and closed before the next merge starts. The outcome is checked because an unsaved
        // edit would leave nothing to name in the preview.
        QVERIFY(save_over(there, 2, note_of(day_text(1), QStringLiteral("아빠"), later)).outcome == SaveOutcome::Saved);
    }
    QString named;
    // Starts at -1 so that a dialog that never opened cannot pass for one with no conflicts.
    int conflicts = -1;
    answer_merge([&](MergeDialog& dialog) {
        // A missing or hidden label leaves the text empty, which the comparison below reports.
        const auto* label = dialog.findChild<QLabel*>(QStringLiteral("merge_newer_there"));
        named = label && label->isVisibleTo(&dialog) ? label->text() : QString();
        // The list is allowed to be null when nothing differs, unlike in the tests above, which
        // always have one conflict.
        conflicts = dialog.conflict_list() ? dialog.conflict_list()->count() : 0;
        // With no conflicts there is nothing to decide, so the button must be enabled from the
        // start.
        dialog.merge_button()->click();
        return dialog.result();
    });
    start_merge(*window, other_path());
    QCOMPARE(conflicts, 0);
    QCOMPARE(named, QStringLiteral("🔄 새로 들어올 노트 중 1개는 지난번 합친 뒤 저쪽에서만 고친 노트라, 이쪽의 옛 노트를 바꿔요."));
    QCOMPARE(stored_note(DatabaseManager(diary_path()), 1, day_text(1))->emotion, later);
    // The replaced note is the one on the form, so the window must show the new text without being
    // navigated.
    QCOMPARE(window->emotion_text->toPlainText(), later);
}

// Provides main() with an application object for the widgets. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestMergeWindow)
#include "tst_merge_window.moc"
