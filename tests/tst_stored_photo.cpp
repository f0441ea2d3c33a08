// A stored photo decodes to exactly the picture the toolkit's own reader
// gives, whether it takes the quick way (the PNGs this program writes) or
// hands the bytes on (everything else, damaged files among them).
#include "photo/png_writer.h"
#include "photo/stored_photo.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>
#include <QtTest>

#include <zlib.h>

#include <functional>

namespace {

// A picture that tells rows, columns and channels apart.
QImage pattern(int width, int height, bool transparent)
{
    QImage image(width, height, transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int alpha = transparent ? (x * 37 + y * 11) % 256 : 255;
            image.setPixel(x, y, qRgba((x * 7 + y * 3) % 256, (x * x + y) % 256, (x ^ y) * 5 % 256, alpha));
        }
    }
    return image;
}

QByteArray chunk(const char* type, const QByteArray& body)
{
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(body.size()), out.data());
    const QByteArray typed = QByteArray(type, 4) + body;
    out += typed;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()))),
                          crc.data());
    return out + crc;
}

int predictor(int filter, int left, int up, int up_left)
{
    switch (filter) {
    case 1:
        return left;
    case 2:
        return up;
    case 3:
        return (left + up) / 2;
    case 4: {
        const int p = left + up - up_left;
        const int a = std::abs(p - left), b = std::abs(p - up), c = std::abs(p - up_left);
        return a <= b && a <= c ? left : (b <= c ? up : up_left);
    }
    default:
        return 0;
    }
}

struct Layout
{
    bool transparent = false;
    bool interlaced = false; // only the header says so
    std::function<int(int)> filter_of_row = [](int y) { return y % 5; };
    int chunk_bytes = 1 << 30;                  // IDAT chunks of at most this size
    QByteArray extra_chunks;                    // between the header and the data
    std::function<void(QByteArray&)> damage_rows; // of the filtered rows before compression
};

// A PNG written row filter by row filter, so that every filter is met.
QByteArray written_png(const QImage& image, const Layout& layout)
{
    const int channels = layout.transparent ? 4 : 3;
    const int row_bytes = image.width() * channels;
    QByteArray raw;
    QByteArray previous(row_bytes, '\0');
    for (int y = 0; y < image.height(); ++y) {
        QByteArray row(row_bytes, '\0');
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const int values[4] = {qRed(p), qGreen(p), qBlue(p), qAlpha(p)};
            for (int c = 0; c < channels; ++c)
                row[x * channels + c] = char(values[c]);
        }
        const int filter = layout.filter_of_row(y);
        raw += char(filter);
        for (int i = 0; i < row_bytes; ++i) {
            const int left = i >= channels ? uchar(row[i - channels]) : 0;
            const int up = uchar(previous[i]);
            const int up_left = i >= channels ? uchar(previous[i - channels]) : 0;
            raw += char((uchar(row[i]) - predictor(filter, left, up, up_left)) & 0xFF);
        }
        previous = row;
    }
    if (layout.damage_rows)
        layout.damage_rows(raw);
    uLongf size = compressBound(uLong(raw.size()));
    QByteArray compressed(int(size), '\0');
    compress2(reinterpret_cast<Bytef*>(compressed.data()), &size, reinterpret_cast<const Bytef*>(raw.constData()),
              uLong(raw.size()), 6);
    compressed.truncate(int(size));

    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(image.width()), header.data());
    qToBigEndian<quint32>(quint32(image.height()), header.data() + 4);
    header[8] = 8;
    header[9] = char(layout.transparent ? 6 : 2);
    header[12] = char(layout.interlaced ? 1 : 0);
    QByteArray png = QByteArray::fromHex("89504e470d0a1a0a") + chunk("IHDR", header) + layout.extra_chunks;
    for (int at = 0; at < compressed.size(); at += layout.chunk_bytes)
        png += chunk("IDAT", compressed.mid(at, layout.chunk_bytes));
    return png + chunk("IEND", {});
}

QByteArray toolkit_written(const QImage& image, const char* format, std::function<void(QImageWriter&)> set = {})
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (set)
        set(writer);
    writer.write(image);
    return buffer.data();
}

} // namespace

class TestStoredPhoto : public QObject
{
    Q_OBJECT

private slots:
    void same_picture_as_the_toolkit_data();
    void same_picture_as_the_toolkit();
    void photo_let_go_is_not_overwritten();
};

void TestStoredPhoto::same_picture_as_the_toolkit_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("readable");

    const QImage rgb = pattern(61, 23, false);
    const QImage rgba = pattern(40, 17, true);
    QTest::newRow("written photo") << encode_photo_png(pattern(320, 240, false)) << true;
    QTest::newRow("written photo with transparency") << encode_photo_png(pattern(64, 48, true)) << true;
    QTest::newRow("every filter, RGB") << written_png(rgb, {}) << true;
    Layout transparent;
    transparent.transparent = true;
    QTest::newRow("every filter, RGBA") << written_png(rgba, transparent) << true;
    Layout small_chunks;
    small_chunks.chunk_bytes = 7;
    small_chunks.extra_chunks = chunk("tEXt", QByteArray("Comment\0note", 12)) + chunk("pHYs", QByteArray(9, '\1'));
    QTest::newRow("data in many chunks, text and density chunks") << written_png(rgb, small_chunks) << true;
    QTest::newRow("one pixel") << written_png(pattern(1, 1, false), {}) << true;

    // Handed on to the toolkit's reader.
    QTest::newRow("written by the toolkit") << toolkit_written(rgb, "png") << true;
    QTest::newRow("written by the toolkit with a text")
        << toolkit_written(rgba, "png", [](QImageWriter& w) { w.setText("Title", "오늘의 추억"); }) << true;
    Layout interlaced;
    interlaced.interlaced = true;
    QTest::newRow("interlaced") << written_png(rgb, interlaced) << false;
    QTest::newRow("grey") << toolkit_written(rgb.convertToFormat(QImage::Format_Grayscale8), "png") << true;
    QTest::newRow("palette") << toolkit_written(rgb.convertToFormat(QImage::Format_Indexed8), "png") << true;
    QTest::newRow("16 bits") << toolkit_written(rgb.convertToFormat(QImage::Format_RGBX64), "png") << true;
    Layout gamma;
    gamma.extra_chunks = chunk("gAMA", QByteArray::fromHex("0000b18f"));
    QTest::newRow("gamma chunk") << written_png(rgb, gamma) << true;
    QTest::newRow("JPEG") << toolkit_written(rgb, "jpeg") << true;

    // Damaged: whatever the toolkit makes of them, null when it reads nothing.
    QByteArray bad_crc = written_png(rgb, {});
    bad_crc[bad_crc.size() - 20] = char(bad_crc[bad_crc.size() - 20] ^ 0x40);
    QTest::newRow("data chunk's checksum wrong") << bad_crc << false;
    Layout unknown_filter;
    unknown_filter.damage_rows = [](QByteArray& raw) { raw[0] = 5; };
    QTest::newRow("unknown row filter") << written_png(rgb, unknown_filter) << false;
    Layout short_rows;
    short_rows.damage_rows = [](QByteArray& raw) { raw.chop(10); };
    QTest::newRow("fewer rows than the header says") << written_png(rgb, short_rows) << false;
    Layout long_rows;
    long_rows.damage_rows = [](QByteArray& raw) { raw += QByteArray(200, '\0'); };
    QTest::newRow("more rows than the header says") << written_png(rgb, long_rows) << true;
    QTest::newRow("cut short") << written_png(rgb, {}).left(200) << false;
    Layout overlong;
    // A text chunk claiming far more bytes than follow it.
    QByteArray text_chunk = chunk("tEXt", QByteArray("Comment\0note", 12));
    qToBigEndian<quint32>(100000, text_chunk.data());
    overlong.extra_chunks = text_chunk;
    QTest::newRow("chunk longer than the file") << written_png(rgb, overlong) << false;
    Layout damaged_then_overlong;
    QByteArray density = chunk("pHYs", QByteArray(9, '\1'));
    density[density.size() - 1] = char(density[density.size() - 1] ^ 1);
    damaged_then_overlong.extra_chunks = density + text_chunk;
    QTest::newRow("damaged chunk, then one longer than the file") << written_png(rgb, damaged_then_overlong) << false;
    QByteArray bad_end = written_png(rgb, {});
    bad_end[bad_end.size() - 1] = char(bad_end[bad_end.size() - 1] ^ 1);
    QTest::newRow("end chunk's checksum wrong") << bad_end << false;
    QTest::newRow("no end chunk") << written_png(rgb, {}).chopped(12) << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("not a picture") << QByteArray("도란일기 사진이 아니에요") << false;
}

void TestStoredPhoto::same_picture_as_the_toolkit()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, readable);
    QImage expected;
    expected.loadFromData(stored);
    const QImage decoded = decode_stored_photo(stored);
    QCOMPARE(decoded.format(), expected.format());
    QCOMPARE(decoded.size(), expected.size());
    QVERIFY(decoded == expected);
    if (readable)
        QVERIFY(!decoded.isNull());
}

void TestStoredPhoto::photo_let_go_is_not_overwritten()
{
    // The memory of a photo let go is taken again by the next one of the
    // same size; one still held must keep its own pixels.
    const QImage first = pattern(90, 60, false);
    const QImage second = first.mirrored(true, false);
    const QImage held = decode_stored_photo(encode_photo_png(first));
    QCOMPARE(held, first);
    QCOMPARE(decode_stored_photo(encode_photo_png(second)), second);
    QCOMPARE(held, first);
    { const QImage let_go = decode_stored_photo(encode_photo_png(second)); }
    QCOMPARE(decode_stored_photo(encode_photo_png(first)), first);
    QCOMPARE(held, first);
}

QTEST_GUILESS_MAIN(TestStoredPhoto)
#include "tst_stored_photo.moc"
