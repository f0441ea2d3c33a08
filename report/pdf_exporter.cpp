#include "report/pdf_exporter.h"

#include "report/colour_text_device.h"
#include "report/pdf_report_widget.h"
#include "report/pdf_target.h"
#include "report/period_names.h"
#include "report/report_photo.h"
#include "report/summary_page.h"
#include "store/database_manager.h"
#include "uikit/app_info.h"

#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QThreadPool>

#include <future>
#include <memory>
#include <new>
#include <optional>

namespace {

constexpr int PRINT_DPI = 300;

QString unreadable_notes(const StoreError& e)
{
    return QStringLiteral("기록을 읽지 못했습니다: %1").arg(e.message());
}

PdfExportResult failed(const QString& error)
{
    return {PdfExportResult::Status::Failed, 0, error};
}

// Paints a page of `page_size` pixels, as `paint` draws it, into `target`
// (painter pixels): shapes and text as they are, sharp at any size and the
// text searchable; colour emoji as pictures at the painter's resolution.
template<typename Paint>
void paint_scaled(QPainter& painter, const QSize& page_size, const QRect& target, ColourTextMemory& memory,
                  const Paint& paint)
{
    const qreal scale = qreal(target.width()) / page_size.width();
    painter.save();
    painter.translate(target.topLeft());
    painter.scale(scale, scale);
    {
        ColourTextDevice device(painter, page_size, scale, memory);
        QPainter forward(&device);
        paint(forward);
    }
    painter.restore();
}

// The note's page as it shows now; the photo, which sees to its own print,
// from its stored pixels.
void paint_page(QPainter& painter, PDFReportWidget& page, const QRect& target, ColourTextMemory& memory)
{
    paint_scaled(painter, page.size(), target, memory, [&page](QPainter& forward) { page.render(&forward); });
}

// The period's summary, in the place and proportions of a note's page.
void paint_summary(QPainter& painter, const QSize& page_size, const QRect& target, const PeriodSummary& summary,
                   ColourTextMemory& memory)
{
    paint_scaled(painter, page_size, target, memory,
                 [&](QPainter& forward) { paint_summary_page(forward, page_size, summary); });
}

} // namespace

QRect report_page_target(const QPageLayout& layout, int dpi, const QSize& page_size)
{
    const QRect printable = layout.paintRectPixels(dpi);
    const QSize fitted = page_size.scaled(printable.size(), Qt::KeepAspectRatio);
    return QRect(QPoint((printable.width() - fitted.width()) / 2, 0), fitted);
}

PdfExport::PdfExport(DatabaseManager& db, qint64 user_id, const Period& period, const QString& user_name,
                     SummaryPage summary)
    : db_(db)
    , user_id_(user_id)
    , period_(period)
    , user_name_(user_name)
    , summary_(summary)
{
    try {
        notes_ = db_.count_filtered_notes(user_id_, period_);
    } catch (const StoreError& e) {
        error_ = unreadable_notes(e);
    }
}

PdfExportResult PdfExport::write(PDFReportWidget& page, const QString& path, const PdfExportProgress& progress)
{
    if (!error_.isEmpty())
        return failed(error_);

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return failed(write_failure_reason(path, file.errorString()));
    }

    QPdfWriter writer(&file);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(QPageLayout::Portrait);
    writer.setResolution(PRINT_DPI);
    writer.setTitle(QStringLiteral("%1 - %2 - %3").arg(APP_TITLE, user_name_, period_label(period_)));
    writer.setCreator(QStringLiteral("%1 %2").arg(APP_TITLE, APP_VERSION));

    QPainter painter;
    if (!painter.begin(&writer))
        return failed(QStringLiteral("PDF 문서를 시작할 수 없습니다."));
    const QRect target = report_page_target(writer.pageLayout(), PRINT_DPI, page.size());

    ColourTextMemory colour_text;
    int done = 0;             // pages
    int summarised = 0;       // of them the summary's
    bool cancelled = false;
    QString error;
    // Notes saved meanwhile by another program are written too.
    const auto still_wanted = [&] { return !progress || progress(done, std::max(notes_ + summary_pages(), done)); };
    // The note read last, its photo decoding on the second core while the
    // page before it is painted; decoding is most of a page's time, and at
    // most two notes are held at once, however many are written.
    struct Pending
    {
        NoteData note;
        std::future<DecodedPhoto> photo;
    };
    // One thread, kept for the whole export: the memory it allocates stays
    // in one place, and is used again photo after photo.
    QThreadPool decoder;
    decoder.setMaxThreadCount(1);
    decoder.setExpiryTimeout(-1);
    const auto decode = [&decoder](const std::optional<QByteArray>& stored) {
        auto task = std::make_shared<std::packaged_task<DecodedPhoto()>>(
            [stored] { return DecodedPhoto::from_stored(stored); });
        std::future<DecodedPhoto> photo = task->get_future();
        decoder.start([task] { (*task)(); });
        return photo;
    };
    std::optional<Pending> pending;
    const auto paint_pending = [&] {
        page.update_content(pending->note, user_name_, pending->photo.get());
        // Told before the page is painted, the caller can show progress
        // while a slow page is still being made, from the first on.
        if (!still_wanted()) {
            cancelled = true;
            return false;
        }
        if (done > 0 && !writer.newPage())
            throw ReportError(QStringLiteral("새 쪽을 시작할 수 없습니다."));
        paint_page(painter, page, target, colour_text);
        ++done;
        return true;
    };
    try {
        if (summary_ == SummaryPage::With) {
            // Figures, not notes: read in a moment, whatever the period.
            const PeriodSummary summary = read_period_summary(db_, user_id_, period_, user_name_);
            if (still_wanted()) {
                paint_summary(painter, page.size(), target, summary, colour_text);
                summarised = 1;
                ++done;
            } else {
                cancelled = true;
            }
        }
        if (!cancelled) {
            db_.for_each_filtered_note(user_id_, period_, [&](const NoteData& note) {
                Pending next{note, {}};
                next.photo = decode(next.note.photo_data);
                if (pending && !paint_pending())
                    return false;
                pending = std::move(next);
                return true;
            });
        }
        if (pending && !cancelled)
            paint_pending();
        cancelled = cancelled || (done > 0 && !still_wanted());
    } catch (const ReportError& e) {
        error = e.message();
    } catch (const StoreError& e) {
        error = unreadable_notes(e);
    } catch (const std::bad_alloc&) {
        error = QStringLiteral("메모리가 부족합니다.");
    } catch (const std::exception& e) {
        error = QStringLiteral("예상하지 못한 문제가 생겼습니다: %1").arg(QString::fromLocal8Bit(e.what()));
    }
    // Ending the painter finishes the document; only then may it replace the
    // target. Until the file is committed, the target is untouched.
    painter.end();

    const int notes_done = done - summarised;
    if (cancelled)
        return {PdfExportResult::Status::Cancelled, done, {}, notes_done};
    if (!error.isEmpty())
        return failed(error);
    // A summary of notes that are gone meanwhile sums up nothing.
    if (notes_done == 0)
        return {PdfExportResult::Status::NoNotes, 0, {}};
    if (!file.commit()) {
        // The folder may have gone or turned read-only while the pages were
        // written; only when nothing of that kind shows is the disk to blame.
        const QString reason = file.error() == QFileDevice::NoError ? QString()
                                                                    : QStringLiteral(" (%1)").arg(file.errorString());
        return failed(write_failure_reason(
            path, QStringLiteral("끝까지 쓰지 못했습니다. 디스크에 빈 공간이 있는지 확인해주세요.%1").arg(reason)));
    }
    return {PdfExportResult::Status::Written, done, {}, notes_done};
}
