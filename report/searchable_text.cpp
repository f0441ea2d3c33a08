#include "report/searchable_text.h"

#include <QFont>
#include <QGlyphRun>
#include <QPainter>
#include <QTextItem>
#include <QTextLayout>

namespace {

// The characters below the space, which a font may map to its space glyph.
QString control_characters()
{
    QString controls;
    for (char16_t c = 1; c < 0x20; ++c)
        controls += QChar(c);
    return controls;
}

quint32 space_glyph(const QRawFont& font)
{
    const QList<quint32> glyphs = font.glyphIndexesForString(QStringLiteral(" "));
    return glyphs.isEmpty() ? 0 : glyphs.first();
}

QGlyphRun glyph_run(const QRawFont& font, const QList<quint32>& glyphs, const QList<QPointF>& positions)
{
    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    return run;
}

} // namespace

bool SearchableText::spaces_read_as_controls(const QRawFont& font)
{
    const QString name = font.familyName() + QLatin1Char('|') + font.styleName();
    const auto known = fonts_.constFind(name);
    if (known != fonts_.cend())
        return *known;
    const quint32 space = space_glyph(font);
    const bool shared = space != 0 && font.glyphIndexesForString(control_characters()).contains(space);
    fonts_.insert(name, shared);
    return shared;
}

const QRawFont* SearchableText::space_font()
{
    if (!space_font_) {
        space_font_ = QRawFont();
        for (const char* family : {"DejaVu Sans", "Noto Sans CJK KR", "Noto Sans", "Liberation Sans", "FreeSans"}) {
            const QRawFont candidate = QRawFont::fromFont(QFont(QString::fromLatin1(family)));
            if (candidate.isValid() && space_glyph(candidate) != 0 && !spaces_read_as_controls(candidate)) {
                space_font_ = candidate;
                break;
            }
        }
    }
    return space_font_->isValid() ? &*space_font_ : nullptr;
}

bool SearchableText::draw(QPainter& out, const QPointF& p, const QTextItem& item, const QPaintDevice* device)
{
    const QString text = item.text();
    if (!text.contains(QLatin1Char(' ')) || (item.renderFlags() & QTextItem::RightToLeft))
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
    bool any_shared = false;
    for (const QGlyphRun& run : runs)
        any_shared = any_shared || spaces_read_as_controls(run.rawFont());
    if (!any_shared)
        return false;

    const QRawFont* spaces_from = space_font();
    const QPointF origin = p - QPointF(0, line.ascent());
    for (const QGlyphRun& run : runs) {
        if (!spaces_read_as_controls(run.rawFont())) {
            out.drawGlyphRun(origin, run);
            continue;
        }
        const quint32 space = space_glyph(run.rawFont());
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        QList<quint32> kept;
        QList<QPointF> kept_at;
        QList<QPointF> spaces_at;
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            if (glyphs.at(i) == space) {
                spaces_at << positions.at(i);
            } else {
                kept << glyphs.at(i);
                kept_at << positions.at(i);
            }
        }
        if (!kept.isEmpty())
            out.drawGlyphRun(origin, glyph_run(run.rawFont(), kept, kept_at));
        // Without a fitting font the spaces stay gaps, which readers of the
        // PDF take for word breaks all the same.
        if (spaces_from && !spaces_at.isEmpty()) {
            QRawFont font = *spaces_from;
            font.setPixelSize(run.rawFont().pixelSize());
            out.drawGlyphRun(origin, glyph_run(font, QList<quint32>(spaces_at.size(), space_glyph(font)), spaces_at));
        }
    }
    return true;
}
