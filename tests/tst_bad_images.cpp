// Images that are not what they seem, chosen in the file dialog or dropped
// onto the photo box: each comes in upright and at most 1024 a side, or is
// refused with the form left exactly as it was.
#include "support/diary_window.h"
#include "support/fake_prompts.h"
#include "support/files.h"
#include "support/images.h"
#include "support/large_images.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QUrl>
#include <QtTest>

#include <QImageWriter>
#include <QtEndian>

#include <cstdio>
#include <cstring>
#include <libheif/heif.h>
#include <sys/stat.h>

namespace {

// The exact wording each refused row expects, apart from the JPEG XL one, which has a text of its
// own.
const QString NOT_AN_IMAGE = QStringLiteral("올바르지 않은 이미지 파일입니다.");
// qRgb sets alpha to 255, so comparing a pixel with either colour also demands that it is opaque.
const QRgb RED = qRgb(255, 0, 0);
const QRgb BLUE = qRgb(0, 0, 255);

// A HEIC photo as a phone writes it, through libheif's own encoder, with
// the turn a phone held upright records in the container, of 8 bits a
// sample or of 10, as phones write their wide-range photos.
QByteArray make_heic(const QImage& picture, heif_orientation turn = heif_orientation_normal, int bits = 8)
{
    // Three bytes a pixel in the order R, G, B, with alpha dropped. Both branches below rely on
    // this layout: one copies whole rows of it, the other picks single samples at 3 * x + c.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    heif_context* context = heif_context_alloc();
    heif_image* image = nullptr;
    if (bits == 8) {
        heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
        heif_image_add_plane(image, heif_channel_interleaved, rgb.width(), rgb.height(), 8);
        int stride = 0;
        uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        // Copied row by row because QImage pads its lines to four bytes and libheif chooses its
        // own stride, so the two buffers need not line up as one block.
        for (int y = 0; y < rgb.height(); ++y)
            std::memcpy(plane + y * stride, rgb.constScanLine(y), size_t(rgb.width()) * 3);
    } else {
        // Deeper samples lie in planes of their own, two bytes each.
        heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB, heif_chroma_444, &image);
        const heif_channel channels[] = {heif_channel_R, heif_channel_G, heif_channel_B};
        for (int c = 0; c < 3; ++c) {
            heif_image_add_plane(image, channels[c], rgb.width(), rgb.height(), bits);
            int stride = 0;
            uint8_t* plane = heif_image_get_plane(image, channels[c], &stride);
            for (int y = 0; y < rgb.height(); ++y) {
                auto* line = reinterpret_cast<quint16*>(plane + y * stride);
                // Stretches 0..255 over the full range of the deeper sample. With 10 bits the top
                // value is 1023, so 255 becomes 255 * 1023 / 255 = 1023 and 128 becomes 513. The
                // product is taken before the division, since dividing first would leave only 0 or
                // 1.
                for (int x = 0; x < rgb.width(); ++x)
                    line[x] = quint16(rgb.constScanLine(y)[3 * x + c] * ((1 << bits) - 1) / 255);
            }
        }
    }
    heif_encoder* encoder = nullptr;
    // Without an encoder no HEIC case can be built, so the whole run stops here instead of going
    // on with an empty file that would pass for a refused image.
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code != heif_error_Ok)
        qFatal("libheif has no HEVC encoder");
    heif_encoder_set_lossy_quality(encoder, 95);
    // The allocator fills in the library's defaults, so only the orientation has to be set. The
    // samples are handed over as drawn, and the turn is left for the reader to apply.
    heif_encoding_options* options = heif_encoding_options_alloc();
    options->image_orientation = turn;
    heif_context_encode_image(context, image, encoder, options, nullptr);
    heif_encoding_options_free(options);
    heif_encoder_release(encoder);
    QByteArray bytes;
    heif_writer writer{};
    writer.writer_api_version = 1;
    // libheif takes a plain C function pointer, so the lambda captures nothing. The byte array to
    // fill travels through heif_context_write's last argument and comes back here as out. Each
    // call appends, so output delivered in several pieces would still end up whole.
    writer.write = [](heif_context*, const void* data, size_t size, void* out) {
        static_cast<QByteArray*>(out)->append(static_cast<const char*>(data), qsizetype(size));
        return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
    };
    heif_context_write(context, &writer, &bytes);
    heif_image_release(image);
    heif_context_free(context);
    return bytes;
}

// Writes the file of one case and returns its path. Broken and unusual files
// are the checked-in ones of tests/data (their README tells how each was
// made); the pictures that only need a size or a format are drawn here.
QString make_image(const QString& kind, const QString& folder)
{
    // Each case gets a folder of its own, so cases may share a file name such as bomb.jpg. The
    // folder is made even for the missing file, where only the file itself is absent.
    QDir().mkpath(folder);
    auto put = [&](const QString& name, const QByteArray& bytes) {
        return write_file(folder + QLatin1Char('/') + name, bytes);
    };
    // Under the name the case gives it, which may lie about what it holds.
    auto copy = [&](const char* data, const QString& name) {
        return copy_test_data(QString::fromLatin1(data), folder + QLatin1Char('/') + name);
    };
    if (kind == QLatin1String("empty"))
        return put(QStringLiteral("empty.png"), QByteArray());
    if (kind == QLatin1String("truncated png"))
        return copy("truncated.png", QStringLiteral("cut.png"));
    if (kind == QLatin1String("truncated jpeg"))
        return copy("truncated.jpg", QStringLiteral("cut.jpg"));
    if (kind == QLatin1String("png bad checksum"))
        return copy("bad_checksum.png", QStringLiteral("checksum.png"));
    if (kind == QLatin1String("text"))
        return put(QStringLiteral("letter.png"), QStringLiteral("사진이 아니라 편지입니다.\n").toUtf8());
    // The GIF keeps its bytes but is named .jpg, and the table expects it to be accepted, so the
    // format has to be found from the content and not from the extension.
    if (kind == QLatin1String("gif"))
        return copy("two_colours.gif", QStringLiteral("animation.jpg"));
    if (kind == QLatin1String("progressive jpeg bomb"))
        return put(QStringLiteral("bomb.jpg"), claiming("progressive jpeg", QSize(31000, 31000)));
    if (kind == QLatin1String("bmp bomb"))
        return put(QStringLiteral("bomb.bmp"), claiming("bmp", QSize(15000, 15000)));
    if (kind == QLatin1String("gif bomb"))
        return put(QStringLiteral("bomb.gif"), claiming("gif", QSize(65535, 65535)));
    if (kind == QLatin1String("tiff bomb"))
        return put(QStringLiteral("bomb.tif"), claiming("tiff", QSize(30000, 30000)));
    if (kind == QLatin1String("webp bomb"))
        return put(QStringLiteral("bomb.webp"), claiming("webp", QSize(16383, 16383)));
    // Opening a pipe for reading normally waits until somebody opens it for writing, which nothing
    // here does. A reader that simply opened the path would hang the test instead of refusing the
    // file. mkfifo also fails if the path already exists, so this case can be made only once per
    // folder.
    if (kind == QLatin1String("named pipe")) {
        const QString pipe = folder + QStringLiteral("/x.png");
        if (::mkfifo(QFile::encodeName(pipe).constData(), 0600) != 0)
            qFatal("cannot make a named pipe");
        return pipe;
    }
    // Starts with the two-byte signature of a bare JPEG XL codestream, followed by filler that is
    // no real picture. That is enough to be recognised by content despite the .png name, and the
    // row expects the warning that names the format.
    if (kind == QLatin1String("jpeg xl"))
        return put(QStringLiteral("photo.jxl.png"), QByteArray("\xFF\x0A", 2) + QByteArray(200, '\x11'));
    if (kind == QLatin1String("heic bomb"))
        return copy("claims_64x48_over_12000x9000.heic", QStringLiteral("IMG_0002.HEIC"));
    // Only the first 300 bytes of a valid HEIC are kept, so the file begins properly and ends
    // before it is complete.
    if (kind == QLatin1String("broken heic"))
        return put(QStringLiteral("cut.heic"), make_heic(two_colour_image(128, 96)).left(300));
    if (kind == QLatin1String("webp"))
        return put(QStringLiteral("phone.webp"), encoded(two_colour_image(80, 60), "WEBP", 90));
    if (kind == QLatin1String("tiff"))
        return put(QStringLiteral("scan.tiff"), encoded(two_colour_image(1600, 1200), "TIFF"));
    if (kind == QLatin1String("heic"))
        return put(QStringLiteral("IMG_0001.HEIC"), make_heic(two_colour_image(1280, 960)));
    if (kind == QLatin1String("turned heic"))
        return put(QStringLiteral("IMG_0003.HEIC"), make_heic(two_colour_image(400, 200), heif_orientation_rotate_90_cw));
    if (kind == QLatin1String("10-bit heic"))
        return put(QStringLiteral("IMG_0004.HEIC"), make_heic(two_colour_image(400, 200), heif_orientation_normal, 10));
    if (kind == QLatin1String("60-megapixel png"))
        return put(QStringLiteral("camera.png"), make_large_png(9000, 6700));
    if (kind == QLatin1String("png bomb"))
        return put(QStringLiteral("bomb.png"), make_png_bomb(30'000));
    if (kind == QLatin1String("jpeg bomb"))
        return copy("claims_65000x65000.jpg", QStringLiteral("bomb.jpg"));
    if (kind == QLatin1String("1x1"))
        return put(QStringLiteral("dot.png"), encoded(two_colour_image(1, 1), "PNG"));
    if (kind == QLatin1String("5000x1"))
        return put(QStringLiteral("line.png"), encoded(two_colour_image(5000, 1), "PNG"));
    if (kind == QLatin1String("1x5000"))
        return put(QStringLiteral("pole.bmp"), encoded(two_colour_image(1, 5000), "BMP"));
    if (kind == QLatin1String("16-bit"))
        return put(QStringLiteral("deep.png"), encoded(two_colour_image(1200, 900, QImage::Format_RGBA64), "PNG"));
    // Clears the left half, x from 0 to 49, to fully transparent black and leaves the right half
    // as drawn. images() later samples one point in each half.
    if (kind == QLatin1String("transparent")) {
        QImage image = two_colour_image(100, 80, QImage::Format_ARGB32);
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 50; ++x)
                image.setPixel(x, y, qRgba(0, 0, 0, 0));
        return put(QStringLiteral("clear.png"), encoded(image, "PNG"));
    }
    if (kind == QLatin1String("cmyk"))
        return copy("cmyk.jpg", QStringLiteral("print.jpg"));
    if (kind == QLatin1String("exif"))
        return copy("exif_orientation_6.jpg", QStringLiteral("phone.jpg"));
    // Too large to check in.
    if (kind == QLatin1String("exif large"))
        return put(QStringLiteral("phone-big.JPG"),
                   with_exif_orientation(encoded(two_colour_image(2400, 1200), "JPEG", 95), 6));
    if (kind == QLatin1String("missing"))
        return folder + QStringLiteral("/gone.png");
    if (kind == QLatin1String("folder")) {
        const QString path = folder + QStringLiteral("/album.png");
        QDir().mkpath(path);
        return path;
    }
    // Ends the run on a misspelt kind. Returning an empty path instead could look like a correctly
    // refused image. As qFatal does not return, no return statement is needed after it.
    qFatal("unknown image case %s", qPrintable(kind));
}

// Allows each channel to be off by 8, because lossy formats and scaling shift colours slightly: a
// red of 250 passes for 255, 240 does not. A failed QVERIFY2 leaves only this helper, so the
// caller runs on, but the test is still recorded as failed.
void expect_colour(const QImage& image, QPoint at, QRgb want)
{
    const QColor got = image.pixelColor(at);
    // fromRgba keeps the alpha of the wanted value. Building a QColor straight from a QRgb would
    // ignore it and make the check for transparent pixels expect opaque ones.
    const QColor expected = QColor::fromRgba(want);
    QVERIFY2(qAbs(got.red() - expected.red()) <= 8 && qAbs(got.green() - expected.green()) <= 8
                 && qAbs(got.blue() - expected.blue()) <= 8 && qAbs(got.alpha() - expected.alpha()) <= 8,
             qPrintable(QStringLiteral("pixel (%1, %2) is %3, expected %4")
                            .arg(at.x()).arg(at.y())
                            .arg(got.name(QColor::HexArgb), expected.name(QColor::HexArgb))));
}

// Goes up once per table row, not once per pass, and is printed when the run ends.
int images_tried = 0;

} // namespace

// Qt Test runs each private slot as a test and pairs it with the _data slot of the same name,
// which fills its table. For images() every row names a kind that make_image() turns into a file,
// and that file is then offered to a real DiaryWindow twice, by dialog and by drop. The second
// test checks the drag decision alone on a bare label. Everything written goes into the shared
// temporary folder.
class TestBadImages : public QObject
{
    Q_OBJECT

private slots:
    // If the temporary folder could not be made, failing here makes Qt Test skip the remaining
    // tests, which all build their paths from it.
    void initTestCase() { QVERIFY(dir.isValid()); }

    void cleanupTestCase()
    {
        std::printf("bad images tried: %d cases, each through the file dialog and by drop\n", images_tried);
    }

    void images_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QSize>("stored");   // invalid: refused
        // Where the red half must be once the image is upright: "left", "top", or "".
        QTest::addColumn<QString>("red");
        // For refused files: what the warning says.
        QTest::addColumn<QString>("refusal");
        const QString jxl_refused = QStringLiteral("JPEG XL 이미지를 읽을 수 없습니다.");

        // QSize() is -1 x -1 and therefore invalid, which is what marks a row as refused. QSize(0,
        // 0) would not do: Qt counts it as valid, and images() would take the row for an accepted
        // one.
        QTest::newRow("0-byte file") << "empty" << QSize() << "" << NOT_AN_IMAGE;
        QTest::newRow("truncated PNG") << "truncated png" << QSize() << "" << NOT_AN_IMAGE;
        QTest::newRow("truncated JPEG") << "truncated jpeg" << QSize() << "" << NOT_AN_IMAGE;
        QTest::newRow("PNG with a broken checksum") << "png bad checksum" << QSize() << "" << NOT_AN_IMAGE;
        QTest::newRow("text file named .png") << "text" << QSize() << "" << NOT_AN_IMAGE;
        QTest::newRow("missing file") << "missing" << QSize() << "" << NOT_AN_IMAGE;
        QTest::newRow("folder named .png") << "folder" << QSize() << "" << NOT_AN_IMAGE;
        QTest::newRow("PNG bomb 30000 x 30000") << "png bomb" << QSize() << "" << NOT_AN_IMAGE;
        QTest::newRow("JPEG claiming 65000 x 65000") << "jpeg bomb" << QSize() << "" << NOT_AN_IMAGE;
        QTest::newRow("progressive JPEG claiming 31000 x 31000")
            << "progressive jpeg bomb" << QSize() << "" << NOT_AN_IMAGE;
        QTest::newRow("BMP claiming 15000 x 15000") << "bmp bomb" << QSize() << "" << NOT_AN_IMAGE;
        QTest::newRow("GIF claiming 65535 x 65535") << "gif bomb" << QSize() << "" << NOT_AN_IMAGE;
        QTest::newRow("TIFF claiming 30000 x 30000") << "tiff bomb" << QSize() << "" << NOT_AN_IMAGE;
        QTest::newRow("WebP claiming 16383 x 16383") << "webp bomb" << QSize() << "" << NOT_AN_IMAGE;
        QTest::newRow("named pipe called x.png") << "named pipe" << QSize() << "" << NOT_AN_IMAGE;
        QTest::newRow("cut-short HEIC") << "broken heic" << QSize() << "" << NOT_AN_IMAGE;
        QTest::newRow("HEIC claiming 64 x 48 over 12000 x 9000") << "heic bomb" << QSize() << "" << NOT_AN_IMAGE;
        QTest::newRow("JPEG XL, which no reader here knows") << "jpeg xl" << QSize() << "" << jxl_refused;

        // From here on the images are accepted. The refusal column is not compared for them, but
        // each row must still supply a value for every column.
        QTest::newRow("GIF named .jpg") << "gif" << QSize(80, 60) << "left" << NOT_AN_IMAGE;
        QTest::newRow("WebP") << "webp" << QSize(80, 60) << "left" << NOT_AN_IMAGE;
        // Fitted into 1024 x 1024 with its shape kept, so 1600 x 1200 comes out as 1024 x 768.
        QTest::newRow("TIFF") << "tiff" << QSize(1600, 1200).scaled(1024, 1024, Qt::KeepAspectRatio) << "left"
                              << NOT_AN_IMAGE;
        QTest::newRow("HEIC") << "heic" << QSize(1024, 768) << "left" << NOT_AN_IMAGE;
        // Drawn 400 x 200 with red on the left. A quarter turn clockwise swaps the sides and
        // brings the left edge to the top.
        QTest::newRow("HEIC turned by its container") << "turned heic" << QSize(200, 400) << "top" << NOT_AN_IMAGE;
        QTest::newRow("HEIC of 10 bits a sample") << "10-bit heic" << QSize(400, 200) << "left" << NOT_AN_IMAGE;
        QTest::newRow("60-megapixel PNG")
            << "60-megapixel png" << QSize(9000, 6700).scaled(1024, 1024, Qt::KeepAspectRatio) << "left"
            << NOT_AN_IMAGE;
        QTest::newRow("1 x 1") << "1x1" << QSize(1, 1) << "" << NOT_AN_IMAGE;
        // Scaling the height in proportion gives 1 * 1024 / 5000, which is 0 in whole numbers. The
        // short side has to be held at 1 or no image would be left.
        QTest::newRow("5000 x 1") << "5000x1" << QSize(1024, 1) << "left" << NOT_AN_IMAGE;
        // One pixel wide, so there is no left and right half to tell apart and the colour check is
        // left out.
        QTest::newRow("1 x 5000 BMP") << "1x5000" << QSize(1, 1024) << "" << NOT_AN_IMAGE;
        QTest::newRow("16-bit PNG") << "16-bit" << QSize(1024, 768) << "left" << NOT_AN_IMAGE;
        QTest::newRow("PNG with transparency") << "transparent" << QSize(100, 80) << "" << NOT_AN_IMAGE;
        QTest::newRow("CMYK JPEG") << "cmyk" << QSize(64, 48) << "left" << NOT_AN_IMAGE;
        QTest::newRow("EXIF-rotated JPEG") << "exif" << QSize(100, 200) << "top" << NOT_AN_IMAGE;
        // The turn makes 2400 x 1200 into 1200 x 2400, and fitting that into 1024 gives 512 x
        // 1024.
        QTest::newRow("EXIF-rotated large JPEG") << "exif large" << QSize(512, 1024) << "top" << NOT_AN_IMAGE;
    }

    void images()
    {
        QFETCH(QString, kind);
        QFETCH(QSize, stored);
        QFETCH(QString, red);
        QFETCH(QString, refusal);
        ++images_tried;
        // The row's name serves as the folder name. The file is made once, before the loop, so
        // both passes read the same one.
        const QString path = make_image(kind, dir.filePath(QString::fromLatin1(QTest::currentDataTag())));
        FakePrompts* fake = FakePrompts::install();
        DiaryWindow app(dir.filePath(QStringLiteral("images.db")));

        // Both passes use the same window, so each one first puts the form back into a known
        // state.
        for (const bool by_drop : {false, true}) {
            // A form with writing and a photo already on it.
            const QString earlier = dir.filePath(QStringLiteral("earlier.png"));
            write_file(earlier, encoded(two_colour_image(40, 30), "PNG"));
            app.process_photo_file(earlier);
            app.emotion_text->setPlainText(QStringLiteral("사진 넣기 전의 글"));
            const std::optional<QByteArray> photo_before = app.current_photo_bytes();
            // The cache key identifies the pixmap's content in memory, not how it looks. An equal
            // key afterwards shows that the thumbnail was not replaced at all, not even by an
            // identical picture.
            const qint64 thumbnail_before = app.photo_label->pixmap().cacheKey();
            QVERIFY(photo_before);
            // The fake keeps collecting messages, so on the second pass the list may already hold
            // the first pass's warning. Counting from here isolates what this pass adds.
            const int messages_before = int(fake->messages.size());

            if (by_drop) {
                // The events keep only a pointer to the mime data, so it has to outlive both of
                // them.
                QMimeData mime;
                mime.setUrls({QUrl::fromLocalFile(path)});
                QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
                // sendEvent delivers directly and returns once the label has handled the event, so
                // the outcome can be checked on the next line without an event loop or a real
                // drag.
                QApplication::sendEvent(app.photo_label, &enter);
                // Holds for the refused rows too: a drag is judged by name, and each path
                // make_image() returns ends in an image extension. Refusal may come only with the
                // drop.
                QVERIFY2(enter.isAccepted(), "a drag named as an image was refused");
                QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(app.photo_label, &drop);
            } else {
                // Queued before the click, because the dialog is asked for while the press is
                // being handled and the answer must already be waiting.
                fake->file_answers << path;
                QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton,
                                  Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(app.photo_label, &press);
                // Shows that the click really asked for a file. Otherwise a refused row could fail
                // later with a less telling message.
                QCOMPARE(fake->asked_titles.last(), QStringLiteral("사진 선택"));
            }

            // Checked before the two outcomes part, since the writing must survive an accepted
            // image as well as a refused one.
            QCOMPARE(app.emotion_text->toPlainText(), QStringLiteral("사진 넣기 전의 글"));
            if (!stored.isValid()) {
                // Exactly one warning: silence would leave the refusal unexplained, and a second
                // message would fail as well.
                QCOMPARE(fake->messages.size(), messages_before + 1);
                QCOMPARE(int(fake->messages.last().icon), int(Prompts::Icon::Warning));
                QCOMPARE(fake->messages.last().title, QStringLiteral("오류"));
                QCOMPARE(fake->messages.last().text, refusal);
                QCOMPARE(app.current_photo_bytes(), photo_before);
                QCOMPARE(app.photo_label->pixmap().cacheKey(), thumbnail_before);
                // Skips only the checks for accepted images. The loop still goes on to the drop
                // pass.
                continue;
            }

            QCOMPARE(fake->messages.size(), messages_before);
            QVERIFY(app.current_photo_bytes());
            // Whatever the source format, the form keeps the photo as PNG, recognised here by the
            // eight-byte PNG signature.
            QVERIFY(app.current_photo_bytes()->startsWith("\x89PNG\r\n\x1a\n"));
            const QImage kept = QImage::fromData(*app.current_photo_bytes(), "PNG");
            QCOMPARE(kept.size(), stored);
            // The thumbnail is fitted into 200 x 150, and small pictures are enlarged too: 1 x 1
            // becomes 150 x 150. For 1024 x 1 the height works out as 0, and expandedTo lifts it
            // to 1, giving 200 x 1.
            QCOMPARE(app.photo_label->pixmap().size(),
                     stored.scaled(200, 150, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
            QVERIFY(app.photo_label->text().isEmpty());
            // Two opposite corners tell red on the left from red on top. In a picture left
            // unturned the bottom left is red and the top right blue, while after the quarter turn
            // it is the other way round. An image one pixel high works too, as both points then
            // lie in row 0.
            if (red == QLatin1String("left")) {
                expect_colour(kept, QPoint(0, kept.height() - 1), RED);
                expect_colour(kept, QPoint(kept.width() - 1, 0), BLUE);
            } else if (red == QLatin1String("top")) {
                expect_colour(kept, QPoint(kept.width() - 1, 0), RED);
                expect_colour(kept, QPoint(0, kept.height() - 1), BLUE);
            }
            // At 100 x 80 nothing is scaled, so the points match the drawn picture: x = 10 lies in
            // the cleared half and x = 90 in the blue one.
            if (kind == QLatin1String("transparent")) {
                QVERIFY(kept.hasAlphaChannel());
                expect_colour(kept, QPoint(10, 10), qRgba(0, 0, 0, 0));
                expect_colour(kept, QPoint(90, 70), BLUE);
            }
        }
    }

    // Only names of the image types taken in may be dropped; the content is
    // judged when the file is read.
    void dragIsJudgedByTheFirstName_data()
    {
        // Each row lists the dragged file names in order and says whether the label should accept
        // the drag.
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("capital extension") << QStringList{"A.JPG"} << true;
        QTest::newRow("gif") << QStringList{"a.gif"} << true;
        QTest::newRow("svg") << QStringList{"a.svg"} << false;
        // The first name alone decides, so an image further down the list does not rescue the
        // drag.
        QTest::newRow("text first, image second") << QStringList{"a.txt", "b.png"} << false;
        // The whole name is "png" with no dot before it, so it must not count as an extension.
        QTest::newRow("no extension") << QStringList{"png"} << false;
        QTest::newRow("Korean name") << QStringList{"우리 가족 🌸.jpeg"} << true;
    }

    void dragIsJudgedByTheFirstName()
    {
        QFETCH(QStringList, names);
        QFETCH(bool, accepted);
        // A label on its own, without a window around it, so the answer to the drag comes from the
        // label itself.
        PhotoDropLabel label;
        QMimeData mime;
        QList<QUrl> urls;
        // filePath only joins the strings and no file is created, so the label has nothing but the
        // name to judge by.
        for (const QString& name : names)
            urls << QUrl::fromLocalFile(dir.filePath(name));
        mime.setUrls(urls);
        QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&label, &enter);
        QCOMPARE(enter.isAccepted(), accepted);
    }

private:
    // Lives as long as the test object and deletes the folder with everything in it when
    // destroyed, including the images and the database.
    QTemporaryDir dir;
};

QTEST_MAIN(TestBadImages)
#include "tst_bad_images.moc"
