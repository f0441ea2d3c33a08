#include "app/export_action.h"

#include "app/name_lists.h"
#include "app/note_form.h"
#include "app/action_context.h"
#include "app/last_folders.h"
#include "report/pdf_exporter.h"
#include "report/pdf_report_widget.h"
#include "report/pdf_target.h"
#include "report/period_names.h"
#include "store/database_manager.h"
#include "uikit/mood_grid.h"
#include "uikit/desktop_open.h"
#include "uikit/prompts.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProgressDialog>

#include <memory>
#include <optional>

namespace {

// Up to this many pages the export is over in a moment; beyond it the user
// sees the pages counted and may cancel.
constexpr int PAGES_WITHOUT_PROGRESS = 5;
// A page that takes longer than this, between two steps, shows the progress
// dialog even in a short export; events are answered from then on.
constexpr int SLOW_PAGE_MS = 500;

std::function<void(QProgressDialog&)>& progress_observer()
{
    static std::function<void(QProgressDialog&)> observer;
    return observer;
}

class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

int& slow_page_ms()
{
    static int ms = SLOW_PAGE_MS;
    return ms;
}

std::unique_ptr<QProgressDialog> make_progress_dialog(QWidget* parent)
{
    auto dialog = std::make_unique<QProgressDialog>(QString(), QStringLiteral("취소"), 0, 1, parent);
    dialog->setWindowTitle(QStringLiteral("PDF 내보내기"));
    // The window's style sheet gives the dialog of this name its cream and
    // pastels. The dialog styled its parts as it made them, before it had
    // the name, so they are styled again.
    dialog->setObjectName(QStringLiteral("export_progress"));
    repolish(dialog.get());
    for (QWidget* part : dialog->findChildren<QWidget*>())
        repolish(part);
    dialog->setMinimumWidth(380);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setMinimumDuration(0);
    dialog->setAutoReset(false);
    dialog->setAutoClose(false);
    return dialog;
}

} // namespace

void set_slow_export_page(int milliseconds)
{
    slow_page_ms() = milliseconds;
}

void set_export_progress_observer(std::function<void(QProgressDialog&)> observer)
{
    progress_observer() = std::move(observer);
}

ExportAction::ExportAction(const ActionContext& context)
    : QObject(context.dialog_parent)
    , ctx_(context)
{
    setObjectName(QStringLiteral("export_action"));
}

ExportAction::~ExportAction() = default;

void ExportAction::export_pdf()
{
    const std::optional<qint64> user = ctx_.names.current_user_id();
    const QDate date = ctx_.form.date();
    bool summary_page = false;
    const std::optional<QString> mode =
        choose_period(ctx_.dialog_parent, user, date, QStringLiteral("PDF 내보내기 설정"), &summary_page);
    if (!mode)
        return;

    const Period period = Period::from_mode(*mode, date);
    QWidget* const parent = ctx_.dialog_parent;
    const auto failed = [parent](const QString& error) {
        ask::critical(parent, QStringLiteral("오류"), QStringLiteral("PDF 저장 중 오류 발생: %1").arg(error));
    };
    const auto no_notes = [parent] {
        ask::warning(parent, QStringLiteral("알림"), QStringLiteral("선택하신 기간에 저장된 기록이 없습니다."));
    };

    const QString user_name = ctx_.names.current_user_name();
    PdfExport exporter(ctx_.db, *user, period, user_name,
                       summary_page ? SummaryPage::With : SummaryPage::Without);
    if (!exporter.error().isEmpty())
        return failed(exporter.error());
    if (exporter.notes() == 0)
        return no_notes();

    const QString chosen = Prompts::current().save_file_name_unasked(
        parent, QStringLiteral("PDF 저장"),
        QDir(start_folder(FileKind::Pdf))
            .filePath(fitting_file_name(pdf_file_name(period, user_name, ctx_.names.current_observer()))),
        QStringLiteral("PDF (*.pdf)"));
    if (chosen.isEmpty())
        return;
    remember_folder(FileKind::Pdf, chosen);
    const PdfTarget target = check_pdf_target(chosen, ctx_.db.path());
    if (target.verdict == PdfTarget::Verdict::Refused)
        return failed(target.reason);
    if (target.verdict == PdfTarget::Verdict::AskToReplace
        && Prompts::current().choose(parent, QStringLiteral("알림"), replace_question(target.path),
                                     {QStringLiteral("바꾸기"), QStringLiteral("취소")})
               != 0)
        return;
    const QString& path = target.path;

    // A long export shows its pages counted from the start; a short one only
    // once a page turns out slow, so that a quick export flashes no dialog.
    std::unique_ptr<QProgressDialog> progress_dialog;
    QElapsedTimer since_last_step;
    since_last_step.start();
    const bool many_pages = exporter.pages() > PAGES_WITHOUT_PROGRESS;
    const PdfExportProgress progress = [&](int done, int all) {
        const bool slow = since_last_step.elapsed() >= slow_page_ms();
        since_last_step.restart();
        if (!progress_dialog && !many_pages && !slow)
            return true;
        if (!progress_dialog)
            progress_dialog = make_progress_dialog(parent);
        QProgressDialog* dlg = progress_dialog.get();
        dlg->setMaximum(all);
        dlg->setLabelText(QStringLiteral("PDF로 저장하는 중입니다... (%1 / %2쪽)").arg(done).arg(all));
        dlg->setValue(done);
        // Left to itself the dialog shows only from its second step on, and
        // answers its cancel button only once shown; a page takes long
        // enough that both are wanted from the first.
        if (!dlg->isVisible())
            dlg->show();
        QCoreApplication::processEvents();
        if (progress_observer())
            progress_observer()(*dlg);
        return !dlg->wasCanceled();
    };

    PdfExportResult result;
    {
        // A short export shows no dialog unless a page is slow; the cursor
        // says it is busy. The progress dialog keeps the normal one for its
        // cancel button.
        std::optional<WaitCursor> wait;
        if (!many_pages)
            wait.emplace();
        if (!page_)
            page_ = std::make_unique<PDFReportWidget>();
        result = exporter.write(*page_, path, progress);
    }
    progress_dialog.reset();

    switch (result.status) {
    case PdfExportResult::Status::Written:
        tell_file_written(parent,
                          QStringLiteral("총 %1개의 기록을 PDF로 저장했습니다!\n(경로: %2)").arg(result.notes).arg(path),
                          path, true);
        break;
    case PdfExportResult::Status::Cancelled:
        break;
    case PdfExportResult::Status::NoNotes:
        no_notes();
        break;
    case PdfExportResult::Status::Failed:
        failed(result.error);
        break;
    }
}
