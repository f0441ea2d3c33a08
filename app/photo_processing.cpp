#include "photo_processing.h"

#include <QBuffer>
#include <QImageReader>

namespace {

// Far beyond any camera, far below what would exhaust memory.
constexpr qint64 MAX_SOURCE_PIXELS = 120'000'000;
constexpr int MAX_SOURCE_SIDE = 32'767;

} // namespace

std::optional<ProcessedPhoto> read_photo(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // The size comes from the header alone, before any pixel is decoded.
    const QSize size = reader.size();
    if (size.isValid()) {
        if (size.width() > MAX_SOURCE_SIDE || size.height() > MAX_SOURCE_SIDE
            || qint64(size.width()) * size.height() > MAX_SOURCE_PIXELS)
            return std::nullopt;
    }
    reader.setAllocationLimit(int(MAX_SOURCE_PIXELS * 8 / (1024 * 1024)));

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
