// A stored photo decodes to exactly the picture the toolkit's own reader
// gives, whether libspng reads it (the PNGs this program writes) or the
// bytes are handed on (everything else, damaged files among them).
#include "photo/png_writer.h"
#include "photo/stored_photo.h"
#include "support/large_images.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>
#include <QtTest>

#include <spng.h>
#include <zlib.h>

#include <functional>

namespace {

// A picture that tells rows, columns and channels apart.
QImage pattern(int width, int height, bool transparent)
{
    QImage image(width, height, transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // At (1, 0) this gives red 7, green 1, blue 5, alpha 37; at (0, 1) red 3, green 1,
            // blue 5, alpha 11. Swapped rows and columns therefore show in red and alpha.
            const int alpha = transparent ? (x * 37 + y * 11) % 256 : 255;
            image.setPixel(x, y, qRgba((x * 7 + y * 3) % 256, (x * x + y) % 256, (x ^ y) * 5 % 256, alpha));
        }
    }
    return image;
}

// Length and checksum are left out: append_png_chunk writes them anew, so a changed body still
// makes a sound chunk.
struct Chunk
{
    QByteArray type;
    QByteArray body;
};

// The chunks of a sound PNG, to be changed and written again.
QList<Chunk> chunks_of(const QByteArray& png)
{
    QList<Chunk> chunks;
    // Starts behind the 8-byte signature. A chunk has 12 bytes around its body: length, type and
    // checksum, 4 each. The header's body is 13 bytes, so the second chunk starts at 8 + 12 + 13 =
    // 33.
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const qsizetype length = qFromBigEndian<quint32>(png.constData() + at);
        chunks.append(Chunk{png.mid(at + 4, 4), png.mid(at + 8, length)});
        at += 12 + length;
    }
    return chunks;
}

QByteArray png_of(const QList<Chunk>& chunks)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    for (const Chunk& chunk : chunks)
        append_png_chunk(png, chunk.type.constData(), chunk.body);
    return png;
}

// One chunk without the file signature, for splicing into a finished PNG.
QByteArray chunk_bytes(const char* type, const QByteArray& body)
{
    QByteArray bytes;
    append_png_chunk(bytes, type, body);
    return bytes;
}

// A PNG of `image` written by libspng with only `filters` allowed, then
// changed: its pixel data in pieces of `piece_bytes`, `extra` chunks after
// the header, `damage_rows` done to the filtered rows before they are
// compressed again, or the header said to be interlaced.
struct Layout
{
    int filters = SPNG_FILTER_CHOICE_ALL;
    // Large enough by default to keep the data in one chunk. It must stay above zero, or the loop
    // that cuts the pieces would not advance.
    qsizetype piece_bytes = 1 << 30;
    QList<Chunk> extra;
    // Receives the rows uncompressed, each led by its filter byte, and may change their length;
    // left empty, the data is not unpacked at all.
    std::function<void(QByteArray&)> damage_rows;
    bool interlaced = false;
};

// Keeps the header and pixel data of the encoder's output and builds the rest itself. Apart from
// what the layout asks for, the result is a sound PNG with correct chunk checksums, so a test row
// fails for its own reason.
QByteArray written_png(const QImage& image, const Layout& layout = {})
{
    const QList<Chunk> written = chunks_of(encode_png_with_filters(image, layout.filters, 6));
    QByteArray data;
    for (const Chunk& chunk : written)
        if (chunk.type == "IDAT")
            data += chunk.body;
    if (layout.damage_rows) {
        const int channels = image.hasAlphaChannel() ? 4 : 3;
        // One filter byte per row plus 3 or 4 bytes per pixel. For the 61 x 23 RGB picture that is
        // (1 + 183) * 23 = 4232 bytes.
        QByteArray rows((1 + qsizetype(image.width()) * channels) * image.height(), '\0');
        uLongf size = uLongf(rows.size());
        uncompress(reinterpret_cast<Bytef*>(rows.data()), &size, reinterpret_cast<const Bytef*>(data.constData()),
                   uLong(data.size()));
        layout.damage_rows(rows);
        // Taken from the rows as they are after the damage. compressBound is an upper limit;
        // compress2 puts the real length into size, and the truncate below drops the unused tail.
        size = compressBound(uLong(rows.size()));
        data = QByteArray(qsizetype(size), '\0');
        compress2(reinterpret_cast<Bytef*>(data.data()), &size, reinterpret_cast<const Bytef*>(rows.constData()),
                  uLong(rows.size()), 6);
        data.truncate(qsizetype(size));
    }
    QList<Chunk> chunks{written.first()};
    // Byte 12, the last of the header's body, is the interlace method. The rows themselves stay in
    // plain order, so header and data disagree.
    if (layout.interlaced)
        chunks.first().body[12] = 1;
    chunks += layout.extra;
    for (qsizetype at = 0; at < data.size(); at += layout.piece_bytes)
        chunks.append(Chunk{"IDAT", data.mid(at, layout.piece_bytes)});
    chunks.append(Chunk{"IEND", QByteArray()});
    return png_of(chunks);
}

// The set callback runs before write, since options such as a text must be known by then.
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

// The readable column marks rows that must give a picture. False does not demand a null one; it
// leaves the outcome to the toolkit.
void TestStoredPhoto::same_picture_as_the_toolkit_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("readable");

    const QImage rgb = pattern(61, 23, false);
    const QImage rgba = pattern(40, 17, true);
    QTest::newRow("written photo") << encode_photo_png(pattern(320, 240, false)) << true;
    QTest::newRow("written photo with transparency") << encode_photo_png(pattern(64, 48, true)) << true;
    const std::pair<const char*, int> filters[] = {{"none", SPNG_FILTER_CHOICE_NONE},
                                                   {"sub", SPNG_FILTER_CHOICE_SUB},
                                                   {"up", SPNG_FILTER_CHOICE_UP},
                                                   {"average", SPNG_FILTER_CHOICE_AVG},
                                                   {"paeth", SPNG_FILTER_CHOICE_PAETH}};
    // Allowing a single filter forces it on the rows, so each is undone with both 3 and 4 bytes
    // per pixel.
    for (const auto& [name, choice] : filters) {
        Layout only;
        only.filters = choice;
        QTest::addRow("%s filter, RGB", name) << written_png(rgb, only) << true;
        QTest::addRow("%s filter, RGBA", name) << written_png(rgba, only) << true;
    }
    Layout small_chunks;
    small_chunks.piece_bytes = 7;
    // The explicit 12 counts "Comment", the zero byte and "note" (7 + 1 + 4); without it the array
    // would end at the zero.
    small_chunks.extra = {{"tEXt", QByteArray("Comment\0note", 12)}, {"pHYs", QByteArray(9, '\1')}};
    QTest::newRow("data in many chunks, text and density chunks") << written_png(rgb, small_chunks) << true;
    QTest::newRow("one pixel") << written_png(pattern(1, 1, false)) << true;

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
    gamma.extra = {{"gAMA", QByteArray::fromHex("0000b18f")}};
    QTest::newRow("gamma chunk") << written_png(rgb, gamma) << true;
    Layout transparent_colour;
    // Three 16-bit samples of zero name black as the transparent colour, and the pattern's pixel
    // at (0, 0) is black.
    transparent_colour.extra = {{"tRNS", QByteArray::fromHex("000000000000")}};
    QTest::newRow("transparent colour") << written_png(rgb, transparent_colour) << true;
    Layout private_chunk;
    // The small first letter marks the chunk as ancillary, so a reader that does not know it may
    // skip it.
    private_chunk.extra = {{"prVt", QByteArray("도란")}};
    QTest::newRow("chunk of another program") << written_png(rgb, private_chunk) << true;
    QTest::newRow("JPEG") << toolkit_written(rgb, "jpeg") << true;

    // Damaged: whatever the toolkit makes of them, null when it reads nothing.
    QByteArray bad_crc = written_png(rgb);
    // Counted from the end: 12 bytes of end chunk, 4 of the data chunk's checksum, then the 4
    // closing the zlib stream. Byte size - 20 is the first of those, so both checksums fail to
    // match.
    bad_crc[bad_crc.size() - 20] = char(bad_crc[bad_crc.size() - 20] ^ 0x40);
    QTest::newRow("data chunk's checksum wrong") << bad_crc << false;
    Layout unknown_filter;
    // The first byte is the first row's filter; PNG defines 0 to 4.
    unknown_filter.damage_rows = [](QByteArray& rows) { rows[0] = 5; };
    QTest::newRow("unknown row filter") << written_png(rgb, unknown_filter) << false;
    Layout short_rows;
    short_rows.damage_rows = [](QByteArray& rows) { rows.chop(10); };
    QTest::newRow("fewer rows than the header says") << written_png(rgb, short_rows) << false;
    Layout long_rows;
    // 200 bytes are more than one further row of 184.
    long_rows.damage_rows = [](QByteArray& rows) { rows += QByteArray(200, '\0'); };
    QTest::newRow("more rows than the header says") << written_png(rgb, long_rows) << true;
    QTest::newRow("cut short") << written_png(rgb).left(200) << false;
    // A text chunk claiming far more bytes than follow it.
    QByteArray overlong = written_png(rgb, small_chunks);
    // The length field stands 4 bytes before the type.
    const qsizetype text_at = overlong.indexOf("tEXt") - 4;
    qToBigEndian<quint32>(100000, overlong.data() + text_at);
    QTest::newRow("chunk longer than the file") << overlong << false;
    QByteArray density = chunk_bytes("pHYs", QByteArray(9, '\1'));
    density[density.size() - 1] = char(density[density.size() - 1] ^ 1);
    QByteArray damaged_then_overlong = written_png(rgb);
    // Offset 33 is just behind the header. The piece copied is the whole text chunk, 12 bytes of
    // frame and 12 of body, with its false length.
    damaged_then_overlong.insert(33, density + overlong.mid(text_at, 12 + 12));
    QTest::newRow("damaged chunk, then one longer than the file") << damaged_then_overlong << false;
    QByteArray bad_end = written_png(rgb);
    bad_end[bad_end.size() - 1] = char(bad_end[bad_end.size() - 1] ^ 1);
    QTest::newRow("end chunk's checksum wrong") << bad_end << false;
    // An end chunk has no body, so its 12 bytes of frame are all there is to remove.
    QTest::newRow("no end chunk") << written_png(rgb).chopped(12) << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("not a picture") << QByteArray("도란일기 사진이 아니에요") << false;
}

// Two null images compare equal, so a damaged row passes when both readers give nothing or both
// give the same picture. The readable check keeps a sound photo from passing that way.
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
    // Mirrored left to right: the same size and format, so memory can be reused, but other pixels,
    // so an overwrite shows.
    const QImage second = first.mirrored(true, false);
    const QImage held = decode_stored_photo(encode_photo_png(first));
    QCOMPARE(held, first);
    QCOMPARE(decode_stored_photo(encode_photo_png(second)), second);
    QCOMPARE(held, first);
    { const QImage let_go = decode_stored_photo(encode_photo_png(second)); }
    // Memory last filled with the second picture may serve here, so no pixel of it may remain.
    QCOMPARE(decode_stored_photo(encode_photo_png(first)), first);
    QCOMPARE(held, first);
}

// QImage needs no window system, so a core application is enough.
QTEST_GUILESS_MAIN(TestStoredPhoto)
#include "tst_stored_photo.moc"
