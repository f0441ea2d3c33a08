#pragma once

#include <QByteArray>
#include <QImage>

// A plain 8-bit RGB or RGBA PNG of `image` (RGBA only when some pixel is not
// opaque), without colour chunks: the pixels are sRGB already.
QByteArray encode_photo_png(const QImage& image);
