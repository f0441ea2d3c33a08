#pragma once

#include <QImage>

// Peak signal-to-noise ratio of two images of the same size, in dB over the
// red, green and blue channels; 99 for identical images. Above about 40 dB
// two photos look the same.
double psnr(const QImage& a, const QImage& b);
