#include "pdf_exporter.h"

#include "app/constants.h"
#include "database_manager.h"
#include "pdf_report_widget.h"

#include <QBuffer>
#include <QDate>
#include <QImage>
#include <QLabel>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPixmap>
#include <QSaveFile>

#include <new>

namespace {

constexpr int PRINT_DPI = 300;

// Keeps the photo out of the page image while it is drawn, so that the image
// holds only flat colours and text (small when compressed losslessly); the
// photo is printed separately from its stored pixels.
class PhotoLeftOut
{
public:
    explicit PhotoLeftOut(QLabel* label)
        : label_(label)
        , shown_(label->pixmap())
    {
        if (shown_.isNull())
            return;
        QPixmap blank(shown_.size());
        blank.setDevicePixelRatio(shown_.devicePixelRatio());
        blank.fill(Qt::transparent);
        label_->setPixmap(blank);
    }
    ~PhotoLeftOut()
    {
        if (!shown_.isNull())
            label_->setPixmap(shown_);
    }
    PhotoLeftOut(const PhotoLeftOut&) = delete;
    PhotoLeftOut& operator=(const PhotoLeftOut&) = delete;

private:
    QLabel* label_;
    QPixmap shown_;
};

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

// Photos compress far better as JPEG; drawings and screenshots stay smaller,
// and crisper, without loss. The stored PNG stands in for the lossless size.
bool print_photo_lossless(const QImage& photo, const QByteArray& stored)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "JPEG", 94);
    return !stored.isEmpty() && stored.size() <= jpeg.size();
}

QRectF scaled_rect(const QRect& r, const QRect& target, const QSize& page_size)
{
    const qreal sx = qreal(target.width()) / page_size.width();
    const qreal sy = qreal(target.height()) / page_size.height();
    return QRectF(target.x() + r.x() * sx, target.y() + r.y() * sy, r.width() * sx, r.height() * sy);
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

void paint_report_page(QPainter& painter, PDFReportWidget& page, const QRect& target)
{
    QImage image(target.size(), QImage::Format_RGB32);
    image.setDevicePixelRatio(qreal(target.width()) / page.width());
    image.fill(Qt::white);
    {
        PhotoLeftOut left_out(page.t_photo);
        page.render(&image);
    }

    painter.save();
    // Flat colours and text: lossless keeps them sharp and compresses well.
    painter.setRenderHint(QPainter::LosslessImageRendering, true);
    painter.drawImage(target, image);

    // Read after rendering: only then is the hidden page laid out.
    const QRect shown = page.photo_rect();
    if (!page.photo_image.isNull() && !shown.isEmpty()) {
        painter.setClipRect(scaled_rect(page.photo_visible_rect(), target, page.size()));
        painter.setRenderHint(QPainter::LosslessImageRendering,
                              print_photo_lossless(page.photo_image, page.photo_bytes));
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        const QRectF placed = scaled_rect(shown, target, page.size());
        // A photo stored larger than this program keeps them (another tool may
        // have written it) gains nothing in print beyond the printed size.
        const QSize printed = placed.size().toSize();
        const QImage& photo = page.photo_image.width() > printed.width() * 2
                ? page.photo_image.scaled(printed, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                : page.photo_image;
        painter.drawImage(placed, photo);
    }
    painter.restore();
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
                                          paint_report_page(painter, page, target);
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
