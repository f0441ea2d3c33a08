#include "app/photo_processing.h"

#include <QBuffer>
#include <QByteArrayView>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>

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

// zlib level 5. The toolkit's default (level 6) takes about twice as long on
// photos and saves only a few percent of the bytes.
constexpr int PNG_WRITE_QUALITY = 40;

// JPEG can be decoded directly at 1/2, 1/4 or 1/8 of its size, which is far
// cheaper than decoding every pixel and throwing most of them away. Picks the
// strongest such reduction that still leaves at least `target` pixels, so the
// final smooth scaling only ever shrinks. Sizes are rounded down: asked for
// more than an exact fraction, the decoder falls back to the full size.
// Invalid when no reduction applies.
QSize reduced_decode_size(const QSize& stored, const QSize& target)
{
    QSize best;
    for (int denom = 2; denom <= 8; denom *= 2) {
        const QSize reduced(stored.width() / denom, stored.height() / denom);
        if (reduced.width() < target.width() || reduced.height() < target.height())
            break;
        best = reduced;
    }
    return best;
}

QByteArray encode_png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "PNG");
    writer.setQuality(PNG_WRITE_QUALITY);
    writer.write(image);
    return bytes;
}

} // namespace

QSize stored_photo_size(const QSize& source)
{
    if (source.width() <= PHOTO_MAX_SIDE && source.height() <= PHOTO_MAX_SIDE)
        return source;
    // A sliver such as 5000 × 1 would otherwise round to no pixels at all.
    return source.scaled(PHOTO_MAX_SIDE, PHOTO_MAX_SIDE, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

ProcessedPhoto photo_from_image(QImage image)
{
    const QSize target = stored_photo_size(image.size());
    if (image.size() != target)
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    ProcessedPhoto photo;
    photo.png_bytes = encode_png(image);
    photo.image = std::move(image);
    return photo;
}

std::optional<ProcessedPhoto> read_photo(const QString& path, qint64 full_decode_pixels)
{
    QImageReader reader(path);
    // Phones record how they were held in EXIF; without this the photo would
    // be stored sideways.
    reader.setAutoTransform(true);
    reader.setAllocationLimit(ALLOCATION_LIMIT_MB);

    // The size comes from the header alone, before any pixel is decoded. It is
    // the size as stored, before the EXIF orientation turns the picture.
    const QSize stored = reader.size();
    QSize target;
    if (stored.isValid()) {
        const qint64 pixels = qint64(stored.width()) * stored.height();
        if (pixels > MAX_SOURCE_PIXELS)
            return std::nullopt;
        if (pixels > full_decode_pixels && reader.format() != "jpeg")
            return std::nullopt;
        // The target comes from the full size, so a reduced decode ends at
        // exactly the size a full decode would have been scaled to. Fitting
        // into a square is the same whichever way the photo is turned. Above
        // FULL_DECODE_PIXELS a reduction always exists: the long side is then
        // far beyond twice PHOTO_MAX_SIDE.
        if (reader.supportsOption(QImageIOHandler::ScaledSize)) {
            target = stored_photo_size(stored);
            const QSize decode = reduced_decode_size(stored, target);
            if (decode.isValid())
                reader.setScaledSize(decode);
        }
    }

    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    if (is_cut_short_jpeg(path))
        return std::nullopt;
    if (target.isValid() && (reader.transformation() & QImageIOHandler::TransformationRotate90))
        target.transpose();
    if (target.isValid() && image.size() != target && image.width() >= target.width()
        && image.height() >= target.height())
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return photo_from_image(std::move(image));
}
