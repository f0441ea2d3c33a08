#include "photo/png_writer.h"

#include <spng.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Photos are smooth and grainy: the average filter and run-length deflate
// come within a few percent of zlib's default level with every filter tried
// on every row, at a sixth of its time or less.
struct Compression
{
    int filters;
    int level;
    int strategy;
};
constexpr Compression FOR_PHOTOS{SPNG_FILTER_CHOICE_AVG, 1, 3 /* Z_RLE */};
// Drawings and screenshots repeat whole patterns (letters, lines), which only
// a full deflate finds: run-length would make them half as large again, and
// the export prints a picture without loss only while its PNG is small.
constexpr Compression FOR_DRAWINGS{SPNG_FILTER_CHOICE_ALL, 6, 0 /* Z_DEFAULT_STRATEGY */};

// Drawings are mostly flat: most pixels repeat the one on their left (over
// four in five in a page of text), while in a photo's grain and light at most
// a third do. Every fourth row tells.
bool looks_drawn(const QImage& pixels)
{
    const int bytes = pixels.depth() / 8;
    qint64 flat = 0;
    qint64 seen = 0;
    for (int y = 0; y < pixels.height(); y += 4) {
        const uchar* line = pixels.constScanLine(y);
        for (int x = 1; x < pixels.width(); ++x)
            flat += std::memcmp(line + x * bytes, line + (x - 1) * bytes, size_t(bytes)) == 0;
        seen += pixels.width() - 1;
    }
    return seen > 0 && flat * 3 >= seen * 2;
}

struct SpngFree
{
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

bool has_transparency(const QImage& image)
{
    if (!image.hasAlphaChannel())
        return false;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(line[x]) != 255)
                return true;
    }
    return false;
}

QByteArray encode(const QImage& pixels, bool alpha, const Compression& compression)
{
    std::unique_ptr<spng_ctx, SpngFree> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx)
        return QByteArray();
    spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, compression.level);
    spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_STRATEGY, compression.strategy);
    spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, compression.filters);
    spng_ihdr ihdr{};
    ihdr.width = uint32_t(pixels.width());
    ihdr.height = uint32_t(pixels.height());
    ihdr.bit_depth = 8;
    ihdr.color_type = alpha ? SPNG_COLOR_TYPE_TRUECOLOR_ALPHA : SPNG_COLOR_TYPE_TRUECOLOR;
    if (spng_set_ihdr(ctx.get(), &ihdr) != 0
        || spng_encode_image(ctx.get(), nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE) != 0)
        return QByteArray();
    // Row by row: a QImage's lines may be padded beyond the pixels.
    const size_t row_bytes = size_t(pixels.width()) * (alpha ? 4 : 3);
    for (int y = 0; y < pixels.height(); ++y) {
        const int status = spng_encode_row(ctx.get(), pixels.constScanLine(y), row_bytes);
        if (status != 0 && !(status == SPNG_EOI && y + 1 == pixels.height()))
            return QByteArray();
    }
    size_t length = 0;
    int error = 0;
    void* buffer = spng_get_png_buffer(ctx.get(), &length, &error);
    if (!buffer || error != 0) {
        std::free(buffer);
        return QByteArray();
    }
    QByteArray png(static_cast<const char*>(buffer), qsizetype(length));
    std::free(buffer);
    return png;
}

} // namespace

QByteArray encode_photo_png(const QImage& image)
{
    if (image.isNull())
        return QByteArray();
    const bool alpha = has_transparency(image);
    const QImage pixels = image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    return encode(pixels, alpha, looks_drawn(pixels) ? FOR_DRAWINGS : FOR_PHOTOS);
}

QByteArray encode_png_with_filters(const QImage& image, int filter_choices, int level)
{
    if (image.isNull())
        return QByteArray();
    const bool alpha = image.hasAlphaChannel();
    return encode(image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888), alpha,
                  Compression{filter_choices, level, 0});
}
