// Taking in a camera photo: the editor's path against the plain one (decode
// every pixel, smooth-scale, encode PNG with the toolkit's defaults).
#include "bench_support.h"
#include "tools/image_similarity/image_similarity.h"
#include "photo/photo_processing.h"
#include "tools/sample_diary/sample_photo.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>


namespace {

// No visible loss: the stored PNG is lossless, so what differs is only the
// reduced decode's rounding against decoding every pixel.
constexpr double MIN_PSNR_DB = 45.0;
constexpr double MAX_BYTES_RATIO = 1.05;

struct Plain
{
    QImage image;
    QByteArray png;
};

Plain plain_path(const QString& path)
{
    Plain plain;
    QImage full(path);
    if (full.isNull())
        throw BenchFailure(QStringLiteral("the plain path cannot read %1").arg(path));
    plain.image = full.width() > PHOTO_MAX_SIDE || full.height() > PHOTO_MAX_SIDE
                      ? full.scaled(PHOTO_MAX_SIDE, PHOTO_MAX_SIDE, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                      : full;
    QBuffer buffer(&plain.png);
    buffer.open(QIODevice::WriteOnly);
    plain.image.save(&buffer, "PNG");
    return plain;
}


// A camera-sized JPEG of a generated scene, kept in the cache.
QString camera_jpeg(BenchContext& ctx)
{
    const QSize size = ctx.quick() ? QSize(2400, 1800) : QSize(4000, 3000);
    const QString path = QDir(ctx.cache_dir())
                             .filePath(QStringLiteral("camera-%1x%2.jpg").arg(size.width()).arg(size.height()));
    if (QFileInfo::exists(path))
        return path;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !render_sample_photo(77, size).save(&file, "JPEG", 92)
        || !file.commit())
        throw BenchFailure(QStringLiteral("cannot write %1").arg(path));
    return path;
}

QList<CaseLine> photo_case(BenchContext& ctx)
{
    const QString jpeg = camera_jpeg(ctx);
    PhotoReading ours = PhotoReading::refused(QString());
    Plain plain;
    // Loads the image plugins before anything is timed.
    read_photo(jpeg);
    plain_path(jpeg);
    const Comparison c = compare_alternating(
        ctx.reps(7, 1), 1, [&](int) { ours = read_photo(jpeg); }, [&](int) { plain = plain_path(jpeg); });
    if (!ours)
        throw BenchFailure(QStringLiteral("read_photo refused %1").arg(jpeg));
    if (ours->image.size() != plain.image.size())
        throw BenchFailure(QStringLiteral("read_photo made %1×%2, the plain path %3×%4")
                               .arg(ours->image.width())
                               .arg(ours->image.height())
                               .arg(plain.image.width())
                               .arg(plain.image.height()));
    const QImage stored = QImage::fromData(ours->png_bytes, "PNG");
    if (stored.size() != plain.image.size())
        throw BenchFailure(QStringLiteral("the stored PNG does not decode to the photo's size"));

    const double quality = psnr(stored, plain.image);
    const double bytes_ratio = double(ours->png_bytes.size()) / double(plain.png.size());
    CaseLine line = time_line(QStringLiteral("photo"), c, Goal::most(0.25));
    line.side_conditions_met = quality >= MIN_PSNR_DB && bytes_ratio <= MAX_BYTES_RATIO;
    line.detail = QStringLiteral("%1×%2 JPEG → %3×%4; PNG %5 vs %6 (%7, goal <=%8); PSNR %9 dB (goal >=%10)")
                      .arg(QImageReader(jpeg).size().width())
                      .arg(QImageReader(jpeg).size().height())
                      .arg(stored.width())
                      .arg(stored.height())
                      .arg(format_bytes(double(ours->png_bytes.size())), format_bytes(double(plain.png.size())))
                      .arg(bytes_ratio, 0, 'f', 3)
                      .arg(MAX_BYTES_RATIO, 0, 'f', 2)
                      .arg(quality, 0, 'f', 1)
                      .arg(MIN_PSNR_DB, 0, 'f', 0);
    return {line};
}

} // namespace

QList<BenchCase> photo_cases()
{
    return {{QStringLiteral("photo"), photo_case}};
}
