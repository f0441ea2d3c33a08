/*
 * Shrinks a PNG while decoding it, holding one decoded row, one row of running sums and the
 * reduced picture. The header gives the source size, which sets the factor and the result's size;
 * each row then passes from libspng to the reducer, which writes an output row when a band is
 * full. The reducer refers to the caller's picture, which must outlive it. Its row counter alone
 * tells where a band ends, so every row must be added once and in order.
 */
#include "photo/reduced_decoding.h"

#include <QColorSpace>

#include <spng.h>

#include <memory>
#include <vector>

namespace {

struct SpngFree
{
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

// Embedded profile, gamma or sRGB mark, as the toolkit's own PNG reader
// would read them; the caller converts to sRGB.
QColorSpace png_colour_space(spng_ctx* ctx)
{
    // A profile outranks the sRGB mark, which outranks gamma. Gamma within 0.01 of 1/2.2 counts as
    // none; 0.5555 gives an exponent of about 1.8.
    spng_iccp iccp{};
    if (spng_get_iccp(ctx, &iccp) == 0 && iccp.profile && iccp.profile_len > 0)
        return QColorSpace::fromIccProfile(QByteArray(iccp.profile, qsizetype(iccp.profile_len)));
    uint8_t intent = 0;
    if (spng_get_srgb(ctx, &intent) == 0)
        return QColorSpace();
    double gamma = 0;
    if (spng_get_gama(ctx, &gamma) == 0 && gamma > 0.0 && qAbs(gamma - 1.0 / 2.2) > 0.01)
        return QColorSpace(QColorSpace::Primaries::SRgb, float(1.0 / gamma));
    return QColorSpace();
}

// Text and other ancillary chunks get this much room in all; the pixels'
// own chunks are read as they come.
constexpr size_t PNG_CHUNK_LIMIT = 32 * 1024 * 1024;

} // namespace

int block_factor(const QSize& source, const QSize& target)
{
    // The tighter side decides: 12000 × 9000 for a target of 1024 × 768 gives 11 and a reduced
    // size of 1091 × 819. A source smaller than the target gives 1, not 0.
    return qMax(1, qMin(source.width() / qMax(1, target.width()), source.height() / qMax(1, target.height())));
}

QSize BlockReducer::reduced_size(const QSize& source, int factor)
{
    return QSize((source.width() + factor - 1) / factor, (source.height() + factor - 1) / factor);
}

BlockReducer::BlockReducer(const QSize& source, int factor, QImage& result)
    : source_(source)
    , factor_(factor)
    , result_(result)
    , sums_(size_t(reduced_size(source, factor).width()) * 4, 0)
{
}

void BlockReducer::add_row(const uchar* pixels, bool alpha)
{
    const int step = alpha ? 4 : 3;
    for (int x = 0; x < source_.width(); ++x) {
        const uchar* p = pixels + step * x;
        const quint64 a = alpha ? p[3] : 255;
        quint64* cell = &sums_[size_t(x / factor_) * 4];
        cell[0] += p[0] * a;
        cell[1] += p[1] * a;
        cell[2] += p[2] * a;
        cell[3] += a;
    }
    if (++row_ % factor_ == 0 || row_ == source_.height())
        flush();
}

void BlockReducer::flush()
{
    // `row_` already counts the row just added. With factor 4 and height 10, the last flush writes
    // row 2 from only 2 source rows.
    const int out_y = (row_ - 1) / factor_;
    const int rows = row_ - out_y * factor_;
    uchar* out = result_.scanLine(out_y);
    for (int x = 0; x < result_.width(); ++x) {
        // The pixels in this block, fewer at the edges. An opaque white pixel beside a transparent
        // one gives (65025 + 255) / 510 = 128 for colour and 128 for alpha: still white, half
        // transparent.
        const quint64 n = quint64(qMin(factor_, source_.width() - x * factor_)) * rows;
        quint64* cell = &sums_[size_t(x) * 4];
        // Colour sums carry alpha as a factor of 255: premultiplied
        // channels are colour × alpha / 255.
        for (int c = 0; c < 3; ++c)
            out[4 * x + c] = uchar((cell[c] + n * 255 / 2) / (n * 255));
        out[4 * x + 3] = uchar((cell[3] + n / 2) / n);
        std::fill(cell, cell + 4, 0);
    }
}

std::optional<QImage> reduced_png(const uchar* data, qint64 size, const QSize& target)
{
    std::unique_ptr<spng_ctx, SpngFree> ctx(spng_ctx_new(0));
    if (!ctx || spng_set_png_buffer(ctx.get(), data, size_t(size)) != 0)
        return std::nullopt;
    spng_set_chunk_limits(ctx.get(), PNG_CHUNK_LIMIT, PNG_CHUNK_LIMIT);
    spng_ihdr ihdr{};
    if (spng_get_ihdr(ctx.get(), &ihdr) != 0 || ihdr.interlace_method != SPNG_INTERLACE_NONE)
        return std::nullopt;
    const QSize source(int(ihdr.width), int(ihdr.height));
    const int factor = block_factor(source, target);
    QImage image(BlockReducer::reduced_size(source, factor), QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull())
        return std::nullopt;
    BlockReducer reducer(source, factor, image);
    const QColorSpace colour = png_colour_space(ctx.get());
    if (spng_decode_image(ctx.get(), nullptr, 0, SPNG_FMT_RGBA8, SPNG_DECODE_PROGRESSIVE | SPNG_DECODE_TRNS) != 0)
        return std::nullopt;
    std::vector<uchar> row(size_t(source.width()) * 4);
    for (int y = 0; y < source.height(); ++y) {
        const int status = spng_decode_row(ctx.get(), row.data(), row.size());
        // libspng reports the last row with SPNG_EOI; an earlier end or any error drops the partly
        // filled picture.
        if (status != 0 && !(status == SPNG_EOI && y + 1 == source.height()))
            return std::nullopt;
        reducer.add_row(row.data(), true);
    }
    // This only tags the picture; the averages were taken on the file's own encoded values.
    image.setColorSpace(colour);
    return image;
}
