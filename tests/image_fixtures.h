#pragma once

// Image files that Qt will not write itself, built byte by byte: a GIF, a
// CMYK JPEG, a JPEG with an EXIF orientation, and a PNG decompression bomb.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QList>

#include <functional>
#include <zlib.h>

inline QByteArray encode(const QImage& image, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

// A GIF with a 256-entry palette. Its LZW codes are plain 9-bit literals
// with a clear code every 250 of them, so the code table never grows.
inline QByteArray make_gif(int w, int h, const QList<QRgb>& palette,
                           const std::function<int(int, int)>& index_at)
{
    QByteArray out("GIF89a");
    auto u16 = [&](int v) {
        out.append(char(v & 0xff));
        out.append(char((v >> 8) & 0xff));
    };
    u16(w);
    u16(h);
    out.append(char(0xF7)); // a global colour table of 2^8 entries follows
    out.append(char(0));
    out.append(char(0));
    for (int i = 0; i < 256; ++i) {
        const QRgb c = i < palette.size() ? palette[i] : 0;
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    out.append(',');
    u16(0);
    u16(0);
    u16(w);
    u16(h);
    out.append(char(0));
    out.append(char(8)); // LZW minimum code size

    QByteArray data;
    quint32 acc = 0;
    int bits = 0;
    auto put = [&](int code) {
        acc |= quint32(code) << bits;
        bits += 9;
        while (bits >= 8) {
            data.append(char(acc & 0xff));
            acc >>= 8;
            bits -= 8;
        }
    };
    const int clear = 256;
    const int end = 257;
    put(clear);
    for (int i = 0; i < w * h; ++i) {
        if (i && i % 250 == 0)
            put(clear);
        put(index_at(i % w, i / w));
    }
    put(end);
    if (bits)
        data.append(char(acc & 0xff));
    for (int i = 0; i < data.size(); i += 255) {
        const QByteArray block = data.mid(i, 255);
        out.append(char(block.size()));
        out.append(block);
    }
    out.append(char(0));
    out.append(';');
    return out;
}

// A baseline JPEG in which every 8×8 block is one flat colour: DC
// coefficients only, quantiser 1, and an AC table whose one symbol is "end of
// block". `sample` gives the components of a pixel (1, 3 or 4 of them). With
// 4 an Adobe marker declares CMYK, whose samples Adobe stores inverted.
inline QByteArray make_flat_jpeg(int w, int h, int components,
                                 const std::function<QList<int>(int, int)>& sample)
{
    QByteArray out;
    auto u8 = [&](int v) { out.append(char(v & 0xff)); };
    auto u16 = [&](int v) {
        u8(v >> 8);
        u8(v);
    };
    u16(0xFFD8);
    if (components == 4) {
        u16(0xFFEE);
        u16(14);
        out.append("Adobe", 5);
        u16(100);
        u16(0);
        u16(0);
        u8(0); // no colour transform: the samples are CMYK as they are
    }
    u16(0xFFDB);
    u16(67);
    u8(0);
    for (int i = 0; i < 64; ++i)
        u8(1);
    u16(0xFFC0);
    u16(8 + 3 * components);
    u8(8);
    u16(h);
    u16(w);
    u8(components);
    for (int c = 0; c < components; ++c) {
        u8(c + 1);
        u8(0x11);
        u8(0);
    }
    const int dc_counts[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
    u16(0xFFC4);
    u16(3 + 16 + 12);
    u8(0x00);
    for (int n : dc_counts)
        u8(n);
    for (int v = 0; v < 12; ++v)
        u8(v);
    u16(0xFFC4);
    u16(3 + 16 + 1);
    u8(0x10);
    u8(1);
    for (int i = 1; i < 16; ++i)
        u8(0);
    u8(0);
    u16(0xFFDA);
    u16(6 + 2 * components);
    u8(components);
    for (int c = 0; c < components; ++c) {
        u8(c + 1);
        u8(0x00);
    }
    u8(0);
    u8(63);
    u8(0);

    int dc_code[12];
    int dc_len[12];
    {
        int code = 0;
        int k = 0;
        for (int len = 1; len <= 16; ++len) {
            for (int i = 0; i < dc_counts[len - 1]; ++i) {
                dc_code[k] = code++;
                dc_len[k] = len;
                ++k;
            }
            code <<= 1;
        }
    }
    quint32 acc = 0;
    int nbits = 0;
    auto put = [&](int code, int len) {
        for (int i = len - 1; i >= 0; --i) {
            acc = (acc << 1) | quint32((code >> i) & 1);
            if (++nbits == 8) {
                u8(int(acc));
                if ((acc & 0xff) == 0xff)
                    u8(0); // stuffed, so that no marker appears in the data
                acc = 0;
                nbits = 0;
            }
        }
    };
    QList<int> previous(components, 0);
    for (int by = 0; by < (h + 7) / 8; ++by) {
        for (int bx = 0; bx < (w + 7) / 8; ++bx) {
            const QList<int> s = sample(qMin(bx * 8, w - 1), qMin(by * 8, h - 1));
            for (int c = 0; c < components; ++c) {
                const int dc = 8 * (s[c] - 128);
                const int diff = dc - previous[c];
                previous[c] = dc;
                int category = 0;
                for (int a = qAbs(diff); a; a >>= 1)
                    ++category;
                put(dc_code[category], dc_len[category]);
                if (category)
                    put(diff >= 0 ? diff : (diff - 1) & ((1 << category) - 1), category);
                put(0, 1); // end of block
            }
        }
    }
    while (nbits)
        put(1, 1);
    u16(0xFFD9);
    return out;
}

// The JPEG with an EXIF block carrying `orientation` right after its start marker.
inline QByteArray with_exif_orientation(const QByteArray& jpeg, int orientation)
{
    QByteArray tiff("MM\0\x2A\0\0\0\x08", 8); // big-endian, first directory at 8
    tiff.append(QByteArray("\0\x01", 2));      // one entry
    tiff.append(QByteArray("\x01\x12\0\x03\0\0\0\x01", 8)); // Orientation, SHORT, 1 value
    tiff.append(char(0));
    tiff.append(char(orientation));
    tiff.append(QByteArray(2, 0));
    tiff.append(QByteArray(4, 0)); // no next directory
    const int length = 2 + 6 + int(tiff.size());
    QByteArray app1("\xFF\xE1", 2);
    app1.append(char(length >> 8));
    app1.append(char(length & 0xff));
    app1.append(QByteArray("Exif\0\0", 6));
    app1.append(tiff);
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

// The JPEG with the size in its frame header replaced: a small file that
// claims an enormous picture.
inline QByteArray with_claimed_size(QByteArray jpeg, int w, int h)
{
    const qsizetype sof = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    jpeg[sof + 5] = char(h >> 8);
    jpeg[sof + 6] = char(h & 0xff);
    jpeg[sof + 7] = char(w >> 8);
    jpeg[sof + 8] = char(w & 0xff);
    return jpeg;
}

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

// A valid black-and-white PNG of side × side pixels, all black, whose pixel
// data compresses about a thousandfold: a decompression bomb.
inline QByteArray make_png_bomb(int side)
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
