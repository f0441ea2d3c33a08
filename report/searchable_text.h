#pragma once

#include <QHash>
#include <QRawFont>
#include <QString>

#include <optional>

class QPainter;
class QPaintDevice;
class QPointF;
class QTextItem;

// Keeps the spaces of text drawn onto a PDF readable as spaces. The PDF
// writer names each glyph by the lowest character the font maps to it, and
// some Korean fonts (NanumGothic among them) map the control characters to
// their space glyph: every space of such a font would be read back, copied
// and searched as U+0001. Their spaces are drawn from a font that maps
// nothing else to its space, in the same place, so the glyphs, their places
// and the look stay as they were.
class SearchableText
{
public:
    // Draws `item`, painted at `p` on `device`, with `out`. Returns false,
    // having drawn nothing, when the item needs none of this: the caller then
    // draws it as it is.
    bool draw(QPainter& out, const QPointF& p, const QTextItem& item, const QPaintDevice* device);

private:
    bool spaces_read_as_controls(const QRawFont& font);
    const QRawFont* space_font();

    QHash<QString, bool> fonts_;                // font name: its spaces read as controls
    std::optional<QRawFont> space_font_;        // invalid when no font will do
};
