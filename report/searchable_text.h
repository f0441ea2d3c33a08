#pragma once

#include <QCache>
#include <QHash>
#include <QList>
#include <QPainterPath>
#include <QRawFont>
#include <QString>

#include <optional>

class QGlyphRun;
class QPainter;
class QPaintDevice;
class QPointF;
class QTextItem;

// Keeps the text of a PDF what was written: copied, searched or read aloud,
// every space and punctuation mark comes back. The PDF writer names each
// glyph of an embedded font only by the lowest character that the font's
// character map gives it, and a glyph the map does not reach gets no name,
// so readers of the file drop it. Two kinds of glyph come out wrong:
// - glyphs that shaping put in place of a character's own: shaped for Korean,
//   the language of a Korean session, Noto Sans CJK draws spaces and
//   punctuation with Korean forms that its map does not reach (and shapes a
//   digit after "! " from outside the map in any session);
// - glyphs the map also gives to a lower character: NanumGothic maps the
//   control characters to its space, Noto Sans CJK the tab, so that their
//   spaces read as U+0001 or as tabs.
// Such a glyph is drawn as its outline, which carries no text, and its
// characters lie on it as transparent text from a font that names them
// right: the page looks as before and reads as written.
class SearchableText
{
public:
    SearchableText();
    ~SearchableText();
    SearchableText(const SearchableText&) = delete;
    SearchableText& operator=(const SearchableText&) = delete;

    // Draws `item`, painted at `p` on `device`, with `out`. Returns false,
    // having drawn nothing, when the item needs none of this: the caller then
    // draws it as it is.
    bool draw(QPainter& out, const QPointF& p, const QTextItem& item, const QPaintDevice* device);

private:
    struct Names;
    // A glyph that the PDF writer names by the character it is drawn for.
    struct Placed
    {
        QRawFont font;
        quint32 glyph = 0;
        qreal advance = 0;
        bool blank = false;   // shows nothing
    };

    const Names& names(const QRawFont& font);
    bool spells(const QList<QGlyphRun>& runs, QStringView text);
    std::optional<Placed> named_glyph(char16_t c, const QRawFont& font, const Names& font_names);
    QPainterPath outline(const QRawFont& font, const Names& font_names, quint32 glyph);
    QRawFont sized(const QRawFont& font, qreal pixel_size);
    const QList<QRawFont>& text_fonts();

    QHash<quint64, std::optional<Placed>> placed_;    // by font, size and character
    QHash<quint64, QPainterPath> outlines_;           // by font, size and glyph
    QHash<QString, QRawFont> sized_;                  // text fonts by family, style and size
    QCache<QString, bool> plain_items_;               // items that read right as they are
    std::optional<QList<QRawFont>> text_fonts_;       // fonts for the characters laid over outlines
};
