// The light pastel look under a dark desktop theme: typed text and the
// calendar's day numbers keep their designed colours, and selected text
// stays readable on the design's pale pink.

#include "dialogs/calendar_dialog.h"
#include "support/diary_window.h"
#include "support/fake_prompts.h"
#include "support/widgets.h"
#include "uikit/light_look.h"

#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

// A dark desktop theme's palette, as the platform hands it to the program
// before the program says otherwise.
QPalette dark_desktop_palette()
{
    QPalette dark;
    // setColor() without a colour group fills the active, inactive and disabled groups alike, so a
    // widget in an unfocused window starts out dark as well. The placeholder colour is white with
    // alpha 0x80, about half transparent.
    const struct
    {
        QPalette::ColorRole role;
        QColor colour;
    } roles[] = {
        {QPalette::Window, QColor(0x35, 0x35, 0x35)},     {QPalette::WindowText, QColor(0xEE, 0xEE, 0xEC)},
        {QPalette::Base, QColor(0x2D, 0x2D, 0x2D)},       {QPalette::AlternateBase, QColor(0x3A, 0x3A, 0x3A)},
        {QPalette::Text, QColor(0xFF, 0xFF, 0xFF)},       {QPalette::Button, QColor(0x3C, 0x3C, 0x3C)},
        {QPalette::ButtonText, QColor(0xEE, 0xEE, 0xEC)}, {QPalette::Highlight, QColor(0x15, 0x53, 0x9E)},
        {QPalette::HighlightedText, QColor(0xFF, 0xFF, 0xFF)},
        {QPalette::PlaceholderText, QColor(0xFF, 0xFF, 0xFF, 0x80)},
    };
    for (const auto& r : roles)
        dark.setColor(r.role, r.colour);
    return dark;
}

// Turns one 8-bit sRGB channel into linear light between 0 and 1. Dark values up to 0.04045 follow
// a straight line, the rest a power curve: 0 gives 0, 255 gives 1, and 53 (0x35) gives about
// 0.036, far less than its fifth of the range.
double channel(double value)
{
    value /= 255.0;
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

// The three weights add up to 1, so black gives 0 and white gives 1. Alpha plays no part.
double luminance(const QColor& c)
{
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

// The contrast of two colours as the accessibility guidelines measure it,
// from 1:1 to 21:1.
double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // Taking the larger value on top makes the order of the arguments irrelevant. The 0.05 keeps
    // the divisor above zero: white on black is 1.05 / 0.05 = 21, and two equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The darkest pixel in `area`: where text is drawn, the text's own colour.
QColor darkest(const QImage& image, const QRect& area)
{
    // White is the lightest start, so an empty area answers white. The area has to lie inside the
    // image, since pixelColor() has no valid colour to give outside it.
    QColor found = Qt::white;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (luminance(c) < luminance(found))
                found = c;
        }
    }
    return found;
}

// The smallest rectangle around every pixel of `colour`.
QRect area_of(const QImage& image, const QColor& colour)
{
    // Starts as a null rectangle, which grows to the first match when united with it and stays
    // empty if nothing matches. Only exact matches count, yet the result also spans what lies
    // between them, such as letters drawn on a selection.
    QRect area;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == colour)
                area |= QRect(x, y, 1, 1);
        }
    }
    return area;
}

// Finds the day on the page the calendar shows, so callers first bring up its month. The rectangle
// is in viewport coordinates, which is why they grab the grid's viewport and not the whole grid.
QRect cell_rect(const CalendarDialog& dialog, QDate date)
{
    QTableView* grid = dialog.calendar->day_grid();
    for (int row = 1; row < grid->model()->rowCount(); ++row) {
        for (int column = 0; column < grid->model()->columnCount(); ++column) {
            if (dialog.calendar->date_of_cell(row, column) == date)
                // Inside the grid lines, which are drawn in a colour of their own.
                return grid->visualRect(grid->model()->index(row, column)).adjusted(2, 2, -2, -2);
        }
    }
    // Ends the program, so no return has to follow: a day that is not on the page is a mistake in
    // the test itself.
    qFatal("no cell for %s", qPrintable(date.toString()));
}

} // namespace

// The dark palette and the light look are put in place once for the whole run. Each test then
// builds its own windows on a database name of its own and judges the result by the widgets'
// palettes, by the pixels of a grabbed image, or by both.
class TestLightLook : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        use_program_fonts();
        // The desktop is dark before the program starts; the program then
        // puts its own look in place, as it does at start.
        QApplication::setPalette(dark_desktop_palette());
        use_light_look(*qApp);
    }

    // Qt Test calls init() and cleanup() around every data row as well as every plain test, so no
    // fake prompts stay installed between them.
    void init() { fake = FakePrompts::install(); }
    void cleanup() { Prompts::install(nullptr); }

    void typedTextKeepsItsDesignedColour()
    {
        DiaryWindow window(dir.filePath(QStringLiteral("typed.db")));
        window.emotion_text->setPlainText(QStringLiteral("오늘은 바다에 갔다 MMM"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.emotion_text->palette().color(QPalette::Text), QColor(Qt::black));
        QCOMPARE(window.emotion_text->palette().color(QPalette::Base), QColor(Qt::white));
        // The palette only says what should be drawn; the image shows what was. The darkest pixel
        // stands for the core of the strokes, as smoothed edges are lighter. A grey of #262626 has
        // a luminance of about 0.019 and still passes.
        const QImage shot = window.emotion_text->viewport()->grab().toImage();
        QVERIFY2(luminance(darkest(shot, shot.rect())) < 0.02, "typed text is drawn near black");
    }

    void calendarDayNumbersKeepTheirDesignedColours_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::newRow("Monday") << QDate(2024, 3, 11);
        QTest::newRow("Wednesday") << QDate(2024, 3, 13);
        QTest::newRow("Friday") << QDate(2024, 3, 15);
    }

    void calendarDayNumbersKeepTheirDesignedColours()
    {
        QFETCH(QDate, day);
        DatabaseManager db(dir.filePath(QStringLiteral("days.db")));
        CalendarDialog dialog(db, 1);
        // The 1st is selected so that none of the tested days is drawn on the selection colour.
        dialog.calendar->setSelectedDate(QDate(2024, 3, 1));
        dialog.calendar->setCurrentPage(2024, 3);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QImage shot = dialog.calendar->day_grid()->viewport()->grab().toImage();
        const QColor number = darkest(shot, cell_rect(dialog, day));
        // Against this near-white page colour, 12 leaves room for dark greys only: #333333 gives
        // about 12.2 and passes, #444444 does not.
        QVERIFY2(contrast(number, QColor(0xFD, 0xFB, 0xF7)) > 12,
                 qPrintable(QStringLiteral("day number drawn in %1").arg(number.name())));
    }

    // Selected text is drawn in the palette's highlighted-text colour on the
    // selection colour each style sheet gives.
    void selectedTextIsReadable_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("note editor") << QStringLiteral("editor");
        QTest::newRow("calendar's selected day") << QStringLiteral("calendar");
        QTest::newRow("calendar's year box") << QStringLiteral("year");
        QTest::newRow("name list") << QStringLiteral("names");
    }

    void selectedTextIsReadable()
    {
        QFETCH(QString, where);
        DiaryWindow window(dir.filePath(QStringLiteral("selected.db")));
        DatabaseManager db(dir.filePath(QStringLiteral("calendar.db")));
        CalendarDialog dialog(db, 1, &window);
        const QHash<QString, QWidget*> widgets = {
            {QStringLiteral("editor"), window.emotion_text},
            {QStringLiteral("calendar"), dialog.calendar->day_grid()},
            {QStringLiteral("year"), dialog.calendar->findChild<QSpinBox*>()},
            {QStringLiteral("names"), window.user_combo},
        };
        // An unknown name, or a calendar without a spin box, gives null and fails at the next
        // line.
        QWidget* widget = widgets.value(where);
        QVERIFY(widget);
        // The windows are never shown in this test. Style sheet colours reach a widget's palette
        // when it is polished, which otherwise waits for the first show.
        widget->ensurePolished();
        // Qt keeps separate colours for a window in use and one in the background, and a selection
        // stays visible in both.
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            const QColor background = widget->palette().color(group, QPalette::Highlight);
            const QColor text = widget->palette().color(group, QPalette::HighlightedText);
            QVERIFY2(contrast(background, text) >= 4.5,
                     qPrintable(QStringLiteral("%1 on %2: %3:1")
                                    .arg(text.name(), background.name())
                                    .arg(contrast(background, text), 0, 'f', 2)));
        }
    }

    // What the eye sees: the selected day and selected words, drawn.
    void selectedTextIsReadableOnScreen()
    {
        DiaryWindow window(dir.filePath(QStringLiteral("drawn.db")));
        window.emotion_text->setPlainText(QStringLiteral("바다 MMM"));
        window.emotion_text->selectAll();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.emotion_text->setFocus();
        const QImage editor = window.emotion_text->viewport()->grab().toImage();
        const QRect words = area_of(editor, SELECTION_BACKGROUND);
        // Without a drawn selection the rectangle is empty and its width 0, so this also proves
        // that the selection is there before the letters in it are measured.
        QVERIFY(words.width() > 20);
        const QColor letters = darkest(editor, words);
        QVERIFY2(contrast(letters, SELECTION_BACKGROUND) >= 4.5, qPrintable(letters.name()));

        DatabaseManager db(dir.filePath(QStringLiteral("drawn-calendar.db")));
        CalendarDialog dialog(db, 1);
        dialog.calendar->setSelectedDate(QDate(2024, 3, 13));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.calendar->day_grid()->setFocus();
        const QImage grid = dialog.calendar->day_grid()->viewport()->grab().toImage();
        const QRect cell = cell_rect(dialog, QDate(2024, 3, 13));
        // A pixel close to the cell's corner, away from the number in its middle, serves as the
        // background.
        const QColor background = grid.pixelColor(cell.topLeft() + QPoint(1, 1));
        // Equal colours have a contrast of 1, so the limit accepts a slight difference in shade.
        QVERIFY2(contrast(background, SELECTION_BACKGROUND) < 1.05, qPrintable(background.name()));
        const QColor number = darkest(grid, cell);
        QVERIFY2(contrast(number, background) >= 4.5, qPrintable(number.name()));
    }

private:
    // The folder and the databases in it are deleted together with the test object, after the last
    // test.
    QTemporaryDir dir;
    FakePrompts* fake = nullptr;
};

// Creates the application object that widgets need, then runs the slots. The moc include below is
// needed because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestLightLook)
#include "tst_light_look.moc"
