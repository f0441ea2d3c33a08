#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

// A photo as a note keeps it: at most 1024 pixels a side, upright, in sRGB
// without an embedded profile, PNG-encoded.
struct ProcessedPhoto
{
    QImage image;
    QByteArray png_bytes;
};

inline constexpr int PHOTO_MAX_SIDE = 1024;

// What decoding one file may hold at once: the decoded picture and the
// decoder's own buffers together. Pictures that would take more whole are
// decoded reduced (JPEG at 1/2 to 1/8, PNG a band of rows at a time, HEIC
// by whole blocks in a bounded child process) or refused.
inline constexpr qint64 DECODE_MEMORY_LIMIT = 256ll * 1024 * 1024;
// PNGs larger than this decoded whole (about 16 megapixels) are reduced a
// band of rows at a time: quicker, and a fraction of the memory.
inline constexpr qint64 WHOLE_DECODE_BYTES = 64ll * 1024 * 1024;
// Beyond any camera (phones reach 200 megapixels): a file that claims more is
// a decompression bomb, whatever it holds.
inline constexpr qint64 MAX_SOURCE_PIXELS = 250'000'000;

// The outcome of reading a photo file: the photo, or the message that says
// why it was not taken.
class PhotoReading
{
public:
    static PhotoReading taken(ProcessedPhoto photo);
    static PhotoReading refused(QString message);

    explicit operator bool() const { return photo_.has_value(); }
    const ProcessedPhoto& operator*() const { return *photo_; }
    const ProcessedPhoto* operator->() const { return &*photo_; }
    // "올바르지 않은 이미지 파일입니다." for a broken file; a format this
    // build cannot read is named.
    const QString& refusal() const { return refusal_; }

private:
    std::optional<ProcessedPhoto> photo_;
    QString refusal_;
};

// Reads a photo file: PNG, JPEG, BMP, GIF (its first frame), WebP, TIFF or
// HEIC/HEIF, recognised by content whatever the name says. Applies the
// orientation the camera recorded, converts to sRGB, reduces to fit
// PHOTO_MAX_SIDE (never enlarges) and encodes as PNG. Only regular files are
// opened, so a named pipe cannot hold the program up. `band_above_bytes`
// is the most a PNG may take decoded whole before it is reduced a band of
// rows at a time; tests lower it to reach that path with small files.
PhotoReading read_photo(const QString& path, qint64 band_above_bytes = WHOLE_DECODE_BYTES);

// The same reduction and encoding for an image already in memory.
ProcessedPhoto photo_from_image(QImage image);

// The size a photo of `source` pixels is stored at: fitted into
// PHOTO_MAX_SIDE × PHOTO_MAX_SIDE with its aspect ratio, never enlarged.
QSize stored_photo_size(const QSize& source);

// The open-file dialog's filter, and whether a dragged file is named as a
// photo the program takes (the content is judged when it is read).
QString photo_file_dialog_filter();
bool is_photo_file_name(const QString& path);
