#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetricsF>

class QPaintDevice;

// The inks the trend chart and the mood calendar share, so that both look
// drawn with the same pen; only the charts' own files include this.
namespace mood_ink {

inline const QColor INK(0x5D, 0x5C, 0x61);
inline const QColor SOFT_INK(0x8C, 0x7B, 0x6B);
inline const QColor GRID_LINE(0xEE, 0xE6, 0xDA);
inline const QColor AXIS_LINE(0xC8, 0xBE, 0xB0);
inline const QColor HIGHLIGHT(0xF3, 0xEB, 0xDD);
// Darker edges of the two pastels, so that a bar stands out from the cream
// paper and from its neighbour of the other colour.
inline const QColor FALLING_EDGE(0xE5, 0x7F, 0x84);
inline const QColor RISING_EDGE(0x6F, 0xBF, 0x9F);

// A font measured on the device it is painted on: a PDF page's 300 dpi
// is not the screen's.
inline QFontMetricsF metrics(const QFont& font, const QPaintDevice* device)
{
    return device ? QFontMetricsF(font, device) : QFontMetricsF(font);
}

} // namespace mood_ink
