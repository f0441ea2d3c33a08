#include "photo/stored_photo.h"

#include <libdeflate.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace {

const uchar SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Stored photos are fitted to a few megapixels; larger pictures, whoever
// wrote them, are left to the toolkit's reader and its allocation limit.
constexpr qint64 MOST_PIXELS = qint64(32) << 20;

quint32 big_endian(const uchar* p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

bool is_chunk(const uchar* type, const char* name)
{
    return std::memcmp(type, name, 4) == 0;
}

// Ancillary chunks that change neither the pixels nor their colours: texts,
// a date and a print density only label the picture. Any other one
// (transparency key, gamma, profile, ...) is the toolkit's to read.
bool is_harmless(const uchar* type)
{
    for (const char* name : {"tEXt", "zTXt", "iTXt", "tIME", "pHYs"}) {
        if (is_chunk(type, name))
            return true;
    }
    return false;
}

struct Header
{
    quint32 width = 0;
    quint32 height = 0;
    int channels = 0;
};

std::optional<Header> read_header(const uchar* body, quint32 length)
{
    if (length != 13)
        return std::nullopt;
    Header header;
    header.width = big_endian(body);
    header.height = big_endian(body + 4);
    const uchar depth = body[8];
    const uchar colour = body[9];
    // Compression and filter method 0 are the only ones there are; interlaced
    // rows come in seven passes that only the streaming reader puts together.
    if (depth != 8 || body[10] != 0 || body[11] != 0 || body[12] != 0)
        return std::nullopt;
    if (colour == 2)
        header.channels = 3;
    else if (colour == 6)
        header.channels = 4;
    else
        return std::nullopt;
    if (header.width == 0 || header.height == 0 || header.width > 0x7FFFFFFF || header.height > 0x7FFFFFFF
        || qint64(header.width) * header.height > MOST_PIXELS)
        return std::nullopt;
    return header;
}

int paeth(int left, int up, int up_left)
{
    const int p = left + up - up_left;
    const int to_left = std::abs(p - left);
    const int to_up = std::abs(p - up);
    const int to_up_left = std::abs(p - up_left);
    if (to_left <= to_up && to_left <= to_up_left)
        return left;
    return to_up <= to_up_left ? up : up_left;
}

template <int C>
QRgb pixel_of(const uchar* p)
{
    if constexpr (C == 3)
        return qRgb(p[0], p[1], p[2]);
    else
        return qRgba(p[0], p[1], p[2], p[3]);
}

// Undoes a row's filter in place and writes its pixels out in the same pass;
// `up` is the row above, already unfiltered (zeros above the first). Each
// pixel's bytes depend on the pixel to their left, not on each other.
template <int C>
bool decode_row(uchar filter, uchar* row, const uchar* up, int width, QRgb* out)
{
    switch (filter) {
    case 0:
        break;
    case 1:
        for (int x = 1; x < width; ++x) {
            uchar* p = row + x * C;
            for (int c = 0; c < C; ++c)
                p[c] = uchar(p[c] + p[c - C]);
        }
        break;
    case 2:
        for (int i = 0; i < width * C; ++i)
            row[i] = uchar(row[i] + up[i]);
        break;
    case 3:
        for (int c = 0; c < C; ++c)
            row[c] = uchar(row[c] + (up[c] >> 1));
        for (int x = 1; x < width; ++x) {
            uchar* p = row + x * C;
            const uchar* u = up + x * C;
            for (int c = 0; c < C; ++c)
                p[c] = uchar(p[c] + ((p[c - C] + u[c]) >> 1));
        }
        break;
    case 4:
        for (int c = 0; c < C; ++c)
            row[c] = uchar(row[c] + up[c]);
        for (int x = 1; x < width; ++x) {
            uchar* p = row + x * C;
            const uchar* u = up + x * C;
            for (int c = 0; c < C; ++c)
                p[c] = uchar(p[c] + paeth(p[c - C], u[c], u[c - C]));
        }
        break;
    default:
        return false;
    }
    for (int x = 0; x < width; ++x)
        out[x] = pixel_of<C>(row + x * C);
    return true;
}

// The rows of one photo, and its compressed data when it comes in several
// chunks, kept from one photo to the next on the same thread: fresh memory of
// that size is mapped page by page, which costs a third of a decode. Only
// buffers of a usual photo's size are kept.
constexpr size_t KEPT_BYTES = size_t(16) << 20;

class Scratch
{
public:
    // Null when there is no memory for it.
    uchar* get(size_t bytes)
    {
        try {
            if (bytes > buffer_.size())
                buffer_.resize(bytes);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        return buffer_.data();
    }
    void done()
    {
        if (buffer_.size() > KEPT_BYTES)
            std::vector<uchar>().swap(buffer_);
    }

private:
    std::vector<uchar> buffer_;
};

struct DecompressorFree
{
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// None whenever the bytes are anything but a whole, sound PNG of the kind
// this program writes: the toolkit's reader then gives its own answer. A
// null picture for a PNG with a chunk longer than the bytes left, which the
// toolkit cannot read either but would take seconds to give up on: it skips
// the chunk a kilobyte at a time, as far as its length says.
std::optional<QImage> quick_png(const QByteArray& stored)
{
    const auto* data = reinterpret_cast<const uchar*>(stored.constData());
    const qsizetype size = stored.size();
    if (size < qsizetype(sizeof SIGNATURE) || std::memcmp(data, SIGNATURE, sizeof SIGNATURE) != 0)
        return std::nullopt;

    std::optional<Header> header;
    // The compressed data, read in place when it is one chunk.
    std::vector<std::pair<const uchar*, size_t>> pieces;
    // Set at the first thing this reader leaves to the toolkit's; the chunks
    // are still walked to the end, for a length that runs past it.
    bool hand_on = false;
    bool ended = false;
    for (qsizetype at = sizeof SIGNATURE; !ended;) {
        if (size - at < 12)
            return std::nullopt;
        const quint32 length = big_endian(data + at);
        if (length > 0x7FFFFFFF || qint64(length) > size - at - 12)
            return QImage();
        const uchar* type = data + at + 4;
        const uchar* body = type + 4;
        at += 12 + qsizetype(length);
        ended = is_chunk(type, "IEND");
        if (hand_on)
            continue;
        if (libdeflate_crc32(0, type, size_t(length) + 4) != big_endian(body + length))
            hand_on = true;
        else if (ended)
            continue;
        else if (!header)
            hand_on = !is_chunk(type, "IHDR") || !(header = read_header(body, length));
        else if (is_chunk(type, "IDAT"))
            pieces.emplace_back(body, length);
        else
            hand_on = !is_harmless(type);
    }
    if (hand_on)
        return std::nullopt;
    if (!header || pieces.empty())
        return std::nullopt;

    thread_local Scratch row_scratch;
    thread_local Scratch gather_scratch;
    const uchar* compressed = pieces.front().first;
    size_t compressed_size = pieces.front().second;
    if (pieces.size() > 1) {
        compressed_size = 0;
        for (const auto& piece : pieces)
            compressed_size += piece.second;
        uchar* gathered = gather_scratch.get(compressed_size);
        if (!gathered)
            return std::nullopt;
        for (const auto& piece : pieces) {
            std::memcpy(gathered, piece.first, piece.second);
            gathered += piece.second;
        }
        compressed = gathered - compressed_size;
    }

    const qsizetype row_bytes = qsizetype(header->width) * header->channels;
    const qsizetype stride = row_bytes + 1;
    const qsizetype filtered_size = stride * header->height;
    std::unique_ptr<libdeflate_decompressor, DecompressorFree> inflater(libdeflate_alloc_decompressor());
    if (!inflater)
        return std::nullopt;
    uchar* const rows = row_scratch.get(size_t(filtered_size));
    if (!rows)
        return std::nullopt;
    // Exactly the rows the header promises, no more and no fewer.
    const bool inflated = libdeflate_zlib_decompress(inflater.get(), compressed, compressed_size, rows,
                                                     size_t(filtered_size), nullptr)
                          == LIBDEFLATE_SUCCESS;
    gather_scratch.done();
    if (!inflated) {
        row_scratch.done();
        return std::nullopt;
    }

    // The picture of the day shown before is usually let go by now, and
    // photos mostly come in one size: its memory is taken again.
    thread_local QImage kept;
    const QImage::Format format = header->channels == 3 ? QImage::Format_RGB32 : QImage::Format_ARGB32;
    const QSize image_size(int(header->width), int(header->height));
    QImage image;
    if (kept.size() == image_size && kept.format() == format && kept.isDetached())
        image = std::move(kept);
    else
        image = QImage(image_size, format);
    if (image.isNull()) {
        row_scratch.done();
        return std::nullopt;
    }
    const std::vector<uchar> zeros(size_t(row_bytes), 0);
    const uchar* up = zeros.data();
    bool known = true;
    for (int y = 0; known && y < image.height(); ++y) {
        uchar* row = rows + stride * y;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        known = header->channels == 3 ? decode_row<3>(row[0], row + 1, up, image.width(), out)
                                      : decode_row<4>(row[0], row + 1, up, image.width(), out);
        up = row + 1;
    }
    row_scratch.done();
    if (!known)
        return std::nullopt;
    // Shared with the caller until it lets the picture go.
    kept = image.sizeInBytes() <= qsizetype(KEPT_BYTES) ? image : QImage();
    return image;
}

} // namespace

QImage decode_stored_photo(const QByteArray& stored)
{
    if (std::optional<QImage> image = quick_png(stored))
        return *image;
    QImage image;
    if (!image.loadFromData(stored))
        return QImage();
    return image;
}
