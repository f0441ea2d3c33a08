// What decoding a photo costs in memory, measured in a process of its own:
// large photos are reduced within a fraction of what decoding them whole
// takes, and files that claim huge sizes are refused before anything of that
// size is allocated.
#include "photo/photo_processing.h"
#include "support/files.h"
#include "support/images.h"
#include "support/large_images.h"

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

} // namespace

class TestPhotoMemory : public QObject
{
    Q_OBJECT

private slots:
    void decodingStaysWithinItsBound_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QSize>("stored"); // invalid: refused
        // The most the whole process may have held at its peak, in megabytes;
        // decoding each of the large photos whole would take more than this.
        QTest::addColumn<int>("peak_mb");
        QTest::newRow("60-megapixel PNG") << "png" << QSize(1024, 762) << 150;
        QTest::newRow("40-megapixel BMP") << "bmp" << QSize(1024, 640) << 120;
        QTest::newRow("progressive JPEG claiming 31000 x 31000") << "jpeg bomb" << QSize() << 120;
        // 27 KB that decode to 225 megapixels of black.
        QTest::newRow("PNG of 15000 x 15000 in 27 KB") << "png bomb" << QSize() << 120;
    }

    void decodingStaysWithinItsBound()
    {
        QFETCH(QString, kind);
        QFETCH(QSize, stored);
        QFETCH(int, peak_mb);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QString path;
        if (kind == QLatin1String("png"))
            path = write_file(dir.filePath(QStringLiteral("camera.png")), make_large_png(9000, 6700));
        else if (kind == QLatin1String("bmp"))
            write_large_bmp(path = dir.filePath(QStringLiteral("scan.bmp")), 8000, 5000);
        else if (kind == QLatin1String("jpeg bomb"))
            path = write_file(dir.filePath(QStringLiteral("bomb.jpg")),
                              claiming("progressive jpeg", QSize(31000, 31000)));
        else
            path = write_file(dir.filePath(QStringLiteral("bomb.png")), make_png_bomb(15000));

        QProcess probe;
        probe.start(QStringLiteral(PHOTO_PROBE), {path});
        QVERIFY(probe.waitForFinished(60'000));
        QCOMPARE(probe.exitCode(), 0);
        const QList<QByteArray> lines = probe.readAllStandardOutput().trimmed().split('\n');
        QCOMPARE(lines.size(), 2);
        const QByteArray expected = stored.isValid()
                                        ? QByteArray("taken ") + QByteArray::number(stored.width()) + 'x'
                                              + QByteArray::number(stored.height())
                                        : QByteArray("refused");
        QCOMPARE(lines[0], expected);
        const QList<QByteArray> peak = lines[1].split(' ');
        const long peak_kb = peak.value(2).toLong();
        QVERIFY(peak_kb > 0);
        QVERIFY2(peak_kb < peak_mb * 1024L,
                 qPrintable(QStringLiteral("peak %1 MB, at start %2 MB").arg(peak_kb / 1024).arg(peak.value(1).toLong() / 1024)));
    }
};

QTEST_GUILESS_MAIN(TestPhotoMemory)
#include "tst_photo_memory.moc"
