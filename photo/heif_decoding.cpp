#include "photo/heif_decoding.h"

#include "photo/bounded_child.h"
#include "photo/photo_processing.h"
#include "photo/reduced_decoding.h"

#include <QColorSpace>
#include <QLibrary>

#include <libheif/heif.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

// libheif is opened at the first HEIC photo rather than with the program:
// loading it, and the video decoders it starts, made every start about ten
// milliseconds longer for a kind of photo most diaries never see.
#define DORAN_HEIF_FUNCTIONS(X)                                                                                    \
    X(heif_context_alloc)                                                                                          \
    X(heif_context_free)                                                                                           \
    X(heif_context_set_maximum_image_size_limit)                                                                   \
    X(heif_context_read_from_memory_without_copy)                                                                  \
    X(heif_context_get_primary_image_handle)                                                                       \
    X(heif_image_handle_release)                                                                                   \
    X(heif_image_handle_get_width)                                                                                 \
    X(heif_image_handle_get_height)                                                                                \
    X(heif_image_handle_has_alpha_channel)                                                                         \
    X(heif_image_handle_get_luma_bits_per_pixel)                                                                   \
    X(heif_image_handle_get_color_profile_type)                                                                    \
    X(heif_image_handle_get_raw_color_profile_size)                                                                \
    X(heif_image_handle_get_raw_color_profile)                                                                     \
    X(heif_image_handle_get_nclx_color_profile)                                                                    \
    X(heif_nclx_color_profile_free)                                                                                \
    X(heif_decode_image)                                                                                           \
    X(heif_image_release)                                                                                          \
    X(heif_image_get_plane_readonly)                                                                               \
    X(heif_image_get_width)                                                                                        \
    X(heif_image_get_bits_per_pixel_range)                                                                         \
    X(heif_image_get_height)

struct Heif
{
#define DORAN_HEIF_MEMBER(name) decltype(&::name) name = nullptr;
    DORAN_HEIF_FUNCTIONS(DORAN_HEIF_MEMBER)
#undef DORAN_HEIF_MEMBER
};

// Null when this system has no libheif of the version built against.
const Heif* heif()
{
    static const std::optional<Heif> loaded = []() -> std::optional<Heif> {
        // Kept loaded for the rest of the run.
        static QLibrary library(QStringLiteral("heif"), LIBHEIF_NUMERIC_VERSION >> 24);
        if (!library.load())
            return std::nullopt;
        Heif functions;
#define DORAN_HEIF_RESOLVE(name)                                                                                   \
    functions.name = reinterpret_cast<decltype(&::name)>(library.resolve(#name));                                 \
    if (!functions.name)                                                                                           \
        return std::nullopt;
        DORAN_HEIF_FUNCTIONS(DORAN_HEIF_RESOLVE)
#undef DORAN_HEIF_RESOLVE
        return functions;
    }();
    return loaded ? &*loaded : nullptr;
}

// What the decoder may hold for each pixel of the picture its header claims,
// measured with libheif 1.15 and libde265: a picture coded whole holds the
// video decoder's planes and per-block records, then the red, green and blue
// planes made from them, up to 6.2 bytes a pixel for a grainy photo. Phones
// code large photos as grids of small tiles, decoded one by one into the
// planes of the whole: 2.8 bytes a pixel. Whatever the claim, never more
// than the bound.
constexpr qint64 HEIF_BYTES_PER_PIXEL = 7;
constexpr qint64 HEIF_LEAST_BYTES_PER_PIXEL = 3;
// The decoder's own tables, buffers and threads, whatever the picture's size.
constexpr qint64 HEIF_FIXED_BYTES = 32ll * 1024 * 1024;
// Far longer than any photo takes: only a decoder that hangs meets it.
constexpr int HEIF_TIME_LIMIT_MS = 60'000;

// How the decoding child ends.
enum ChildStatus { Decoded = 0, ChildBroken = 1, ChildUnsupported = 2, ChildTooLarge = 3 };

// What the child hands back: the size of the decoded picture and of its
// reduction, then the reduction's pixels.
struct ReducedHeader
{
    qint32 width;
    qint32 height;
    qint32 reduced_width;
    qint32 reduced_height;
};

struct HeifDeleter
{
    void operator()(heif_context* c) const { heif()->heif_context_free(c); }
    void operator()(heif_image_handle* h) const { heif()->heif_image_handle_release(h); }
    void operator()(heif_image* i) const { heif()->heif_image_release(i); }
};

template <typename T> using HeifPtr = std::unique_ptr<T, HeifDeleter>;

HeifFailure failure_of(const heif_error& error)
{
    switch (error.code) {
    case heif_error_Unsupported_filetype:
    case heif_error_Unsupported_feature:
    case heif_error_Plugin_loading_error:
        return HeifFailure::Unsupported;
    // The video decoder's own failure: broken coded data, or its memory
    // running out at the bound.
    case heif_error_Decoder_plugin_error:
        return HeifFailure::Broken;
    case heif_error_Memory_allocation_error:
        return HeifFailure::TooLarge;
    default:
        return HeifFailure::Broken;
    }
}

QColorSpace heif_colour_space(const Heif& api, const heif_image_handle* handle)
{
    const heif_color_profile_type type = api.heif_image_handle_get_color_profile_type(handle);
    if (type == heif_color_profile_type_prof || type == heif_color_profile_type_rICC) {
        QByteArray icc(qsizetype(api.heif_image_handle_get_raw_color_profile_size(handle)), '\0');
        if (!icc.isEmpty() && api.heif_image_handle_get_raw_color_profile(handle, icc.data()).code == heif_error_Ok)
            return QColorSpace::fromIccProfile(icc);
        return QColorSpace();
    }
    heif_color_profile_nclx* nclx = nullptr;
    if (api.heif_image_handle_get_nclx_color_profile(handle, &nclx).code != heif_error_Ok || !nclx)
        return QColorSpace();
    // Phones mark their wide-gamut pictures as Display P3 primaries with the
    // sRGB curve; anything else is taken as sRGB.
    const bool p3 = nclx->color_primaries == heif_color_primaries_SMPTE_EG_432_1;
    api.heif_nclx_color_profile_free(nclx);
    return p3 ? QColorSpace(QColorSpace::DisplayP3) : QColorSpace();
}

int child_status(HeifFailure failure)
{
    switch (failure) {
    case HeifFailure::Unsupported: return ChildUnsupported;
    case HeifFailure::TooLarge: return ChildTooLarge;
    case HeifFailure::Broken: break;
    }
    return ChildBroken;
}

// In the child: decodes the primary picture and reduces it by whole blocks
// into `shared`. The picture must be the one the header claims, turned or
// not. A picture of 8 bits a sample is asked for in planes of red, green and
// blue: the decoder makes them from its own planes in one step, where
// interleaved pixels take a second picture's worth of memory more. A deeper
// one is asked for interleaved, so that the decoder brings it to 8 bits.
int decode_reduced(const Heif& api, const heif_image_handle* handle, bool alpha, bool deep, const QSize& claimed,
                   uchar* shared)
{
    const heif_chroma interleaved = alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB;
    heif_image* raw_image = nullptr;
    const heif_error error =
        api.heif_decode_image(handle, &raw_image, heif_colorspace_RGB, deep ? interleaved : heif_chroma_444, nullptr);
    HeifPtr<heif_image> image(raw_image);
    if (error.code != heif_error_Ok)
        return child_status(failure_of(error));
    const heif_channel channels[] = {heif_channel_R, heif_channel_G, heif_channel_B, heif_channel_Alpha};
    const int count = alpha ? 4 : 3;
    const int plane_count = deep ? 1 : count;
    const uint8_t* planes[4] = {};
    int strides[4] = {};
    for (int c = 0; c < plane_count; ++c) {
        const heif_channel channel = deep ? heif_channel_interleaved : channels[c];
        planes[c] = api.heif_image_get_plane_readonly(image.get(), channel, &strides[c]);
        if (!planes[c] || api.heif_image_get_bits_per_pixel_range(image.get(), channel) != 8)
            return ChildBroken;
    }
    const heif_channel first = deep ? heif_channel_interleaved : heif_channel_R;
    const QSize size(api.heif_image_get_width(image.get(), first), api.heif_image_get_height(image.get(), first));
    if (size != claimed && size != claimed.transposed())
        return ChildBroken;
    const int factor = block_factor(size, stored_photo_size(size));
    const QSize reduced = BlockReducer::reduced_size(size, factor);
    auto* header = reinterpret_cast<ReducedHeader*>(shared);
    header->width = size.width();
    header->height = size.height();
    header->reduced_width = reduced.width();
    header->reduced_height = reduced.height();
    QImage out(shared + sizeof(ReducedHeader), reduced.width(), reduced.height(), reduced.width() * 4,
               QImage::Format_RGBA8888_Premultiplied);
    BlockReducer reducer(size, factor, out);
    std::vector<uchar> row(deep ? 0 : size_t(size.width()) * count);
    for (int y = 0; y < size.height(); ++y) {
        if (deep) {
            reducer.add_row(planes[0] + qsizetype(y) * strides[0], alpha);
            continue;
        }
        for (int c = 0; c < count; ++c) {
            const uint8_t* line = planes[c] + qsizetype(y) * strides[c];
            for (int x = 0; x < size.width(); ++x)
                row[size_t(x) * count + c] = line[x];
        }
        reducer.add_row(row.data(), alpha);
    }
    return Decoded;
}

} // namespace

std::variant<QImage, HeifFailure> decode_heif(const uchar* data, qint64 size, qint64 decode_bytes_limit)
{
    const Heif* api = heif();
    if (!api)
        return HeifFailure::Unsupported;
    HeifPtr<heif_context> context(api->heif_context_alloc());
    if (!context)
        return HeifFailure::TooLarge;
    // The container's own guard against sides no picture has.
    api->heif_context_set_maximum_image_size_limit(context.get(), 65535);
    heif_error error = api->heif_context_read_from_memory_without_copy(context.get(), data, size_t(size), nullptr);
    if (error.code != heif_error_Ok)
        return failure_of(error);
    heif_image_handle* raw_handle = nullptr;
    error = api->heif_context_get_primary_image_handle(context.get(), &raw_handle);
    HeifPtr<heif_image_handle> handle(raw_handle);
    if (error.code != heif_error_Ok)
        return failure_of(error);

    // What the header claims sets what the decoder may spend: the coded
    // pictures inside may say otherwise, and are decoded in a child process
    // whose memory the kernel holds to the claim, so that a small claim over
    // a huge picture fails at its first large allocation.
    const QSize claimed(api->heif_image_handle_get_width(handle.get()), api->heif_image_handle_get_height(handle.get()));
    if (claimed.width() <= 0 || claimed.height() <= 0)
        return HeifFailure::Broken;
    const qint64 pixels = qint64(claimed.width()) * claimed.height();
    // Planes of more than 8 bits take twice the memory.
    const bool deep = api->heif_image_handle_get_luma_bits_per_pixel(handle.get()) > 8;
    const qint64 depth = deep ? 2 : 1;
    if (pixels > MAX_SOURCE_PIXELS || pixels * HEIF_LEAST_BYTES_PER_PIXEL * depth + HEIF_FIXED_BYTES > decode_bytes_limit)
        return HeifFailure::TooLarge;
    const qint64 budget = qMin(decode_bytes_limit, pixels * HEIF_BYTES_PER_PIXEL * depth + HEIF_FIXED_BYTES);

    const bool alpha = api->heif_image_handle_has_alpha_channel(handle.get());
    const QSize reduced = BlockReducer::reduced_size(claimed, block_factor(claimed, stored_photo_size(claimed)));
    QByteArray result;
    const int status = run_bounded(
        budget, HEIF_TIME_LIMIT_MS, qsizetype(sizeof(ReducedHeader)) + qsizetype(reduced.width()) * reduced.height() * 4,
        [&](uchar* shared) { return decode_reduced(*api, handle.get(), alpha, deep, claimed, shared); }, result);
    if (status == ChildUnsupported)
        return HeifFailure::Unsupported;
    if (status != Decoded)
        return status == ChildBroken ? HeifFailure::Broken : HeifFailure::TooLarge;
    const auto* header = reinterpret_cast<const ReducedHeader*>(result.constData());
    const QImage reduction(reinterpret_cast<const uchar*>(result.constData()) + sizeof(ReducedHeader),
                           header->reduced_width, header->reduced_height, header->reduced_width * 4,
                           QImage::Format_RGBA8888_Premultiplied);
    const QSize target = stored_photo_size(QSize(header->width, header->height));
    QImage decoded = reduction.size() == target
                         ? reduction.copy()
                         : reduction.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (decoded.isNull())
        return HeifFailure::TooLarge;
    decoded.setColorSpace(heif_colour_space(*api, handle.get()));
    return decoded;
}
