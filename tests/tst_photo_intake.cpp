// The photo box: choosing, dropping, reducing, rotating and removing photos.

#include "photo/photo_processing.h"
#include "support/editor_fixture.h"
#include "support/files.h"
#include "support/images.h"
#include "support/raw_db.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace {

// What the box shows while it holds no photo. The tests compare it exactly, line break included,
// as a sign that the box is empty.
const QString PLACEHOLDER = QStringLiteral("사진을 드래그하거나\n클릭하세요");
const QString BAD_IMAGE = QStringLiteral("올바르지 않은 이미지 파일입니다.");

// A drag that enters the box and leaves again, as when the user moves on.
bool drag_is_accepted(QWidget* target, const QMimeData& mime)
{
    // sendEvent() delivers at once, so the events can live on the stack and the answer is ready
    // when it returns. The leave is a separate event and does not alter the answer stored in the
    // enter event.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(target, &leave);
    return enter.isAccepted();
}

// A drag that enters the box and is let go there.
void drag_and_drop(QWidget* target, const QMimeData& mime)
{
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    // A failed check returns from this helper before the drop is sent, since a real drag that was
    // refused would not end in a drop either. QVERIFY needs a function that returns void, which is
    // why this helper reports nothing to its caller.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
}

// Without a photo the result is the invalid size (-1, -1). Bytes that do not decode give (0, 0)
// instead, so a comparison with QSize() passes only when there is no photo at all.
QSize stored_size(const std::optional<QByteArray>& bytes)
{
    return bytes ? QImage::fromData(*bytes, "PNG").size() : QSize();
}

} // namespace

// Drives a real DiaryWindow and checks three places that must agree: the bytes the window holds,
// the label that shows them and the photo_data column after a save. Dialogs are answered through
// prompts, which takes its answers in advance and records the questions and messages for the
// checks.
class TestPhotoIntake : public EditorTestBase
{
    Q_OBJECT

private slots:
    void photo_is_reduced_and_stored_as_png_data();
    void photo_is_reduced_and_stored_as_png();
    void exif_rotated_jpeg_is_stored_upright_data();
    void exif_rotated_jpeg_is_stored_upright();
    void large_sources_data();
    void large_sources();
    void unreadable_image_leaves_the_form_unchanged_data();
    void unreadable_image_leaves_the_form_unchanged();
    void drag_is_tested_on_the_first_file_data();
    void drag_is_tested_on_the_first_file();
    void drop_takes_the_first_file();
    void press_on_the_box_data();
    void press_on_the_box();
    void context_menu_removes_the_photo_and_save_stores_null();
    void unsaved_photo_is_discarded_on_user_change();

private:
    // The caller owns the window, so it is destroyed when the test function ends and the next data
    // row starts with a new one.
    std::unique_ptr<DiaryWindow> window_with_user()
    {
        auto window = open_window();
        add_user(*window, *prompts, QStringLiteral("민지"));
        return window;
    }
};

void TestPhotoIntake::photo_is_reduced_and_stored_as_png_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<QSize>("thumbnail");
    // The stored photo must fit 1024 x 1024 and the thumbnail 200 x 150, both in proportion with
    // fractions cut off. For 900 x 2000 the stored width is 900 * 1024 / 2000 = 460.8, so 460, and
    // the thumbnail width is 460 * 150 / 1024 = 67.4, so 67. Only the thumbnail may grow: 40 x 30
    // is stored as it is but shown at 200 x 150.
    QTest::newRow("4:3 wider than 1024") << QSize(1600, 1200) << QSize(1024, 768) << QSize(200, 150);
    QTest::newRow("one pixel too wide") << QSize(1025, 100) << QSize(1024, 99) << QSize(200, 19);
    QTest::newRow("tall") << QSize(900, 2000) << QSize(460, 1024) << QSize(67, 150);
    QTest::newRow("exactly 1024 square") << QSize(1024, 1024) << QSize(1024, 1024) << QSize(150, 150);
    QTest::newRow("small, never enlarged") << QSize(40, 30) << QSize(40, 30) << QSize(200, 150);
}

void TestPhotoIntake::photo_is_reduced_and_stored_as_png()
{
    QFETCH(QSize, source);
    QFETCH(QSize, stored);
    QFETCH(QSize, thumbnail);
    auto window = window_with_user();
    const QString file = write_image(path(QStringLiteral("photo.jpg")), source.width(), source.height());

    window->process_photo_file(file);
    QVERIFY(prompts->messages.isEmpty());
    QVERIFY(window->current_photo_bytes());
    QVERIFY(is_png(*window->current_photo_bytes()));
    const QImage image = QImage::fromData(*window->current_photo_bytes(), "PNG");
    QCOMPARE(image.size(), stored);
    // The samples lie in the middle of each half, away from the colour edge that scaling blurs.
    // JPEG loses some colour, so near() is used instead of an exact comparison.
    QVERIFY(near(image.pixelColor(stored.width() / 4, stored.height() / 2), Qt::red));
    QVERIFY(near(image.pixelColor(stored.width() * 3 / 4, stored.height() / 2), Qt::blue));
    // The device-independent size leaves out the screen's pixel ratio, so the same numbers hold on
    // a high-density display.
    QCOMPARE(window->photo_label->pixmap().deviceIndependentSize().toSize(), thumbnail);
    QVERIFY(window->photo_label->text().isEmpty());

    window->save_data();
    RawDb raw(diary_path());
    QCOMPARE(raw.rows("SELECT photo_data FROM notes").at(0).at(0).toByteArray(), *window->current_photo_bytes());
}

void TestPhotoIntake::exif_rotated_jpeg_is_stored_upright_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<qint64>("whole_decode_bytes");
    QTest::addColumn<QSize>("stored");
    QTest::newRow("decoded whole") << QSize(400, 200) << DECODE_MEMORY_LIMIT << QSize(200, 400);
    // The source has 4.5 million pixels and so exceeds the limit even at one byte each. Turned
    // upright it is 1500 x 3000, and 1024 / 3000 of that is 512 x 1024.
    QTest::newRow("reduced while decoding") << QSize(3000, 1500) << qint64(4'000'000) << QSize(512, 1024);
}

void TestPhotoIntake::exif_rotated_jpeg_is_stored_upright()
{
    QFETCH(QSize, source);
    QFETCH(qint64, whole_decode_bytes);
    QFETCH(QSize, stored);
    // Orientation 6: the camera was turned a quarter clockwise, so the picture
    // must be turned clockwise to stand upright: its left half ends on top.
    const QString file = write_file(
        path(QStringLiteral("phone.jpg")),
        with_exif_orientation(encoded(two_colour_image(source.width(), source.height()), "JPEG"), 6));

    const PhotoReading photo = read_photo(file, whole_decode_bytes);
    QVERIFY(photo);
    const QImage image = QImage::fromData(photo->png_bytes, "PNG");
    QCOMPARE(image.size(), stored);
    // The source is red on the left and blue on the right, so a clockwise turn puts red on top. A
    // turn the other way would give the same size but fail here.
    QVERIFY(near(image.pixelColor(stored.width() / 2, stored.height() / 4), Qt::red));
    QVERIFY(near(image.pixelColor(stored.width() / 2, stored.height() * 3 / 4), Qt::blue));

    // process_photo_file() takes no limit, so only the row with the regular limit can be repeated
    // through the window. 200 x 400 fits the thumbnail box as 75 x 150.
    if (whole_decode_bytes == DECODE_MEMORY_LIMIT) {
        auto window = window_with_user();
        window->process_photo_file(file);
        QCOMPARE(stored_size(window->current_photo_bytes()), stored);
        QCOMPARE(window->photo_label->pixmap().deviceIndependentSize().toSize(), QSize(75, 150));
    }
}

void TestPhotoIntake::large_sources_data()
{
    // Large sources with a lowered limit for whole decoding, so that the
    // files stay small: JPEGs are reduced by the decoder, PNGs a band of rows
    // at a time, others decoded whole within the memory bound.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("stored"); // invalid: refused
    // All four formats must end at the same size, whichever way they are decoded: 2000 * 1024 /
    // 3000 = 682.7, cut to 682.
    QTest::newRow("jpeg") << QStringLiteral("big.jpg") << QByteArray("JPEG") << QSize(1024, 682);
    QTest::newRow("png") << QStringLiteral("big.png") << QByteArray("PNG") << QSize(1024, 682);
    QTest::newRow("bmp") << QStringLiteral("big.bmp") << QByteArray("BMP") << QSize(1024, 682);
    QTest::newRow("tiff") << QStringLiteral("big.tif") << QByteArray("TIFF") << QSize(1024, 682);
}

void TestPhotoIntake::large_sources()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, format);
    QFETCH(QSize, stored);
    const QString source = write_image(path(file), 3000, 2000, format.constData());
    // Six million pixels exceed this limit even at one byte each, so the paths for large files run
    // without a truly huge source.
    const PhotoReading photo = read_photo(source, 4'000'000);
    if (!stored.isValid()) {
        QVERIFY(!photo);
        return;
    }
    QVERIFY(photo);
    QCOMPARE(photo->image.size(), stored);
    QVERIFY(near(photo->image.pixelColor(200, 300), Qt::red));
    QVERIFY(near(photo->image.pixelColor(800, 300), Qt::blue));
}

void TestPhotoIntake::unreadable_image_leaves_the_form_unchanged_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content"); // empty with no name: the file does not exist
    QTest::newRow("text named .png") << QStringLiteral("note.png") << QByteArray("사진이 아닙니다");
    QTest::newRow("empty .jpg") << QStringLiteral("empty.jpg") << QByteArray();
    QTest::newRow("missing file") << QString() << QByteArray();
    // The first 33 bytes of a PNG are its signature and header, so a cut at 40 leaves a readable
    // size with no picture behind it. The refusal has to come from decoding, not from the header.
    QTest::newRow("truncated png")
        << QStringLiteral("cut.png") << encoded(two_colour_image(300, 300), "PNG").left(40);
    // Well-formed files of a few hundred bytes whose headers claim a huge picture.
    QTest::newRow("png claiming 60000 x 60000")
        << QStringLiteral("bomb.png") << file_bytes(test_data(QStringLiteral("claims_60000x60000.png")));
    // At four bytes a pixel this claims 1.6 GB, a number that still fits a signed 32-bit integer.
    // The 60000 x 60000 files claim 3.6 billion pixels, which does not fit, so the two sizes test
    // different arithmetic.
    QTest::newRow("png claiming 20000 x 20000")
        << QStringLiteral("bomb2.png") << file_bytes(test_data(QStringLiteral("claims_20000x20000.png")));
    QTest::newRow("jpeg claiming 60000 x 60000")
        << QStringLiteral("bomb.jpg") << file_bytes(test_data(QStringLiteral("claims_60000x60000.jpg")));
}

void TestPhotoIntake::unreadable_image_leaves_the_form_unchanged()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    auto window = window_with_user();
    // A good photo is loaded first, so that keeping the old photo can be told apart from clearing
    // the box.
    window->process_photo_file(write_image(path(QStringLiteral("good.png")), 320, 240, "PNG"));
    const std::optional<QByteArray> before = window->current_photo_bytes();
    QVERIFY(before);

    const QString target = path(file.isEmpty() ? QStringLiteral("nowhere.png") : file);
    if (!file.isEmpty())
        write_file(target, content);
    window->process_photo_file(target);

    // Exactly one message also shows that loading the good photo raised none.
    QCOMPARE(prompts->messages.size(), 1);
    QCOMPARE(prompts->messages[0].icon, Prompts::Icon::Warning);
    QCOMPARE(prompts->messages[0].title, QStringLiteral("오류"));
    QCOMPARE(prompts->messages[0].text, BAD_IMAGE);
    QCOMPARE(window->current_photo_bytes(), before);
    QCOMPARE(window->photo_label->pixmap().deviceIndependentSize().toSize(), QSize(200, 150));
}

void TestPhotoIntake::drag_is_tested_on_the_first_file_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("png") << QStringList{QStringLiteral("a.png")} << true;
    QTest::newRow("capital JPG") << QStringList{QStringLiteral("IMG_0001.JPG")} << true;
    QTest::newRow("jpeg") << QStringList{QStringLiteral("a.jpeg")} << true;
    QTest::newRow("bmp") << QStringList{QStringLiteral("a.Bmp")} << true;
    QTest::newRow("gif") << QStringList{QStringLiteral("a.gif")} << true;
    QTest::newRow("webp") << QStringList{QStringLiteral("a.webp")} << true;
    QTest::newRow("tif") << QStringList{QStringLiteral("scan.TIF")} << true;
    QTest::newRow("tiff") << QStringList{QStringLiteral("scan.tiff")} << true;
    QTest::newRow("heic from a phone") << QStringList{QStringLiteral("IMG_0001.HEIC")} << true;
    QTest::newRow("heif") << QStringList{QStringLiteral("a.heif")} << true;
    QTest::newRow("svg") << QStringList{QStringLiteral("a.svg")} << false;
    // Only the ending of the name counts, in any case of letters, and only for the first file. A
    // name without a dot has no ending, even if it reads "png".
    QTest::newRow("heic inside the name") << QStringList{QStringLiteral("a.heic.txt")} << false;
    QTest::newRow("image first") << QStringList{QStringLiteral("a.png"), QStringLiteral("b.gif")} << true;
    QTest::newRow("image later only") << QStringList{QStringLiteral("a.txt"), QStringLiteral("b.png")} << false;
    QTest::newRow("no extension") << QStringList{QStringLiteral("png")} << false;
    QTest::newRow("web address") << QStringList{QStringLiteral("https://example.org/a.png")} << false;
    QTest::newRow("text, no urls") << QStringList{} << false;
}

void TestPhotoIntake::drag_is_tested_on_the_first_file()
{
    QFETCH(QStringList, names);
    QFETCH(bool, accepted);
    auto window = window_with_user();
    QList<QUrl> urls;
    // The files are not written, so the answer to a drag must rest on the name alone.
    for (const QString& name : names)
        urls << (name.contains(QLatin1String("://")) ? QUrl(name) : QUrl::fromLocalFile(path(name)));
    QMimeData mime;
    // Plain text that reads like an image name must not be taken for a file.
    if (urls.isEmpty())
        mime.setText(QStringLiteral("a.png"));
    else
        mime.setUrls(urls);

    QCOMPARE(drag_is_accepted(window->photo_label, mime), accepted);
}

void TestPhotoIntake::drop_takes_the_first_file()
{
    auto window = window_with_user();
    QMimeData mime;
    // The two pictures have opposite shapes, so the stored size tells which was taken. The third
    // file is not written, and the lack of a message shows that it was not opened.
    mime.setUrls({QUrl::fromLocalFile(write_image(path(QStringLiteral("first.jpg")), 300, 100)),
                  QUrl::fromLocalFile(write_image(path(QStringLiteral("second.jpg")), 100, 300)),
                  QUrl::fromLocalFile(path(QStringLiteral("third.gif")))});
    drag_and_drop(window->photo_label, mime);
    QVERIFY(prompts->messages.isEmpty());
    QCOMPARE(stored_size(window->current_photo_bytes()), QSize(300, 100));

    // The drop itself does not test the name again; the decoder refuses.
    QMimeData fake;
    // The name passes the test on entering, so the bad content is found only after the drop. The
    // earlier photo must survive that.
    fake.setUrls({QUrl::fromLocalFile(write_file(path(QStringLiteral("fake.png")), "글자"))});
    drag_and_drop(window->photo_label, fake);
    QCOMPARE(prompts->messages.size(), 1);
    QCOMPARE(prompts->messages[0].text, BAD_IMAGE);
    QCOMPARE(stored_size(window->current_photo_bytes()), QSize(300, 100));
}

void TestPhotoIntake::press_on_the_box_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("answered"); // whether a file is chosen in the dialog
    QTest::addColumn<bool>("asks");
    QTest::newRow("left, file chosen") << Qt::LeftButton << true << true;
    QTest::newRow("left, cancelled") << Qt::LeftButton << false << true;
    // An answer waits in the queue here too, so a dialog opened by the wrong button would put a
    // photo in the box and be noticed. For the cancelled row the queue stays empty.
    QTest::newRow("right") << Qt::RightButton << true << false;
    QTest::newRow("middle") << Qt::MiddleButton << true << false;
}

void TestPhotoIntake::press_on_the_box()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, answered);
    QFETCH(bool, asks);
    auto window = window_with_user();
    if (answered)
        prompts->file_answers.enqueue(write_image(path(QStringLiteral("pick.bmp")), 640, 480, "BMP"));

    // Only a press is sent, without a release, so the dialog has to open on the press itself.
    QTest::mousePress(window->photo_label, button);
    QCOMPARE(prompts->asked_titles.contains(QStringLiteral("사진 선택")), asks);
    const bool taken = asks && answered;
    QCOMPARE(stored_size(window->current_photo_bytes()), taken ? QSize(640, 480) : QSize());
    QCOMPARE(window->photo_label->text(), taken ? QString() : PLACEHOLDER);
    QVERIFY(prompts->messages.isEmpty());
}

void TestPhotoIntake::context_menu_removes_the_photo_and_save_stores_null()
{
    auto window = window_with_user();
    window->process_photo_file(write_image(path(QStringLiteral("photo.jpg")), 800, 600));
    window->save_data();
    RawDb raw(diary_path());
    QVERIFY(!raw.rows("SELECT photo_data FROM notes").at(0).at(0).isNull());

    // Closing the menu without a choice keeps the photo.
    QContextMenuEvent menu_request(QContextMenuEvent::Mouse, QPoint(20, 20), window->photo_label->mapToGlobal(QPoint(20, 20)));
    // No menu choice is set yet, which stands for closing the menu. The same event object is sent
    // again for the later openings.
    QCoreApplication::sendEvent(window->photo_label, &menu_request);
    QCOMPARE(prompts->asked_titles.last(), QStringLiteral("사진 삭제"));
    QVERIFY(window->current_photo_bytes());

    // This choice stays set, so the last opening, on the empty box, picks removal again.
    prompts->menu_choice = QStringLiteral("사진 삭제");
    QCoreApplication::sendEvent(window->photo_label, &menu_request);
    QVERIFY(!window->current_photo_bytes());
    QVERIFY(window->photo_label->pixmap().isNull());
    QCOMPARE(window->photo_label->text(), PLACEHOLDER);

    // Saving without a photo must overwrite the stored bytes with NULL. If the save skipped an
    // empty photo, the old one would return when the note is next loaded.
    window->save_data();
    QVERIFY(raw.rows("SELECT photo_data FROM notes").at(0).at(0).isNull());

    // On the empty box the menu is offered too and leaves the box empty.
    QCoreApplication::sendEvent(window->photo_label, &menu_request);
    QCOMPARE(window->photo_label->text(), PLACEHOLDER);
}

void TestPhotoIntake::unsaved_photo_is_discarded_on_user_change()
{
    auto window = window_with_user();
    add_user(*window, *prompts, QStringLiteral("서준"));
    window->process_photo_file(write_image(path(QStringLiteral("photo.jpg")), 400, 300));
    prompts->choices.enqueue(QStringLiteral("저장 안 함"));
    // Leaving the second user with an unsaved photo raises the one question, answered by the
    // queued choice not to save. Going back afterwards shows that the photo was dropped and not
    // kept in the form for that user.
    window->user_combo->setCurrentIndex(0);
    QCOMPARE(prompts->questions.size(), 1);
    window->user_combo->setCurrentIndex(1);
    QVERIFY(!window->current_photo_bytes());
    QCOMPARE(window->photo_label->text(), PLACEHOLDER);
    // COUNT(*) gives one row even for an empty table, so reading the first cell is valid here.
    // Zero means that neither user got a note.
    QCOMPARE(RawDb(diary_path()).rows("SELECT COUNT(*) FROM notes").at(0).at(0).toInt(), 0);
}

// The tests use real widgets, which need a full QApplication.
QTEST_MAIN(TestPhotoIntake)
#include "tst_photo_intake.moc"
