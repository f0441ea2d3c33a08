#include "tools/image_similarity/image_similarity.h"
#include "photo/photo_processing.h"
#include "support/files.h"
#include "support/images.h"
#include "tools/sample_diary/sample_photo.h"

#include <QColorSpace>
#include <QFileInfo>
#include <QImageReader>
#include <QRandomGenerator>
#include <QtEndian>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

namespace {

// A photo-like picture: soft light and round shapes everywhere (so a wrong
// scaling shows) and a red band along its left edge (so a wrong turn shows).
QImage test_picture(const QSize& size)
{
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, QColor(30, 90, 200));
    g.setColorAt(1, QColor(240, 230, 120));
    p.fillRect(img.rect(), g);
    p.setPen(Qt::NoPen);
    const QColor colours[] = {Qt::darkGreen, Qt::white, QColor(120, 60, 20), Qt::cyan};
    for (int i = 0; i < 12; ++i) {
        const QPointF c(size.width() * (0.2 + 0.07 * i), size.height() * (0.15 + 0.06 * i));
        const double r = qMin(size.width(), size.height()) * (0.08 + 0.01 * (i % 4));
        QRadialGradient blob(c, r);
        blob.setColorAt(0, colours[i % 4]);
        blob.setColorAt(1, QColor(0, 0, 0, 0));
        p.setBrush(blob);
        p.drawEllipse(c, r, r);
    }
    p.fillRect(QRect(0, 0, size.width() / 8, size.height()), Qt::red);
    return img;
}

bool is_red(QRgb c)
{
    return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60;
}

// An ICC profile of linear-light sRGB, grown to `size` bytes by a private tag
// of random bytes (as some cameras and editors embed megabytes of tables), so
// that it neither compresses away nor changes the colours.
QByteArray padded_linear_profile(int size)
{
    QByteArray icc = QColorSpace(QColorSpace::Primaries::SRgb, QColorSpace::TransferFunction::Linear).iccProfile();
    const quint32 tags = qFromBigEndian<quint32>(icc.constData() + 128);
    // One more entry in the tag table moves every tag's data 12 bytes on.
    for (quint32 i = 0; i < tags; ++i) {
        char* offset = icc.data() + 132 + 12 * i + 4;
        qToBigEndian<quint32>(qFromBigEndian<quint32>(offset) + 12, offset);
    }
    icc.insert(132 + 12 * qsizetype(tags), QByteArray(12, '\0'));
    qToBigEndian<quint32>(tags + 1, icc.data() + 128);
    icc.append(QByteArray((4 - icc.size() % 4) % 4, '\0')); // tags start on four-byte boundaries
    char* entry = icc.data() + 132 + 12 * qsizetype(tags);
    const int padding = (size - int(icc.size())) & ~3;
    std::memcpy(entry, "zzpd", 4);
    qToBigEndian<quint32>(quint32(icc.size()), entry + 4);
    qToBigEndian<quint32>(quint32(padding), entry + 8);
    QByteArray data(padding, '\0');
    QRandomGenerator random(7);
    random.fillRange(reinterpret_cast<quint32*>(data.data()), padding / 4);
    std::memcpy(data.data(), "zzpd\0\0\0\0", 8); // a tag's data starts with its type
    icc.append(data);
    qToBigEndian<quint32>(quint32(icc.size()), icc.data());
    return icc;
}

} // namespace

class TestPhotoReduction : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(dir.isValid()); }

    void storedSize_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QSize>("source");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSize>("stored");

        // JPEGs large enough to be decoded at a half, a quarter or an eighth.
        QTest::newRow("camera 4:3") << QByteArray("JPEG") << QSize(4000, 3000) << 1 << QSize(1024, 768);
        QTest::newRow("portrait") << QByteArray("JPEG") << QSize(1800, 2400) << 1 << QSize(768, 1024);
        QTest::newRow("halves to the limit") << QByteArray("JPEG") << QSize(2048, 2048) << 1 << QSize(1024, 1024);
        QTest::newRow("odd sides") << QByteArray("JPEG") << QSize(2049, 2047) << 1 << QSize(1024, 1023);
        // Rounded from the full size, as the plain path rounds: the half-size
        // decode (1025 × 768) alone would give 1024 × 767.
        QTest::newRow("rounded as from full size") << QByteArray("JPEG") << QSize(2051, 1536) << 1 << QSize(1024, 766);
        QTest::newRow("rounded and turned") << QByteArray("JPEG") << QSize(2051, 1536) << 6 << QSize(766, 1024);
        QTest::newRow("long strip") << QByteArray("JPEG") << QSize(4100, 100) << 1 << QSize(1024, 24);
        QTest::newRow("phone held upright") << QByteArray("JPEG") << QSize(2400, 1800) << 6 << QSize(768, 1024);
        QTest::newRow("phone held the other way") << QByteArray("JPEG") << QSize(2400, 1800) << 8 << QSize(768, 1024);
        QTest::newRow("upside down") << QByteArray("JPEG") << QSize(2400, 1800) << 3 << QSize(1024, 768);
        // Too small for a reduced decode, or not JPEG at all.
        QTest::newRow("one pixel too wide") << QByteArray("JPEG") << QSize(1025, 100) << 1 << QSize(1024, 99);
        QTest::newRow("png one pixel too wide") << QByteArray("PNG") << QSize(1025, 100) << 1 << QSize(1024, 99);
        QTest::newRow("exact limit") << QByteArray("PNG") << QSize(1024, 1024) << 1 << QSize(1024, 1024);
        QTest::newRow("small kept") << QByteArray("JPEG") << QSize(800, 600) << 1 << QSize(800, 600);
        QTest::newRow("bmp") << QByteArray("BMP") << QSize(1600, 1200) << 1 << QSize(1024, 768);
    }

    void storedSize()
    {
        QFETCH(QByteArray, format);
        QFETCH(QSize, source);
        QFETCH(int, orientation);
        QFETCH(QSize, stored);

        const QImage picture = test_picture(source);
        const QString path = dir.filePath(QStringLiteral("source.") + QString::fromLatin1(format).toLower());
        if (format == "JPEG") {
            const QByteArray jpeg = encoded(picture, "JPEG", 95);
            write_file(path, orientation == 1 ? jpeg : with_exif_orientation(jpeg, orientation));
        } else {
            QVERIFY(picture.save(path, format.constData()));
        }

        const PhotoReading photo = read_photo(path);
        QVERIFY(photo);
        QCOMPARE(photo->image.size(), stored);

        // What is stored is PNG, and decodes to exactly the picture shown.
        QVERIFY(photo->png_bytes.startsWith("\x89PNG"));
        const QImage decoded = QImage::fromData(photo->png_bytes, "PNG");
        QCOMPARE(decoded.convertToFormat(QImage::Format_RGB32), photo->image.convertToFormat(QImage::Format_RGB32));

        // The same picture as decoding every pixel and scaling once, turned
        // the same way: the red band ends up where the EXIF turn puts it.
        QImageReader full_reader(path);
        full_reader.setAutoTransform(true);
        const QImage full = full_reader.read();
        const QImage plain = full.size() == stored
                                 ? full
                                 : full.scaled(stored, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QVERIFY2(psnr(photo->image, plain) > 40.0, qPrintable(QString::number(psnr(photo->image, plain))));
        const QImage& img = photo->image;
        const QPoint band_probe = orientation == 6   ? QPoint(img.width() / 2, 1)
                                  : orientation == 8 ? QPoint(img.width() / 2, img.height() - 2)
                                  : orientation == 3 ? QPoint(img.width() - 2, img.height() / 2)
                                                     : QPoint(1, img.height() / 2);
        QVERIFY(is_red(img.pixel(band_probe)));
        QVERIFY(!is_red(img.pixel(img.width() / 2, img.height() / 2)));
    }

    // A photo carrying its own colour profile is stored in sRGB, without the
    // profile: mid grey in linear light is 188 in sRGB, not 128.
    void profileIsConvertedAndDropped_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("png") << QByteArray("PNG");
        QTest::newRow("jpeg") << QByteArray("JPEG");
        QTest::newRow("tiff") << QByteArray("TIFF");
    }

    void profileIsConvertedAndDropped()
    {
        QFETCH(QByteArray, format);
        const QByteArray profile = padded_linear_profile(3 * 1024 * 1024);
        const QColorSpace linear = QColorSpace::fromIccProfile(profile);
        QVERIFY(linear.isValid());
        QImage picture(400, 300, QImage::Format_RGB32);
        picture.fill(qRgb(128, 128, 128));
        picture.setColorSpace(linear);
        const QString path = dir.filePath(QStringLiteral("profiled.") + QString::fromLatin1(format).toLower());
        QVERIFY(picture.save(path, format.constData(), 100));
        QVERIFY2(QFileInfo(path).size() > 3'000'000, "the writer dropped the profile itself");

        const PhotoReading photo = read_photo(path);
        QVERIFY(photo);
        QVERIFY2(photo->png_bytes.size() < 100'000, qPrintable(QString::number(photo->png_bytes.size())));
        QVERIFY(!photo->png_bytes.contains("iCCP"));
        const QImage stored = QImage::fromData(photo->png_bytes, "PNG");
        QVERIFY(!stored.colorSpace().isValid() || stored.colorSpace() == QColorSpace(QColorSpace::SRgb));
        const QRgb middle = stored.pixel(200, 150);
        QVERIFY2(qAbs(qGreen(middle) - 188) <= 3, qPrintable(QString::number(qGreen(middle))));
    }

    // The stored PNG is lossless and about as small as the toolkit's slow
    // default makes it, for photos and for drawings alike.
    void storedPngIsLosslessAndCompact_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("max_bytes_ratio");
        QTest::newRow("camera photo") << "photo" << 1.10;
        QTest::newRow("drawing with text") << "drawing" << 1.05;
        QTest::newRow("transparent sticker") << "sticker" << 1.05;
    }

    void storedPngIsLosslessAndCompact()
    {
        QFETCH(QString, kind);
        QFETCH(double, max_bytes_ratio);
        QImage picture;
        if (kind == QLatin1String("photo")) {
            // As a camera's picture is once reduced: its grain averaged out.
            picture = render_sample_photo(5, QSize(3000, 2250))
                          .scaled(1024, 768, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        } else {
            picture = QImage(800, 600, kind == QLatin1String("sticker") ? QImage::Format_ARGB32 : QImage::Format_RGB32);
            picture.fill(kind == QLatin1String("sticker") ? Qt::transparent : Qt::white);
            QPainter p(&picture);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(Qt::darkBlue, 3));
            for (int i = 0; i < 20; ++i)
                p.drawEllipse(QPointF(400, 300), 15.0 * i, 10.0 * i);
            p.setFont(QFont(QStringLiteral("Sans"), 14));
            for (int line = 0; line < 12; ++line)
                p.drawText(20, 40 + 45 * line, QStringLiteral("오늘은 공원에서 자전거를 탔어요 %1").arg(line));
        }
        const ProcessedPhoto photo = photo_from_image(picture);
        QVERIFY(photo.png_bytes.startsWith("\x89PNG"));
        const QImage back = QImage::fromData(photo.png_bytes, "PNG");
        const QImage::Format format = picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
        QCOMPARE(back.convertToFormat(format), picture.convertToFormat(format));
        const double ratio = double(photo.png_bytes.size()) / double(encoded(picture, "PNG").size());
        QVERIFY2(ratio <= max_bytes_ratio, qPrintable(QString::number(ratio, 'f', 3)));
    }

    void notAnImageIsRefused()
    {
        const QString path = dir.filePath(QStringLiteral("fake.jpg"));
        write_file(path, QByteArray("이건 사진이 아닙니다").repeated(100));
        QVERIFY(!read_photo(path));
    }

    void imageInMemoryIsReducedLikeAFile()
    {
        const ProcessedPhoto photo = photo_from_image(test_picture(QSize(2000, 1000)));
        QCOMPARE(photo.image.size(), QSize(1024, 512));
        QCOMPARE(QImage::fromData(photo.png_bytes, "PNG").size(), QSize(1024, 512));
    }

private:
    QTemporaryDir dir;
};

QTEST_MAIN(TestPhotoReduction)
#include "tst_photo_reduction.moc"
