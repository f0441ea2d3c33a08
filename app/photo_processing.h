#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

// A photo as a note keeps it: at most 1024 pixels a side, upright, PNG-encoded.
struct ProcessedPhoto
{
    QImage image;
    QByteArray png_bytes;
};

inline constexpr int PHOTO_MAX_SIDE = 1024;

// Sources up to this many pixels may be decoded whole and then reduced.
// Larger JPEGs (phone cameras reach 200 megapixels) are reduced by the
// decoder itself, which never holds the full picture; other large formats are
// refused.
inline constexpr qint64 FULL_DECODE_PIXELS = 50'000'000;
// Beyond any camera: a file that claims more is a decompression bomb.
inline constexpr qint64 MAX_SOURCE_PIXELS = 1'000'000'000;

// Reads an image file in any format the toolkit decodes, applies its EXIF
// orientation, reduces it to fit PHOTO_MAX_SIDE (never enlarges) and encodes
// it as PNG. None when the file is not a usable image, including files whose
// header claims a size no photo has.
std::optional<ProcessedPhoto> read_photo(const QString& path,
                                         qint64 full_decode_pixels = FULL_DECODE_PIXELS);

// The same reduction and encoding for an image already in memory.
ProcessedPhoto photo_from_image(QImage image);

// The size a photo of `source` pixels is stored at: fitted into
// PHOTO_MAX_SIDE × PHOTO_MAX_SIDE with its aspect ratio, never enlarged.
QSize stored_photo_size(const QSize& source);
