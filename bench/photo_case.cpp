// Taking in a camera photo: the editor's path against the plain one (decode
// every pixel, smooth-scale, encode PNG with the toolkit's defaults), with
// libvips's thumbnailer beside it.
#include "bench_support.h"
#include "tools/image_similarity/image_similarity.h"
#include "photo/photo_processing.h"
#include "tools/sample_diary/sample_photo.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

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


// The tool a person would pick to make the same picture by hand: libvips's
// thumbnailer, to the same largest side, as PNG, each run a process of its
// own from its start (the first run, which loads its libraries from the
// disk, is not counted). Empty when it is not installed.
QString vips_figure(BenchContext& ctx, const QString& jpeg)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("vipsthumbnail"));
    if (tool.isEmpty())
        return QString();
    const QString out = ctx.scratch_path(QStringLiteral("vipsthumbnail.png"));
    const QString size = QStringLiteral("%1x%1").arg(PHOTO_MAX_SIDE);
    std::vector<double> times;
    QSize made;
    for (int i = 0; i <= ctx.reps(5, 1); ++i) {
        QProcess run;
        QElapsedTimer timer;
        timer.start();
        run.start(tool, {jpeg, QStringLiteral("--size"), size, QStringLiteral("-o"), out});
        if (!run.waitForFinished(60'000) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0)
            throw BenchFailure(QStringLiteral("vipsthumbnail failed on %1: %2")
                                   .arg(jpeg, QString::fromLocal8Bit(run.readAllStandardError())));
        if (i > 0)
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
        made = QImageReader(out).size();
    }
    return QStringLiteral("vipsthumbnail to %1×%2 PNG %3 (%4 of its process, from its start)")
        .arg(made.width())
        .arg(made.height())
        .arg(format_bytes(double(QFileInfo(out).size())), format_ms(median(times)));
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
    const QString vips = vips_figure(ctx, jpeg);
    line.detail += QStringLiteral("; the floor %1; %2")
                       .arg(format_ms(c.base_ms),
                            vips.isEmpty() ? QStringLiteral("vipsthumbnail is not installed (Debian: libvips-tools)")
                                           : vips);
    return {line};
}

} // namespace

QList<BenchCase> photo_cases()
{
    return {{QStringLiteral("photo"), photo_case}};
}
