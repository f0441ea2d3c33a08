#include "photo/heif_decoding.h"

#include "photo/photo_processing.h"

#include <QColorSpace>
#include <QLibrary>

#include <libheif/heif.h>

#include <memory>
#include <optional>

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
    X(heif_image_handle_get_color_profile_type)                                                                    \
    X(heif_image_handle_get_raw_color_profile_size)                                                                \
    X(heif_image_handle_get_raw_color_profile)                                                                     \
    X(heif_image_handle_get_nclx_color_profile)                                                                    \
    X(heif_nclx_color_profile_free)                                                                                \
    X(heif_decode_image)                                                                                           \
    X(heif_image_release)                                                                                          \
    X(heif_image_get_plane_readonly)                                                                               \
    X(heif_image_get_width)                                                                                        \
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

// Decoding holds the coded tiles' planes (one and a half bytes a pixel for
// the usual 4:2:0) beside the four-byte picture it converts them into.
constexpr qint64 HEIF_BYTES_PER_PIXEL = 6;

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
    case heif_error_Decoder_plugin_error:
    case heif_error_Plugin_loading_error:
        return HeifFailure::Unsupported;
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

    const qint64 width = api->heif_image_handle_get_width(handle.get());
    const qint64 height = api->heif_image_handle_get_height(handle.get());
    if (width <= 0 || height <= 0)
        return HeifFailure::Broken;
    if (width * height > MAX_SOURCE_PIXELS || width * height * HEIF_BYTES_PER_PIXEL > decode_bytes_limit)
        return HeifFailure::TooLarge;

    const bool alpha = api->heif_image_handle_has_alpha_channel(handle.get());
    heif_image* raw_image = nullptr;
    error = api->heif_decode_image(handle.get(), &raw_image, heif_colorspace_RGB,
                                   alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr);
    HeifPtr<heif_image> image(raw_image);
    if (error.code != heif_error_Ok)
        return failure_of(error);
    int stride = 0;
    const uint8_t* plane = api->heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int w = api->heif_image_get_width(image.get(), heif_channel_interleaved);
    const int h = api->heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!plane || w <= 0 || h <= 0)
        return HeifFailure::Broken;
    // A view of libheif's pixels, reduced (or copied) before they are released.
    const QImage view(plane, w, h, stride, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    const QSize target = stored_photo_size(view.size());
    QImage decoded = target == view.size() ? view.copy()
                                           : view.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (decoded.isNull())
        return HeifFailure::TooLarge;
    decoded.setColorSpace(heif_colour_space(*api, handle.get()));
    return decoded;
}
