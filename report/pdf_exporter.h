#pragma once

#include "store/period.h"

#include <QRect>
#include <QString>

#include <functional>

class DatabaseManager;
class PDFReportWidget;
class QPageLayout;

struct PdfExportResult
{
    enum class Status { Written, Cancelled, NoNotes, Failed };

    Status status = Status::Failed;
    int pages = 0;         // pages in the written file
    QString error;         // for the user, when the export failed
    int notes = 0;         // the notes' pages among them
};

// Whether a PDF begins with a page that sums up its period.
enum class SummaryPage { Without, With };

// Called before each page is painted, once its note is on the page, and after
// the last page, with the pages done and the pages expected in all; returning
// false cancels the export.
using PdfExportProgress = std::function<bool(int done, int total)>;

// One user's notes of one period as an A4 PDF at 300 dpi, one page per note
// in date order, after the period's summary page when it is asked for. The
// notes are counted once, when the export is made, so that the caller knows
// before asking anything whether there is anything to write.
class PdfExport
{
public:
    PdfExport(DatabaseManager& db, qint64 user_id, const Period& period, const QString& user_name,
              SummaryPage summary = SummaryPage::Without);

    // The notes to write; 0 also when they could not be read.
    int notes() const { return notes_; }
    // The pages to write: the notes', and the summary's when there is one.
    int pages() const { return notes_ > 0 ? notes_ + summary_pages() : 0; }
    // Why the notes could not be read; empty when they could.
    const QString& error() const { return error_; }

    // Streams the notes through `page` into the file at `path`, which is
    // replaced only when every byte of the new one was written: a failure or
    // a cancellation leaves whatever was there.
    PdfExportResult write(PDFReportWidget& page, const QString& path, const PdfExportProgress& progress = {});

private:
    int summary_pages() const { return summary_ == SummaryPage::With ? 1 : 0; }

    DatabaseManager& db_;
    qint64 user_id_;
    Period period_;
    QString user_name_;
    SummaryPage summary_;
    int notes_ = 0;
    QString error_;
};

// Where a page goes on a sheet of `layout` at `dpi`, in the painter's
// coordinates (the printable area): the full printable width, at the top,
// centred, keeping the page's proportions.
QRect report_page_target(const QPageLayout& layout, int dpi, const QSize& page_size);
