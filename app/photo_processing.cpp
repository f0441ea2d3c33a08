#include "photo_processing.h"

#include <QBuffer>
#include <QImageReader>

namespace {

// A backstop for formats whose header gives no size: room for the largest
// source decoded whole, at 8 bytes a pixel (16-bit PNGs), in megabytes.
constexpr int ALLOCATION_LIMIT_MB = int(FULL_DECODE_PIXELS * 8 / (1024 * 1024)) + 1;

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
    if (image.width() > PHOTO_MAX_SIDE || image.height() > PHOTO_MAX_SIDE)
        image = image.scaled(PHOTO_MAX_SIDE, PHOTO_MAX_SIDE, Qt::KeepAspectRatio, Qt::SmoothTransformation);

    ProcessedPhoto photo;
    QBuffer buffer(&photo.png_bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    photo.image = std::move(image);
    return photo;
}
