/*
 * Forwards what is painted on a ColourTextDevice to another QPainter, but replaces text that comes
 * out in colour with a picture at print resolution. QPainter reports state changes to
 * updateState(), which passes pens, brushes and fonts straight on but holds back the transform and
 * clips; the draw calls have prepare() apply those just before they draw. Text takes a longer
 * path: a cheap character test, then a remembered result or trial renderings, and finally a
 * picture, nothing, or text. ColourTextMemory is handed in from outside, so results found on one
 * page serve later ones.
 */
#include "report/colour_text_device.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <climits>

// What became of a run of text that might have been in colour.
struct ColourTextMemory::Outcome
{
    bool visible = false;
    QImage picture;   // null unless the run is in colour
};

namespace {

// Counted in runs, not bytes: entries go into the cache at its default cost of 1, however large
// their pictures are.
constexpr int REMEMBERED_RUNS = 64;

// Text that the PDF writer may not be able to show: anything beyond ASCII
// and Hangul, where colour emoji live.
bool may_be_colour_text(const QString& text)
{
    // UCS-4 keeps a character beyond the 16-bit range whole; as UTF-16 it would be seen as two
    // surrogates.
    for (const char32_t c : text.toUcs4()) {
        const bool plain = c < 0x80 || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x1100 && c <= 0x11FF)
                           || (c >= 0x3130 && c <= 0x318F);
        if (!plain)
            return true;
    }
    return false;
}

} // namespace

ColourTextMemory::ColourTextMemory()
    : outcomes_(REMEMBERED_RUNS)
{
}

// Defined here because the cache deletes its Outcome objects, and that type is complete only in
// this file.
ColourTextMemory::~ColourTextMemory() = default;

// Three coordinate systems meet here. transform_ takes the caller's coordinates to page pixels,
// base_ takes page pixels to whatever out_ had set up, and scale_ takes page pixels to the print
// pixels that pictures are made of. At a scale_ of 2, page point (92, 30) is print pixel (184,
// 60).
class ColourTextDevice::Engine : public QPaintEngine
{
public:
    Engine(QPainter& out, qreal scale, ColourTextMemory& memory)
        : QPaintEngine(QPaintEngine::AllFeatures)
        , out_(out)
        , scale_(scale)
        , memory_(memory)
    {
    }

    bool begin(QPaintDevice*) override
    {
        // Paired with the restore() in end(), so the painter on this device has to finish before
        // the owner of out_ undoes its own save().
        out_.save();
        base_ = out_.transform();
        clips_.clear();
        clip_enabled_ = false;
        clip_dirty_ = true;
        return true;
    }
    bool end() override
    {
        out_.restore();
        return true;
    }
    Type type() const override { return User; }

    void updateState(const QPaintEngineState& state) override
    {
        const DirtyFlags flags = state.state();
        // Kept rather than set on out_, where it would wipe out base_; prepare() combines the two.
        // It is also read before the clips below, which are mapped through it.
        if (flags & DirtyTransform)
            transform_ = state.transform();
        if (flags & DirtyPen)
            out_.setPen(state.pen());
        if (flags & DirtyBrush)
            out_.setBrush(state.brush());
        if (flags & DirtyBrushOrigin)
            out_.setBrushOrigin(state.brushOrigin());
        if (flags & DirtyBackground)
            out_.setBackground(state.backgroundBrush());
        if (flags & DirtyBackgroundMode)
            out_.setBackgroundMode(state.backgroundMode());
        if (flags & DirtyFont)
            out_.setFont(state.font());
        if (flags & DirtyHints) {
            // Turning hints on leaves the others as they were, so the old ones are cleared first.
            out_.setRenderHints(out_.renderHints(), false);
            out_.setRenderHints(state.renderHints(), true);
        }
        if (flags & DirtyCompositionMode)
            out_.setCompositionMode(state.compositionMode());
        if (flags & DirtyOpacity)
            out_.setOpacity(state.opacity());
        // Clips arrive under the transform of their moment, as the PDF
        // writer's own engine takes them.
        if (flags & DirtyClipPath)
            add_clip(state.clipPath(), state.clipOperation());
        if (flags & DirtyClipRegion) {
            QPainterPath path;
            path.addRegion(state.clipRegion());
            add_clip(path, state.clipOperation());
        }
        // Comes after the clip flags because add_clip() switches clipping on by itself, and the
        // state's own word must win. Switching it off keeps clips_, so it can be switched on
        // again.
        if (flags & DirtyClipEnabled) {
            clip_enabled_ = state.isClipEnabled();
            clip_dirty_ = true;
        }
    }

    void drawPath(const QPainterPath& path) override
    {
        prepare();
        out_.drawPath(path);
    }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        prepare();
        switch (mode) {
        // An open line: drawn as a polygon it would be closed and filled with the brush.
        case PolylineMode:
            out_.drawPolyline(points, count);
            break;
        case ConvexMode:
            out_.drawConvexPolygon(points, count);
            break;
        case OddEvenMode:
            out_.drawPolygon(points, count, Qt::OddEvenFill);
            break;
        case WindingMode:
            out_.drawPolygon(points, count, Qt::WindingFill);
            break;
        }
    }
    void drawRects(const QRectF* rects, int count) override
    {
        prepare();
        out_.drawRects(rects, count);
    }
    void drawLines(const QLineF* lines, int count) override
    {
        prepare();
        out_.drawLines(lines, count);
    }
    void drawEllipse(const QRectF& rect) override
    {
        prepare();
        out_.drawEllipse(rect);
    }
    void drawPoints(const QPointF* points, int count) override
    {
        prepare();
        out_.drawPoints(points, count);
    }
    void drawPixmap(const QRectF& rect, const QPixmap& pixmap, const QRectF& source) override
    {
        prepare();
        out_.drawPixmap(rect, pixmap, source);
    }
    void drawImage(const QRectF& rect, const QImage& image, const QRectF& source,
                   Qt::ImageConversionFlags flags) override
    {
        prepare();
        out_.drawImage(rect, image, source, flags);
    }
    void drawTiledPixmap(const QRectF& rect, const QPixmap& pixmap, const QPointF& offset) override
    {
        prepare();
        out_.drawTiledPixmap(rect, pixmap, offset);
    }

    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        if (may_be_colour_text(item.text()) && !draw_as_picture(p, item))
            return;
        prepare();
        if (!memory_.text_.draw(out_, p, item, paintDevice()))
            out_.drawTextItem(p, item);
    }

private:
    // Stores clips in page pixels, so later transforms do not move them: a 10 by 10 square at the
    // origin, set under a shift of 100 to the right, stays at x = 100 to 110.
    void add_clip(const QPainterPath& path, Qt::ClipOperation op)
    {
        if (op == Qt::NoClip) {
            clips_.clear();
            clip_enabled_ = false;
        } else if (op == Qt::ReplaceClip) {
            clips_ = {transform_.map(path)};
            clip_enabled_ = true;
        } else {
            clips_.append(transform_.map(path));
            clip_enabled_ = true;
        }
        clip_dirty_ = true;
    }

    void prepare()
    {
        // The system clip keeps each widget's painting within the widget,
        // as on screen; the PDF writer's own engine does not apply it.
        const QRegion system_clip = systemClip();
        // The system clip has no flag in updateState(), so it is compared at each draw; the clip
        // on out_ is rebuilt only when something changed.
        if (clip_dirty_ || system_clip != applied_system_clip_) {
            out_.setTransform(base_);
            // With clipping off, hasClipping() below is true only if a system clip was just set.
            // The first stored clip then replaces or intersects accordingly, and the rest
            // intersect.
            out_.setClipping(false);
            if (!system_clip.isEmpty())
                out_.setClipRegion(system_clip, Qt::ReplaceClip);
            if (clip_enabled_) {
                for (const QPainterPath& clip : std::as_const(clips_))
                    out_.setClipPath(clip, out_.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
            }
            applied_system_clip_ = system_clip;
            clip_dirty_ = false;
        }
        // The left factor applies first: caller to page, then page to out_.
        out_.setTransform(transform_ * base_);
    }

    // Draws the text as a picture when it comes out in colour. Returns
    // whether the text still needs drawing as text: not when it was drawn,
    // nor when nothing of it shows (joiners and variation selectors of
    // the emoji font, which must not reach the PDF writer either).
    bool draw_as_picture(const QPointF& p, const QTextItem& item)
    {
        // Generous bounds: emoji reach beyond the font's ascent and descent.
        const qreal height = item.ascent() + item.descent();
        // Leaves half a line height free on every side. With p at (100, 50), ascent 12, descent 4
        // and width 20, the rectangle starts at (92, 30) and measures 36 by 32.
        const QRectF logical(p.x() - height / 2, p.y() - item.ascent() - height / 2,
                             item.width() + height, height * 2);
        const QTransform to_print = transform_ * QTransform::fromScale(scale_, scale_);
        const QRect in_print = to_print.mapRect(logical).toAlignedRect();
        if (in_print.isEmpty())
            return false;

        // Same text, colour, size and place within its picture: same picture.
        const QPointF origin = to_print.map(p) - QPointF(in_print.topLeft());
        // The place on the page is left out; only the offset within the picture counts. At scale 2
        // the example above gives a picture at (184, 60) and an origin of (16, 40), and the same
        // run elsewhere with that offset finds the same entry.
        const QString key = item.text() + QLatin1Char('|')
                            + QString::number(out_.pen().color().rgba(), 16) + QLatin1Char('|')
                            + QString::number(in_print.width()) + QLatin1Char('x')
                            + QString::number(in_print.height()) + QLatin1Char('|')
                            + QString::number(origin.x(), 'f', 2) + QLatin1Char(',')
                            + QString::number(origin.y(), 'f', 2) + QLatin1Char('|')
                            + QString::number(to_print.m11(), 'f', 4) + QLatin1Char(',')
                            + QString::number(to_print.m12(), 'f', 4) + QLatin1Char(',')
                            + QString::number(to_print.m21(), 'f', 4) + QLatin1Char(',')
                            + QString::number(to_print.m22(), 'f', 4) + QLatin1Char('|')
                            + QString::number(item.ascent(), 'f', 2) + QLatin1Char(',')
                            + QString::number(item.width(), 'f', 2);
        ColourTextMemory::Outcome* outcome = memory_.outcomes_.object(key);
        if (!outcome) {
            outcome = new ColourTextMemory::Outcome(examine(p, item, in_print));
            // The cache takes ownership. The pointer stays good for the rest of this call, as one
            // entry of cost 1 fits the limit and nothing else is inserted meanwhile.
            memory_.outcomes_.insert(key, outcome);
        }
        if (outcome->picture.isNull())
            return outcome->visible;

        // Sets the clip, which must be in place before the transform is swapped.
        prepare();
        out_.save();
        // The picture already contains transform_, so only base_ may apply; dividing by scale_
        // brings its print pixels back to page pixels.
        out_.setTransform(base_);
        // Without this hint the PDF writer may compress the picture as JPEG, which blurs small
        // glyphs.
        out_.setRenderHint(QPainter::LosslessImageRendering, true);
        out_.setRenderHint(QPainter::SmoothPixmapTransform, true);
        out_.drawImage(QRectF(QPointF(in_print.topLeft()) / scale_, QSizeF(in_print.size()) / scale_),
                       outcome->picture);
        out_.restore();
        return false;
    }

    ColourTextMemory::Outcome examine(const QPointF& p, const QTextItem& item, const QRect& in_print) const
    {
        // Text in a plain font takes the pen's colour; a colour font's
        // pictures do not, so where two renderings agree, there is colour.
        const QImage red = render(p, item, in_print, Qt::red);
        const QImage blue = render(p, item, in_print, Qt::blue);
        ColourTextMemory::Outcome outcome;
        for (int y = 0; y < red.height(); ++y) {
            // The cast relies on render() making 32-bit pixels.
            const QRgb* a = reinterpret_cast<const QRgb*>(red.constScanLine(y));
            const QRgb* b = reinterpret_cast<const QRgb*>(blue.constScanLine(y));
            for (int x = 0; x < red.width(); ++x) {
                if (qAlpha(a[x]) == 0)
                    continue;
                outcome.visible = true;
                // Faint edge pixels are ignored. A solid pixel of a plain glyph is 0xffff0000 in
                // one rendering and 0xff0000ff in the other; a single solid match settles it.
                if (qAlpha(a[x]) > 128 && a[x] == b[x]) {
                    // Rendered again in the real pen colour, because the run may also hold plain
                    // glyphs that follow the pen.
                    outcome.picture = render(p, item, in_print, out_.pen().color());
                    return outcome;
                }
            }
        }
        return outcome;
    }

    QImage render(const QPointF& p, const QTextItem& item, const QRect& in_print, const QColor& colour) const
    {
        QImage image(in_print.size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, which examine() would take for visible text.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                               | QPainter::SmoothPixmapTransform);
        // The last step moves the corner of in_print to the picture's (0, 0).
        painter.setTransform(transform_ * QTransform::fromScale(scale_, scale_)
                             * QTransform::fromTranslate(-in_print.x(), -in_print.y()));
        painter.setPen(colour);
        painter.drawTextItem(p, item);
        return image;
    }

    QPainter& out_;
    qreal scale_;
    ColourTextMemory& memory_;
    QTransform base_;
    QTransform transform_;
    QList<QPainterPath> clips_;
    bool clip_enabled_ = false;
    bool clip_dirty_ = true;
    // The system clip last put on out_, for prepare() to compare with.
    QRegion applied_system_clip_;
};

ColourTextDevice::ColourTextDevice(QPainter& out, const QSize& page_size, qreal scale, ColourTextMemory& memory)
    : engine_(std::make_unique<Engine>(out, scale, memory))
    , page_size_(page_size)
    , scale_(scale)
{
}

// Defined here because Engine must be complete for unique_ptr to delete it.
ColourTextDevice::~ColourTextDevice() = default;

QPaintEngine* ColourTextDevice::paintEngine() const
{
    return engine_.get();
}

const ColourTextDevice* ColourTextDevice::behind(QPainter& painter)
{
    const QPaintEngine* engine = painter.paintEngine();
    // Null for an inactive painter, which has no engine, and for one that paints onto another kind
    // of device.
    return engine ? dynamic_cast<const ColourTextDevice*>(engine->paintDevice()) : nullptr;
}

int ColourTextDevice::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth:
        return page_size_.width();
    case PdmHeight:
        return page_size_.height();
    case PdmWidthMM:
        // The page counts as 96 pixels to the inch, matching the DPI below: 900 pixels are 238.125
        // mm, reported as 238.
        return qRound(page_size_.width() * 25.4 / 96);
    case PdmHeightMM:
        return qRound(page_size_.height() * 25.4 / 96);
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return 96;
    case PdmDepth:
        return 32;
    case PdmNumColors:
        return INT_MAX;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return int(devicePixelRatioFScale());
    }
    return 0;
}
