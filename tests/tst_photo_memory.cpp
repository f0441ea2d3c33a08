// What decoding a photo costs in memory, measured in a process of its own
// (and the decoding processes it starts): the largest photos a phone makes
// come in within the bound, larger pictures that cannot be decoded within it
// are refused, and files whose headers lie about their size are refused
// before anything of the claimed size, or of the size hidden behind the
// claim, is allocated.
#include "photo/photo_processing.h"
#include "support/files.h"
#include "support/images.h"
#include "support/large_images.h"

#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A 24-bit BMP of two colours, written a row at a time.
void write_large_bmp(const QString& path, int width, int height)
{
    QByteArray header = encoded(two_colour_image(2, 2), "BMP").left(54);
    const qint64 row_bytes = (qint64(width) * 3 + 3) / 4 * 4;
    put_le(header, 2, quint32(54 + row_bytes * height), 4);
    put_le(header, 18, quint32(width), 4);
    put_le(header, 22, quint32(height), 4);
    put_le(header, 28, 24, 2);
    put_le(header, 34, quint32(row_bytes * height), 4);
    QByteArray row(row_bytes, '\0');
    for (int x = 0; x < width; ++x)
        row[3 * x + (x < width / 2 ? 2 : 0)] = char(255); // stored blue, green, red
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(header);
    for (int y = 0; y < height; ++y)
        file.write(row);
}

QByteArray camera_jpeg(const QSize& size, bool progressive)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(85);
    writer.setProgressiveScanWrite(progressive);
    writer.write(grainy_photo(size.width(), size.height(), 3));
    return buffer.data();
}

// Writes the file of one case into `dir` and returns its path.
QString make_case(const QString& kind, const QTemporaryDir& dir)
{
    auto put = [&](const QString& name, const QByteArray& bytes) { return write_file(dir.filePath(name), bytes); };
    if (kind == QLatin1String("png 60 MP"))
        return put(QStringLiteral("camera.png"), make_large_png(9000, 6700));
    if (kind == QLatin1String("png bomb"))
        return put(QStringLiteral("bomb.png"), make_png_bomb(15000));
    if (kind == QLatin1String("png claim"))
        return copy_test_data(QStringLiteral("claims_60000x60000.png"), dir.filePath(QStringLiteral("claim.png")));
    if (kind == QLatin1String("jpeg 48 MP"))
        return put(QStringLiteral("phone.jpg"), camera_jpeg(QSize(8000, 6000), false));
    if (kind == QLatin1String("progressive jpeg 48 MP"))
        return put(QStringLiteral("phone-progressive.jpg"), camera_jpeg(QSize(8000, 6000), true));
    if (kind == QLatin1String("jpeg claim"))
        return put(QStringLiteral("bomb.jpg"), claiming("progressive jpeg", QSize(31000, 31000)));
    if (kind == QLatin1String("bmp 48 MP") || kind == QLatin1String("bmp 72 MP")) {
        const QString path = dir.filePath(QStringLiteral("scan.bmp"));
        if (kind == QLatin1String("bmp 48 MP"))
            write_large_bmp(path, 8000, 6000);
        else
            write_large_bmp(path, 9000, 8000);
        return path;
    }
    if (kind == QLatin1String("bmp claim"))
        return put(QStringLiteral("claim.bmp"), claiming("bmp", QSize(7000, 7000)));
    if (kind == QLatin1String("gif 12 MP"))
        return put(QStringLiteral("scan.gif"), plain_gif(4000, 3000));
    if (kind == QLatin1String("webp 12 MP"))
        return put(QStringLiteral("phone.webp"), encoded(two_colour_image(4000, 3000), "WEBP", 80));
    if (kind == QLatin1String("gif claim"))
        return put(QStringLiteral("claim.gif"), claiming("gif", QSize(8000, 6000)));
    if (kind == QLatin1String("webp claim"))
        return put(QStringLiteral("claim.webp"), claiming("webp", QSize(4000, 3000)));
    if (kind == QLatin1String("tiff 24 MP"))
        return put(QStringLiteral("scan.tif"), shared_row_tiff(6000, 4000, 8, 200'000));
    if (kind == QLatin1String("16-bit tiff 62 MP"))
        return put(QStringLiteral("deep.tif"), shared_row_tiff(9000, 6900, 16, 400'000));
    if (kind == QLatin1String("tiff claim"))
        return put(QStringLiteral("claim.tif"), claiming("tiff", QSize(4000, 3000)));
    if (kind == QLatin1String("heic 48 MP"))
        return copy_test_data(QStringLiteral("phone_8000x6000_grid.heic"), dir.filePath(QStringLiteral("IMG.HEIC")));
    if (kind == QLatin1String("heic claim"))
        return copy_test_data(QStringLiteral("claims_64x48_over_12000x9000.heic"),
                              dir.filePath(QStringLiteral("claim.heic")));
    qFatal("unknown case %s", qPrintable(kind));
}

} // namespace

class TestPhotoMemory : public QObject
{
    Q_OBJECT

private slots:
    void decodingStaysWithinItsBound_data()
    {
        QTest::addColumn<QString>("kind");
        // Invalid: refused, always as a file that is not a readable image.
        QTest::addColumn<QSize>("stored");
        // The most the process and its decoding processes may have held at
        // their peak, in megabytes: the bound of 256 MB where a photo is
        // decoded at its largest, far less where it is reduced as it is
        // decoded or refused.
        QTest::addColumn<int>("peak_mb");
        // Photos: the largest a phone makes, and larger ones.
        QTest::newRow("60-megapixel PNG, a band at a time") << "png 60 MP" << QSize(1024, 762) << 150;
        QTest::newRow("48-megapixel JPEG") << "jpeg 48 MP" << QSize(1024, 768) << 120;
        QTest::newRow("48-megapixel progressive JPEG") << "progressive jpeg 48 MP" << QSize(1024, 768) << 256;
        QTest::newRow("48-megapixel HEIC in tiles, as phones make it") << "heic 48 MP" << QSize(1024, 768) << 256;
        QTest::newRow("48-megapixel BMP") << "bmp 48 MP" << QSize(1024, 768) << 256;
        QTest::newRow("72-megapixel BMP, beyond the bound") << "bmp 72 MP" << QSize() << 120;
        QTest::newRow("12-megapixel GIF") << "gif 12 MP" << QSize(1024, 768) << 256;
        QTest::newRow("12-megapixel WebP") << "webp 12 MP" << QSize(1024, 768) << 256;
        QTest::newRow("24-megapixel TIFF") << "tiff 24 MP" << QSize(1024, 682) << 256;
        QTest::newRow("62-megapixel 16-bit TIFF, beyond the bound") << "16-bit tiff 62 MP" << QSize() << 120;
        // Headers that lie: bombs of a few kilobytes.
        QTest::newRow("PNG of 15000 x 15000 in 27 KB") << "png bomb" << QSize() << 120;
        QTest::newRow("PNG claiming 60000 x 60000") << "png claim" << QSize() << 120;
        QTest::newRow("progressive JPEG claiming 31000 x 31000") << "jpeg claim" << QSize() << 120;
        QTest::newRow("BMP claiming 7000 x 7000") << "bmp claim" << QSize() << 120;
        QTest::newRow("GIF claiming 8000 x 6000") << "gif claim" << QSize() << 120;
        QTest::newRow("WebP claiming 4000 x 3000") << "webp claim" << QSize() << 150;
        QTest::newRow("TIFF claiming 4000 x 3000") << "tiff claim" << QSize() << 150;
        QTest::newRow("HEIC claiming 64 x 48 over 12000 x 9000") << "heic claim" << QSize() << 120;
    }

    void decodingStaysWithinItsBound()
    {
        QFETCH(QString, kind);
        QFETCH(QSize, stored);
        QFETCH(int, peak_mb);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = make_case(kind, dir);

        QProcess probe;
        probe.start(QStringLiteral(PHOTO_PROBE), {path});
        QVERIFY(probe.waitForFinished(60'000));
        QCOMPARE(probe.exitCode(), 0);
        const QList<QByteArray> lines = probe.readAllStandardOutput().trimmed().split('\n');
        QCOMPARE(lines.size(), 2);
        const QByteArray expected = stored.isValid()
                                        ? QByteArray("taken ") + QByteArray::number(stored.width()) + 'x'
                                              + QByteArray::number(stored.height())
                                        : QByteArray("refused ") + QStringLiteral("올바르지 않은 이미지 파일입니다.").toUtf8();
        QCOMPARE(lines[0], expected);
        const QList<QByteArray> peak = lines[1].split(' ');
        const long own_kb = peak.value(2).toLong();
        const long children_kb = peak.value(3).toLong();
        QVERIFY(own_kb > 0);
        qInfo("peak %ld MB, decoding processes %ld MB", own_kb / 1024, children_kb / 1024);
        QVERIFY2(qMax(own_kb, children_kb) < peak_mb * 1024L,
                 qPrintable(QStringLiteral("peak %1 MB, decoding processes %2 MB, at start %3 MB")
                                .arg(own_kb / 1024)
                                .arg(children_kb / 1024)
                                .arg(peak.value(1).toLong() / 1024)));
    }
};

QTEST_GUILESS_MAIN(TestPhotoMemory)
#include "tst_photo_memory.moc"
