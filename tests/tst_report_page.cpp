/*
 * Fills a PDFReportWidget from notes through update_content() and checks what the page then shows:
 * date, names, texts, photo and mood buttons. Tests start from the plain note of note_on() and
 * change the fields they are about. Several update the same page twice, so that anything left over
 * from the first note is noticed. Where positions or colours matter, grab() comes first, because
 * it makes the page lay itself out and paint.
 */
#include "report/pdf_report_widget.h"
#include "store/moods.h"
#include "report/report_photo.h"
#include "support/images.h"
#include "support/widgets.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {

// A date that does not match the pattern, or does not exist, leaves note.date invalid while
// stored_date keeps the text as given; the tests of unreadable dates rely on this. Photo and mood
// words stay unset, which makes this also the note for checking that a page is cleared.
NoteData note_on(const QString& date)
{
    NoteData note;
    note.date = QDate::fromString(date, QStringLiteral("yyyy-MM-dd"));
    note.stored_date = date;
    note.observer = QStringLiteral("엄마");
    note.emotion = QStringLiteral("즐거웠다");
    note.growth = QStringLiteral("일찍 자기");
    note.learning = QStringLiteral("덧셈");
    return note;
}

// The colour just inside a button's left edge, past its border, as painted.
QColor painted_fill(PDFReportWidget& page, const QImage& grab, QPushButton* btn)
{
    // Six pixels in lies beyond the widest border, two pixels, of a chosen button. The point is in
    // the page's coordinates, so `grab` must show the whole page at one image pixel per widget
    // pixel.
    const QPoint at = btn->mapTo(&page, QPoint(6, btn->height() / 2));
    return grab.pixelColor(at);
}

} // namespace

class TestReportPage : public QObject
{
    Q_OBJECT

private slots:
    // Runs before any page is built, since the checks on word widths and letter sizes depend on
    // the fonts in use.
    void initTestCase() { use_program_fonts(); }

    void dateHeaderNamesTheWeekday_data()
    {
        // Month and day lose their leading zeros: 01-05 becomes 1월 5일. Sunday is day 7 in QDate,
        // not 0, so a weekday table indexed one off would show up in the second row.
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("shown");
        QTest::newRow("monday 5 january") << "2026-01-05" << "2026년 1월 5일 (월)";
        QTest::newRow("sunday, last of the year") << "2023-12-31" << "2023년 12월 31일 (일)";
        QTest::newRow("saturday, leap day") << "2020-02-29" << "2020년 2월 29일 (토)";
    }
    void dateHeaderNamesTheWeekday()
    {
        QFETCH(QString, date);
        QFETCH(QString, shown);
        PDFReportWidget page;
        page.update_content(note_on(date), QStringLiteral("민지"));
        QCOMPARE(page.date_label()->text(), shown);
        QCOMPARE(page.user_label()->text(), QStringLiteral("사용자: 민지"));
    }

    void emptyObserverIsUnassigned()
    {
        PDFReportWidget page;
        page.update_content(note_on(QStringLiteral("2026-01-05")), QStringLiteral("민지"));
        QCOMPARE(page.obs_label()->text(), QStringLiteral("관찰자: 엄마"));
        NoteData anonymous = note_on(QStringLiteral("2026-01-06"));
        anonymous.observer.clear();
        // Updating the same page again shows that the earlier observer is replaced, not merely
        // that an empty label starts out right.
        page.update_content(anonymous, QStringLiteral("민지"));
        QCOMPARE(page.obs_label()->text(), QStringLiteral("관찰자: 미지정"));
    }

    void unreadableDateIsAnErrorAndChangesNothing_data()
    {
        // The first row has the right form but an impossible month, the second a real day with the
        // wrong separators, the third nothing at all.
        QTest::addColumn<QString>("date");
        QTest::newRow("no such month") << "2026-13-05";
        QTest::newRow("slashes") << "2026/01/05";
        QTest::newRow("empty") << "";
    }
    void unreadableDateIsAnErrorAndChangesNothing()
    {
        QFETCH(QString, date);
        PDFReportWidget page;
        page.update_content(note_on(QStringLiteral("2026-01-05")), QStringLiteral("민지"));
        NoteData bad = note_on(date);
        // A different text from the first note's, so that a page half updated before the error is
        // caught: the date has to be checked before any label is written.
        bad.emotion = QStringLiteral("다른 글");
        bool thrown = false;
        try {
            page.update_content(bad, QStringLiteral("민지"));
        } catch (const ReportError& e) {
            thrown = true;
            // The message must name the date as the trouble, not just report some failure.
            QVERIFY(e.message().contains(QStringLiteral("날짜")));
        }
        // Without this flag, an update that silently ignored the bad note would pass the checks
        // below.
        QVERIFY(thrown);
        QCOMPARE(page.date_label()->text(), QStringLiteral("2026년 1월 5일 (월)"));
        QCOMPARE(page.t_emo()->text(), QStringLiteral("즐거웠다"));
    }

    void photoFitsItsBox_data()
    {
        // The expected sizes are those of a box of 380 by 280 with the proportions kept, the
        // smaller of the two ratios deciding. For 200 x 100 that is min(1.9, 2.8) = 1.9, giving
        // 380 x 190; for 1024 x 768 the height decides, 280 / 768, and the width comes to 373; for
        // 100 x 400 the factor 0.7 gives 70 x 280.
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<QSize>("shown");
        QTest::newRow("small, enlarged") << QSize(200, 100) << QSize(380, 190);
        QTest::newRow("large landscape") << QSize(1024, 768) << QSize(373, 280);
        QTest::newRow("tall") << QSize(100, 400) << QSize(70, 280);
    }
    void photoFitsItsBox()
    {
        QFETCH(QSize, stored);
        QFETCH(QSize, shown);
        PDFReportWidget page;
        NoteData note = note_on(QStringLiteral("2026-01-05"));
        note.photo_data = encoded(gradient_photo(stored.width(), stored.height()), "PNG");
        page.update_content(note, QStringLiteral("민지"));
        QCOMPARE(page.t_photo()->pixmap().size(), shown);
        QVERIFY(page.t_photo()->text().isEmpty());
        // Print works from the stored pixels, not the reduced picture.
        QCOMPARE(page.t_photo()->stored_image().size(), stored);
        page.grab();
        // picture_rect() is in the photo label's coordinates, so it is moved by the label's place
        // on the page before it is compared with the group box.
        const QRect on_page = page.t_photo()->picture_rect().translated(page.t_photo()->mapTo(&page, QPoint(0, 0)));
        QCOMPARE(on_page.size(), shown);
        QVERIFY(page.g_photo()->geometry().contains(on_page));
    }

    void noPhotoRightAfterAPhoto()
    {
        PDFReportWidget page;
        NoteData with_photo = note_on(QStringLiteral("2026-01-05"));
        with_photo.photo_data = encoded(gradient_photo(300, 200), "PNG");
        page.update_content(with_photo, QStringLiteral("민지"));
        QVERIFY(!page.t_photo()->pixmap().isNull());

        // The second note has no photo, so the picture, the stored image and its rectangle from
        // the first must all go, and the placeholder text must come back.
        page.update_content(note_on(QStringLiteral("2026-01-06")), QStringLiteral("민지"));
        QVERIFY(page.t_photo()->pixmap().isNull());
        QCOMPARE(page.t_photo()->text(), QStringLiteral("사진 없음"));
        QVERIFY(page.t_photo()->stored_image().isNull());
        QVERIFY(page.t_photo()->picture_rect().isEmpty());
    }

    void damagedPhotoSaysSo()
    {
        PDFReportWidget page;
        NoteData note = note_on(QStringLiteral("2026-01-05"));
        // Fifteen bytes that begin like a PNG and then stop making sense: not empty, so the page
        // must tell a damaged photo from a missing one and show a different text.
        note.photo_data = QByteArray("\x89PNG not really", 15);
        page.update_content(note, QStringLiteral("민지"));
        QVERIFY(page.t_photo()->pixmap().isNull());
        QCOMPARE(page.t_photo()->text(), QStringLiteral("사진을 읽을 수 없습니다"));
        QVERIFY(page.t_photo()->stored_image().isNull());
    }

    void moodWordsHighlightedAndReset()
    {
        PDFReportWidget page;
        QCOMPARE(page.low_buttons().size(), 20);
        QCOMPARE(page.high_buttons().size(), 20);
        NoteData note = note_on(QStringLiteral("2026-01-05"));
        // A word that no button carries, and the empty string among the high moods, must be passed
        // over without an error and without checking any other button.
        note.mood_low = {QStringLiteral("슬픈"), QStringLiteral("없는말"), QStringLiteral("피곤한")};
        note.mood_high = {QStringLiteral("기쁜"), QString()};
        page.update_content(note, QStringLiteral("민지"));
        QCOMPARE(checked_texts(page.low_buttons()), (QStringList{QStringLiteral("슬픈"), QStringLiteral("피곤한")}));
        QCOMPARE(checked_texts(page.high_buttons()), QStringList{QStringLiteral("기쁜")});

        // The highlight is the style sheet's [checked="true"] rule, which only
        // takes effect when the button is polished again.
        QImage grab = page.grab().toImage();
        // Each group has its own highlight colour; the third check makes sure that a button not
        // chosen stays white.
        QCOMPARE(painted_fill(page, grab, button_for(page.low_buttons(), QStringLiteral("슬픈"))), QColor("#FFDAC1"));
        QCOMPARE(painted_fill(page, grab, button_for(page.high_buttons(), QStringLiteral("기쁜"))), QColor("#E2F0CB"));
        QCOMPARE(painted_fill(page, grab, button_for(page.low_buttons(), QStringLiteral("답답한"))), QColor("#FFFFFF"));

        page.update_content(note_on(QStringLiteral("2026-01-06")), QStringLiteral("민지"));
        QVERIFY(checked_texts(page.low_buttons() + page.high_buttons()).isEmpty());
        // The earlier image is a copy of the old painting, so the page has to be grabbed again to
        // see whether the highlight has gone from the screen as well as from the checked state.
        grab = page.grab().toImage();
        QCOMPARE(painted_fill(page, grab, button_for(page.low_buttons(), QStringLiteral("슬픈"))), QColor("#FFFFFF"));
        QCOMPARE(painted_fill(page, grab, button_for(page.high_buttons(), QStringLiteral("기쁜"))), QColor("#FFFFFF"));
    }

    // Every word of both vocabularies stays inside its button and clear of
    // its border, chosen (in bold, inside a border of 2 pixels) or not, at
    // the size the page is written into the PDF: one pixel of the page's
    // picture is one of the PDF.
    void everyMoodWordStaysInsideItsButton_data()
    {
        QTest::addColumn<bool>("chosen");
        QTest::newRow("chosen") << true;
        QTest::newRow("not chosen") << false;
    }

    void everyMoodWordStaysInsideItsButton()
    {
        QFETCH(bool, chosen);
        PDFReportWidget page;
        NoteData note = note_on(QStringLiteral("2026-01-05"));
        if (chosen) {
            // Choosing both whole vocabularies means every button must end up checked, which also
            // fails if a button carries a word that its list lacks.
            note.mood_low = MOODS_LOW;
            note.mood_high = MOODS_HIGH;
        }
        page.update_content(note, QStringLiteral("민지"));
        const int border = chosen ? 2 : 1;
        for (QPushButton* btn : page.low_buttons() + page.high_buttons()) {
            QCOMPARE(btn->isChecked(), chosen);
            // The size stays fixed even for the longest word, so a word has to fit the button and
            // never stretches it.
            QCOMPARE(btn->size(), QSize(85, 35));
            const QString outside = word_outside_its_button(btn, border);
            QVERIFY2(outside.isEmpty(), qPrintable(outside));
        }
        // Words that fit keep the page's size of letters.
        const QPushButton* short_word = button_for(page.low_buttons(), QStringLiteral("슬픈"));
        QCOMPARE(short_word->font().pixelSize(), 13);
    }

    void textShownAsWritten()
    {
        PDFReportWidget page;
        NoteData note = note_on(QStringLiteral("2026-01-05"));
        // The two tags make up seven characters, which is the extra width that the check below
        // looks for.
        note.emotion = QStringLiteral("<b>용기</b>를 냈다");
        page.update_content(note, QStringLiteral("민지"));
        page.grab();
        // Taken as rich text, the tags would vanish and the label would need
        // less room than the written characters take.
        QVERIFY(page.t_emo()->sizeHint().width()
                >= page.t_emo()->fontMetrics().horizontalAdvance(note.emotion));
    }

    void longTextKeepsEveryBoxInPlace()
    {
        PDFReportWidget page;
        page.update_content(note_on(QStringLiteral("2026-01-05")), QStringLiteral("민지"));
        // Positions are only final after the page has been laid out, so both notes are grabbed
        // before their geometry is read.
        page.grab();
        const QRect emotion_box = page.t_emo()->parentWidget()->geometry();
        const QRect photo_box = page.g_photo()->geometry();
        const QPoint first_mood = page.low_buttons().first()->mapTo(&page, QPoint(0, 0));

        NoteData long_note = note_on(QStringLiteral("2026-01-06"));
        // Two kinds of overlong text: 4200 characters with spaces, which can wrap and so press on
        // the height, and 400 letters without a break, which press on the width.
        long_note.emotion = QStringLiteral("오늘은 정말 긴 하루였다 ").repeated(300);
        long_note.learning = QString(400, QLatin1Char('W'));
        page.update_content(long_note, QStringLiteral("민지"));
        page.grab();
        // The page itself must not grow either, as its picture becomes the PDF page pixel for
        // pixel.
        QCOMPARE(page.size(), QSize(900, 1150));
        QCOMPARE(page.t_emo()->parentWidget()->geometry(), emotion_box);
        QCOMPARE(page.g_photo()->geometry(), photo_box);
        QCOMPARE(page.low_buttons().first()->mapTo(&page, QPoint(0, 0)), first_mood);
        // The text is cut off inside its box.
        QVERIFY(page.t_emo()->parentWidget()->rect().contains(page.t_emo()->geometry()));
    }
};

QTEST_MAIN(TestReportPage)
#include "tst_report_page.moc"
