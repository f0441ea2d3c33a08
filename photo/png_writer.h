#pragma once

#include <QByteArray>
#include <QImage>

// A plain 8-bit RGB or RGBA PNG of `image` (RGBA only when some pixel is not
// opaque), without colour chunks: the pixels are sRGB already.
QByteArray encode_photo_png(const QImage& image);

// The same PNG with the row filters libspng may choose from
// (SPNG_FILTER_CHOICE_* flags) at zlib's `level`: every filter is met where
// only one is allowed.
QByteArray encode_png_with_filters(const QImage& image, int filter_choices, int level);
