// Images that are not what they seem, chosen in the file dialog or dropped
// onto the photo box: each comes in upright and at most 1024 a side, or is
// refused with the form left exactly as it was.
#include "support/diary_window.h"
#include "support/fake_prompts.h"
#include "support/files.h"
#include "support/images.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QUrl>
#include <QtTest>

#include <cstdio>
#include <zlib.h>

namespace {

const QString NOT_AN_IMAGE = QStringLiteral("올바르지 않은 이미지 파일입니다.");
const QRgb RED = qRgb(255, 0, 0);
const QRgb BLUE = qRgb(0, 0, 255);

void append_png_chunk(QByteArray& png, const char* type, const QByteArray& data)
{
    const quint32 n = quint32(data.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        png.append(char((n >> shift) & 0xff));
    QByteArray body(type, 4);
    body.append(data);
    png.append(body);
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size())));
    for (int shift = 24; shift >= 0; shift -= 8)
        png.append(char((crc >> shift) & 0xff));
}

// A valid black-and-white PNG of side × side pixels, all black, whose pixel
// data compresses about a thousandfold: a decompression bomb. Built here
// rather than checked in: zlib streams it out row by row without holding the
// pixels, and the side it claims is the point of the case.
QByteArray make_png_bomb(int side)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    for (int v : {side, side})
        for (int shift = 24; shift >= 0; shift -= 8)
            header.append(char((v >> shift) & 0xff));
    header.append(char(1)); // 1 bit per pixel
    header.append(char(0)); // greyscale
    header.append(QByteArray(3, 0));
    append_png_chunk(png, "IHDR", header);

    z_stream z{};
    deflateInit(&z, 9);
    const QByteArray row(1 + (side + 7) / 8, 0); // filter byte, then the pixels
    QByteArray compressed;
    char out[65536];
    for (int y = 0; y < side; ++y) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.constData()));
        z.avail_in = uInt(row.size());
        const int flush = y + 1 == side ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = reinterpret_cast<Bytef*>(out);
            z.avail_out = sizeof out;
            deflate(&z, flush);
            compressed.append(out, int(sizeof out - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    append_png_chunk(png, "IDAT", compressed);
    append_png_chunk(png, "IEND", QByteArray());
    return png;
}

// Writes the file of one case and returns its path. Broken and unusual files
// are the checked-in ones of tests/data (their README tells how each was
// made); the pictures that only need a size or a format are drawn here.
QString make_image(const QString& kind, const QString& folder)
{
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
    if (kind == QLatin1String("gif"))
        return copy("two_colours.gif", QStringLiteral("animation.jpg"));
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
    qFatal("unknown image case %s", qPrintable(kind));
}

void expect_colour(const QImage& image, QPoint at, QRgb want)
{
    const QColor got = image.pixelColor(at);
    const QColor expected = QColor::fromRgba(want);
    QVERIFY2(qAbs(got.red() - expected.red()) <= 8 && qAbs(got.green() - expected.green()) <= 8
                 && qAbs(got.blue() - expected.blue()) <= 8 && qAbs(got.alpha() - expected.alpha()) <= 8,
             qPrintable(QStringLiteral("pixel (%1, %2) is %3, expected %4")
                            .arg(at.x()).arg(at.y())
                            .arg(got.name(QColor::HexArgb), expected.name(QColor::HexArgb))));
}

int images_tried = 0;

} // namespace

class TestBadImages : public QObject
{
    Q_OBJECT

private slots:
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

        QTest::newRow("0-byte file") << "empty" << QSize() << "";
        QTest::newRow("truncated PNG") << "truncated png" << QSize() << "";
        QTest::newRow("truncated JPEG") << "truncated jpeg" << QSize() << "";
        QTest::newRow("PNG with a broken checksum") << "png bad checksum" << QSize() << "";
        QTest::newRow("text file named .png") << "text" << QSize() << "";
        QTest::newRow("missing file") << "missing" << QSize() << "";
        QTest::newRow("folder named .png") << "folder" << QSize() << "";
        QTest::newRow("PNG bomb 30000 x 30000") << "png bomb" << QSize() << "";
        QTest::newRow("JPEG claiming 65000 x 65000") << "jpeg bomb" << QSize() << "";

        QTest::newRow("GIF named .jpg") << "gif" << QSize(80, 60) << "left";
        QTest::newRow("1 x 1") << "1x1" << QSize(1, 1) << "";
        QTest::newRow("5000 x 1") << "5000x1" << QSize(1024, 1) << "left";
        QTest::newRow("1 x 5000 BMP") << "1x5000" << QSize(1, 1024) << "";
        QTest::newRow("16-bit PNG") << "16-bit" << QSize(1024, 768) << "left";
        QTest::newRow("PNG with transparency") << "transparent" << QSize(100, 80) << "";
        QTest::newRow("CMYK JPEG") << "cmyk" << QSize(64, 48) << "left";
        QTest::newRow("EXIF-rotated JPEG") << "exif" << QSize(100, 200) << "top";
        QTest::newRow("EXIF-rotated large JPEG") << "exif large" << QSize(512, 1024) << "top";
    }

    void images()
    {
        QFETCH(QString, kind);
        QFETCH(QSize, stored);
        QFETCH(QString, red);
        ++images_tried;
        const QString path = make_image(kind, dir.filePath(QString::fromLatin1(QTest::currentDataTag())));
        FakePrompts* fake = FakePrompts::install();
        DiaryWindow app(dir.filePath(QStringLiteral("images.db")));

        for (const bool by_drop : {false, true}) {
            // A form with writing and a photo already on it.
            const QString earlier = dir.filePath(QStringLiteral("earlier.png"));
            write_file(earlier, encoded(two_colour_image(40, 30), "PNG"));
            app.process_photo_file(earlier);
            app.emotion_text->setPlainText(QStringLiteral("사진 넣기 전의 글"));
            const std::optional<QByteArray> photo_before = app.current_photo_bytes();
            const qint64 thumbnail_before = app.photo_label->pixmap().cacheKey();
            QVERIFY(photo_before);
            const int messages_before = int(fake->messages.size());

            if (by_drop) {
                QMimeData mime;
                mime.setUrls({QUrl::fromLocalFile(path)});
                QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(app.photo_label, &enter);
                QVERIFY2(enter.isAccepted(), "a drag named as an image was refused");
                QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(app.photo_label, &drop);
            } else {
                fake->file_answers << path;
                QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton,
                                  Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(app.photo_label, &press);
                QCOMPARE(fake->asked_titles.last(), QStringLiteral("사진 선택"));
            }

            QCOMPARE(app.emotion_text->toPlainText(), QStringLiteral("사진 넣기 전의 글"));
            if (!stored.isValid()) {
                QCOMPARE(fake->messages.size(), messages_before + 1);
                QCOMPARE(int(fake->messages.last().icon), int(Prompts::Icon::Warning));
                QCOMPARE(fake->messages.last().title, QStringLiteral("오류"));
                QCOMPARE(fake->messages.last().text, NOT_AN_IMAGE);
                QCOMPARE(app.current_photo_bytes(), photo_before);
                QCOMPARE(app.photo_label->pixmap().cacheKey(), thumbnail_before);
                continue;
            }

            QCOMPARE(fake->messages.size(), messages_before);
            QVERIFY(app.current_photo_bytes());
            QVERIFY(app.current_photo_bytes()->startsWith("\x89PNG\r\n\x1a\n"));
            const QImage kept = QImage::fromData(*app.current_photo_bytes(), "PNG");
            QCOMPARE(kept.size(), stored);
            QCOMPARE(app.photo_label->pixmap().size(),
                     stored.scaled(200, 150, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
            QVERIFY(app.photo_label->text().isEmpty());
            if (red == QLatin1String("left")) {
                expect_colour(kept, QPoint(0, kept.height() - 1), RED);
                expect_colour(kept, QPoint(kept.width() - 1, 0), BLUE);
            } else if (red == QLatin1String("top")) {
                expect_colour(kept, QPoint(kept.width() - 1, 0), RED);
                expect_colour(kept, QPoint(0, kept.height() - 1), BLUE);
            }
            if (kind == QLatin1String("transparent")) {
                QVERIFY(kept.hasAlphaChannel());
                expect_colour(kept, QPoint(10, 10), qRgba(0, 0, 0, 0));
                expect_colour(kept, QPoint(90, 70), BLUE);
            }
        }
    }

    // Only names of the four image types may be dropped; the content is
    // judged when the file is read.
    void dragIsJudgedByTheFirstName_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("capital extension") << QStringList{"A.JPG"} << true;
        QTest::newRow("gif") << QStringList{"a.gif"} << false;
        QTest::newRow("text first, image second") << QStringList{"a.txt", "b.png"} << false;
        QTest::newRow("no extension") << QStringList{"png"} << false;
        QTest::newRow("Korean name") << QStringList{"우리 가족 🌸.jpeg"} << true;
    }

    void dragIsJudgedByTheFirstName()
    {
        QFETCH(QStringList, names);
        QFETCH(bool, accepted);
        PhotoDropLabel label;
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString& name : names)
            urls << QUrl::fromLocalFile(dir.filePath(name));
        mime.setUrls(urls);
        QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&label, &enter);
        QCOMPARE(enter.isAccepted(), accepted);
    }

private:
    QTemporaryDir dir;
};

QTEST_MAIN(TestBadImages)
#include "tst_bad_images.moc"
