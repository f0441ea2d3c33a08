/*
 * Drives the calendar, period chooser, statistics, trend, guide and about dialogs, some built
 * directly and some opened through a DiaryWindow. init() installs a new FakePrompts and picks a
 * new database path for each test. Tests that need users or notes write them through a
 * DatabaseManager before they build the window. Dialogs the window opens are handed to
 * fake->on_dialog, which plays the user and returns the dialog's result. What such a callback sees
 * is copied into locals of the test and checked after the window's call has returned.
 */
#include "dialogs/about_dialog.h"
#include "dialogs/calendar_dialog.h"
#include "store/database_manager.h"
#include "uikit/app_info.h"
#include "support/diary_window.h"
#include "dialogs/help_dialog.h"
#include "dialogs/measured_sizes.h"
#include "dialogs/period_selection_dialog.h"
#include "dialogs/mood_trend_view.h"
#include "dialogs/statistics_dialog.h"
#include "dialogs/word_days_dialog.h"
#include "uikit/mood_charts.h"
#include "support/diaries.h"
#include "support/fake_prompts.h"
#include "support/raw_db.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDateEdit>
#include <QListWidget>
#include <QTabBar>
#include <QTableWidget>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

namespace {

// One shown row of a statistics box: rank mark, word, count, and how its
// mark looks once styled ("#333333 14px bold").
struct StatRow
{
    QString mark;
    QString word;
    QString count;
    // Holds the colour, size and weight as one string, so a single comparison covers all three.
    QString look;
    Qt::Alignment count_alignment;
};

// The font and colours of a style sheet reach a label only when it is polished, which normally
// happens when it is first shown. These dialogs are also read unshown, so the polishing is forced
// here. pixelSize() is -1 for a font sized in points, so such a label would not match any expected
// look.
QString look_of(QLabel* label)
{
    label->ensurePolished();
    const QFont font = label->font();
    return QStringLiteral("%1 %2px%3")
        .arg(label->palette().color(QPalette::WindowText).name())
        .arg(font.pixelSize())
        .arg(font.bold() ? QStringLiteral(" bold") : QString());
}

// A row is a direct child widget of the box that itself has exactly three direct labels: mark,
// word and count. Other children are passed over, among them a label placed straight in the box,
// which has no labels inside it. The rows come in child order, so the tests take that order as the
// ranking.
QList<StatRow> rows_of(const QGroupBox* box)
{
    QList<StatRow> rows;
    for (const QWidget* row : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const auto labels = row->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
        if (labels.size() != 3)
            continue;
        rows.append({labels[0]->text(), labels[1]->text(), labels[2]->text(), look_of(labels[0]),
                     labels[2]->alignment()});
    }
    return rows;
}

// What a statistics dialog showed, kept after the dialog is gone.
struct ShownStatistics
{
    QString window_title;
    QString title;
    QStringList box_titles;
    QList<QList<StatRow>> boxes;
    QStringList box_texts; // the lone label of an empty box
};

// Copies texts and looks out of the dialog as plain values, which stay valid when the dialog is
// destroyed. The title is taken to be the first label found, so a label added ahead of it would
// break the tests.
ShownStatistics capture(const StatisticsDialog& dialog)
{
    ShownStatistics shown;
    shown.window_title = dialog.windowTitle();
    shown.title = dialog.findChildren<QLabel*>().first()->text();
    for (const QGroupBox* box : dialog.findChildren<QGroupBox*>()) {
        shown.box_titles << box->title();
        shown.boxes << rows_of(box);
        // Only labels directly in the box count, not those inside its rows. The string is added
        // for every box, empty when there is not exactly one such label, so box_texts keeps the
        // same indexes as box_titles and boxes. A box with rows can have such a label too: the
        // line about words left out.
        const auto lone = box->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
        shown.box_texts << (lone.size() == 1 ? lone[0]->text() : QString());
    }
    return shown;
}

// QCalendarWidget draws its days in an inner table. Clicks, keys and picture grabs have to go to
// that table, as the outer widget has no cells to aim at.
QTableView* calendar_view(QCalendarWidget* calendar)
{
    return calendar->findChild<QTableView*>();
}

// The cell showing `date` on the calendar's current page: the page starts on
// the week before the 1st when the 1st falls on the first column.
QModelIndex cell_of(QCalendarWidget* calendar, QDate date)
{
    // For March 2024 with weeks from Sunday: the 1st is a Friday, so the offset is 5 and the page
    // starts on 25 February. The 26th is then day 1 of the page, in row 1 and column 1, and 2
    // April is day 37, in row 6 and column 2.
    const QDate first(calendar->yearShown(), calendar->monthShown(), 1);
    int offset = (first.dayOfWeek() - calendar->firstDayOfWeek() + 7) % 7;
    if (offset == 0)
        offset = 7;
    const qint64 n = first.addDays(-offset).daysTo(date);
    // The page holds six weeks of seven days. A date outside them has no cell, and the caller gets
    // an invalid index.
    if (n < 0 || n >= 42)
        return {};
    QTableView* view = calendar_view(calendar);
    // Row 0 of the table holds the names of the weekdays, hence the 1 added to the row. The column
    // needs no such shift, as the calendar shows no week numbers.
    const QModelIndex index = view->model()->index(1 + int(n / 7), int(n % 7));
    // Self-check of the arithmetic above against what the cell shows.
    if (view->model()->data(index).toInt() != date.day())
        return {};
    return index;
}

// How much of a ring inside the cell is tinted pink.
int pink_points(const QImage& image, const QRect& cell, qreal distance)
{
    int pink = 0;
    // Twelve points are looked at, 30 degrees apart, so 12 is the highest result. The tests ask
    // for 10, which leaves room for a point or two that falls on the day's number or on a soft
    // edge.
    for (int deg = 0; deg < 360; deg += 30) {
        const qreal a = qDegreesToRadians(qreal(deg));
        const QPoint p = (QRectF(cell).center() + QPointF(distance * std::cos(a), distance * std::sin(a)))
                             .toPoint();
        const QColor c = image.pixelColor(p);
        // Pink here means that red stands out over both other colours. #FF9AA2 is ahead by 101 and
        // 93 and counts, while white and greys have equal parts and give 0.
        if (c.red() - c.green() > 20 && c.red() - c.blue() > 20)
            ++pink;
    }
    return pink;
}

} // namespace

// The tests share one temporary folder but no database file and no recorded prompts, so they can
// run in any order or alone.
class TestReviewDialogs : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(dir.isValid());
        fake = FakePrompts::install();
        // The counter gives each test and each data row a file of its own, diary-1.db, diary-2.db
        // and so on. path is only a name at this point: the file is made when a test opens it.
        path = dir.filePath(QString("diary-%1.db").arg(++files));
    }
    // Takes the fake away again after every test, also after a failed one, so that init() always
    // starts without one.
    void cleanup() { Prompts::install(nullptr); }

    // The statistics' heading for each kind of period, around dates where
    // the calendar turns and years below 1000 or at the last four-digit one.
    void statisticsTitleNamesThePeriod_data()
    {
        // The kind travels through the table as an int and is turned back into a Period::Kind in
        // the test.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QDate>("reference");
        QTest::addColumn<QString>("title");
        const int day = int(Period::Kind::Date);
        const int month = int(Period::Kind::Month);
        const int year = int(Period::Kind::Year);
        QTest::newRow("leap day") << day << QDate(2024, 2, 29) << "📊 2024-02-29 감정 통계";
        // A day is written in the ISO form with a year of four digits, so 999 becomes 0999 here.
        QTest::newRow("day below year 1000") << day << QDate(999, 3, 5) << "📊 0999-03-05 감정 통계";
        QTest::newRow("leap february from its last day") << month << QDate(2024, 2, 29) << "📊 2024년 02월 감정 통계";
        QTest::newRow("thirty days from the 30th") << month << QDate(2023, 11, 30) << "📊 2023년 11월 감정 통계";
        QTest::newRow("december from new year's eve") << month << QDate(2023, 12, 31) << "📊 2023년 12월 감정 통계";
        QTest::newRow("january from new year's day") << month << QDate(2024, 1, 1) << "📊 2024년 01월 감정 통계";
        // The month's heading writes the year as a plain number, 999 without a leading zero, while
        // the month keeps its two digits.
        QTest::newRow("december below year 1000") << month << QDate(999, 12, 15) << "📊 999년 12월 감정 통계";
        QTest::newRow("the last december") << month << QDate(9999, 12, 31) << "📊 9999년 12월 감정 통계";
        QTest::newRow("year from new year's eve") << year << QDate(2023, 12, 31) << "📊 2023년 전체 감정 통계";
        QTest::newRow("leap year from its leap day") << year << QDate(2024, 2, 29) << "📊 2024년 전체 감정 통계";
        QTest::newRow("the last year") << year << QDate(9999, 6, 15) << "📊 9999년 전체 감정 통계";
        QTest::newRow("all time") << int(Period::Kind::All) << QDate(2024, 2, 29) << "📊 전체 기간 감정 통계";
    }
    void statisticsTitleNamesThePeriod()
    {
        QFETCH(int, kind);
        QFETCH(QDate, reference);
        QFETCH(QString, title);
        // The heading is asked for directly, without a dialog or a database.
        QCOMPARE(statistics_title(Period(Period::Kind(kind), reference)), title);
    }

    // ------------------------------------------------------ measured sizes

    // A label measured once per text and look gives what a plain label of the
    // same text and look measures. Each row measures the text unstyled first,
    // so that a look left out of what is kept would give the unstyled size.
    void measuredLabelsMatchPlainOnes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sheet");
        const QString hint = QStringLiteral("📝 기록이 있는 날은 동그라미로 표시돼요!");
        QTest::newRow("bold") << hint << "color: #FF9AA2; font-weight: bold; margin-bottom: 10px;";
        QTest::newRow("larger") << hint << "font-size: 20px;";
        QTest::newRow("padded") << hint << "padding: 10px;";
        QTest::newRow("medal") << QStringLiteral("🥇") << "font-size: 14px;";
        // With the text format set to plain, the tags count as characters and make the label wider
        // than the word alone.
        QTest::newRow("markup shown as text") << QStringLiteral("<b>기쁜</b>") << "font-size: 13px;";
    }

    void measuredLabelsMatchPlainOnes()
    {
        QFETCH(QString, text);
        QFETCH(QString, sheet);
        // The measured labels are children of this widget and are deleted with it.
        QWidget window;
        auto* unstyled = new MeasuredLabel(text, &window);
        unstyled->setTextFormat(Qt::PlainText);
        QLabel unstyled_plain(text);
        unstyled_plain.setTextFormat(Qt::PlainText);
        // This first measurement also puts the unstyled size among the kept ones. The styled label
        // below has the same text, so it would get this size back if its look were left out of the
        // lookup.
        QCOMPARE(unstyled->sizeHint(), unstyled_plain.sizeHint());

        auto* measured = new MeasuredLabel(text, &window);
        measured->setTextFormat(Qt::PlainText);
        measured->setStyleSheet(sheet);
        QLabel plain(text);
        plain.setTextFormat(Qt::PlainText);
        plain.setStyleSheet(sheet);
        // Makes sure that the row is worth something: if the sheet did not change the size, a
        // wrongly reused size would pass unnoticed.
        QVERIFY(plain.sizeHint() != unstyled_plain.sizeHint());
        QCOMPARE(measured->sizeHint(), plain.sizeHint());
        QCOMPARE(measured->minimumSizeHint(), plain.minimumSizeHint());

        // A new text is measured anew.
        measured->setText(text + text);
        plain.setText(text + text);
        // The label has already been measured with its old text, so an answer kept from then would
        // be too narrow for the doubled one.
        QCOMPARE(measured->sizeHint(), plain.sizeHint());
    }

    // ------------------------------------------------------------ calendar

    void calendarMarksEveryNoteDayOfTheUser()
    {
        DatabaseManager db(path);
        // The first user added gets id 1 and the second id 2, and the saves below rely on that.
        db.add_user("아이");
        db.add_user("동생");
        // One day inside March 2024, one on each side that its page still shows in grey, and one
        // years away. The last proves that marked_dates covers all the user's notes and not just
        // one page.
        for (const char* date : {"2024-02-26", "2024-03-10", "2024-04-02", "2019-07-01"})
            QVERIFY(save_over(db, 1, date, "", "", "", "", NO_MOODS, NO_MOODS, std::nullopt));
        QVERIFY(save_over(db, 2, "2024-03-11", "", "", "", "", NO_MOODS, NO_MOODS, std::nullopt));

        CalendarDialog dialog(db, 1);
        QCOMPARE(dialog.marked_dates,
                 (QSet<QDate>{QDate(2024, 2, 26), QDate(2024, 3, 10), QDate(2024, 4, 2), QDate(2019, 7, 1)}));
        QCOMPARE(dialog.windowTitle(), QString("기록 확인하기"));
        QCOMPARE(dialog.size(), QSize(400, 350));
        QCOMPARE(dialog.calendar->verticalHeaderFormat(), QCalendarWidget::NoVerticalHeader);
        QVERIFY(dialog.calendar->isGridVisible());
        QCOMPARE(dialog.calendar->selectedDate(), QDate::currentDate());
        // Beyond the date that the calendar reports, the table has to have today's cell selected,
        // and no other.
        QCOMPARE(calendar_view(dialog.calendar)->selectionModel()->selectedIndexes(),
                 QModelIndexList{cell_of(dialog.calendar, QDate::currentDate())});
        QCOMPARE(dialog.calendar->locale().language(), QLocale::Korean);
        QVERIFY(!dialog.selected_date);

        // The circles themselves, on this month's days and on the greyed days
        // of both neighbouring months.
        dialog.calendar->setCurrentPage(2024, 3);
        dialog.show();
        // The cells get their size from the layout of the shown window, so the picture is taken
        // only after it is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTableView* view = calendar_view(dialog.calendar);
        const QImage image = view->viewport()->grab().toImage();
        // Counts the pink points on a ring at the given fraction of the circle's radius. In a cell
        // of 50 by 40 the radius is 16, so 0.8 looks at 12.8 pixels from the centre, inside the
        // circle, and 1.2 at 19.2, outside it but still within the cell. A date not on the page
        // gives -1, which fails both kinds of check below.
        auto ring = [&](QDate date, qreal fraction) {
            const QModelIndex index = cell_of(dialog.calendar, date);
            if (!index.isValid())
                return -1;
            const QRect cell = view->visualRect(index);
            const qreal radius = qMin(cell.width(), cell.height()) / 2.5;
            return pink_points(image, cell, radius * fraction);
        };
        QVERIFY2(ring(QDate(2024, 3, 10), 0.8) >= 10, "marked day of the month");
        QVERIFY2(ring(QDate(2024, 2, 26), 0.8) >= 10, "marked greyed day before");
        QVERIFY2(ring(QDate(2024, 4, 2), 0.8) >= 10, "marked greyed day after");
        QCOMPARE(ring(QDate(2024, 3, 10), 1.2), 0); // the circle ends at 80 % of the cell
        // The 11th has a note of user 2 only, and the calendar was opened for user 1.
        QCOMPARE(ring(QDate(2024, 3, 11), 0.8), 0); // another user's note
        QCOMPARE(ring(QDate(2024, 3, 12), 0.8), 0);
    }

    void calendarPicksADayOnALeftClick_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::newRow("day of the month") << QDate(2024, 3, 20);
        QTest::newRow("greyed day of the month before") << QDate(2024, 2, 26);
        QTest::newRow("greyed day of the month after") << QDate(2024, 4, 3);
    }

    // The right click comes first because the left one closes the dialog. After the right click
    // the dialog must still be open without a date. Days of the neighbouring months are clicked on
    // the page of March, where they appear in grey.
    void calendarPicksADayOnALeftClick()
    {
        QFETCH(QDate, day);
        DatabaseManager db(path);
        CalendarDialog dialog(db, 1);
        dialog.calendar->setCurrentPage(2024, 3);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTableView* view = calendar_view(dialog.calendar);
        const QModelIndex cell = cell_of(dialog.calendar, day);
        // An invalid cell would have an empty rectangle, and the clicks would land somewhere else
        // without a word.
        QVERIFY(cell.isValid());

        QTest::mouseClick(view->viewport(), Qt::RightButton, {}, view->visualRect(cell).center());
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.selected_date);

        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.selected_date, std::optional<QDate>(day));
    }

    // The arrows move the selection from the 12th; Enter and Space pick the
    // selected day as a click would, Escape closes without a day.
    void calendarPicksTheSelectedDayByKeyboard_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QDate>("picked"); // none when invalid
        QTest::addColumn<bool>("open");
        using K = Qt::Key;
        // From the 12th, Right leads to the 13th and Down, a week on, to the 20th.
        QTest::newRow("Return") << QList<int>{K::Key_Right, K::Key_Down, K::Key_Return} << QDate(2024, 3, 20) << false;
        QTest::newRow("keypad Enter") << QList<int>{K::Key_Left, K::Key_Enter} << QDate(2024, 3, 11) << false;
        QTest::newRow("Space") << QList<int>{K::Key_Up, K::Key_Space} << QDate(2024, 3, 5) << false;
        // Three weeks down go from the 12th to the 19th, the 26th and 2 April, so the selection
        // leaves the month it began in.
        QTest::newRow("Space on a day of another month")
            << QList<int>{K::Key_Down, K::Key_Down, K::Key_Down, K::Key_Space} << QDate(2024, 4, 2) << false;
        // The four moves lead to the 13th, 20th, 19th and back to the 12th. Moving alone must
        // neither pick a day nor close the dialog.
        QTest::newRow("arrows alone") << QList<int>{K::Key_Right, K::Key_Down, K::Key_Left, K::Key_Up} << QDate()
                                      << true;
        QTest::newRow("Escape") << QList<int>{K::Key_Right, K::Key_Escape} << QDate() << false;
    }

    void calendarPicksTheSelectedDayByKeyboard()
    {
        QFETCH(QList<int>, keys);
        QFETCH(QDate, picked);
        QFETCH(bool, open);
        DatabaseManager db(path);
        CalendarDialog dialog(db, 1);
        dialog.calendar->setSelectedDate(QDate(2024, 3, 12));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTableView* view = calendar_view(dialog.calendar);
        // The keys are sent to the inner table with the focus on it, where they would arrive when
        // the user types.
        view->setFocus();
        for (const int key : keys)
            QTest::keyClick(view, Qt::Key(key));

        QCOMPARE(dialog.isVisible(), open);
        if (picked.isValid()) {
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QCOMPARE(dialog.selected_date, std::optional<QDate>(picked));
        } else {
            QVERIFY(!dialog.selected_date);
            // The result is looked at only when the dialog has closed. With arrows alone it is
            // still open and has no outcome yet.
            if (!open)
                QCOMPARE(dialog.result(), int(QDialog::Rejected));
        }
    }

    // The database is new and has no user. The window must say so with one warning and not open
    // the calendar at all, which the empty list of asked titles shows.
    void calendarPopupNeedsAUser()
    {
        DiaryWindow app(path);
        app.open_calendar_popup();
        QCOMPARE(fake->messages.size(), 1);
        QCOMPARE(fake->messages[0].icon, Prompts::Icon::Warning);
        QCOMPARE(fake->messages[0].title, QString("알림"));
        QCOMPARE(fake->messages[0].text, QString("먼저 노트 사용자를 선택해주세요."));
        QVERIFY(fake->asked_titles.isEmpty());
    }

    // Follows a picked day from the calendar into the form: the date, the text on the date button
    // and the day's stored note all have to change together.
    void clickedDayBecomesTheFormsDate()
    {
        {
            // The block closes this connection before the window opens the same file.
            DatabaseManager db(path);
            db.add_user("아이");
            QVERIFY(save_over(db, 1, "2024-02-26", "엄마", "눈이 왔다", "", "", {"슬픈"}, NO_MOODS,
                                 std::nullopt));
        }
        DiaryWindow app(path);
        const QDate day(2024, 2, 26);
        QDate earliest;
        // Called in place of running the dialog. The click on the greyed 26th accepts the
        // calendar, so result() hands the window the same answer a user's click would.
        fake->on_dialog = [&](QDialog& d) {
            auto& calendar = dynamic_cast<CalendarDialog&>(d);
            earliest = calendar.calendar->minimumDate();
            calendar.calendar->setCurrentPage(2024, 3);
            calendar.show();
            QTableView* view = calendar_view(calendar.calendar);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                              view->visualRect(cell_of(calendar.calendar, day)).center());
            return calendar.result();
        };
        app.open_calendar_popup();
        QCOMPARE(fake->asked_titles, QStringList{"기록 확인하기"});
        // Days the form's date cannot hold are not offered at all.
        QCOMPARE(earliest, NoteForm::earliest_date());
        QCOMPARE(app.current_date(), day);
        QCOMPARE(app.date_btn->text(), QString("📅 2024년 02월 26일 ▼"));
        QCOMPARE(app.emotion_text->toPlainText(), QString("눈이 왔다"));
        QVERIFY(fake->messages.isEmpty());

        // Closing the calendar without a click changes nothing.
        app.emotion_text->setPlainText("쓰는 중");
        // The answer for a calendar closed without a day. If the window loaded the day again in
        // spite of it, the stored text would replace the one being written.
        fake->on_dialog = [](QDialog&) { return int(QDialog::Rejected); };
        app.open_calendar_popup();
        QCOMPARE(app.current_date(), day);
        QCOMPARE(app.emotion_text->toPlainText(), QString("쓰는 중"));
    }

    // The calendar opens on the form's day and month, and its header reads
    // "2026년 12월" whatever the computer's language, with the month menu's
    // arrow beside the month's name rather than over it.
    void calendarOpensOnTheFormsMonthUnderAKoreanHeader_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("year_text");
        QTest::addColumn<QString>("month_text");
        QTest::newRow("C, December") << "C" << QDate(2026, 12, 15) << "2026년" << "12월";
        // The header writes the month without a leading zero, 2월, unlike the form's date button,
        // which writes 02월.
        QTest::newRow("ko_KR, leap day") << "ko_KR" << QDate(2024, 2, 29) << "2024년" << "2월";
        // This day depends on the date of the test run, so its texts are left empty here and
        // worked out in the test. It makes sure the calendar goes to the form's year and not to
        // the current one.
        QTest::newRow("C, a month of last year") << "C" << QDate::currentDate().addYears(-1) << "" << "";
    }

    void calendarOpensOnTheFormsMonthUnderAKoreanHeader()
    {
        QFETCH(QString, locale);
        QFETCH(QDate, day);
        QFETCH(QString, year_text);
        QFETCH(QString, month_text);
        if (year_text.isEmpty()) {
            year_text = QStringLiteral("%1년").arg(day.year());
            month_text = QStringLiteral("%1월").arg(day.month());
        }
        // A QLocale made without arguments is a copy of the default one. The guard puts it back
        // even when a check fails and returns early, so a foreign default cannot reach the tests
        // that follow.
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
        {
            DatabaseManager db(path);
            db.add_user("아이");
        }
        DiaryWindow app(path);
        QVERIFY(app.navigate_to(1, day));

        QDate selected;
        int shown_year = 0;
        int shown_month = 0;
        QString header;
        bool year_first = false;
        QImage with_name;
        QImage without_name;
        // Only gathers values and leaves the checks for later, because a failing check macro in
        // here would return from this lambda and not from the test.
        fake->on_dialog = [&](QDialog& d) {
            auto& calendar = dynamic_cast<CalendarDialog&>(d);
            calendar.show();
            selected = calendar.calendar->selectedDate();
            shown_year = calendar.calendar->yearShown();
            shown_month = calendar.calendar->monthShown();
            // These are the names Qt itself gives the two buttons in the calendar's header. If
            // either is not found the lambda stops, header stays empty and the comparison below
            // fails.
            auto* year = calendar.findChild<QToolButton*>("qt_calendar_yearbutton");
            auto* month = calendar.findChild<QToolButton*>("qt_calendar_monthbutton");
            if (!year || !month)
                return int(QDialog::Rejected);
            header = year->text() + " " + month->text();
            year_first = year->geometry().right() < month->geometry().left();
            // The month button is pictured with its name and again without it, at the same size,
            // and then gets its name back.
            with_name = month->grab().toImage();
            const QString name = month->text();
            month->setText(QString());
            without_name = month->grab().toImage();
            month->setText(name);
            return int(QDialog::Rejected);
        };
        app.open_calendar_popup();

        QCOMPARE(selected, day);
        QCOMPARE(shown_year, day.year());
        QCOMPARE(shown_month, day.month());
        QCOMPARE(header, year_text + " " + month_text);
        QVERIFY(year_first);

        // The name is what the two pictures differ in; the arrow is what the
        // nameless one shows over the plain background.
        QVERIFY(!with_name.isNull() && with_name.size() == without_name.size());
        // The corner pixel is taken as the background, and whatever differs from it in the
        // nameless picture is counted as the arrow.
        const QRgb plain = without_name.pixel(0, 0);
        // Both start at values that no pixel can give, -1 and the full width, so the checks below
        // can tell that nothing was drawn from something drawn at the edge.
        int name_right = -1;
        int arrow_left = without_name.width();
        for (int x = 0; x < with_name.width(); ++x) {
            for (int y = 0; y < with_name.height(); ++y) {
                // The rightmost column that differs between the pictures is where the name ends.
                // With a name in columns 8 to 30 and an arrow in 36 to 42, the loop ends with 30
                // and 36, and the arrow stands clear of the name.
                if (with_name.pixel(x, y) != without_name.pixel(x, y))
                    name_right = qMax(name_right, x);
                if (without_name.pixel(x, y) != plain)
                    arrow_left = qMin(arrow_left, x);
            }
        }
        QVERIFY2(name_right >= 0, "the month's name is drawn");
        QVERIFY2(arrow_left < without_name.width(), "the month menu's arrow is drawn");
        QVERIFY2(name_right < arrow_left, qPrintable(QString("name ends at %1, arrow starts at %2")
                                                         .arg(name_right)
                                                         .arg(arrow_left)));
    }

    // ------------------------------------------------------ period chooser

    void periodDialogLabelsShowTheReferenceDate()
    {
        // A month and a day below ten show the padding: the date and the month have two digits in
        // every label.
        PeriodSelectionDialog dialog(QDate(2031, 3, 7));
        QCOMPARE(dialog.windowTitle(), QString("기간 선택"));
        QCOMPARE(dialog.size(), QSize(350, 280));
        QCOMPARE(dialog.r_date->text(), QString("선택된 날짜 (2031-03-07)"));
        QCOMPARE(dialog.r_month->text(), QString("선택된 월 (2031년 03월) 전체"));
        QCOMPARE(dialog.r_year->text(), QString("선택된 연도 (2031년) 전체"));
        QCOMPARE(dialog.r_all->text(), QString("모든 기간 (전체 기록)"));
        // The month is the choice before the user touches anything, and selected_mode agrees with
        // the checked button from the start.
        QVERIFY(dialog.r_month->isChecked());
        QCOMPARE(dialog.selected_mode, QString("month"));
    }

    void periodDialogReturnsTheCheckedMode_data()
    {
        QTest::addColumn<QString>("check"); // empty: press 확인 at once
        QTest::addColumn<QString>("mode");
        QTest::newRow("at once") << "" << "month";
        QTest::newRow("date") << "r_date" << "date";
        QTest::newRow("year") << "r_year" << "year";
        QTest::newRow("all") << "r_all" << "all";
    }

    void periodDialogReturnsTheCheckedMode()
    {
        QFETCH(QString, check);
        QFETCH(QString, mode);
        PeriodSelectionDialog dialog(QDate(2024, 3, 7), nullptr, "통계 기간 선택");
        QRadioButton* radios[] = {dialog.r_date, dialog.r_month, dialog.r_year, dialog.r_all};
        // An empty check matches no button's name, so the first row clicks none and leaves the
        // month that was checked at the beginning.
        for (QRadioButton* r : radios) {
            if (check == radio_name(dialog, r))
                r->click();
        }
        // Each checked button adds one. A sum of 1 shows that a click has cleared the month, and
        // that no two periods are ever chosen together in these rows.
        int checked = 0;
        for (QRadioButton* r : radios)
            checked += r->isChecked();
        QCOMPARE(checked, 1);
        button(dialog, "확인")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.selected_mode, mode);
    }

    // The statistics are not asked about a summary page; an export is, and
    // the box is ticked for a month or longer and cleared for a day, until
    // the user ticks or clears it: from then on it keeps their choice.
    void periodDialogOffersTheSummaryPageForAnExport_data()
    {
        QTest::addColumn<QStringList>("clicks"); // radio names, or "box"
        QTest::addColumn<bool>("chosen");
        QTest::newRow("a month at once") << QStringList{} << true;
        QTest::newRow("a day") << QStringList{"r_date"} << false;
        QTest::newRow("a day, then a year") << QStringList{"r_date", "r_year"} << true;
        QTest::newRow("all time") << QStringList{"r_all"} << true;
        // The box starts ticked for the month, so the click clears it. That makes it the user's
        // choice, and changing to the year must not tick it again.
        QTest::newRow("cleared, then a year") << QStringList{"box", "r_year"} << false;
        // The day clears the box first, and the user's click then ticks it. The next row goes on
        // to a month and back to a day, and the box keeps its tick although a day alone would
        // clear it.
        QTest::newRow("ticked for a day") << QStringList{"r_date", "box"} << true;
        QTest::newRow("ticked for a day, then a month, then a day")
            << QStringList{"r_date", "box", "r_month", "r_date"} << true;
    }
    void periodDialogOffersTheSummaryPageForAnExport()
    {
        QFETCH(QStringList, clicks);
        QFETCH(bool, chosen);
        // Without the fourth argument there is no box: the pointer is null and no check box exists
        // anywhere in the dialog.
        PeriodSelectionDialog statistics(QDate(2024, 3, 7), nullptr, "통계 기간 선택");
        QVERIFY(statistics.summary_page == nullptr);
        QVERIFY(statistics.findChildren<QCheckBox*>().isEmpty());

        PeriodSelectionDialog dialog(QDate(2024, 3, 7), nullptr, "PDF 내보내기 설정", true);
        QVERIFY(dialog.summary_page);
        QCOMPARE(dialog.summary_page->text(), QString("요약 페이지 넣기"));
        // The box has a line of its own below the periods.
        QVERIFY(dialog.height() > statistics.height());
        // Plays the clicks in the order given, since the outcome depends on whether the box or a
        // period came first.
        for (const QString& click : clicks) {
            if (click == "box") {
                dialog.summary_page->click();
                continue;
            }
            for (QRadioButton* r : {dialog.r_date, dialog.r_month, dialog.r_year, dialog.r_all}) {
                if (click == radio_name(dialog, r))
                    r->click();
            }
        }
        QCOMPARE(dialog.summary_page->isChecked(), chosen);
        // summary_page_chosen is read after the dialog has been accepted, as the export would read
        // it.
        button(dialog, "확인")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.summary_page_chosen, chosen);
    }

    // The year is checked but not confirmed, so selected_mode must still say month: the checked
    // button counts only once the dialog is accepted.
    void periodDialogCancelRejects()
    {
        PeriodSelectionDialog dialog(QDate(2024, 3, 7));
        dialog.r_year->setChecked(true);
        // Shown first, because a dialog that was never visible would pass the check for being
        // closed.
        dialog.show();
        button(dialog, "취소")->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.selected_mode, QString("month"));
    }

    // ---------------------------------------------------------- statistics

    void statisticsRankStablyWithMedals()
    {
        // Met as A, B, C, D with counts 3, 5, 5, 1.
        const MoodCounts low = {{"슬픈", 3}, {"피곤한", 5}, {"외로운", 5}, {"화나는", 1}};
        // The low words come second and the high ones third, and they fill boxes 0 and 1 in that
        // order. The two words counted 5 times keep the order in which they were met, ahead of the
        // 3 and the 1.
        StatisticsDialog dialog("제목", low, {});
        const ShownStatistics shown = capture(dialog);
        QCOMPARE(shown.window_title, QString("감정 통계"));
        QCOMPARE(dialog.size(), QSize(550, 600));
        QCOMPARE(shown.box_titles, (QStringList{"😟 기운이 떨어질 때", "😀 기운이 차오를 때"}));

        const QList<StatRow>& rows = shown.boxes[0];
        QCOMPARE(rows.size(), 4);
        const QStringList marks = {"🥇", "🥈", "🥉", "4."};
        const QStringList words = {"피곤한", "외로운", "슬픈", "화나는"};
        const QStringList counts = {"5회", "5회", "3회", "1회"};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(rows[i].mark, marks[i]);
            QCOMPARE(rows[i].word, words[i]);
            QCOMPARE(rows[i].count, counts[i]);
            // Tested as a flag because an alignment can carry a vertical part as well.
            QVERIFY(rows[i].count_alignment & Qt::AlignRight);
        }
        // An empty list leaves a single label in the box and no rows.
        QCOMPARE(shown.box_texts[1], QString("기록 없음"));
        QVERIFY(shown.boxes[1].isEmpty());
    }

    // All five words have the same count, so the ranking can only be the order in which they were
    // met. The bold, larger mark belongs to the first three places and not to higher counts: the
    // fourth row looks plain although its count equals the first's.
    void topThreeStandOutEvenOnEqualCounts()
    {
        const MoodCounts high = {{"기쁜", 2}, {"행복한", 2}, {"설레는", 2}, {"차분한", 2}, {"우주최강", 2}};
        StatisticsDialog dialog("제목", {}, high);
        const QList<StatRow> rows = capture(dialog).boxes[1];
        QCOMPARE(rows.size(), 5);
        QStringList words;
        for (const StatRow& row : rows)
            words << row.word;
        QCOMPARE(words, (QStringList{"기쁜", "행복한", "설레는", "차분한", "우주최강"}));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(rows[i].look, QString("#333333 14px bold"));
        QCOMPARE(rows[3].look, QString("#555555 13px"));
        QCOMPARE(rows[4].mark, QString("5."));
    }

    // Words outside the two vocabularies (only another tool writes them)
    // are shown up to a screenful, the most frequent first; the
    // vocabulary's words always; the words shown are ranked among
    // themselves; and a quiet line says how many were left out.
    void vocabularyAndAScreenfulOfOtherWords()
    {
        // 46 words here are outside the vocabulary: this one and the 45 below, counted from 100
        // down to 56. Twenty are shown, which leaves the 26 in the line under the rows, and 슬픈
        // from the vocabulary makes 21 rows in all.
        MoodCounts many = {{"<b>굵게</b>", 200}};
        for (int i = 0; i < 45; ++i)
            many.append({QString("단어%1").arg(i), 100 - i});
        many.append({"슬픈", 1});
        StatisticsDialog dialog("제목", many, {});
        const ShownStatistics shown = capture(dialog);
        const QList<StatRow>& rows = shown.boxes[0];
        QCOMPARE(rows.size(), 21);
        QCOMPARE(rows[0].mark, QString("🥇"));
        QCOMPARE(rows[0].word, QString("<b>굵게</b>"));
        QCOMPARE(rows[19].mark, QString("20."));
        // The first place belongs to the word counted 200 times, so the twentieth is 단어18 and not
        // 단어19.
        QCOMPARE(rows[19].word, QString("단어18"));
        QCOMPARE(rows[20].mark, QString("21."));
        // With a count of 1 it would be 47th among all the words. It is numbered 21 because only
        // the words shown are ranked.
        QCOMPARE(rows[20].word, QString("슬픈"));
        QCOMPARE(rows[20].count, QString("1회"));
        QCOMPARE(shown.box_texts[0], QString("그 밖의 단어 26개는 표시하지 않았습니다."));
        // The words come from the diary and may contain markup, so the label has to show the tags
        // as characters and not obey them.
        for (const QLabel* label : dialog.findChildren<QLabel*>()) {
            if (label->text() == "<b>굵게</b>")
                QCOMPARE(label->textFormat(), Qt::PlainText);
        }
    }

    void otherWordsStayBounded_data()
    {
        QTest::addColumn<int>("others");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("line");
        // The 22 rows are 20 other words and the two from the vocabulary, 기쁜 and 행복한. The line
        // appears only from the 21st other word on, and for 50,000 it counts 50,000 less 20.
        QTest::newRow("a screenful, all shown") << 20 << 22 << "";
        QTest::newRow("one more than a screenful") << 21 << 22 << "그 밖의 단어 1개는 표시하지 않았습니다.";
        QTest::newRow("tens of thousands") << 50'000 << 22 << "그 밖의 단어 49980개는 표시하지 않았습니다.";
    }

    void otherWordsStayBounded()
    {
        QFETCH(int, others);
        QFETCH(int, rows);
        QFETCH(QString, line);
        MoodCounts high = {{"기쁜", 3}};
        // The counts run from 1 to 5 over and over, so the most frequent words are spread over the
        // whole list and have to be picked out of it.
        for (int i = 0; i < others; ++i)
            high.append({QString("낱말%1").arg(i), 1 + i % 5});
        high.append({"행복한", 1});
        StatisticsDialog dialog("제목", {}, high);
        const ShownStatistics shown = capture(dialog);
        QCOMPARE(shown.boxes[1].size(), rows);
        QCOMPARE(shown.box_texts[1], line);
        // Twenty-two rows of three labels make 66, and the headings add a few. The limit of 100
        // proves that no labels are made for the words left out, however many there are.
        QVERIFY(dialog.findChildren<QLabel*>().size() < 100);
    }

    void statisticsTitleFollowsTheMode_data()
    {
        QTest::addColumn<QString>("radio");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("low_words");

        // Only the note of the 7th counts, and its two words, once each, stay in the order in
        // which the note lists them.
        QTest::newRow("date") << "r_date" << QDate(2024, 3, 7) << "📊 2024-03-07 감정 통계"
                              << QStringList{"피곤한", "슬픈"};
        // In March 슬픈 occurs twice and 피곤한 once, so the order turns round compared with the day
        // alone.
        QTest::newRow("month below ten") << "r_month" << QDate(2024, 3, 7)
                                         << "📊 2024년 03월 감정 통계" << QStringList{"슬픈", "피곤한"};
        QTest::newRow("december") << "r_month" << QDate(2024, 12, 1) << "📊 2024년 12월 감정 통계"
                                  << QStringList{"외로운"};
        QTest::newRow("year") << "r_year" << QDate(2024, 3, 7) << "📊 2024년 전체 감정 통계"
                              << QStringList{"슬픈", "피곤한", "외로운"};
        // 슬픈 leads with 3. The other three occur once each and follow the dates of their notes, so
        // 화나는 from 2023 comes before the words of 2024.
        QTest::newRow("all") << "r_all" << QDate(2024, 3, 7) << "📊 전체 기간 감정 통계"
                             << QStringList{"슬픈", "화나는", "피곤한", "외로운"};
    }

    void statisticsTitleFollowsTheMode()
    {
        QFETCH(QString, radio);
        QFETCH(QDate, date);
        QFETCH(QString, title);
        QFETCH(QStringList, low_words);
        {
            DatabaseManager db(path);
            db.add_user("아이");
            save_over(db, 1, "2024-03-01", "", "", "", "", {"슬픈"}, {"기쁜"}, std::nullopt);
            save_over(db, 1, "2024-03-07", "", "", "", "", {"피곤한", "슬픈"}, {}, std::nullopt);
            save_over(db, 1, "2024-12-25", "", "", "", "", {"외로운"}, {}, std::nullopt);
            // Saved last but dated earliest, so the order expected for all time can come only from
            // the dates and not from the order of saving.
            save_over(db, 1, "2023-05-05", "", "", "", "", {"슬픈", "화나는"}, {}, std::nullopt);
        }
        DiaryWindow app(path);
        // The chooser takes its reference day from the form, so the form has to be on the row's
        // date first.
        app.navigate_to(app.current_user(), date);

        std::optional<ShownStatistics> shown;
        // Called twice: for the period chooser, which is answered with the row's radio button, and
        // then for the statistics, which are only recorded. The type of the dialog tells the two
        // apart.
        fake->on_dialog = [&](QDialog& d) {
            if (auto* period = qobject_cast<PeriodSelectionDialog*>(&d)) {
                QRadioButton* pick = radio == "r_date"  ? period->r_date
                                     : radio == "r_year" ? period->r_year
                                     : radio == "r_all"  ? period->r_all
                                                         : period->r_month;
                pick->setChecked(true);
                period->on_accept();
                return period->result();
            }
            shown = capture(dynamic_cast<StatisticsDialog&>(d));
            return int(QDialog::Accepted);
        };
        app.show_statistics();
        QCOMPARE(fake->asked_titles, (QStringList{"통계 기간 선택", "감정 통계"}));
        // Still empty if the statistics never opened, so this has to be checked before shown is
        // read.
        QVERIFY(shown);
        QCOMPARE(shown->title, title);
        QStringList words;
        for (const StatRow& row : shown->boxes[0])
            words << row.word;
        QCOMPARE(words, low_words);
    }

    // A user without notes still gets the statistics with both boxes empty. No message takes their
    // place, unlike when no user is chosen.
    void statisticsWithoutNotesShowTwoEmptyBoxes()
    {
        {
            DatabaseManager db(path);
            db.add_user("아이");
        }
        DiaryWindow app(path);
        std::optional<ShownStatistics> shown;
        fake->on_dialog = [&](QDialog& d) {
            if (auto* period = qobject_cast<PeriodSelectionDialog*>(&d)) {
                // The chooser is accepted as it opens, so the period is the month.
                period->on_accept();
                return period->result();
            }
            shown = capture(dynamic_cast<StatisticsDialog&>(d));
            return int(QDialog::Accepted);
        };
        app.show_statistics();
        QVERIFY(shown);
        QCOMPARE(shown->box_texts, (QStringList{"기록 없음", "기록 없음"}));
        QVERIFY(fake->messages.isEmpty());
    }

    void statisticsNeedAUser_data()
    {
        QTest::addColumn<bool>("user_zero");
        QTest::newRow("no user") << false;
        // An id of 0 has to be put in by hand, as add_user() numbers from 1.
        QTest::newRow("user id 0 from another tool") << true;
    }

    void statisticsNeedAUser()
    {
        QFETCH(bool, user_zero);
        { DatabaseManager db(path); }
        // The tables are already there, made by the DatabaseManager that was opened and closed
        // just above, so the insert has somewhere to go.
        if (user_zero) {
            RawDb raw(path);
            QVERIFY(raw.exec("INSERT INTO users (id, name) VALUES (0, '영')"));
        }
        DiaryWindow app(path);
        // The window does hold user 0 in the second row. The warning must come all the same, so
        // the statistics treat an id of 0 like no user.
        QCOMPARE(app.current_user().has_value(), user_zero);
        app.show_statistics();
        QCOMPARE(fake->messages.size(), 1);
        QCOMPARE(fake->messages[0].icon, Prompts::Icon::Warning);
        QCOMPARE(fake->messages[0].title, QString("알림"));
        QCOMPARE(fake->messages[0].text, QString("사용자를 먼저 선택해주세요."));
        QVERIFY(fake->asked_titles.isEmpty());
    }

    // The chooser's title is the only one asked for: after a cancel the statistics do not open,
    // and no message explains why.
    void cancelledPeriodShowsNothing()
    {
        {
            DatabaseManager db(path);
            db.add_user("아이");
        }
        DiaryWindow app(path);
        app.show_statistics(); // the fake rejects every dialog
        QCOMPARE(fake->asked_titles, QStringList{"통계 기간 선택"});
        QVERIFY(fake->messages.isEmpty());
    }

    // ------------------------------------------------------- trend view

    // A step of the trend opens the days behind it, as a word's row does; the
    // day picked there opens its note in the window. By mouse and by keyboard.
    void trendStepOpensItsDays_data()
    {
        QTest::addColumn<QString>("radio");
        QTest::addColumn<bool>("by_keyboard");
        QTest::addColumn<QDate>("step_day"); // a day inside the step to open
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QDate>("opened");
        // In the year's trend a step is a month, so 1 March stands for the whole of March and
        // brings up all three notes. The one picked is the second in the list.
        QTest::newRow("a month of the year, clicked")
            << "r_year" << false << QDate(2024, 3, 1)
            << QStringList{"2024년 03월 04일", "2024년 03월 06일", "2024년 03월 12일"} << QDate(2024, 3, 6);
        // In the month's trend a step is a single day, so the list has one entry.
        QTest::newRow("a day of the month, by Enter")
            << "r_month" << true << QDate(2024, 3, 12) << QStringList{"2024년 03월 12일"} << QDate(2024, 3, 12);
    }

    void trendStepOpensItsDays()
    {
        QFETCH(QString, radio);
        QFETCH(bool, by_keyboard);
        QFETCH(QDate, step_day);
        QFETCH(QStringList, listed);
        QFETCH(QDate, opened);
        save_trend_notes();
        DiaryWindow app(path);
        // The 20th has no note. A form that stayed there would fail both the date and the text at
        // the end.
        app.navigate_to(app.current_user(), QDate(2024, 3, 20));

        QStringList shown_days;
        QString said;
        QString expected_said;
        QString spoken;
        // Answers three kinds of dialog: the period chooser, the statistics, and the list of days
        // that a step of the trend brings up. Each branch plays the user's part in its dialog, and
        // the values needed for the checks are kept in the locals above.
        fake->on_dialog = [&](QDialog& d) {
            if (auto* period = qobject_cast<PeriodSelectionDialog*>(&d)) {
                (radio == "r_year" ? period->r_year : period->r_month)->setChecked(true);
                period->on_accept();
                return period->result();
            }
            if (auto* days = qobject_cast<WordDaysDialog*>(&d)) {
                for (int i = 0; i < days->day_list()->count(); ++i)
                    shown_days << days->day_list()->item(i)->text();
                // The row is found from the expected list. If the dialog listed other days, the
                // comparison of shown_days would fail as well.
                days->day_list()->setCurrentRow(int(listed.indexOf(opened.toString("yyyy년 MM월 dd일"))));
                QTest::keyClick(days->day_list(), Qt::Key_Return);
                return days->result();
            }
            auto& stats = dynamic_cast<StatisticsDialog&>(d);
            stats.show();
            QTabBar* views = stats.view_switch();
            // Tab 0 is the ranking and tab 1 the trend. A real click on the tab is used here,
            // while the next test calls show_trend().
            QTest::mouseClick(views, Qt::LeftButton, {}, views->tabRect(1).center());
            TrendChart* chart = stats.trend_view()->chart();
            // Lets the newly shown view be laid out, so that the rectangles of the steps asked for
            // below are the final ones.
            QApplication::processEvents();
            int step = -1;
            // Finds the step by its range of days, both ends included, and not by a fixed number,
            // so the same code serves months and days.
            for (int i = 0; i < chart->trend().buckets.size(); ++i) {
                const TrendBucket& b = chart->trend().buckets.at(i);
                if (b.first <= step_day && step_day <= b.last)
                    step = i;
            }
            if (by_keyboard) {
                chart->setFocus();
                // Home goes to the first step, and each Right moves on by one. For 12 March in the
                // month's trend that is eleven times Right.
                QTest::keyClick(chart, Qt::Key_Home);
                for (int i = 0; i < step; ++i)
                    QTest::keyClick(chart, Qt::Key_Right);
                // The line of figures is read before Return, because Return opens the list of
                // days.
                said = stats.trend_view()->figures_line()->text();
                QTest::keyClick(chart, Qt::Key_Return);
            } else {
                const QPoint at = chart->bucket_rect(step).center().toPoint();
                // Pointing at the step is enough to fill the line of figures, and the click then
                // opens its days.
                QTest::mouseMove(chart, at);
                said = stats.trend_view()->figures_line()->text();
                QTest::mouseClick(chart, Qt::LeftButton, {}, at);
            }
            expected_said = trend_bucket_description(chart->trend(), step);
            spoken = chart->accessibleName();
            return stats.result();
        };
        app.show_statistics();
        QVERIFY(!said.isEmpty());
        QCOMPARE(said, expected_said);
        // A screen reader gets the same figures as the line on the screen, after the name of the
        // chart.
        QCOMPARE(spoken, "감정 흐름 그래프, " + said);
        QCOMPARE(shown_days, listed);
        QCOMPARE(app.current_date(), opened);
        QCOMPARE(app.emotion_text->toPlainText(), opened.toString("M월 d일의 기록"));
    }

    // A day of the month's calendar opens its note; a day without one does
    // nothing. The figures are also there as a table, read out as text.
    void trendCalendarAndTable()
    {
        save_trend_notes();
        DiaryWindow app(path);
        app.navigate_to(app.current_user(), QDate(2024, 3, 20));
        // The values start out as failures, so a callback that never reached the statistics could
        // not pass.
        bool without_note_stayed_open = false;
        int table_rows = -1;
        bool table_instead_of_chart = false;
        QString described;
        QStringList tab_names;
        fake->on_dialog = [&](QDialog& d) {
            if (auto* period = qobject_cast<PeriodSelectionDialog*>(&d)) {
                period->r_month->setChecked(true);
                period->on_accept();
                return period->result();
            }
            auto& stats = dynamic_cast<StatisticsDialog&>(d);
            stats.show();
            QAccessibleInterface* views = QAccessible::queryAccessibleInterface(stats.view_switch());
            // The tab bar can have other accessible children than its tabs, such as scroll
            // buttons, so only those with the role of a tab are named.
            for (int child = 0; child < views->childCount(); ++child) {
                if (views->child(child)->role() == QAccessible::PageTab)
                    tab_names << views->child(child)->text(QAccessible::Name);
            }
            stats.show_trend();
            MoodTrendView* view = stats.trend_view();
            QApplication::processEvents();

            view->table_toggle()->click();
            table_rows = view->table()->rowCount();
            // What a screen reader is given, not only what the widget holds.
            described = QAccessible::queryAccessibleInterface(view->chart())->text(QAccessible::Description);
            // Table and chart take turns: one click on the toggle shows the table and hides the
            // chart, and the click below brings the chart back.
            table_instead_of_chart = view->table()->isVisible() && !view->chart()->isVisible();
            view->table_toggle()->click();

            MoodCalendarView* calendar = view->calendar();
            calendar->ensurePolished();
            // The 5th has no note and is clicked first, while the dialog is still open to be
            // checked. The click on the 4th then chooses a date.
            QTest::mouseClick(calendar, Qt::LeftButton, {}, calendar->day_rect(QDate(2024, 3, 5)).center().toPoint());
            without_note_stayed_open = stats.isVisible() && !stats.chosen_date();
            QTest::mouseClick(calendar, Qt::LeftButton, {}, calendar->day_rect(QDate(2024, 3, 4)).center().toPoint());
            return stats.result();
        };
        app.show_statistics();
        // The views' names as spoken: without the emoji's character names.
        QCOMPARE(tab_names, (QStringList{"순위", "흐름"}));
        QVERIFY(without_note_stayed_open);
        QVERIFY(table_instead_of_chart);
        // March has 31 rows, and one more holds the totals.
        QCOMPARE(table_rows, 31 + 1);
        QVERIFY(described.startsWith("날짜\t기운이 떨어질 때\t기운이 차오를 때\t노트\n3월 1일\t0\t0\t0\n"));
        // The 4th has two falling words, one rising word and one note. With the 6th (0, 1, 1) and
        // the 12th (1, 1, 1) this adds up to the 3, 3, 3 of the last line.
        QVERIFY(described.contains("\n3월 4일\t2\t1\t1\n"));
        QVERIFY(described.endsWith("\n합계\t3\t3\t3"));
        QCOMPARE(app.current_date(), QDate(2024, 3, 4));
        QCOMPARE(app.emotion_text->toPlainText(), QString("3월 4일의 기록"));
    }

    // ------------------------------------------------------- guide, about

    void guideFollowsItsHeadingsAndNamesTheDiaryFile()
    {
        // The guide needs no user, so the window is opened on an empty diary.
        DiaryWindow app(path);
        QString text;
        bool read_only = false;
        QSize size;
        QSize min;
        QSize max;
        fake->on_dialog = [&](QDialog& d) {
            auto& help = dynamic_cast<HelpDialog&>(d);
            text = help.text_view->toPlainText();
            read_only = help.text_view->isReadOnly();
            size = help.size();
            min = help.minimumSize();
            max = help.maximumSize();
            return int(QDialog::Accepted);
        };
        app.show_help_guide();
        QCOMPARE(fake->asked_titles, QStringList{"도란일기 사용 설명서"});
        QVERIFY(read_only);
        QCOMPARE(size, QSize(600, 700));
        QVERIFY(max.width() > 600 && max.height() > 700 && min.width() < 600); // resizable

        // A blank line separates the sections, and the first line of each is its heading. A blank
        // line inside a section would therefore appear here as an extra heading.
        const QStringList sections = text.split("\n\n");
        QStringList headings;
        for (const QString& section : sections)
            headings << section.section('\n', 0, 0);
        QCOMPARE(headings, (QStringList{
                               "도란일기 사용 설명서",
                               "1. 시작하기: 누구의 기록인가요?",
                               "2. 마음 기록하기 (글쓰기)",
                               "3. 추억 남기기 (사진 추가)",
                               "4. 감정 단어 선택하기 (무드 체크)",
                               "5. 저장하기 (가장 중요!)",
                               "🌟 특별한 기능들",
                               "⚠️ [주의사항] 이 파일은 절대 지우지 마세요!",
                           }));
        // Each heading needs at least one line of text under it.
        for (const QString& section : sections)
            QVERIFY2(section.count('\n') >= 1, qPrintable(section));
        // The warning has to name the file the program really uses, so the name comes from the
        // constant and not from a second spelling.
        QVERIFY(sections.last().contains(QString("\"%1\"").arg(DB_FILENAME)));
        // A brace left in the text would be a placeholder that nobody filled in.
        QVERIFY(!text.contains('{'));
    }

    // The guide names every key the window answers to, as it writes them
    // ("Alt+←"), every entry of the File menu and every other menu by its
    // name, so that nothing the program does is left out of it.
    void guideNamesEveryKeyAndMenuEntry()
    {
        DiaryWindow app(path);
        QString text;
        fake->on_dialog = [&](QDialog& d) {
            text = dynamic_cast<HelpDialog&>(d).text_view->toPlainText();
            return int(QDialog::Accepted);
        };
        app.show_help_guide();
        QVERIFY(!text.isEmpty());

        QStringList keys;
        // The keys are gathered from the window's own actions, so a new shortcut that the guide
        // does not mention fails here without any change to the test.
        for (const QAction* action : app.findChildren<QAction*>()) {
            for (const QKeySequence& key : action->shortcuts())
                keys << key.toString(QKeySequence::PortableText)
                            .replace("Left", "←")
                            .replace("Right", "→");
        }
        // Two keys that must be there show that the list was really gathered and the arrows
        // replaced. An empty list would pass the loop below.
        QVERIFY(keys.contains("Ctrl+S"));
        QVERIFY(keys.contains("Alt+←"));
        for (const QString& key : keys)
            QVERIFY2(text.contains(key), qPrintable(key));

        // Counts the entries of the File menu that were compared. Had the menu been renamed, none
        // would be looked at and the loops would pass in silence, so the end of the test asks for
        // at least four.
        int entries = 0;
        for (const QAction* menu : app.menuBar()->actions()) {
            if (!menu->menu())
                continue;
            for (const QAction* entry : menu->menu()->actions()) {
                if (entry->isSeparator() || entry->text().isEmpty())
                    continue;
                // Only the File menu has to be described entry by entry. Help is left out
                // altogether, and any other menu has to appear by its name followed by 메뉴.
                if (menu->text() != "File")
                    continue;
                ++entries;
                QVERIFY2(text.contains(entry->text()), qPrintable(entry->text()));
            }
            if (menu->text() != "File" && menu->text() != "Help")
                QVERIFY2(text.contains(menu->text() + " 메뉴"), qPrintable(menu->text()));
        }
        QVERIFY(entries >= 4);
    }

    void aboutBoxIsFixedAndDatedByTheClock()
    {
        DiaryWindow app(path);
        QStringList labels;
        QSize min;
        QSize max;
        fake->on_dialog = [&](QDialog& d) {
            for (const QLabel* label : d.findChildren<QLabel*>())
                labels << label->text();
            min = d.minimumSize();
            max = d.maximumSize();
            return int(QDialog::Accepted);
        };
        app.show_about();
        QCOMPARE(fake->asked_titles, QStringList{"프로그램 정보 (About)"});
        // The smallest and the largest size are the same, which is what keeps the user from
        // resizing the box.
        QCOMPARE(min, QSize(400, 600));
        QCOMPARE(max, QSize(400, 600));
        // The three labels are, in this order, the program with its version, the credits and the
        // rights notice. The checks below go by these positions.
        QCOMPARE(labels.size(), 3);
        QCOMPARE(labels[0], QString("도란일기 v1.0.0"));
        const QStringList credits = labels[1].split('\n');
        // Two pairs of a name and a contact, with an empty line between them.
        QCOMPARE(credits.size(), 5);
        QVERIFY(credits[0].startsWith("Design Director : "));
        QVERIFY(credits[1].startsWith("Contact : "));
        QVERIFY(credits[2].isEmpty());
        QVERIFY(credits[3].startsWith("Software Engineer : "));
        QVERIFY(credits[4].startsWith("Contact : "));
        QVERIFY(!labels[1].contains('{'));
        // The contact is the project's own, never an example address.
        QCOMPARE(credits[1], QString("Contact : %1").arg(DORAN_DESIGNER_CONTACT));
        QVERIFY(!labels[1].contains("example."));
        // The rights notice is the licence's: the program, the year and its
        // owners, the licence by name, no warranty, and where its text is.
        const QStringList rights = labels[2].split('\n');
        QCOMPARE(rights[0], QString("도란일기 (DoranDiary) ⓒ %1 %2").arg(QDate::currentDate().year()).arg(DORAN_RIGHTS_OWNERS));
        for (const char* part : {"GPL-3.0-or-later", "어떤 보증도 하지 않습니다", "COPYING",
                                 "/usr/share/common-licenses/GPL-3"})
            QVERIFY2(labels[2].contains(QString::fromUtf8(part)), part);
        QVERIFY(!labels[2].contains("All rights reserved"));
        QVERIFY(!labels[2].contains('{'));
        // The date is passed in here, which proves that the year follows the date given and is not
        // written into the text.
        QVERIFY(AboutDialog::rights_text(QDate(2041, 1, 1)).startsWith("도란일기 (DoranDiary) ⓒ 2041 "));
    }

private:
    // Three notes in March 2024, of which the 4th has two falling words.
    void save_trend_notes()
    {
        // For the first user of a new diary, so it has to be called before the window opens the
        // file, and only once per test.
        DatabaseManager db(path);
        db.add_user("아이");
        for (const auto& [date, low, high] : QList<std::tuple<QString, QStringList, QStringList>>{
                 {"2024-03-04", {"슬픈", "피곤한"}, {"기쁜"}},
                 {"2024-03-06", {}, {"행복한"}},
                 {"2024-03-12", {"화나는"}, {"설레는"}}}) {
            // The text is made from the note's own date, so a test can tell from the form which
            // day was opened: the note of 2024-03-04 reads "3월 4일의 기록".
            const QDate day = day_of(date);
            QVERIFY(save_over(db, 1, date, "", QString("%1월 %2일의 기록").arg(day.month()).arg(day.day()), "", "",
                              low, high, std::nullopt));
        }
    }

    // Gives a radio button the name of its member in the dialog, as the data rows write it. A
    // button that is none of the first three is taken for r_all.
    static QString radio_name(const PeriodSelectionDialog& dialog, const QRadioButton* r)
    {
        return r == dialog.r_date ? "r_date" : r == dialog.r_month ? "r_month" : r == dialog.r_year ? "r_year" : "r_all";
    }

    // Returns the first button below the parent with exactly this text. A missing one ends the
    // whole run through qFatal(), so callers can click the result without checking it, and the
    // return after it is never reached.
    static QPushButton* button(QWidget& parent, const QString& text)
    {
        for (QPushButton* b : parent.findChildren<QPushButton*>()) {
            if (b->text() == text)
                return b;
        }
        qFatal("no button %s", qPrintable(text));
        return nullptr;
    }

    // Kept for the whole run and removed with all the databases when the test object is destroyed.
    QTemporaryDir dir;
    QString path;
    int files = 0;
    // Set anew by init() and left dangling or replaced afterwards, so it is valid only while a
    // test runs.
    FakePrompts* fake = nullptr;
};

// Widgets need a QApplication, which this main function creates.
QTEST_MAIN(TestReviewDialogs)
#include "tst_review_dialogs.moc"
