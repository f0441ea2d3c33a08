#pragma once

// HEIC, HEIF and AVIF photos through libheif: the primary picture, turned
// and mirrored as its container says, with its colour profile.

#include <QImage>
#include <QString>

#include <variant>

enum class HeifFailure { Broken, Unsupported, TooLarge };

// The decoded picture, reduced to its stored size, or why there is none. The size the header claims is checked
// against MAX_SOURCE_PIXELS and `decode_bytes_limit` before anything is
// decoded, and bounds what decoding may take.
std::variant<QImage, HeifFailure> decode_heif(const uchar* data, qint64 size, qint64 decode_bytes_limit);
