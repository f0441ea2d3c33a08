#pragma once

#include <QRect>
#include <QString>

#include <functional>

class DatabaseManager;
class PDFReportWidget;
class QPainter;
class QPageLayout;

// One user's notes of one period, to be written as a PDF, one page per note.
struct PdfExportJob
{
    qint64 user_id = 0;
    QString mode;          // "date", "month", "year"; anything else means all notes
    int year = 0;
    int month = 0;
    QString date_text;     // the reference date, "yyyy-MM-dd"
    QString user_name;
    QString path;          // the PDF file to write
};

struct PdfExportResult
{
    enum class Status { Written, Cancelled, Failed };

    Status status = Status::Failed;
    int pages = 0;         // pages in the written file
    QString error;         // for the user, when the export failed
};

// Called before the first page and after every page with the pages done and
// the pages expected in all; returning false cancels the export.
using PdfExportProgress = std::function<bool(int done, int total)>;

// Streams the notes of the job's period through `page` into an A4 PDF at
// 300 dpi. The file at `job.path` is replaced only when every byte of the new
// one was written: a failure or a cancellation leaves whatever was there.
PdfExportResult export_notes_pdf(DatabaseManager& db, PDFReportWidget& page, const PdfExportJob& job,
                                 const PdfExportProgress& progress = {});

// The document title: the diary, the user and the period.
QString pdf_document_title(const PdfExportJob& job);

// Where a page goes on a sheet of `layout` at `dpi`, in the painter's
// coordinates (the printable area): the full printable width, at the top,
// centred, keeping the page's proportions.
QRect report_page_target(const QPageLayout& layout, int dpi, const QSize& page_size);

// Paints the page as it shows now into `target` (painter pixels): shapes and
// text as they are, sharp at any size and the text searchable; colour emoji as
// pictures at the painter's resolution; the photo from its stored pixels.
void paint_report_page(QPainter& painter, PDFReportWidget& page, const QRect& target);
