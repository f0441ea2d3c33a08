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

// Reads an image file in any format the toolkit decodes, applies its EXIF
// orientation, reduces it to fit PHOTO_MAX_SIDE (never enlarges) and encodes
// it as PNG. None when the file is not a usable image, including files that
// claim a size far beyond any photo (decompression bombs).
std::optional<ProcessedPhoto> read_photo(const QString& path);

// The same reduction and encoding for an image already in memory.
ProcessedPhoto photo_from_image(QImage image);

// The size a photo of `source` pixels is stored at: fitted into
// PHOTO_MAX_SIDE × PHOTO_MAX_SIDE with its aspect ratio, never enlarged.
QSize stored_photo_size(const QSize& source);
