#include "photo/photo_processing.h"

#include "photo/heif_decoding.h"
#include "photo/photo_source.h"
#include "photo/png_writer.h"
#include "photo/reduced_decoding.h"

#include <QColorSpace>
#include <QImageReader>
#include <QTransform>

namespace {

// A flat photo region compresses to about a byte per hundred pixels; a
// scanned page in black and white, a few times better.
constexpr qint64 MAX_PIXELS_PER_BYTE = 256;

const char* const PHOTO_SUFFIXES[] = {".png", ".jpg", ".jpeg", ".bmp", ".gif", ".webp",
                                      ".tif", ".tiff", ".heic", ".heif"};

QString bad_image()
{
    return QStringLiteral("올바르지 않은 이미지 파일입니다.");
}

QString unreadable(ImageKind kind)
{
    return QStringLiteral("%1 이미지를 읽을 수 없습니다.").arg(image_kind_name(kind));
}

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

// Formats the smooth scaling reduces as they are; it first copies a
// picture of any other format into one of these.
bool scaled_as_is(QImage::Format format)
{
    switch (format) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888_Premultiplied:
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64_Premultiplied:
        return true;
    default:
        return false;
    }
}

// What decoding a whole picture of `size` holds at its peak besides what the
// program held before: the picture in the reader's format, the copy the
// smooth scaling makes of other formats, and the decoder's own buffers where
// they grow with the picture.
qint64 whole_decode_bytes(ImageKind kind, QImage::Format format, const QSize& size)
{
    const qint64 pixels = qint64(size.width()) * size.height();
    const int depth = format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
    qint64 bytes = (pixels * depth + 7) / 8;
    if (!scaled_as_is(format))
        bytes += pixels * (depth > 32 || format == QImage::Format_Grayscale16 ? 8 : 4);
    switch (kind) {
    case ImageKind::Gif:
        // A frame is composed on a canvas of the whole picture.
        bytes += pixels * 4;
        break;
    case ImageKind::WebP:
        // A lossless picture's pixels are held inside the decoder as well.
        bytes += pixels * 4;
        break;
    case ImageKind::Tiff:
        // A strip, which may be the whole picture, is decoded into a buffer
        // of its own before it is converted.
        bytes += pixels * qMax(4, depth / 8);
        break;
    default:
        break;
    }
    return bytes;
}

// The camera's record of how it was held, applied once the picture is small:
// mirror first, then the quarter turn clockwise, as the toolkit does it.
QImage upright(QImage image, QImageIOHandler::Transformations turn)
{
    if (turn & (QImageIOHandler::TransformationMirror | QImageIOHandler::TransformationFlip))
        image = image.mirrored(turn & QImageIOHandler::TransformationMirror,
                               turn & QImageIOHandler::TransformationFlip);
    if (turn & QImageIOHandler::TransformationRotate90)
        image = image.transformed(QTransform().rotate(90));
    return image;
}

// Stored photos are sRGB without a profile: every viewer shows them alike,
// and a profile of megabytes does not ride along in every note.
QImage in_srgb(QImage image)
{
    const QColorSpace colour = image.colorSpace();
    if (colour.isValid() && colour != QColorSpace(QColorSpace::SRgb)) {
        if (image.pixelFormat().colorModel() != QPixelFormat::RGB || image.depth() < 24)
            image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        image.convertToColorSpace(QColorSpace::SRgb);
    }
    image.setColorSpace(QColorSpace());
    return image;
}

// What came out of a decoder: reduced to the size computed from the full
// picture (so that every path rounds alike), then turned.
PhotoReading finish(QImage image, const QSize& target, QImageIOHandler::Transformations turn)
{
    if (image.isNull())
        return PhotoReading::refused(bad_image());
    if (target.isValid() && image.size() != target && image.width() >= target.width()
        && image.height() >= target.height())
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return PhotoReading::taken(photo_from_image(upright(in_srgb(std::move(image)), turn)));
}

// A JPEG whose markers promise more than the file holds is refused before
// decoding: the decoder would fill the missing part with grey, spending
// time and memory on a picture that is not there. What the decoder holds for
// the whole picture's coefficients, or none.
std::optional<qint64> jpeg_buffer_bytes(QFile& file)
{
    const uchar* data = file.map(0, file.size());
    if (!data)
        return std::nullopt;
    const JpegLayout layout = scan_jpeg(data, file.size());
    file.unmap(const_cast<uchar*>(data));
    if (!layout.size.isValid() || !layout.complete || layout.coded_bytes * 8 < layout.blocks)
        return std::nullopt;
    return layout.coefficient_bytes;
}

PhotoReading read_heif(QFile& file, ImageKind kind, qint64 decode_limit)
{
    const uchar* data = file.map(0, file.size());
    if (!data)
        return PhotoReading::refused(bad_image());
    const std::variant<QImage, HeifFailure> decoded = decode_heif(data, file.size(), decode_limit);
    file.unmap(const_cast<uchar*>(data));
    if (const QImage* image = std::get_if<QImage>(&decoded))
        return finish(*image, QSize(), QImageIOHandler::TransformationNone);
    return PhotoReading::refused(std::get<HeifFailure>(decoded) == HeifFailure::Unsupported ? unreadable(kind)
                                                                                           : bad_image());
}

bool toolkit_reads(ImageKind kind)
{
    static const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    switch (kind) {
    case ImageKind::Gif: return formats.contains("gif");
    case ImageKind::WebP: return formats.contains("webp");
    case ImageKind::Tiff: return formats.contains("tiff");
    case ImageKind::JpegXl: return formats.contains("jxl");
    default: return true;
    }
}

} // namespace

PhotoReading PhotoReading::taken(ProcessedPhoto photo)
{
    PhotoReading reading;
    reading.photo_ = std::move(photo);
    return reading;
}

PhotoReading PhotoReading::refused(QString message)
{
    PhotoReading reading;
    reading.refusal_ = std::move(message);
    return reading;
}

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
    photo.png_bytes = encode_photo_png(image);
    photo.image = std::move(image);
    return photo;
}

QString photo_file_dialog_filter()
{
    QStringList patterns;
    for (const char* suffix : PHOTO_SUFFIXES)
        patterns << QLatin1Char('*') + QLatin1String(suffix);
    return QStringLiteral("Images (%1)").arg(patterns.join(QLatin1Char(' ')));
}

bool is_photo_file_name(const QString& path)
{
    for (const char* suffix : PHOTO_SUFFIXES)
        if (path.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
            return true;
    return false;
}

PhotoReading read_photo(const QString& path, qint64 band_above_bytes)
{
    const std::unique_ptr<QFile> file = open_regular_file(path);
    if (!file)
        return PhotoReading::refused(bad_image());
    const ImageKind kind = sniff_image_kind(file->peek(64));
    if (kind == ImageKind::Heic || kind == ImageKind::Heif || kind == ImageKind::Avif)
        return read_heif(*file, kind, DECODE_MEMORY_LIMIT);
    if (!toolkit_reads(kind))
        return PhotoReading::refused(unreadable(kind));
    qint64 decoder_bytes = 0;
    if (kind == ImageKind::Jpeg) {
        const std::optional<qint64> coefficients = jpeg_buffer_bytes(*file);
        if (!coefficients)
            return PhotoReading::refused(bad_image());
        decoder_bytes = *coefficients;
    }

    QImageReader reader(file.get());
    reader.setAutoTransform(false);
    // The toolkit's own guard, for whatever a header hides from the
    // reckoning below.
    reader.setAllocationLimit(int(DECODE_MEMORY_LIMIT / (1024 * 1024)));
    // The header alone tells the size as stored, before the camera's turn.
    const QSize stored = reader.size();
    if (!stored.isValid())
        return PhotoReading::refused(bad_image());
    const qint64 pixels = qint64(stored.width()) * stored.height();
    if (pixels > MAX_SOURCE_PIXELS)
        return PhotoReading::refused(bad_image());
    // However well a photo compresses, each stretch of pixels takes some
    // bytes. A large picture in far fewer bytes is a bomb: decoding it would
    // take seconds to come to a blank page.
    if (pixels > WHOLE_DECODE_BYTES / 4 && pixels > file->size() * MAX_PIXELS_PER_BYTE)
        return PhotoReading::refused(bad_image());
    const QSize target = stored_photo_size(stored);
    // Phones record how they were held; without it the photo would be
    // stored sideways. Fitting into a square is the same either way round.
    const QImageIOHandler::Transformations turn = reader.transformation();

    QSize decoded = stored;
    if (kind == ImageKind::Jpeg && reader.supportsOption(QImageIOHandler::ScaledSize)) {
        const QSize reduced = reduced_decode_size(stored, target);
        if (reduced.isValid()) {
            reader.setScaledSize(reduced);
            decoded = reduced;
        }
    }
    const qint64 whole_bytes = whole_decode_bytes(kind, reader.imageFormat(), decoded) + decoder_bytes;
    if (kind == ImageKind::Png && whole_bytes > qMin(band_above_bytes, DECODE_MEMORY_LIMIT)) {
        const uchar* data = file->map(0, file->size());
        std::optional<QImage> image = data ? reduced_png(data, file->size(), target) : std::nullopt;
        if (data)
            file->unmap(const_cast<uchar*>(data));
        if (image)
            return finish(std::move(*image), target, turn);
        // Interlaced PNGs have no bands; within the bound they are decoded
        // whole after all.
        if (whole_bytes > DECODE_MEMORY_LIMIT || !file->seek(0))
            return PhotoReading::refused(bad_image());
        // The first reader has lost its place in the file.
        QImageReader whole(file.get());
        whole.setAutoTransform(false);
        whole.setAllocationLimit(int(DECODE_MEMORY_LIMIT / (1024 * 1024)));
        return finish(whole.read(), target, turn);
    }
    if (whole_bytes > DECODE_MEMORY_LIMIT)
        return PhotoReading::refused(bad_image());
    return finish(reader.read(), target, turn);
}
