#include "report/searchable_text.h"

#include <QFont>
#include <QGlyphRun>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QTextItem>
#include <QTextLayout>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Items of the page that come again on every page (mood words, titles,
// headings) and were found to read right; a note's lines seldom repeat.
constexpr int REMEMBERED_ITEMS = 256;

// Every character of the Basic Multilingual Plane from U+0001, the range in
// which the PDF writer looks for a glyph's name, lowest first.
const QString& plane_characters()
{
    static const QString all = [] {
        QString characters;
        characters.reserve(0xF800);
        for (char32_t c = 1; c < 0x10000; ++c) {
            if (!QChar::isSurrogate(c))
                characters += QChar(char16_t(c));
        }
        return characters;
    }();
    return all;
}

QGlyphRun glyph_run(const QRawFont& font, const QList<quint32>& glyphs, const QList<QPointF>& positions)
{
    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    return run;
}

// The end of the character that starts at `i`: one or two UTF-16 units.
qsizetype after(const QString& text, qsizetype i)
{
    return i + 1 < text.size() && text.at(i).isHighSurrogate() && text.at(i + 1).isLowSurrogate() ? i + 2 : i + 1;
}

// The key of a glyph or a character of a font (by the number of its map) at a size.
quint64 sized_key(int font, qreal pixel_size, quint32 glyph_or_character)
{
    return (quint64(font) << 48) | (quint64(qRound(pixel_size * 64) & 0xFFFFFFF) << 20) | (glyph_or_character & 0xFFFFF);
}

quint32 glyph_for(const QRawFont& font, char16_t c)
{
    const QList<quint32> glyphs = font.glyphIndexesForString(QString(QChar(c)));
    return glyphs.size() == 1 ? glyphs.first() : 0;
}

} // namespace

// For each glyph of a font, the character the PDF writer names it by (0 for
// none); `id` tells the fonts apart in the memory of named glyphs.
struct SearchableText::Names
{
    int id = 0;
    std::vector<char16_t> of_glyph;   // empty when the map could not be read

    // A font whose map could not be read is taken at its word.
    bool name(quint32 glyph, char16_t c) const
    {
        return of_glyph.empty() || (glyph < of_glyph.size() && of_glyph[glyph] == c);
    }
};

namespace {

// The characters laid over outlines, in runs of one font each.
class Overlay
{
public:
    // `blank`: the glyph shows nothing in any colour.
    void add(const QRawFont& font, quint32 glyph, const QPointF& at, bool blank)
    {
        auto run = std::find_if(runs_.begin(), runs_.end(),
                                [&](const Run& r) { return r.font == font && r.blank == blank; });
        if (run == runs_.end())
            run = runs_.insert(runs_.end(), Run{font, blank, {}, {}});
        run->glyphs << glyph;
        run->positions << at;
    }

    // Transparent: the outlines below show, the text is there to be read.
    // Blanks need no change of colour.
    void draw(QPainter& out) const
    {
        bool transparent = false;
        for (const Run& run : runs_) {
            if (!run.blank && !transparent) {
                out.save();
                out.setPen(QColor(0, 0, 0, 0));
                transparent = true;
            }
            out.drawGlyphRun(QPointF(0, 0), glyph_run(run.font, run.glyphs, run.positions));
        }
        if (transparent)
            out.restore();
    }

private:
    struct Run
    {
        QRawFont font;
        bool blank = false;
        QList<quint32> glyphs;
        QList<QPointF> positions;
    };
    QList<Run> runs_;
};

} // namespace

SearchableText::SearchableText()
    : plain_items_(REMEMBERED_ITEMS)
{
}

SearchableText::~SearchableText() = default;

const SearchableText::Names& SearchableText::names(const QRawFont& font)
{
    // The maps of the fonts stay as they are while the program runs: each is
    // read once, for every export.
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<const Names>> known;
    // The weight tells a face the toolkit makes bolder apart from its own.
    const QString key = font.familyName() + QLatin1Char('|') + font.styleName() + QLatin1Char('|')
                        + QString::number(font.weight());
    const QMutexLocker lock(&mutex);
    const auto found = known.constFind(key);
    if (found != known.cend())
        return **found;
    // As the PDF writer does: each glyph takes the lowest character mapped to it.
    const QString& all = plane_characters();
    const QList<quint32> glyphs = font.glyphIndexesForString(all);
    auto named = std::make_shared<Names>();
    named->id = int(known.size()) + 1;
    if (glyphs.size() == all.size()) {
        named->of_glyph.resize(std::size_t(*std::max_element(glyphs.cbegin(), glyphs.cend())) + 1, 0);
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            char16_t& name = named->of_glyph[glyphs.at(i)];
            if (glyphs.at(i) != 0 && name == 0)
                name = all.at(i).unicode();
        }
    }
    known.insert(key, named);
    return *named;
}

bool SearchableText::spells(const QList<QGlyphRun>& runs, QStringView text)
{
    qsizetype at = 0;
    for (const QGlyphRun& run : runs) {
        const Names& named = names(run.rawFont());
        const QList<quint32> glyphs = run.glyphIndexes();
        for (const quint32 glyph : glyphs) {
            if (at >= text.size() || !named.name(glyph, text.at(at).unicode()))
                return false;
            ++at;
        }
    }
    return at == text.size();
}

const QList<QRawFont>& SearchableText::text_fonts()
{
    if (!text_fonts_) {
        text_fonts_.emplace();
        // The toolkit maps the tab to the space glyph of a font without a
        // glyph of its own for it, so that the PDF writer names the space
        // "tab" in most fonts; NanumBarunGothic (of fonts-nanum) has one, and
        // its space reads as a space. Where no font will do, a space stays a
        // gap, which readers mostly take for a word break.
        for (const char* family : {"NanumBarunGothic", "DejaVu Sans", "Noto Sans CJK KR", "NanumGothic", "Noto Sans",
                                   "Liberation Sans", "FreeSans"}) {
            const QRawFont font = QRawFont::fromFont(QFont(QString::fromLatin1(family)));
            if (font.isValid())
                text_fonts_->append(font);
        }
    }
    return *text_fonts_;
}

QRawFont SearchableText::sized(const QRawFont& font, qreal pixel_size)
{
    const QString key =
        font.familyName() + QLatin1Char('|') + font.styleName() + QLatin1Char('|') + QString::number(pixel_size);
    const auto known = sized_.constFind(key);
    if (known != sized_.cend())
        return *known;
    QRawFont copy = font;
    copy.setPixelSize(pixel_size);
    sized_.insert(key, copy);
    return copy;
}

std::optional<SearchableText::Placed> SearchableText::named_glyph(char16_t c, const QRawFont& font,
                                                                   const Names& font_names)
{
    const quint64 key = sized_key(font_names.id, font.pixelSize(), c);
    auto found = placed_.find(key);
    if (found == placed_.end()) {
        std::optional<Placed> placed;
        const auto place = [&placed](const QRawFont& from, quint32 glyph) {
            placed = Placed{from, glyph, from.advancesForGlyphIndexes(QList<quint32>{glyph}).value(0).x(),
                            from.pathForGlyph(glyph).isEmpty()};
        };
        if (const quint32 glyph = glyph_for(font, c); glyph != 0 && font_names.name(glyph, c)) {
            place(font, glyph);
        } else if (c != u' ' && QChar::isSpace(c)) {
            // Other blanks (a no-break space, a tab) read as the space they
            // look like: readers of the file take some of them for nothing.
            placed = named_glyph(u' ', font, font_names);
        } else {
            for (const QRawFont& candidate : text_fonts()) {
                const quint32 other = glyph_for(candidate, c);
                if (other != 0 && names(candidate).name(other, c)) {
                    place(sized(candidate, font.pixelSize()), other);
                    break;
                }
            }
        }
        found = placed_.insert(key, placed);
    }
    return *found;
}

QPainterPath SearchableText::outline(const QRawFont& font, const Names& font_names, quint32 glyph)
{
    // Reading an outline from the font costs more than the rest of a line:
    // the few glyphs drawn this way are read once.
    const quint64 key = sized_key(font_names.id, font.pixelSize(), glyph);
    auto found = outlines_.constFind(key);
    if (found == outlines_.cend())
        found = outlines_.insert(key, font.pathForGlyph(glyph));
    return *found;
}

bool SearchableText::draw(QPainter& out, const QPointF& p, const QTextItem& item, const QPaintDevice* device)
{
    const QString text = item.text();
    if (text.isEmpty() || (item.renderFlags() & QTextItem::RightToLeft))
        return false;
    const QString key = item.font().key() + QChar(0) + text;
    if (plain_items_.contains(key))
        return false;

    // The item again, laid out alone: the same font gives the same glyphs in
    // the same places, which the width confirms before anything is drawn.
    QTextLayout layout(text, item.font(), device);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return false;
    }
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    if (qAbs(line.horizontalAdvance() - item.width()) > 0.5)
        return false;
    const QList<QGlyphRun> runs = line.glyphRuns();
    if (spells(runs, text)) {
        plain_items_.insert(key, new bool(true));
        return false;
    }

    const QPointF origin = p - QPointF(0, line.ascent());
    QPainterPath outlines;
    Overlay overlay;
    // Draws the glyphs as outlines and lays `characters` over them, from the
    // place of the first.
    const auto draw_readably = [&](const QRawFont& font, const Names& font_names, const QList<quint32>& glyphs,
                                   const QList<QPointF>& positions, QStringView characters) {
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            const QPainterPath shape = outline(font, font_names, glyphs.at(i));
            if (!shape.isEmpty())
                outlines.addPath(shape.translated(origin + positions.at(i)));
        }
        if (positions.isEmpty())
            return;
        QPointF at = origin + positions.first();
        for (const QChar c : characters) {
            if (const std::optional<Placed> placed = named_glyph(c.unicode(), font, font_names)) {
                overlay.add(placed->font, placed->glyph, at, placed->blank);
                at.rx() += placed->advance;
            }
        }
    };

    qsizetype glyph_count = 0;
    for (const QGlyphRun& run : runs)
        glyph_count += run.glyphIndexes().size();
    if (glyph_count == text.size()) {
        // One glyph for each character, in order: those named right are
        // drawn as they are, together.
        qsizetype at = 0;
        for (const QGlyphRun& run : runs) {
            const Names& named = names(run.rawFont());
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            QList<quint32> kept;
            QList<QPointF> kept_at;
            for (qsizetype i = 0; i < glyphs.size(); ++i, ++at) {
                const quint32 glyph = glyphs.at(i);
                if (named.name(glyph, text.at(at).unicode())) {
                    kept << glyph;
                    kept_at << positions.at(i);
                } else {
                    draw_readably(run.rawFont(), named, {glyph}, {positions.at(i)}, QStringView(text).mid(at, 1));
                }
            }
            if (!kept.isEmpty())
                out.drawGlyphRun(origin, glyph_run(run.rawFont(), kept, kept_at));
        }
    } else {
        // Glyphs standing for several characters, or several glyphs for one
        // (ligatures, composed syllables, marks, characters beyond the BMP):
        // each cluster as a whole.
        for (qsizetype i = 0; i < text.size();) {
            qsizetype end = after(text, i);
            const QList<QGlyphRun> cluster = line.glyphRuns(int(i), int(end - i));
            while (end < text.size()) {
                const qsizetype next = after(text, end);
                if (line.glyphRuns(int(end), int(next - end)) != cluster)
                    break;
                end = next;
            }
            const QStringView characters = QStringView(text).mid(i, end - i);
            if (spells(cluster, characters)) {
                for (const QGlyphRun& run : cluster)
                    out.drawGlyphRun(origin, run);
            } else {
                for (qsizetype r = 0; r < cluster.size(); ++r) {
                    const QGlyphRun& run = cluster.at(r);
                    draw_readably(run.rawFont(), names(run.rawFont()), run.glyphIndexes(), run.positions(),
                                  r == 0 ? characters : QStringView());
                }
            }
            i = end;
        }
    }
    if (!outlines.isEmpty())
        out.fillPath(outlines, out.pen().brush());
    overlay.draw(out);
    return true;
}
