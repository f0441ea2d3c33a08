#include "photo/stored_photo.h"

#include <QtEndian>

#include <spng.h>

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Stored photos are fitted to a few megapixels; larger pictures, whoever
// wrote them, are left to the toolkit's reader and its allocation limit.
constexpr qint64 MOST_PIXELS = qint64(32) << 20;
// Texts and other chunks that only label the picture get this much room.
constexpr size_t CHUNK_LIMIT = size_t(8) << 20;

struct SpngFree
{
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

// Chunks that change the pixels, their format or their colours as the
// toolkit reads them: a transparency key, gamma, profiles, a palette, and
// anything libspng does not know.
bool has_colour_chunks(spng_ctx* ctx)
{
    spng_trns trns;
    spng_chrm_int chrm;
    uint32_t gama;
    spng_iccp iccp;
    spng_sbit sbit;
    uint8_t intent;
    spng_bkgd bkgd;
    spng_plte plte;
    spng_exif exif;
    spng_offs offs;
    uint32_t unknown = 0;
    uint32_t palettes = 0;
    return spng_get_trns(ctx, &trns) == 0 || spng_get_chrm_int(ctx, &chrm) == 0 || spng_get_gama_int(ctx, &gama) == 0
           || spng_get_iccp(ctx, &iccp) == 0 || spng_get_sbit(ctx, &sbit) == 0 || spng_get_srgb(ctx, &intent) == 0
           || spng_get_bkgd(ctx, &bkgd) == 0 || spng_get_plte(ctx, &plte) == 0 || spng_get_exif(ctx, &exif) == 0
           || spng_get_offs(ctx, &offs) == 0 || (spng_get_splt(ctx, nullptr, &palettes) == 0 && palettes > 0)
           || (spng_get_unknown_chunks(ctx, nullptr, &unknown) == 0 && unknown > 0);
}

// libspng passes over a chunk whose type is not four ASCII letters, where
// the toolkit's reader refuses the whole file; the types are looked at up to
// the end chunk.
bool chunk_types_are_letters(const QByteArray& png)
{
    const auto* data = reinterpret_cast<const uchar*>(png.constData());
    for (qsizetype at = 8; at + 8 <= png.size();) {
        const uchar* type = data + at + 4;
        for (int i = 0; i < 4; ++i) {
            const uchar c = type[i];
            if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
                return false;
        }
        if (std::memcmp(type, "IEND", 4) == 0)
            return true;
        at += 12 + qsizetype(qFromBigEndian<quint32>(data + at));
    }
    return true;
}

// The PNGs this program writes, 8-bit RGB or RGBA with nothing but labels
// beside the pixels, decoded by libspng row by row straight into the
// toolkit's own pixel format. None for anything else, and for anything
// libspng finds wrong: the toolkit's reader then gives its own answer. A
// null picture when the bytes end before the picture does, which the toolkit
// cannot read either.
std::optional<QImage> spng_photo(const QByteArray& stored)
{
    std::unique_ptr<spng_ctx, SpngFree> ctx(spng_ctx_new(0));
    if (!ctx || spng_set_png_buffer(ctx.get(), stored.constData(), size_t(stored.size())) != 0)
        return std::nullopt;
    spng_set_chunk_limits(ctx.get(), CHUNK_LIMIT, CHUNK_LIMIT);
    spng_set_option(ctx.get(), SPNG_KEEP_UNKNOWN_CHUNKS, 1);
    spng_ihdr ihdr{};
    if (spng_get_ihdr(ctx.get(), &ihdr) != 0)
        return std::nullopt;
    const bool alpha = ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    if (ihdr.bit_depth != 8 || (!alpha && ihdr.color_type != SPNG_COLOR_TYPE_TRUECOLOR)
        || ihdr.interlace_method != SPNG_INTERLACE_NONE || qint64(ihdr.width) * ihdr.height > MOST_PIXELS)
        return std::nullopt;
    const int spng_format = alpha ? SPNG_FMT_RGBA8 : SPNG_FMT_RGB8;
    const int started = spng_decode_image(ctx.get(), nullptr, 0, spng_format, SPNG_DECODE_PROGRESSIVE);
    if (started == SPNG_IO_EOF)
        return QImage();
    if (started != 0 || has_colour_chunks(ctx.get()))
        return std::nullopt;

    const QImage::Format format = alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    QImage image(QSize(int(ihdr.width), int(ihdr.height)), format);
    if (image.isNull())
        return std::nullopt;
    const int width = image.width();
    // One byte more, for the four-byte read of the last pixel.
    std::vector<uchar> row(alpha ? 0 : size_t(width) * 3 + 1);
    for (int y = 0; y < image.height(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        // RGBA rows go straight into the picture's line and are put into
        // its byte order there; RGB rows are widened on the way.
        const int status = alpha ? spng_decode_row(ctx.get(), out, size_t(width) * 4)
                                 : spng_decode_row(ctx.get(), row.data(), size_t(width) * 3);
        if (status == SPNG_IO_EOF)
            return QImage();
        if (status != 0 && !(status == SPNG_EOI && y + 1 == image.height()))
            return std::nullopt;
        // Read big-endian, R, G, B (and A) come out as the high bytes in
        // that order: a turn (or a shift) puts them where the toolkit wants.
        if (alpha) {
            for (int x = 0; x < width; ++x) {
                const quint32 rgba = qFromBigEndian<quint32>(out + x);
                out[x] = rgba >> 8 | rgba << 24;
            }
        } else {
            const uchar* p = row.data();
            for (int x = 0; x < width; ++x, p += 3)
                out[x] = 0xFF000000 | qFromBigEndian<quint32>(p) >> 8;
        }
    }
    // The toolkit reads on to the end chunk, and gives nothing when a chunk
    // on the way is broken; so must this.
    const int ended = spng_decode_chunks(ctx.get());
    if (ended == SPNG_IO_EOF)
        return QImage();
    if (ended != 0 || has_colour_chunks(ctx.get()) || !chunk_types_are_letters(stored))
        return std::nullopt;
    return image;
}

} // namespace

QImage decode_stored_photo(const QByteArray& stored)
{
    if (std::optional<QImage> image = spng_photo(stored))
        return *image;
    QImage image;
    if (!image.loadFromData(stored))
        return QImage();
    return image;
}
