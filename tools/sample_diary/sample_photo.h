#pragma once

#include <QImage>
#include <QSize>

// A generated picture that compresses like a photo: sky and ground in soft
// gradients, hills, buildings, trees and blurred round shapes, uneven light,
// and sensor grain. The same seed and size give the same pixels.
QImage render_sample_photo(quint64 seed, const QSize& size);
