#pragma once

// Opening a photo file safely and telling what it holds from its first bytes
// and headers, before any decoder allocates a pixel.

#include <QByteArray>
#include <QFile>
#include <QSize>
#include <QString>

#include <memory>

enum class ImageKind { Unknown, Png, Jpeg, Bmp, Gif, WebP, Tiff, Heic, Heif, Avif, JpegXl };

// The name a person knows the kind by, for the message naming a kind this
// build cannot read.
QString image_kind_name(ImageKind kind);

// Told from the signature at the start of the file, never from its name.
ImageKind sniff_image_kind(const QByteArray& head);

// Opens `path` for reading only when it is a regular file. The open itself
// does not wait (a FIFO swapped in after the check would otherwise block until
// a writer comes), and the opened file is checked again. Null otherwise.
std::unique_ptr<QFile> open_regular_file(const QString& path);

// What a JPEG's markers say about decoding it, read by walking the whole file.
struct JpegLayout
{
    QSize size;
    // Bytes the decoder holds for the whole picture's coefficients: progressive
    // and multi-scan files are buffered whole, whatever scale they are decoded at.
    qint64 coefficient_bytes = 0;
    // Each 8 × 8 block takes at least one bit of coded data; a file with fewer
    // coded bytes than its blocks need is cut short or a bomb.
    qint64 blocks = 0;
    qint64 coded_bytes = 0;
    bool complete = false; // the end marker follows the coded data
};

// Invalid size when the markers do not make a JPEG.
JpegLayout scan_jpeg(const uchar* data, qint64 size);
