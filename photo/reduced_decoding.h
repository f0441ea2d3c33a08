#pragma once

// Decoding pictures too large to hold whole: the rows are reduced by whole
// blocks as they are decoded, so that only a band of them is ever in memory.

#include <QFile>
#include <QImage>
#include <QSize>

#include <optional>

// The reduction by a whole factor applied while decoding: the largest that
// still leaves at least `target` pixels, so that the final smooth scaling only
// ever shrinks.
int block_factor(const QSize& source, const QSize& target);

// A PNG whose rows are decoded one at a time. None when the file is not a
// valid PNG, or is interlaced (its rows come in seven passes over the whole
// picture, which only a whole decode can put back together).
std::optional<QImage> reduced_png(const uchar* data, qint64 size, const QSize& target);

// An uncompressed BMP decoded a band of rows at a time.
std::optional<QImage> reduced_bmp(QFile& file, const QSize& target);
