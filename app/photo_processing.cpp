#include "photo_processing.h"

#include <QBuffer>
#include <QByteArrayView>
#include <QFile>
#include <QImageReader>

namespace {

// A backstop for formats whose header gives no size: room for the largest
// source decoded whole, at 8 bytes a pixel (16-bit PNGs), in megabytes.
constexpr int ALLOCATION_LIMIT_MB = int(FULL_DECODE_PIXELS * 8 / (1024 * 1024)) + 1;

// The JPEG decoder fills a file that ends early with grey and reports
// success. Inside compressed data every 0xFF is escaped, so a complete file
// has its end marker after the start of its first scan, whatever another
// program appended after it. The segments before the scan are stepped over
// by their lengths: an EXIF thumbnail is a whole JPEG of its own in there.
// Judged by content, since the name may say otherwise.
bool is_cut_short_jpeg(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    const uchar* data = size >= 4 ? file.map(0, size) : nullptr;
    if (!data || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    qint64 pos = 2;
    while (pos + 4 <= size) {
        if (data[pos] != 0xFF)
            return false; // a layout this walk does not know: leave it to the decoder
        const uchar marker = data[pos + 1];
        if (marker == 0xFF) {
            ++pos;
        } else if (marker == 0xDA) {
            const QByteArrayView rest(data + pos, size - pos);
            return rest.indexOf(QByteArrayView("\xFF\xD9", 2)) < 0;
        } else if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            pos += 2;
        } else {
            pos += 2 + ((data[pos + 2] << 8) | data[pos + 3]);
        }
    }
    return true;
}

} // namespace

std::optional<ProcessedPhoto> read_photo(const QString& path, qint64 full_decode_pixels)
{
    QImageReader reader(path);
    // Phones record how they were held in EXIF; without this the photo would
    // be stored sideways.
    reader.setAutoTransform(true);
    reader.setAllocationLimit(ALLOCATION_LIMIT_MB);

    // The size comes from the header alone, before any pixel is decoded.
    // Fitting into a square is the same whichever way the photo is turned, so
    // the size before the EXIF turn serves.
    const QSize size = reader.size();
    if (size.isValid()) {
        const qint64 pixels = qint64(size.width()) * size.height();
        if (pixels > MAX_SOURCE_PIXELS)
            return std::nullopt;
        if (pixels > full_decode_pixels) {
            if (reader.format() != "jpeg")
                return std::nullopt;
            // Twice the final size, so the last reduction is still our smooth
            // one; halving a long side of exactly 2048 rounds the short side
            // as reducing the source directly would.
            reader.setScaledSize(size.scaled(2 * PHOTO_MAX_SIDE, 2 * PHOTO_MAX_SIDE, Qt::KeepAspectRatio));
        }
    }

    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    if (is_cut_short_jpeg(path))
        return std::nullopt;
    if (image.width() > PHOTO_MAX_SIDE || image.height() > PHOTO_MAX_SIDE)
        image = image.scaled(PHOTO_MAX_SIDE, PHOTO_MAX_SIDE, Qt::KeepAspectRatio, Qt::SmoothTransformation);

    ProcessedPhoto photo;
    QBuffer buffer(&photo.png_bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    photo.image = std::move(image);
    return photo;
}
