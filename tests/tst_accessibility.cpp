// What a screen reader finds in the main window and its dialogs, and how the
// form is worked from the keyboard alone.

#include "dialogs/calendar_dialog.h"
#include "store/moods.h"
#include "dialogs/help_dialog.h"
#include "dialogs/period_selection_dialog.h"
#include "uikit/spoken_text.h"
#include "dialogs/statistics_dialog.h"
#include "support/diaries.h"
#include "support/editor_fixture.h"
#include "support/images.h"
#include "support/widgets.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QKeyEvent>
#include <QScrollArea>
#include <QRadioButton>
#include <QTableView>

#include <algorithm>
#include <cmath>

namespace {

// Every interface reachable from `root` through child(), depth first.
QList<QAccessibleInterface*> walk(QAccessibleInterface* root)
{
    // The root comes first and each child is followed by its own descendants, so names read from
    // the list keep the order of the tree. `root` must not be null; null children are skipped.
    QList<QAccessibleInterface*> found{root};
    for (int i = 0; i < root->childCount(); ++i) {
        if (QAccessibleInterface* child = root->child(i))
            found += walk(child);
    }
    return found;
}

// The list is a snapshot: an interface that joins the tree after this call is not in it. The
// interfaces are borrowed from Qt and are not to be deleted by the caller.
QList<QAccessibleInterface*> tree_of(QWidget* window)
{
    return walk(QAccessible::queryAccessibleInterface(window));
}

// The interface of `widget` as found by walking the tree, or null when the
// tree does not lead to it.
QAccessibleInterface* in_tree(const QList<QAccessibleInterface*>& tree, QWidget* widget)
{
    // Matching goes by the QObject behind an interface. Interfaces without one, such as the cells
    // of a table, return null there and so cannot match a real widget.
    for (QAccessibleInterface* iface : tree) {
        if (iface->object() == widget)
            return iface;
    }
    return nullptr;
}

// Names are kept in tree order, empty ones included, so the list has one entry for each interface.
QStringList names_in(const QList<QAccessibleInterface*>& tree)
{
    QStringList names;
    for (QAccessibleInterface* iface : tree)
        names << iface->text(QAccessible::Name);
    return names;
}

// Asks the widget's interface directly and not through the tree, so a right answer here does not
// prove that a screen reader can get to the widget; in_tree() is for that.
QString spoken_name(QWidget* widget)
{
    return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
}

// Month and day are written without a leading zero: 7 March 2023 becomes "날짜: 2023년 3월 7일".
QString spoken_date(const QDate& date)
{
    return QStringLiteral("날짜: %1년 %2월 %3일").arg(date.year()).arg(date.month()).arg(date.day());
}

// The contrast ratio of two colours as the web's guidelines measure it, from
// 1 (the same) to 21 (black on white).
double contrast(QColor a, QColor b)
{
    // Each channel is turned from its sRGB value into linear light before the three are weighted.
    // The weights add up to 1, so white has luminance 1 and black 0.
    const auto luminance = [](QColor c) {
        const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. Black and
    // white give (1 + 0.05) / (0 + 0.05) = 21, and two equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A single matching pixel is enough. Colours are compared through near() and not for equality, so
// the answer depends on the tolerance passed there.
bool has_colour(const QImage& image, QColor colour)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (near(image.pixelColor(x, y), colour, 12))
                return true;
        }
    }
    return false;
}

} // namespace

// QtTest runs the private slots in the order they are declared, and a slot ending in _data fills
// the table for the slot named before that ending, which then runs once per row. `prompts` takes
// the place of the user: tests queue answers or hang a callback on it, and read back the titles
// and messages it has recorded.
class TestAccessibility : public EditorTestBase
{
    Q_OBJECT

private slots:
    void emoji_are_left_out_of_spoken_names_data();
    void emoji_are_left_out_of_spoken_names();
    void form_controls_are_named();
    void every_focusable_control_speaks_without_emoji();
    void mood_buttons_report_their_checked_state();
    void date_button_speaks_the_date_it_shows();
    void tab_follows_the_form_from_top_to_bottom();
    void mood_grid_is_one_stop_walked_with_arrow_keys_data();
    void mood_grid_is_one_stop_walked_with_arrow_keys();
    void focus_ring_stands_out_on_every_button_data();
    void focus_ring_stands_out_on_every_button();
    void period_chooser_starts_on_its_checked_option_data();
    void period_chooser_starts_on_its_checked_option();
    void keys_open_calendar_statistics_and_pdf_data();
    void keys_open_calendar_statistics_and_pdf();
    void keys_on_the_photo_box_data();
    void keys_on_the_photo_box();
    void screen_reader_presses_the_photo_box_and_opens_its_menu();
    void photo_box_shows_where_focus_is();
    void dialog_controls_are_named();
    void calendar_days_say_which_hold_a_note();

private:
    // A window with one user, on screen and active. QApplication::focusWidget() and key presses
    // depend on an active window, so tests of focus start here, while tests that only read names
    // can use open_window() alone.
    std::unique_ptr<DiaryWindow> shown_window_with_user()
    {
        auto window = open_window();
        add_user(*window, *prompts, QStringLiteral("민지"));
        window->show();
        // QVERIFY returns without a value when it fails, which this function cannot do as it
        // returns a window; hence qFatal.
        if (!QTest::qWaitForWindowActive(window.get()))
            qFatal("the main window did not become active");
        return window;
    }
};

// Each row pairs a text as shown with what is left to speak. Spaces that stood between an emoji
// and the words must go along with it.
void TestAccessibility::emoji_are_left_out_of_spoken_names_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("spoken");
    QTest::newRow("emoji at the head") << QStringLiteral("😊 감정") << QStringLiteral("감정");
    QTest::newRow("emoji at the end") << QStringLiteral("기운이 떨어질 때 😟") << QStringLiteral("기운이 떨어질 때");
    // The warning sign is followed by an invisible character that selects its coloured form. Were
    // that left behind, the name would look right and still differ from the expected text.
    QTest::newRow("with presentation selector") << QStringLiteral("⚠️ [주의사항] 이 파일")
                                                << QStringLiteral("[주의사항] 이 파일");
    // One picture on screen, but three emoji held together by zero-width joiners; the joiners have
    // to go as well as the faces.
    QTest::newRow("joined family emoji") << QStringLiteral("👨‍👩‍👧 가족") << QStringLiteral("가족");
    // The skin tone is a code point of its own after the thumb.
    QTest::newRow("skin tone") << QStringLiteral("👍🏽 좋아요") << QStringLiteral("좋아요");
    // The arrow at the end is dropped like the calendar at the head, while the zeros of the month
    // and day stay.
    QTest::newRow("date button") << QStringLiteral("📅 2024년 03월 07일 ▼")
                                 << QStringLiteral("2024년 03월 07일");
    // Digits carry the Emoji property in Unicode, so a filter that went by that property alone
    // would swallow the "1" here.
    QTest::newRow("plain words unchanged") << QStringLiteral("더 나은 나를 위해 (전체 기록): 1.")
                                           << QStringLiteral("더 나은 나를 위해 (전체 기록): 1.");
    QTest::newRow("only emoji") << QStringLiteral("🥇") << QString();
}

void TestAccessibility::emoji_are_left_out_of_spoken_names()
{
    QFETCH(QString, shown);
    QFETCH(QString, spoken);
    QCOMPARE(without_emoji(shown), spoken);
}

// Looks each control up by walking from the window, so one that has a name but cannot be reached
// through the tree fails as well. The window is neither shown nor given a user: names and roles
// must be there from the start.
void TestAccessibility::form_controls_are_named()
{
    auto window = open_window();
    const QList<QAccessibleInterface*> tree = tree_of(window.get());

    const struct
    {
        QWidget* widget;
        QString name;
        QAccessible::Role role;
    } controls[] = {
        {window->date_btn, spoken_date(QDate::currentDate()), QAccessible::Button},
        {window->observer_combo, QStringLiteral("관찰자"), QAccessible::ComboBox},
        {window->add_observer_btn, QStringLiteral("관찰자 추가"), QAccessible::Button},
        {window->user_combo, QStringLiteral("사용자"), QAccessible::ComboBox},
        {window->add_user_btn, QStringLiteral("사용자 추가"), QAccessible::Button},
        {window->emotion_text, QStringLiteral("감정"), QAccessible::EditableText},
        {window->growth_text, QStringLiteral("성장다짐"), QAccessible::EditableText},
        {window->learning_text, QStringLiteral("오늘의 배움"), QAccessible::EditableText},
        {window->photo_label, QStringLiteral("오늘의 추억 사진"), QAccessible::Button},
        {window->save_btn, QStringLiteral("기록 저장하기"), QAccessible::Button},
        {window->stat_btn, QStringLiteral("통계 보기"), QAccessible::Button},
        {window->pdf_btn, QStringLiteral("PDF 내보내기"), QAccessible::Button},
        {window->emotion_group, QStringLiteral("감정"), QAccessible::Grouping},
        {window->photo_group, QStringLiteral("오늘의 추억"), QAccessible::Grouping},
    };
    for (const auto& control : controls) {
        QAccessibleInterface* iface = in_tree(tree, control.widget);
        // Stops here with the control's name when the tree does not lead to it, before the null
        // interface would be used below.
        QVERIFY2(iface, qPrintable(control.name));
        QCOMPARE(iface->role(), control.role);
        // The name set on the widget is checked for combo boxes too; only the name that the
        // interface speaks differs for them.
        QCOMPARE(control.widget->accessibleName(), control.name);
        // On Linux a combo box speaks its current entry as its name and
        // takes its label from the label it is the buddy of.
        if (control.role != QAccessible::ComboBox)
            QCOMPARE(iface->text(QAccessible::Name), control.name);
    }
    const struct
    {
        QComboBox* combo;
        QString label;
    } combos[] = {{window->observer_combo, QStringLiteral("관찰자:")},
                  {window->user_combo, QStringLiteral("사용자:")}};
    for (const auto& [combo, label] : combos) {
        // Each relation is a pair of an interface and the kind of relation, so `first` is the
        // label itself. Exactly one is expected, and its text has the colon that the combo box's
        // own name lacks.
        const auto labels = in_tree(tree, combo)->relations(QAccessible::Label);
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first().first->text(QAccessible::Name), label);
    }
    // The questions the boxes ask stay available once text hides them.
    QCOMPARE(in_tree(tree, window->emotion_text)->text(QAccessible::Description),
             QStringLiteral("오늘의 감정은 어땠나요?"));
    // Only the opening sentence is fixed here; the description may go on after it.
    QVERIFY(in_tree(tree, window->photo_label)->text(QAccessible::Description).startsWith(
        QStringLiteral("사진이 없습니다.")));

    // Each mood button by its word, with the group its frame shows.
    const struct
    {
        QList<QPushButton*> buttons;
        QStringList words;
        QString group;
    } frames[] = {{window->low_buttons, MOODS_LOW, QStringLiteral("기운이 떨어질 때")},
                  {window->high_buttons, MOODS_HIGH, QStringLiteral("기운이 차오를 때")}};
    for (const auto& frame : frames) {
        // Buttons and words are paired by position, so this also checks that the grid keeps the
        // order of the vocabulary. A grid with fewer buttons than words would be indexed past its
        // end.
        for (int i = 0; i < frame.words.size(); ++i) {
            QAccessibleInterface* iface = in_tree(tree, frame.buttons[i]);
            QVERIFY(iface);
            QCOMPARE(iface->text(QAccessible::Name), frame.words[i]);
            QCOMPARE(iface->text(QAccessible::Description), frame.group);
            QCOMPARE(iface->role(), QAccessible::CheckBox); // a toggle, spoken with its state
            QVERIFY(iface->state().checkable);
        }
    }
    // The headings above the two grids are read without their faces.
    const QStringList names = names_in(tree);
    QVERIFY(names.contains(QStringLiteral("기운이 떨어질 때")));
    QVERIFY(names.contains(QStringLiteral("기운이 차오를 때")));
}

// Holds every interface in the tree to names without emoji, and the visible widgets that Tab can
// reach to having a name at all.
void TestAccessibility::every_focusable_control_speaks_without_emoji()
{
    auto window = shown_window_with_user();
    for (QAccessibleInterface* iface : tree_of(window.get())) {
        const QString name = iface->text(QAccessible::Name);
        // Equality means that without_emoji() found nothing to remove: "😊 감정" would come back as
        // "감정" and fail. simplified() keeps differences in white space alone from counting.
        QVERIFY2(without_emoji(name) == name.simplified(), qPrintable(name));
        // Interfaces without a widget behind them give null here and are passed over, as are
        // hidden widgets and those that Tab does not stop at.
        auto* widget = qobject_cast<QWidget*>(iface->object());
        if (!widget || !widget->isVisible() || !(widget->focusPolicy() & Qt::TabFocus))
            continue;
        // There is no name to report in this case, so the message gives the widget's class.
        QVERIFY2(!name.isEmpty(), widget->metaObject()->className());
    }
}

void TestAccessibility::mood_buttons_report_their_checked_state()
{
    {
        // This window lives in a block of its own, so it is gone before the next one opens, and
        // the checked words found below have to come from the saved note.
        auto window = open_window();
        add_user(*window, *prompts, QStringLiteral("민지"));
        button_for(window->low_buttons, QStringLiteral("외로운"))->setChecked(true);
        button_for(window->high_buttons, QStringLiteral("기쁜"))->setChecked(true);
        window->save_data();
    }
    // A note loaded from the file shows its words as checked.
    auto window = open_window();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    const QList<QAccessibleInterface*> tree = tree_of(window.get());
    QStringList checked;
    // The low grid is read before the high one, which fixes the order of the words expected below.
    for (QPushButton* btn : window->low_buttons + window->high_buttons) {
        if (in_tree(tree, btn)->state().checked)
            checked << spoken_name(btn);
    }
    QCOMPARE(checked, (QStringList{QStringLiteral("외로운"), QStringLiteral("기쁜")}));

    // Space on a focused button chooses the word, and a second Space takes it back.
    QPushButton* btn = button_for(window->low_buttons, QStringLiteral("답답한"));
    btn->setFocus();
    QTest::keyClick(btn, Qt::Key_Space);
    QVERIFY(in_tree(tree, btn)->state().checked);
    // The colour is checked along with the state, so that what is seen and what is spoken change
    // together: one colour while the word is chosen, the other once it is taken back.
    QCOMPARE(btn->palette().color(QPalette::ButtonText).name(), QStringLiteral("#d84315"));
    QTest::keyClick(btn, Qt::Key_Space);
    QVERIFY(!in_tree(tree, btn)->state().checked);
    QCOMPARE(btn->palette().color(QPalette::ButtonText).name(), QStringLiteral("#555555"));
}

void TestAccessibility::date_button_speaks_the_date_it_shows()
{
    auto window = open_window();
    add_user(*window, *prompts, QStringLiteral("민지"));
    QCOMPARE(spoken_name(window->date_btn), spoken_date(QDate::currentDate()));

    const QDate picked(2023, 3, 7);
    // Called when the window opens a dialog. It picks a day as a click would and hands back the
    // dialog's own result, so the window goes on as after a real choice. The cast to a reference
    // throws if some other dialog was opened.
    prompts->on_dialog = [&](QDialog& dialog) {
        dynamic_cast<CalendarDialog&>(dialog).on_date_clicked(picked);
        return dialog.result();
    };
    window->open_calendar_popup();
    QCOMPARE(window->current_date(), picked);
    // The name has to follow the new date; one set only when the window was built would still
    // speak today's.
    QCOMPARE(spoken_name(window->date_btn), QStringLiteral("날짜: 2023년 3월 7일"));
}

void TestAccessibility::tab_follows_the_form_from_top_to_bottom()
{
    auto window = shown_window_with_user();
    // These are accessible names and not shown texts, so the combo boxes appear by what they are
    // for and not by their current entry.
    QStringList expected = {spoken_date(QDate::currentDate()),
                            QStringLiteral("관찰자"),
                            QStringLiteral("관찰자 추가"),
                            QStringLiteral("사용자"),
                            QStringLiteral("사용자 추가"),
                            QStringLiteral("감정"),
                            QStringLiteral("성장다짐"),
                            QStringLiteral("오늘의 배움"),
                            QStringLiteral("오늘의 추억 사진")};
    // Each mood grid is one stop, at its first word until the arrows move it.
    expected << MOODS_LOW.first() << MOODS_HIGH.first();
    // Three buttons and the date again make fifteen stops in all: nine above the grids, two grids,
    // three buttons and the return to the start.
    expected << QStringLiteral("기록 저장하기") << QStringLiteral("통계 보기") << QStringLiteral("PDF 내보내기")
             << spoken_date(QDate::currentDate()); // and round again

    // Nothing is drawn as focused when the window opens.
    QCOMPARE(QApplication::focusWidget(), window.get());
    QStringList visited;
    for (int i = 0; i < expected.size(); ++i) {
        // Each Tab goes to whatever has the focus at that moment, so a control that swallows the
        // key shows up as the same name twice.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->accessibleName();
    }
    QCOMPARE(visited, expected);
    // Tab left each text box instead of typing into it.
    for (QTextEdit* editor : {window->emotion_text, window->growth_text, window->learning_text})
        QVERIFY(editor->toPlainText().isEmpty());

    // Shift+Tab walks back.
    window->photo_label->setFocus();
    // Shift+Tab reaches a widget as Key_Backtab with Shift held, not as Key_Tab.
    QTest::keyClick(window->photo_label, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), window->learning_text);

    // Saving is a few Tabs from the first text box, past both grids.
    window->emotion_text->setFocus();
    int tabs = 0;
    // The limit of 50 ends the loop when the save button is never reached; the count then fails
    // below.
    while (QApplication::focusWidget() != window->save_btn && tabs < 50) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ++tabs;
    }
    // The six are the two remaining text boxes, the photo box, the two grids and the save button
    // itself.
    QCOMPARE(tabs, 6);
}

// Positions count from 0 along the rows, so a word stands at row * 4 + column. Down from 1 gives 5
// and Up from 13 gives 9, the same column one row away.
void TestAccessibility::mood_grid_is_one_stop_walked_with_arrow_keys_data()
{
    // The grids hold five rows of four words, in vocabulary order.
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("to");
    QTest::newRow("right") << 0 << int(Qt::Key_Right) << 1;
    // Left and Right follow the order of the words and do not stop at a row's edge: 3 is the last
    // word of the first row and 4 the first of the second.
    QTest::newRow("right from a row's end to the next row") << 3 << int(Qt::Key_Right) << 4;
    QTest::newRow("left") << 6 << int(Qt::Key_Left) << 5;
    QTest::newRow("down") << 1 << int(Qt::Key_Down) << 5;
    QTest::newRow("up") << 13 << int(Qt::Key_Up) << 9;
    // Home and End go to the ends of the whole grid, not of the row: from 14 Home gives 0, not 12,
    // and from 2 End gives 19, not 3.
    QTest::newRow("home") << 14 << int(Qt::Key_Home) << 0;
    QTest::newRow("end") << 2 << int(Qt::Key_End) << 19;
    QTest::newRow("left at the first word stays") << 0 << int(Qt::Key_Left) << 0;
    QTest::newRow("up in the first row stays") << 2 << int(Qt::Key_Up) << 2;
    // The last row holds 17 between 16 and 19, so one row down would be 21, beyond the last word;
    // the focus must stay and not wrap round.
    QTest::newRow("down in the last row stays") << 17 << int(Qt::Key_Down) << 17;
    QTest::newRow("right at the last word stays") << 19 << int(Qt::Key_Right) << 19;
}

void TestAccessibility::mood_grid_is_one_stop_walked_with_arrow_keys()
{
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, to);
    auto window = shown_window_with_user();
    const QList<QAccessibleInterface*> tree = tree_of(window.get());
    // Both grids go through the same steps, and each is left with its focus word at `to`, which
    // the Tab checks after the loop build on.
    for (const QList<QPushButton*>& grid : {window->low_buttons, window->high_buttons}) {
        grid[from]->setFocus(Qt::TabFocusReason);
        QTest::keyClick(grid[from], Qt::Key(key));
        QPushButton* reached = grid[to];
        QCOMPARE(QApplication::focusWidget(), reached);
        // A screen reader follows the focus to the word and its state.
        QAccessibleInterface* iface = in_tree(tree, reached);
        QVERIFY(iface->state().focused);
        QCOMPARE(iface->text(QAccessible::Name), reached->text());

        // Space chooses the word and takes it back, and nothing else moves.
        QTest::keyClick(reached, Qt::Key_Space);
        QVERIFY(reached->isChecked() && iface->state().checked);
        // The one checked word is the one reached, so the arrow key moved the focus without
        // choosing a word on its way.
        QCOMPARE(checked_texts(grid), QStringList{reached->text()});
        QTest::keyClick(reached, Qt::Key_Space);
        QVERIFY(!reached->isChecked() && !iface->state().checked);
        QCOMPARE(QApplication::focusWidget(), reached);
    }
    // Each word was chosen and taken back, so the form is again as it was loaded and must not
    // count as changed.
    QVERIFY(!window->has_unsaved_changes());

    // Tab leaves the grid, and comes back to the word it left.
    QPushButton* left_at = window->low_buttons[to];
    left_at->setFocus(Qt::TabFocusReason);
    QTest::keyClick(left_at, Qt::Key_Tab);
    // The high grid was left at `to` in the loop above, so Tab from the low grid enters it there
    // and not at its first word.
    QCOMPARE(QApplication::focusWidget(), window->high_buttons[to]);
    QTest::keyClick(window->high_buttons[to], Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), window->save_btn);
    // From here on the same stops are walked backwards, to show that Shift+Tab also enters each
    // grid at its remembered word and leaves it in one step.
    QTest::keyClick(window->save_btn, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), window->high_buttons[to]);
    QTest::keyClick(window->high_buttons[to], Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), left_at);
    QTest::keyClick(left_at, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), window->photo_label);
}

// Each row is a key of the `buttons` table in the test. A name added here needs an entry there
// too, since an unknown key gives a null widget, which the test then uses.
void TestAccessibility::focus_ring_stands_out_on_every_button_data()
{
    QTest::addColumn<QString>("button");
    for (const char* button : {"date", "this day line", "observer list", "add observer", "user list", "add user",
                               "low word", "low word checked", "high word", "high word checked", "save",
                               "statistics", "pdf"})
        QTest::newRow(button) << QString::fromLatin1(button);
}

// Compares the same three points of the window before and after the button gets the focus. The
// ring must differ enough from all that surrounds it, and nothing beside it may change.
void TestAccessibility::focus_ring_stands_out_on_every_button()
{
    QFETCH(QString, button);
    auto window = shown_window_with_user();
    // A note a year ago brings up the line about the same day then.
    const QDate today = window->current_date();
    // The note is written by moving the form back a year, saving, and coming back to today; the
    // button for that line must then be visible, or the check below fails.
    QVERIFY(window->navigate_to(window->current_user(), today.addYears(-1)));
    window->emotion_text->setPlainText(QStringLiteral("작년 오늘"));
    QVERIFY(window->save_data());
    QVERIFY(window->navigate_to(window->current_user(), today));
    const QHash<QString, QWidget*> buttons = {
        {QStringLiteral("date"), window->date_btn},
        {QStringLiteral("this day line"), window->part<QPushButton>("this_day_btn")},
        {QStringLiteral("observer list"), window->observer_combo},
        {QStringLiteral("add observer"), window->add_observer_btn},
        {QStringLiteral("user list"), window->user_combo},
        {QStringLiteral("add user"), window->add_user_btn},
        {QStringLiteral("low word"), window->low_buttons[5]},
        {QStringLiteral("low word checked"), window->low_buttons[6]},
        {QStringLiteral("high word"), window->high_buttons[5]},
        {QStringLiteral("high word checked"), window->high_buttons[6]},
        {QStringLiteral("save"), window->save_btn},
        {QStringLiteral("statistics"), window->stat_btn},
        {QStringLiteral("pdf"), window->pdf_btn},
    };
    // The words are checked before either picture is taken, so that the change of colour this
    // brings is not mistaken for the ring. The words at 5 stay unchecked for the rows that need
    // them so.
    window->low_buttons[6]->click();
    window->high_buttons[6]->click();
    QWidget* widget = buttons.value(button);
    QVERIFY(widget->isVisible());
    // Grabs the whole window and not just the button, since one of the points lies outside it:
    // columns 1, 7 and -3 of the button, at half its height and so clear of the corners.
    const auto pixels = [&] {
        // The middle of the left edge, where a ring is drawn; a little
        // further in, the button's own colour; and the page just outside.
        const QImage shot = window->grab().toImage();
        const QPoint edge = widget->mapTo(window.get(), QPoint(1, widget->height() / 2));
        return std::array<QColor, 3>{shot.pixelColor(edge), shot.pixelColor(edge + QPoint(6, 0)),
                                     shot.pixelColor(edge - QPoint(4, 0))};
    };
    // Puts the focus in a text box first, so the resting picture is free of the button's ring even
    // if the clicks above moved the focus.
    window->emotion_text->setFocus();
    const auto [resting_edge, resting_inside, resting_outside] = pixels();
    widget->setFocus(Qt::TabFocusReason);
    QVERIFY(widget->hasFocus());
    const auto [ring, inside, outside] = pixels();
    // The ring is all that changes around the button.
    QCOMPARE(inside, resting_inside);
    QCOMPARE(outside, resting_outside);
    const struct
    {
        const char* against;
        QColor colour;
    } neighbours[] = {{"the button", inside}, {"the page around it", outside}, {"its edge unfocused", resting_edge}};
    // The third comparison is with the same pixel before the focus came: a ring that only replaced
    // a border of much the same lightness would be hard to notice, even if it stood out from the
    // button and the page.
    for (const auto& [against, colour] : neighbours) {
        // 3 to 1 is the least contrast the web's guidelines ask of parts of a control that are not
        // text. The message gives both colours and the ratio reached.
        QVERIFY2(contrast(ring, colour) >= 3.0,
                 qPrintable(QStringLiteral("%1 against %2 (%3): %4:1")
                                .arg(ring.name(), QLatin1String(against), colour.name())
                                .arg(contrast(ring, colour), 0, 'f', 2)));
    }
}

void TestAccessibility::period_chooser_starts_on_its_checked_option_data()
{
    // The name by which the window's button is looked up; the title is that of the dialog its
    // click must open.
    QTest::addColumn<QString>("opened_by");
    QTest::addColumn<QString>("title");
    QTest::newRow("statistics") << "stat_btn" << "통계 기간 선택";
    QTest::newRow("pdf") << "pdf_btn" << "PDF 내보내기 설정";
}

void TestAccessibility::period_chooser_starts_on_its_checked_option()
{
    QFETCH(QString, opened_by);
    QFETCH(QString, title);
    auto window = shown_window_with_user();
    // The checks sit in a callback that runs only if a dialog opens. Without this flag, a button
    // that opened nothing would get past them unnoticed.
    bool seen = false;
    prompts->on_dialog = [&](QDialog& dialog) {
        seen = true;
        dialog.show();
        if (!QTest::qWaitForWindowActive(&dialog))
            qFatal("the period chooser did not become active");
        // QVERIFY and its kin leave the function with a plain return, which the outer callback
        // cannot do as it returns an int. In this inner function they can, and the dialog is still
        // hidden after a failed check.
        [&] {
            // The focus may arrive a little after the window becomes active, so this waits for it.
            QTRY_VERIFY(dialog.isAncestorOf(QApplication::focusWidget()));
            // Null when something other than a radio button has the focus, which the next check
            // reports.
            auto* focused = qobject_cast<QRadioButton*>(QApplication::focusWidget());
            QVERIFY(focused);
            QVERIFY(focused->isChecked());
            QCOMPARE(focused->text(), QStringLiteral("선택된 월 (%1) 전체")
                                          .arg(QDate::currentDate().toString(QStringLiteral("yyyy년 MM월"))));
            // The focus is seen: pixels dark enough against the paper appear
            // around the option, and go again with the focus.
            const QImage with_focus = focused->grab().toImage();
            const QList<QRadioButton*> options = dialog.findChildren<QRadioButton*>();
            // Takes the focus away from the checked option. This needs the first option to be
            // another one; otherwise the two pictures would be the same and no ring would be
            // counted.
            options.first()->setFocus();
            const QImage without = focused->grab().toImage();
            // The corner pixel of the unfocused option serves as its background colour.
            const QColor paper = without.pixelColor(0, 0);
            int ring = 0;
            for (int y = 0; y < with_focus.height(); ++y) {
                for (int x = 0; x < with_focus.width(); ++x) {
                    const QColor now = with_focus.pixelColor(x, y);
                    // A pixel counts only if it changed with the focus and also stands out from
                    // the paper; a faint shade of the background does not.
                    if (now != without.pixelColor(x, y) && contrast(now, paper) >= 3.0)
                        ++ring;
                }
            }
            // As many pixels as the option is wide are asked for, about one full line along it: an
            // option 200 pixels wide needs at least 200, so a few stray dots do not pass.
            QVERIFY2(ring >= focused->width(), qPrintable(QString::number(ring)));
        }();
        dialog.hide();
        // Answers as if the user had cancelled the choice of a period.
        return int(QDialog::Rejected);
    };
    window->part<QPushButton>(qPrintable(opened_by))->click();
    QVERIFY(seen);
    QCOMPARE(prompts->asked_titles.last(), title);
}

// Each row gives the letter pressed with Ctrl, the button it stands for, that button's tooltip and
// the title that must come up.
void TestAccessibility::keys_open_calendar_statistics_and_pdf_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("tooltip");
    QTest::addColumn<QString>("opens");
    QTest::newRow("calendar") << int(Qt::Key_D) << "date_btn" << "달력 열기 (Ctrl+D)" << "기록 확인하기";
    QTest::newRow("statistics") << int(Qt::Key_T) << "stat_btn" << "통계 보기 (Ctrl+T)" << "통계 기간 선택";
    QTest::newRow("pdf") << int(Qt::Key_P) << "pdf_btn" << "PDF 내보내기 (Ctrl+P)" << "PDF 내보내기 설정";
    // Saving answers with a message and not with a dialog, which is why the test gathers titles
    // from both lists.
    QTest::newRow("save") << int(Qt::Key_S) << "save_btn" << "기록 저장하기 (Ctrl+S)" << "성공";
}

void TestAccessibility::keys_open_calendar_statistics_and_pdf()
{
    QFETCH(int, key);
    QFETCH(QString, button);
    QFETCH(QString, tooltip);
    QFETCH(QString, opens);
    auto window = shown_window_with_user();
    auto* btn = window->part<QPushButton>(qPrintable(button));
    QCOMPARE(btn->toolTip(), tooltip);
    // A screen reader says the key along with what the button does.
    const QString key_name = tooltip.section(QLatin1Char('('), 1).chopped(1);
    QVERIFY2(QAccessible::queryAccessibleInterface(btn)->text(QAccessible::Description).contains(key_name),
             qPrintable(QAccessible::queryAccessibleInterface(btn)->text(QAccessible::Description)));

    // From anywhere in the window, a text box being written in too.
    window->emotion_text->setFocus();
    // Adding the user may have left titles and messages behind; only what the key brings up is to
    // be counted.
    prompts->asked_titles.clear();
    prompts->messages.clear();
    QTest::keyClick(window->emotion_text, Qt::Key(key), Qt::ControlModifier);
    QStringList shown = prompts->asked_titles;
    for (const ShownMessage& message : std::as_const(prompts->messages))
        shown << message.title;
    // The whole list is compared, so a key that opened its window twice, or something else
    // besides, fails too.
    QCOMPARE(shown, QStringList{opens});
    QVERIFY(window->emotion_text->toPlainText().isEmpty());
}

void TestAccessibility::keys_on_the_photo_box_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("auto_repeat");
    QTest::addColumn<bool>("asks");
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << false << true;
    // The keypad's Enter comes as another key and with a modifier set, so a photo box that
    // accepted only presses without modifiers would miss it. Ctrl+Enter below must still be turned
    // down.
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false << true;
    QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << false << true;
    // Repeats sent while the key is held must not ask for a file again and again.
    QTest::newRow("Space held down") << int(Qt::Key_Space) << int(Qt::NoModifier) << true << false;
    QTest::newRow("Ctrl+Enter") << int(Qt::Key_Return) << int(Qt::ControlModifier) << false << false;
    QTest::newRow("a letter") << int(Qt::Key_A) << int(Qt::NoModifier) << false << false;
}

void TestAccessibility::keys_on_the_photo_box()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, auto_repeat);
    QFETCH(bool, asks);
    auto window = shown_window_with_user();
    // A file is ready in every row, also where no question may come: a key that wrongly asked
    // would then load a photo and fail the checks below.
    prompts->file_answers.enqueue(write_image(path(QStringLiteral("pick.jpg")), 1600, 1200));
    window->photo_label->setFocus();

    // Built by hand, because QTest's key functions have no way to mark a press as an automatic
    // repeat. No release is sent, so the box has to act on the press itself.
    QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), QString(), auto_repeat);
    QApplication::sendEvent(window->photo_label, &press);

    // Looks for this one title only, since adding the user may have recorded others before it.
    QCOMPARE(prompts->asked_titles.contains(QStringLiteral("사진 선택")), asks);
    const QString description =
        QAccessible::queryAccessibleInterface(window->photo_label)->text(QAccessible::Description);
    if (asks) {
        // The picture is scaled down with its proportions kept, 1600 x 1200 times 0.64 giving 1024
        // x 768, and is held as PNG although a JPEG was picked.
        QCOMPARE(QImage::fromData(*window->current_photo_bytes(), "PNG").size(), QSize(1024, 768));
        QVERIFY(!window->photo_label->pixmap().isNull());
        QVERIFY(description.startsWith(QStringLiteral("사진이 있습니다.")));
    } else {
        QVERIFY(!window->current_photo_bytes());
        QVERIFY(description.startsWith(QStringLiteral("사진이 없습니다.")));
    }
    QVERIFY(prompts->messages.isEmpty());
}

void TestAccessibility::screen_reader_presses_the_photo_box_and_opens_its_menu()
{
    auto window = open_window();
    add_user(*window, *prompts, QStringLiteral("민지"));
    // The list of the tree is a temporary, but the interface outlives it: Qt owns it for as long
    // as the widget exists.
    QAccessibleInterface* box = in_tree(tree_of(window.get()), window->photo_label);
    QVERIFY(box);
    // Null for an interface that offers no actions, so it is checked before the names are read.
    QAccessibleActionInterface* actions = box->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::showMenuAction()));

    prompts->asked_titles.clear();
    prompts->file_answers.enqueue(write_image(path(QStringLiteral("pick.png")), 300, 200, "PNG"));
    actions->doAction(QAccessibleActionInterface::pressAction());
    // Waits for the photo, as the effect of an action may come after doAction() has returned.
    QTRY_VERIFY(window->current_photo_bytes());
    QCOMPARE(prompts->asked_titles, QStringList{QStringLiteral("사진 선택")});
    // The same interface is asked again, without a new walk, so the description must be kept up to
    // date as the photo comes and goes.
    QVERIFY(box->text(QAccessible::Description).startsWith(QStringLiteral("사진이 있습니다.")));

    // The entry that is to be picked, by its text, when the menu comes up.
    prompts->menu_choice = QStringLiteral("사진 삭제");
    actions->doAction(QAccessibleActionInterface::showMenuAction());
    QTRY_VERIFY(!window->current_photo_bytes());
    QCOMPARE(window->photo_label->text(), QStringLiteral("사진을 드래그하거나\n클릭하세요"));
    QVERIFY(box->text(QAccessible::Description).startsWith(QStringLiteral("사진이 없습니다.")));
}

void TestAccessibility::photo_box_shows_where_focus_is()
{
    auto window = shown_window_with_user();
    // The same dark ring as every button's, dashed for a place to drop a photo.
    const QColor focus_ring(QStringLiteral("#5D5C61"));
    // Gives the focus to another control, so that the first picture shows the box at rest.
    window->date_btn->setFocus();
    const QImage resting = window->photo_label->grab().toImage();
    // The ring's colour must be absent at rest, or finding it later would prove nothing.
    QVERIFY(!has_colour(resting, focus_ring));

    window->photo_label->setFocus();
    QVERIFY(window->photo_label->hasFocus());
    const QImage focused = window->photo_label->grab().toImage();
    QVERIFY(has_colour(focused, focus_ring));
    // Only the frame and its rounded corners change: the text or picture stays put.
    const QRect inside = window->photo_label->rect().adjusted(6, 6, -6, -6);
    QCOMPARE(focused.copy(inside), resting.copy(inside));
}

// Builds each dialog without showing it and reads the names from its tree. Names beyond those
// listed are allowed, but they too must be free of emoji.
void TestAccessibility::dialog_controls_are_named()
{
    DatabaseManager db(diary_path());
    const qint64 user = *db.add_user(QStringLiteral("민지"));
    CalendarDialog calendar(db, user);
    // The counts are given in no order of rank: 외로운 with 5 must be read as first and 답답한 with 2 as
    // second. The other group is empty and has to say that there is no record.
    StatisticsDialog statistics(QStringLiteral("📊 2024년 03월 감정 통계"),
                                {{QStringLiteral("답답한"), 2}, {QStringLiteral("외로운"), 5}}, {});
    PeriodSelectionDialog period(QDate(2024, 3, 7), nullptr, QStringLiteral("통계 기간 선택"));
    HelpDialog help;

    const struct
    {
        QDialog* dialog;
        QStringList names;
    } dialogs[] = {
        {&calendar,
         {QStringLiteral("기록 확인 달력"), QStringLiteral("이전 달"), QStringLiteral("다음 달"),
          QStringLiteral("기록이 있는 날은 동그라미로 표시돼요!")}},
        {&statistics,
         {QStringLiteral("2024년 03월 감정 통계"), QStringLiteral("기운이 떨어질 때"),
          QStringLiteral("기운이 차오를 때"), QStringLiteral("1위 외로운 5회"), QStringLiteral("1위"),
          QStringLiteral("2위 답답한 2회"), QStringLiteral("기록 없음"), QStringLiteral("닫기")}},
        {&period,
         {QStringLiteral("원하시는 기간을 선택해주세요"), QStringLiteral("선택된 날짜 (2024-03-07)"),
          QStringLiteral("모든 기간 (전체 기록)"), QStringLiteral("확인"), QStringLiteral("취소")}},
        {&help, {QStringLiteral("사용 설명서"), QStringLiteral("닫기")}},
    };
    for (const auto& entry : dialogs) {
        const QStringList names = names_in(tree_of(entry.dialog));
        for (const QString& name : entry.names)
            QVERIFY2(names.contains(name), qPrintable(entry.dialog->windowTitle() + QStringLiteral(": ") + name));
        // Goes over all the names found and not just the expected ones, so a new label with an
        // emoji fails here too.
        for (const QString& name : names)
            QVERIFY2(without_emoji(name) == name.simplified(), qPrintable(name));
    }
}

void TestAccessibility::calendar_days_say_which_hold_a_note()
{
    DatabaseManager db(diary_path());
    const qint64 user = *db.add_user(QStringLiteral("민지"));
    const qint64 other = *db.add_user(QStringLiteral("준호"));
    // Two days of the one user: one within March and one at the end of February, which the March
    // page shows before its first day.
    for (const char* date : {"2024-03-10", "2024-02-26"})
        QVERIFY(save_over(db, user, QString::fromLatin1(date), {}, {}, {}, {}, {}, {}, std::nullopt));
    QVERIFY(save_over(db, other, QStringLiteral("2024-03-11"), {}, {}, {}, {}, {}, {}, std::nullopt));

    CalendarDialog dialog(db, user);
    // Selecting a day in March brings up that month's page and gives the keyboard its starting
    // cell.
    dialog.calendar->setSelectedDate(QDate(2024, 3, 9));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QTableView* grid = dialog.calendar->day_grid();
    grid->setFocus();

    // Found by walking down from the dialog, as a screen reader does.
    const QStringList names = names_in(tree_of(&dialog));
    for (const QString& day : {QStringLiteral("2024년 3월 10일 일요일, 기록 있음"),
                               QStringLiteral("2024년 2월 26일 월요일, 기록 있음"), // greyed, the month before
                               QStringLiteral("2024년 3월 11일 월요일"), // another user's note
                               QStringLiteral("2024년 3월 9일 토요일")})
        QVERIFY2(names.contains(day), qPrintable(day));
    // Exactly two days may say so; a third would mean that another user's note, or a day without
    // one, was marked.
    QCOMPARE(names.filter(QStringLiteral("기록 있음")).size(), 2);
    QVERIFY(names.contains(QStringLiteral("일"))); // the weekday row

    // The cell the keyboard moves to is the one in focus, with its name.
    QAccessibleInterface* days = QAccessible::queryAccessibleInterface(grid);
    // The focus lies on the grid as a widget, so the cell in use has to be asked for through
    // focusChild().
    QCOMPARE(days->focusChild()->text(QAccessible::Name), QStringLiteral("2024년 3월 9일 토요일"));
    QTest::keyClick(grid, Qt::Key_Right);
    QAccessibleInterface* focused = days->focusChild();
    QCOMPARE(focused->text(QAccessible::Name), QStringLiteral("2024년 3월 10일 일요일, 기록 있음"));
    QVERIFY(focused->state().focused && focused->state().selected);
    QCOMPARE(focused->role(), QAccessible::Cell);
    const QRect cell = focused->rect();
    // Looking up the cell by its place on the screen, and by its index in the line below, must
    // lead to the very same interface, as pointers are compared. A new object for each question
    // would fail.
    QCOMPARE(days->childAt(cell.center().x(), cell.center().y()), focused);
    QCOMPARE(days->child(days->indexOfChild(focused)), focused);

    // A page of another month names its own days.
    QTest::keyClick(grid, Qt::Key_PageDown);
    // Page Down goes on one month and keeps the day, from 10 March to 10 April; the name must come
    // from the new page, with its own weekday and without the mark.
    QCOMPARE(days->focusChild()->text(QAccessible::Name), QStringLiteral("2024년 4월 10일 수요일"));
}

// Supplies main() with the QApplication that widgets need. The class with Q_OBJECT is defined in a
// source file, so the code moc makes for it has to be included below, after the class.
QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
