#pragma once

// Decoding pictures too large to hold whole: the rows are reduced by whole
// blocks as they are decoded, so that only a band of them is ever in memory.

#include <QImage>
#include <QSize>

#include <optional>
#include <vector>

// The reduction by a whole factor applied while decoding: the largest that
// still leaves at least `target` pixels, so that the final smooth scaling only
// ever shrinks.
int block_factor(const QSize& source, const QSize& target);

// Averages blocks of factor × factor pixels, with alpha weighting the colour
// so that transparent pixels lend no colour to their neighbours. The blocks
// at the right and bottom edges may be narrower. Rows come top to bottom as
// straight (not premultiplied) RGB or RGBA bytes; the result is written into
// a picture the caller provides, of `reduced_size()` in
// Format_RGBA8888_Premultiplied, so that it may lie in memory of the
// caller's choosing.
class BlockReducer
{
public:
    static QSize reduced_size(const QSize& source, int factor);

    BlockReducer(const QSize& source, int factor, QImage& result);
    void add_row(const uchar* pixels, bool alpha);

private:
    void flush();

    QSize source_;
    int factor_;
    QImage& result_;
    std::vector<quint64> sums_;
    int row_ = 0;
};

// A PNG whose rows are decoded one at a time. None when the file is not a
// valid PNG, or is interlaced (its rows come in seven passes over the whole
// picture, which only a whole decode can put back together).
std::optional<QImage> reduced_png(const uchar* data, qint64 size, const QSize& target);
