#include "app/export_action.h"

#include "app/name_lists.h"
#include "app/note_form.h"
#include "app/action_context.h"
#include "report/pdf_exporter.h"
#include "report/pdf_report_widget.h"
#include "store/database_manager.h"
#include "uikit/prompts.h"

#include <QApplication>
#include <QProgressDialog>

#include <memory>
#include <optional>

namespace {

// Up to this many pages the export is over in a moment; beyond it the user
// sees the pages counted and may cancel.
constexpr int PAGES_WITHOUT_PROGRESS = 5;

// The cream and pastels of the other dialogs; the bar fills in the pink of
// the save button.
const QString PROGRESS_STYLE = QStringLiteral(
    "QProgressDialog { background-color: #FDFBF7; } "
    "QProgressBar { border: 2px solid #E0D8CC; border-radius: 8px; background-color: #FFFFFF; "
    "text-align: center; color: #5D5C61; min-height: 20px; } "
    "QProgressBar::chunk { background-color: #FFB7B2; border-radius: 6px; } "
    "QPushButton { background-color: #DDD; color: #555; border-radius: 8px; padding: 8px 18px; }");

std::function<void(QProgressDialog&)>& progress_observer()
{
    static std::function<void(QProgressDialog&)> observer;
    return observer;
}

// Names become part of a path: a separator or a character that common file
// systems refuse must not send the dialog elsewhere or make it fail.
QString file_name_part(QString name)
{
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    for (QChar& c : name) {
        if (refused.contains(c))
            c = QLatin1Char('_');
    }
    return name;
}

QString default_pdf_name(const QString& mode, const QDate& date, const QString& user, const QString& observer)
{
    const QString u = file_name_part(user);
    const QString o = file_name_part(observer);
    if (mode == QLatin1String("date"))
        return QStringLiteral("%1_%2_%3_도란일기.pdf").arg(date.toString(QStringLiteral("yyyy-MM-dd")), u, o);
    if (mode == QLatin1String("month")) {
        return QStringLiteral("%1_%2_%3_%4_도란일기.pdf")
            .arg(date.year())
            .arg(date.month(), 2, 10, QLatin1Char('0'))
            .arg(u, o);
    }
    if (mode == QLatin1String("year"))
        return QStringLiteral("%1년전체_%2_%3_도란일기.pdf").arg(date.year()).arg(u, o);
    return QStringLiteral("%1_%2_전체기록_도란일기.pdf").arg(u, o);
}

class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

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
    const std::optional<QString> mode =
        choose_period(ctx_.dialog_parent, user, date, QStringLiteral("PDF 내보내기 설정"));
    if (!mode)
        return;

    PdfExportJob job;
    job.user_id = *user;
    job.mode = *mode;
    job.year = date.year();
    job.month = date.month();
    job.date_text = date.toString(QStringLiteral("yyyy-MM-dd"));
    job.user_name = ctx_.names.current_user_name();

    int total = 0;
    try {
        total = ctx_.db.count_filtered_notes(job.user_id, job.mode, job.year, job.month, job.date_text);
    } catch (const StoreError& e) {
        ask::critical(ctx_.dialog_parent, QStringLiteral("오류"),
                      QStringLiteral("PDF 저장 중 오류 발생: 기록을 읽지 못했습니다: %1").arg(e.message()));
        return;
    }
    if (total == 0) {
        ask::warning(ctx_.dialog_parent, QStringLiteral("알림"), QStringLiteral("선택하신 기간에 저장된 기록이 없습니다."));
        return;
    }

    const QString default_name = default_pdf_name(job.mode, date, job.user_name, ctx_.names.current_observer());
    job.path = Prompts::current().save_file_name(ctx_.dialog_parent, QStringLiteral("PDF 저장"), default_name,
                                                 QStringLiteral("PDF (*.pdf)"));
    if (job.path.isEmpty())
        return;

    std::unique_ptr<QProgressDialog> progress_dialog;
    PdfExportProgress progress;
    if (total > PAGES_WITHOUT_PROGRESS) {
        progress_dialog =
            std::make_unique<QProgressDialog>(QString(), QStringLiteral("취소"), 0, total, ctx_.dialog_parent);
        progress_dialog->setWindowTitle(QStringLiteral("PDF 내보내기"));
        progress_dialog->setMinimumWidth(380);
        progress_dialog->setStyleSheet(PROGRESS_STYLE);
        progress_dialog->setWindowModality(Qt::WindowModal);
        progress_dialog->setMinimumDuration(0);
        progress_dialog->setAutoReset(false);
        progress_dialog->setAutoClose(false);
        progress = [dlg = progress_dialog.get()](int done, int all) {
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
    }

    PdfExportResult result;
    {
        // A short export shows no dialog; the cursor says it is busy. The
        // progress dialog keeps the normal one for its cancel button.
        std::optional<WaitCursor> wait;
        if (!progress_dialog)
            wait.emplace();
        if (!page_)
            page_ = std::make_unique<PDFReportWidget>();
        result = export_notes_pdf(ctx_.db, *page_, job, progress);
    }
    progress_dialog.reset();

    switch (result.status) {
    case PdfExportResult::Status::Written:
        ask::information(ctx_.dialog_parent, QStringLiteral("완료"),
                         QStringLiteral("총 %1개의 기록을 PDF로 저장했습니다!\n(경로: %2)").arg(result.pages).arg(job.path));
        break;
    case PdfExportResult::Status::Cancelled:
        break;
    case PdfExportResult::Status::Failed:
        ask::critical(ctx_.dialog_parent, QStringLiteral("오류"), QStringLiteral("PDF 저장 중 오류 발생: %1").arg(result.error));
        break;
    }
}
