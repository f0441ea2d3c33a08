#include "report/pdf_exporter.h"

#include "uikit/app_info.h"
#include "store/database_manager.h"
#include "report/pdf_report_widget.h"

#include <QCache>
#include <QDate>
#include <QImage>
#include <QLabel>
#include <QPageLayout>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPixmap>
#include <QSaveFile>

#include <new>

namespace {

constexpr int PRINT_DPI = 300;

// Hands the PDF writer's bytes to the file and notices any that did not
// arrive: a write cut short by a full disk is no error to the file device,
// and the writer does not look at what writing returned.
class CheckedSink : public QIODevice
{
public:
    explicit CheckedSink(QIODevice& target)
        : target_(target)
    {
        open(QIODevice::WriteOnly);
    }

    bool failed() const { return failed_; }
    qint64 bytes_written() const { return written_; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override
    {
        if (failed_)
            return -1;
        const qint64 n = target_.write(data, len);
        if (n != len) {
            failed_ = true;
            return -1;
        }
        written_ += n;
        return n;
    }

private:
    QIODevice& target_;
    bool failed_ = false;
    qint64 written_ = 0;
};

// Text that the PDF writer may not be able to show: anything beyond ASCII
// and Hangul, where colour emoji live.
bool may_be_colour_text(const QString& text)
{
    for (const char32_t c : text.toUcs4()) {
        const bool plain = c < 0x80 || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x1100 && c <= 0x11FF)
                           || (c >= 0x3130 && c <= 0x318F);
        if (!plain)
            return true;
    }
    return false;
}

// What became of a run of text that might have been in colour.
struct ColourTextOutcome
{
    bool visible = false;
    QImage picture;   // null unless the run is in colour
};

// Outcomes for earlier pages of a document. A picture drawn again is stored
// in the file once, so an emoji in the same place on every page costs its
// bytes only once; the least recently used are let go.
using ColourTextCache = QCache<QString, ColourTextOutcome>;
constexpr int COLOUR_TEXT_CACHE_SIZE = 64;

// A paint device that hands everything painted on it to a painter on the PDF,
// except text in colour. Colour emoji come from a bitmap font, which the PDF
// writer embeds without its pictures (they print blank), and embedding it
// leaves that font unable to draw some emoji on screen for the rest of the
// session. Such text goes to the PDF as a picture at print resolution instead;
// all other text stays text, sharp and searchable.
class PdfForwardingDevice : public QPaintDevice
{
public:
    // `out` is set up to take page coordinates; `scale` is print pixels per
    // page pixel. The pixmap with the key `left_out` (the screen-sized photo)
    // is not drawn: the photo is printed from its stored pixels instead.
    PdfForwardingDevice(QPainter& out, const QSize& page_size, qreal scale, ColourTextCache& cache,
                        qint64 left_out)
        : engine_(out, scale, cache, left_out)
        , page_size_(page_size)
    {
    }
    ~PdfForwardingDevice() override = default;
    PdfForwardingDevice(const PdfForwardingDevice&) = delete;
    PdfForwardingDevice& operator=(const PdfForwardingDevice&) = delete;

    QPaintEngine* paintEngine() const override { return &engine_; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return page_size_.width();
        case PdmHeight:
            return page_size_.height();
        case PdmWidthMM:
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

private:
    class Engine : public QPaintEngine
    {
    public:
        Engine(QPainter& out, qreal scale, ColourTextCache& cache, qint64 left_out)
            : QPaintEngine(QPaintEngine::AllFeatures)
            , out_(out)
            , scale_(scale)
            , cache_(cache)
            , left_out_(left_out)
        {
        }

        bool begin(QPaintDevice*) override
        {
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
            if (left_out_ != 0 && pixmap.cacheKey() == left_out_)
                return;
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
            out_.drawTextItem(p, item);
        }

    private:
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
            if (clip_dirty_ || system_clip != applied_system_clip_) {
                out_.setTransform(base_);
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
            const QRectF logical(p.x() - height / 2, p.y() - item.ascent() - height / 2,
                                 item.width() + height, height * 2);
            const QTransform to_print = transform_ * QTransform::fromScale(scale_, scale_);
            const QRect in_print = to_print.mapRect(logical).toAlignedRect();
            if (in_print.isEmpty())
                return false;

            // Same text, colour, size and place within its picture: same picture.
            const QPointF origin = to_print.map(p) - QPointF(in_print.topLeft());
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
            ColourTextOutcome* outcome = cache_.object(key);
            if (!outcome) {
                outcome = new ColourTextOutcome(examine(p, item, in_print));
                cache_.insert(key, outcome);
            }
            if (outcome->picture.isNull())
                return outcome->visible;

            prepare();
            out_.save();
            out_.setTransform(base_);
            out_.setRenderHint(QPainter::LosslessImageRendering, true);
            out_.setRenderHint(QPainter::SmoothPixmapTransform, true);
            out_.drawImage(QRectF(QPointF(in_print.topLeft()) / scale_, QSizeF(in_print.size()) / scale_),
                           outcome->picture);
            out_.restore();
            return false;
        }

        ColourTextOutcome examine(const QPointF& p, const QTextItem& item, const QRect& in_print) const
        {
            // Text in a plain font takes the pen's colour; a colour font's
            // pictures do not, so where two renderings agree, there is colour.
            const QImage red = render(p, item, in_print, Qt::red);
            const QImage blue = render(p, item, in_print, Qt::blue);
            ColourTextOutcome outcome;
            for (int y = 0; y < red.height(); ++y) {
                const QRgb* a = reinterpret_cast<const QRgb*>(red.constScanLine(y));
                const QRgb* b = reinterpret_cast<const QRgb*>(blue.constScanLine(y));
                for (int x = 0; x < red.width(); ++x) {
                    if (qAlpha(a[x]) == 0)
                        continue;
                    outcome.visible = true;
                    if (qAlpha(a[x]) > 128 && a[x] == b[x]) {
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
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                                   | QPainter::SmoothPixmapTransform);
            painter.setTransform(transform_ * QTransform::fromScale(scale_, scale_)
                                 * QTransform::fromTranslate(-in_print.x(), -in_print.y()));
            painter.setPen(colour);
            painter.drawTextItem(p, item);
            return image;
        }

        QPainter& out_;
        qreal scale_;
        ColourTextCache& cache_;
        qint64 left_out_;
        QTransform base_;
        QTransform transform_;
        QList<QPainterPath> clips_;
        bool clip_enabled_ = false;
        bool clip_dirty_ = true;
        QRegion applied_system_clip_;
    };

    mutable Engine engine_;
    QSize page_size_;
};

// Photos compress far better as JPEG; drawings and screenshots stay smaller,
// and crisper, without loss. How well the stored PNG compressed tells them
// apart without encoding a trial JPEG (a fifth of a photo page's time): a
// photo's PNG takes 4 to 15 bits a pixel, its JPEG 1 to 4; a drawing's PNG
// 1.5 or fewer, about what its JPEG would. Below a couple of kilobytes JPEG's
// own tables outweigh any picture.
bool print_photo_lossless(const QImage& photo, const QByteArray& stored)
{
    constexpr qint64 MAX_LOSSLESS_BITS_PER_16_PIXELS = 24;
    constexpr qint64 ALWAYS_LOSSLESS_BYTES = 2048;
    if (stored.isEmpty())
        return false;
    const qint64 pixels = qint64(photo.width()) * photo.height();
    return stored.size() <= ALWAYS_LOSSLESS_BYTES
           || qint64(stored.size()) * 8 * 16 <= pixels * MAX_LOSSLESS_BITS_PER_16_PIXELS;
}

QString period_text(const PdfExportJob& job)
{
    if (job.mode == QLatin1String("date")) {
        const QDate date = QDate::fromString(job.date_text, QStringLiteral("yyyy-MM-dd"));
        return date.isValid() ? QStringLiteral("%1년 %2월 %3일").arg(date.year()).arg(date.month()).arg(date.day())
                              : job.date_text;
    }
    if (job.mode == QLatin1String("month"))
        return QStringLiteral("%1년 %2월").arg(job.year).arg(job.month);
    if (job.mode == QLatin1String("year"))
        return QStringLiteral("%1년").arg(job.year);
    return QStringLiteral("전체 기록");
}

PdfExportResult failed(const QString& error)
{
    return {PdfExportResult::Status::Failed, 0, error};
}

} // namespace

QString pdf_document_title(const PdfExportJob& job)
{
    return QStringLiteral("%1 - %2 - %3").arg(APP_TITLE, job.user_name, period_text(job));
}

QRect report_page_target(const QPageLayout& layout, int dpi, const QSize& page_size)
{
    const QRect printable = layout.paintRectPixels(dpi);
    const QSize fitted = page_size.scaled(printable.size(), Qt::KeepAspectRatio);
    return QRect(QPoint((printable.width() - fitted.width()) / 2, 0), fitted);
}

namespace {

void paint_page(QPainter& painter, PDFReportWidget& page, const QRect& target, ColourTextCache& cache)
{
    const qreal scale = qreal(target.width()) / page.width();
    painter.save();
    painter.translate(target.topLeft());
    painter.scale(scale, scale);

    {
        const QPixmap shown_photo = page.photo_image.isNull() ? QPixmap() : page.t_photo->pixmap();
        PdfForwardingDevice device(painter, page.size(), scale, cache, shown_photo.cacheKey());
        QPainter forward(&device);
        page.render(&forward);
    }

    // Read after rendering: only then is the hidden page laid out.
    const QRect shown = page.photo_rect();
    if (!page.photo_image.isNull() && !shown.isEmpty()) {
        painter.setClipRect(page.photo_visible_rect());
        painter.setRenderHint(QPainter::LosslessImageRendering,
                              print_photo_lossless(page.photo_image, page.photo_bytes));
        // A photo stored larger than this program keeps them (another tool may
        // have written it) gains nothing in print beyond the printed size.
        const QSize printed = (QSizeF(shown.size()) * scale).toSize();
        const QImage& photo = page.photo_image.width() > printed.width() * 2
                ? page.photo_image.scaled(printed, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                : page.photo_image;
        painter.drawImage(shown, photo);
    }
    painter.restore();
}

} // namespace

void paint_report_page(QPainter& painter, PDFReportWidget& page, const QRect& target)
{
    ColourTextCache cache(COLOUR_TEXT_CACHE_SIZE);
    paint_page(painter, page, target, cache);
}

PdfExportResult export_notes_pdf(DatabaseManager& db, PDFReportWidget& page, const PdfExportJob& job,
                                 const PdfExportProgress& progress)
{
    int total = 0;
    try {
        total = db.count_filtered_notes(job.user_id, job.mode, job.year, job.month, job.date_text);
    } catch (const StoreError& e) {
        return failed(QStringLiteral("기록을 읽지 못했습니다: %1").arg(e.message()));
    }
    if (total == 0)
        return failed(QStringLiteral("선택하신 기간에 저장된 기록이 없습니다."));

    QSaveFile file(job.path);
    if (!file.open(QIODevice::WriteOnly)) {
        return failed(QStringLiteral("'%1' 파일을 만들 수 없습니다. 폴더가 있는지, 그 폴더에 쓸 수 있는지 "
                                     "확인해주세요. (%2)")
                          .arg(job.path, file.errorString()));
    }

    CheckedSink sink(file);
    QPdfWriter writer(&sink);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(QPageLayout::Portrait);
    writer.setResolution(PRINT_DPI);
    writer.setTitle(pdf_document_title(job));
    writer.setCreator(QStringLiteral("%1 %2").arg(APP_TITLE, APP_VERSION));

    QPainter painter;
    if (!painter.begin(&writer)) {
        file.cancelWriting();
        return failed(QStringLiteral("PDF 문서를 시작할 수 없습니다."));
    }
    const QRect target = report_page_target(writer.pageLayout(), PRINT_DPI, page.size());

    ColourTextCache colour_text(COLOUR_TEXT_CACHE_SIZE);
    int done = 0;
    bool cancelled = false;
    QString error;
    try {
        cancelled = progress && !progress(0, total);
        if (!cancelled) {
            db.for_each_filtered_note(job.user_id, job.mode, job.year, job.month, job.date_text,
                                      [&](const NoteRow& row) {
                                          page.update_content(NoteData::from_row(row), job.user_name);
                                          if (done > 0 && !writer.newPage())
                                              throw ReportError(QStringLiteral("새 쪽을 시작할 수 없습니다."));
                                          paint_page(painter, page, target, colour_text);
                                          ++done;
                                          if (progress && !progress(done, std::max(total, done))) {
                                              cancelled = true;
                                              return false;
                                          }
                                          return true;
                                      });
        }
    } catch (const ReportError& e) {
        error = e.message();
    } catch (const StoreError& e) {
        error = QStringLiteral("기록을 읽지 못했습니다: %1").arg(e.message());
    } catch (const std::bad_alloc&) {
        error = QStringLiteral("메모리가 부족합니다.");
    } catch (const std::exception& e) {
        error = QStringLiteral("예상하지 못한 문제가 생겼습니다: %1").arg(QString::fromLocal8Bit(e.what()));
    }
    // Ending the painter finishes the document; only then may it replace the target.
    painter.end();

    if (cancelled) {
        file.cancelWriting();
        return {PdfExportResult::Status::Cancelled, done, {}};
    }
    if (!error.isEmpty()) {
        file.cancelWriting();
        return failed(error);
    }
    if (done == 0) {
        file.cancelWriting();
        return failed(QStringLiteral("선택하신 기간에 저장된 기록이 없습니다."));
    }
    const bool complete = !sink.failed() && file.flush() && file.size() == sink.bytes_written();
    if (!complete || !file.commit()) {
        const QString reason = file.error() == QFileDevice::NoError ? QString()
                                                                    : QStringLiteral(" (%1)").arg(file.errorString());
        file.cancelWriting();
        return failed(QStringLiteral("'%1' 파일을 끝까지 쓰지 못했습니다. 디스크에 빈 공간이 있는지 "
                                     "확인해주세요.%2")
                          .arg(job.path, reason));
    }
    return {PdfExportResult::Status::Written, done, {}};
}
