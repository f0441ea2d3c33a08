/*
 * Tells what a photo file holds and what decoding it would cost from its raw bytes alone, without
 * running a decoder. Leading bytes are matched against fixed signatures, with the container brands
 * of the HEIF family tried last. A JPEG is walked marker by marker: the first usable frame header
 * gives size and block count, the scans add up their coded bytes, and the coefficient memory is
 * worked out at the end. Failure comes back as a value: an Unknown kind, a null file or a layout
 * with an invalid size. No state is kept between calls.
 */
#include "photo/photo_source.h"

#include <QtEndian>

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString image_kind_name(ImageKind kind)
{
    switch (kind) {
    case ImageKind::Png: return QStringLiteral("PNG");
    case ImageKind::Jpeg: return QStringLiteral("JPEG");
    case ImageKind::Bmp: return QStringLiteral("BMP");
    case ImageKind::Gif: return QStringLiteral("GIF");
    case ImageKind::WebP: return QStringLiteral("WebP");
    case ImageKind::Tiff: return QStringLiteral("TIFF");
    case ImageKind::Heic: return QStringLiteral("HEIC");
    case ImageKind::Heif: return QStringLiteral("HEIF");
    case ImageKind::Avif: return QStringLiteral("AVIF");
    case ImageKind::JpegXl: return QStringLiteral("JPEG XL");
    case ImageKind::Unknown: break;
    }
    return QString();
}

namespace {

// The HEIF family shares one container; its brands say which codec is inside.
ImageKind heif_kind(const QByteArray& head)
{
    if (head.size() < 12 || head.mid(4, 4) != "ftyp")
        return ImageKind::Unknown;
    // The declared box length is clamped to the bytes at hand, so a huge length cannot carry the
    // loop past the end. A box of 24 bytes has its brands read at 8, 16 and 20.
    const qint64 box = qMin<qint64>(qFromBigEndian<quint32>(head.constData()), head.size());
    ImageKind found = ImageKind::Unknown;
    for (qint64 at = 8; at + 4 <= box; at += 4) {
        if (at == 12)
            continue; // the minor version, not a brand
        const QByteArray brand = head.mid(at, 4);
        // An HEVC brand settles the kind at once, while the others are only noted and the search
        // goes on: mif1 then heic gives Heic, mif1 then avif gives Avif, mif1 alone gives Heif.
        if (brand == "heic" || brand == "heix" || brand == "hevc" || brand == "hevx" || brand == "heim"
            || brand == "heis")
            return ImageKind::Heic;
        if (brand == "avif" || brand == "avis")
            found = ImageKind::Avif;
        else if ((brand == "mif1" || brand == "msf1") && found == ImageKind::Unknown)
            found = ImageKind::Heif;
    }
    return found;
}

} // namespace

ImageKind sniff_image_kind(const QByteArray& head)
{
    if (head.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8)))
        return ImageKind::Png;
    if (head.startsWith("\xFF\xD8\xFF"))
        return ImageKind::Jpeg;
    if (head.startsWith("BM"))
        return ImageKind::Bmp;
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return ImageKind::Gif;
    if (head.startsWith("RIFF") && head.mid(8, 4) == "WEBP")
        return ImageKind::WebP;
    // The explicit length keeps the zero byte in the signature; built from the bare literal, the
    // second one would shrink to MM and match far more files.
    if (head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4)))
        return ImageKind::Tiff;
    if (head.startsWith("\xFF\x0A") || head.startsWith(QByteArray("\0\0\0\x0CJXL \r\n\x87\n", 12)))
        return ImageKind::JpegXl;
    return heif_kind(head);
}

std::unique_ptr<QFile> open_regular_file(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat before;
    if (native.isEmpty() || ::stat(native.constData(), &before) != 0 || !S_ISREG(before.st_mode))
        return nullptr;
    // O_CLOEXEC keeps the descriptor out of programs started later, and O_NOCTTY keeps a terminal
    // found at the path from becoming the controlling one.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return nullptr;
    struct stat opened;
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    auto file = std::make_unique<QFile>();
    // After a successful open the QFile closes the descriptor; before that, each early return has
    // to close it here.
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    return file;
}

namespace {

int be16(const uchar* p)
{
    return (p[0] << 8) | p[1];
}

bool is_frame_marker(uchar m)
{
    // SOF0–SOF15 less DHT (C4), JPG (C8) and DAC (CC).
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

// `seg` points past the two length bytes although `length` counts them. Height is at 1, width at
// 3, the component count at 5, and the sampling factors of component c at 7 + 3c, horizontal in
// the high four bits. An early return leaves the size invalid, so a later frame header is still
// tried.
void read_frame(const uchar* seg, qint64 length, uchar marker, JpegLayout& layout, bool& progressive,
                qint64& sample_blocks_full)
{
    if (length < 8)
        return;
    const int height = be16(seg + 1);
    const int width = be16(seg + 3);
    const int components = seg[5];
    if (width == 0 || height == 0 || components == 0 || length < 6 + 3 * components)
        return;
    progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
    int hmax = 1;
    int vmax = 1;
    for (int c = 0; c < components; ++c) {
        hmax = qMax(hmax, seg[7 + 3 * c] >> 4);
        vmax = qMax(vmax, seg[7 + 3 * c] & 15);
    }
    qint64 blocks = 0;
    for (int c = 0; c < components; ++c) {
        const int h = qMax(1, seg[7 + 3 * c] >> 4);
        const int v = qMax(1, seg[7 + 3 * c] & 15);
        // Each component is scaled by its share of the largest sampling factor, rounded up, then
        // cut into blocks, again rounded up. For 1000 × 750 with both chroma components halved
        // each way: 125 × 94 + 2 × (63 × 47) = 17672 blocks.
        const qint64 cw = (qint64(width) * h + hmax - 1) / hmax;
        const qint64 ch = (qint64(height) * v + vmax - 1) / vmax;
        blocks += ((cw + 7) / 8) * ((ch + 7) / 8);
    }
    layout.size = QSize(width, height);
    layout.blocks = blocks;
    sample_blocks_full = blocks;
}

} // namespace

JpegLayout scan_jpeg(const uchar* data, qint64 size)
{
    JpegLayout layout;
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return layout;
    bool progressive = false;
    qint64 frame_blocks = 0;
    int scans = 0;
    qint64 pos = 2;
    while (pos + 2 <= size) {
        if (data[pos] != 0xFF)
            return JpegLayout{}; // garbage where a marker belongs
        const uchar marker = data[pos + 1];
        if (marker == 0xFF) {
            ++pos; // fill byte
            continue;
        }
        if (marker == 0xD9) {
            layout.complete = scans > 0;
            break;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            pos += 2;
            continue;
        }
        if (pos + 4 > size)
            break;
        const qint64 length = be16(data + pos + 2);
        // A segment cut off by the end of the data stops the walk but keeps what was gathered,
        // with `complete` still false; a stray byte where a marker is due discards it all.
        if (length < 2 || pos + 2 + length > size)
            break;
        const uchar* segment = data + pos + 4;
        if (is_frame_marker(marker) && !layout.size.isValid())
            read_frame(segment, length, marker, layout, progressive, frame_blocks);
        pos += 2 + length;
        if (marker != 0xDA)
            continue;
        // The coded data of a scan runs to the next marker that is neither
        // an escaped 0xFF (FF 00) nor a restart marker.
        ++scans;
        const qint64 start = pos;
        while (pos + 1 < size) {
            // The last byte is left out of the search so that the byte after a found 0xFF can be
            // read.
            const void* ff = std::memchr(data + pos, 0xFF, size_t(size - pos - 1));
            if (!ff) {
                pos = size;
                break;
            }
            pos = static_cast<const uchar*>(ff) - data;
            const uchar next = data[pos + 1];
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7) || next == 0xFF) {
                // After a doubled 0xFF only one byte is skipped, since the second may itself begin
                // the marker.
                pos += next == 0xFF ? 1 : 2;
                continue;
            }
            break;
        }
        layout.coded_bytes += pos - start;
    }
    if (!layout.size.isValid())
        return JpegLayout{};
    // 64 coefficients of two bytes for every block of every component.
    if (progressive || scans > 1)
        layout.coefficient_bytes = frame_blocks * 128;
    return layout;
}
