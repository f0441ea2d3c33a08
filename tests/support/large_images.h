#pragma once

// Pictures far larger than a test's memory: PNGs streamed through zlib a row
// at a time, and small files whose headers claim a huge size.

#include "support/files.h"
#include "support/images.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageWriter>
#include <QtEndian>

#include <zlib.h>

inline void append_png_chunk(QByteArray& png, const char* type, const QByteArray& data)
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

// A valid PNG whose rows are all `row` (filter byte first), streamed through
// zlib without ever holding the pixels: how pictures far larger than the
// test's memory are made.
inline QByteArray streamed_png(int width, int height, int bit_depth, int colour_type, const QByteArray& row, int level)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    for (int v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            header.append(char((v >> shift) & 0xff));
    header.append(char(bit_depth));
    header.append(char(colour_type));
    header.append(QByteArray(3, 0));
    append_png_chunk(png, "IHDR", header);

    z_stream z{};
    deflateInit(&z, level);
    QByteArray compressed;
    char out[65536];
    for (int y = 0; y < height; ++y) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.constData()));
        z.avail_in = uInt(row.size());
        const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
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

// A black-and-white PNG of side × side pixels, all black, whose pixel data
// compresses about a thousandfold: a decompression bomb.
inline QByteArray make_png_bomb(int side)
{
    return streamed_png(side, side, 1, 0, QByteArray(1 + (side + 7) / 8, 0), 9);
}

// A two-colour RGB photo of tens of megapixels, as a camera's PNG would be.
inline QByteArray make_large_png(int width, int height)
{
    QByteArray row(1 + 3 * width, 0);
    for (int x = 0; x < width; ++x)
        row[1 + 3 * x + (x < width / 2 ? 0 : 2)] = char(255);
    return streamed_png(width, height, 8, 2, row, 1);
}

inline void put_be16(QByteArray& bytes, qsizetype at, int value)
{
    bytes[at] = char((value >> 8) & 0xff);
    bytes[at + 1] = char(value & 0xff);
}

inline void put_le(QByteArray& bytes, qsizetype at, quint32 value, int length)
{
    for (int i = 0; i < length; ++i)
        bytes[at + i] = char((value >> (8 * i)) & 0xff);
}

// A small valid picture whose header is changed to claim `claim`: the
// decoder learns the size from it before it sees how little data follows.
inline QByteArray claiming(const char* format, QSize claim)
{
    const QImage picture = two_colour_image(16, 16);
    QByteArray bytes;
    if (qstrcmp(format, "progressive jpeg") == 0) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setProgressiveScanWrite(true);
        writer.write(picture);
        const qsizetype sof = bytes.indexOf("\xFF\xC2");
        put_be16(bytes, sof + 5, claim.height());
        put_be16(bytes, sof + 7, claim.width());
    } else if (qstrcmp(format, "bmp") == 0) {
        bytes = encoded(picture, "BMP");
        put_le(bytes, 18, quint32(claim.width()), 4);
        put_le(bytes, 22, quint32(claim.height()), 4);
    } else if (qstrcmp(format, "gif") == 0) {
        bytes = file_bytes(test_data(QStringLiteral("two_colours.gif")));
        put_le(bytes, 6, quint32(claim.width()), 2);
        put_le(bytes, 8, quint32(claim.height()), 2);
        // The first frame's own size, after the colour table and extensions.
        qsizetype at = 13 + ((uchar(bytes[10]) & 0x80) ? 3 << ((uchar(bytes[10]) & 7) + 1) : 0);
        while (bytes[at] == '\x21') {
            at += 2;
            while (bytes[at] != 0)
                at += 1 + uchar(bytes[at]);
            ++at;
        }
        put_le(bytes, at + 5, quint32(claim.width()), 2);
        put_le(bytes, at + 7, quint32(claim.height()), 2);
    } else if (qstrcmp(format, "tiff") == 0) {
        bytes = encoded(picture, "TIFF");
        // Little-endian, as the toolkit writes it: the first directory's
        // width (256) and length (257) entries.
        const qsizetype ifd = qsizetype(qFromLittleEndian<quint32>(bytes.constData() + 4));
        const int entries = qFromLittleEndian<quint16>(bytes.constData() + ifd);
        for (int i = 0; i < entries; ++i) {
            const qsizetype entry = ifd + 2 + 12 * i;
            const int tag = qFromLittleEndian<quint16>(bytes.constData() + entry);
            const int type = qFromLittleEndian<quint16>(bytes.constData() + entry + 2);
            if (tag == 256 || tag == 257)
                put_le(bytes, entry + 8, quint32(tag == 256 ? claim.width() : claim.height()), type == 3 ? 2 : 4);
        }
    } else if (qstrcmp(format, "webp") == 0) {
        bytes = encoded(picture, "WEBP", 80);
        // The lossy frame header: 14-bit width and height after the start code.
        if (bytes.mid(12, 4) != "VP8 ")
            qFatal("unexpected WebP layout");
        put_le(bytes, 26, quint32(claim.width()), 2);
        put_le(bytes, 28, quint32(claim.height()), 2);
    } else {
        qFatal("unknown claim %s", format);
    }
    return bytes;
}

// An uncompressed TIFF of width × height pixels in RGB of `bits` a sample,
// left half red and right half blue, whose strips of one row all point to
// the same stored row: a picture of tens of megapixels in a file of a few
// hundred kilobytes, `padding` bytes of which are left unused.
inline QByteArray shared_row_tiff(int width, int height, int bits, int padding)
{
    const int sample_bytes = bits / 8;
    QByteArray row(qsizetype(width) * 3 * sample_bytes, '\0');
    for (int x = 0; x < width; ++x)
        for (int b = 0; b < sample_bytes; ++b)
            row[(qsizetype(x) * 3 + (x < width / 2 ? 0 : 2)) * sample_bytes + b] = char(255);
    const int entries = 10;
    const quint32 ifd = 8;
    const quint32 depths = ifd + 2 + 12 * entries + 4;
    const quint32 offsets = depths + 6;
    const quint32 counts = offsets + 4 * quint32(height);
    const quint32 pixels = counts + 4 * quint32(height);
    QByteArray tiff(qsizetype(pixels), '\0');
    tiff.replace(0, 4, QByteArray("II*\0", 4));
    put_le(tiff, 4, ifd, 4);
    put_le(tiff, ifd, entries, 2);
    int at = int(ifd) + 2;
    auto entry = [&](int tag, int type, quint32 count, quint32 value) {
        put_le(tiff, at, quint32(tag), 2);
        put_le(tiff, at + 2, quint32(type), 2);
        put_le(tiff, at + 4, count, 4);
        put_le(tiff, at + 8, value, type == 3 && count == 1 ? 2 : 4);
        at += 12;
    };
    const int SHORT = 3;
    const int LONG = 4;
    entry(256, LONG, 1, quint32(width));
    entry(257, LONG, 1, quint32(height));
    entry(258, SHORT, 3, depths);
    entry(259, SHORT, 1, 1);   // no compression
    entry(262, SHORT, 1, 2);   // RGB
    entry(273, LONG, quint32(height), offsets);
    entry(277, SHORT, 1, 3);
    entry(278, LONG, 1, 1);    // a row a strip
    entry(279, LONG, quint32(height), counts);
    entry(284, SHORT, 1, 1);   // samples interleaved
    for (int i = 0; i < 3; ++i)
        put_le(tiff, depths + 2 * i, quint32(bits), 2);
    for (int y = 0; y < height; ++y) {
        put_le(tiff, offsets + 4 * y, pixels, 4);
        put_le(tiff, counts + 4 * y, quint32(row.size()), 4);
    }
    return tiff + row + QByteArray(padding, '\0');
}

// A GIF of width × height pixels, left half red and right half blue, coded
// without compression: each pixel a literal 9-bit code, and a clear code
// before the code table would grow past 9 bits.
inline QByteArray plain_gif(int width, int height)
{
    QByteArray gif("GIF89a");
    gif += QByteArray(7, '\0');
    put_le(gif, 6, quint32(width), 2);
    put_le(gif, 8, quint32(height), 2);
    gif[10] = char(0xF7); // a global table of 256 colours
    QByteArray palette(256 * 3, '\0');
    palette[0] = char(255); // 0: red
    palette[5] = char(255); // 1: blue
    gif += palette;
    QByteArray descriptor(10, '\0');
    descriptor[0] = ',';
    put_le(descriptor, 5, quint32(width), 2);
    put_le(descriptor, 7, quint32(height), 2);
    gif += descriptor;
    gif += char(8); // the smallest code size
    const int CLEAR = 256;
    const int END = 257;
    QByteArray codes;
    quint32 bits = 0;
    int held = 0;
    auto put_code = [&](int code) {
        bits |= quint32(code) << held;
        held += 9;
        while (held >= 8) {
            codes += char(bits & 0xFF);
            bits >>= 8;
            held -= 8;
        }
    };
    qint64 since_clear = 0;
    put_code(CLEAR);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (since_clear == 250) {
                put_code(CLEAR);
                since_clear = 0;
            }
            put_code(x < width / 2 ? 0 : 1);
            ++since_clear;
        }
    }
    put_code(END);
    if (held > 0)
        codes += char(bits & 0xFF);
    for (qsizetype at = 0; at < codes.size(); at += 255) {
        const QByteArray block = codes.mid(at, 255);
        gif += char(block.size());
        gif += block;
    }
    gif += char(0);
    gif += ';';
    return gif;
}
