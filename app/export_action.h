#pragma once

#include "app/action_context.h"

#include <QObject>

#include <functional>
#include <memory>

class PDFReportWidget;
class QProgressDialog;
class QWidget;

// The PDF export of a period's notes, one page a note, with a progress
// dialog the user may cancel when there are many pages.
class ExportAction : public QObject
{
    Q_OBJECT

public:
    explicit ExportAction(const ActionContext& context);
    ~ExportAction() override;

    void export_pdf();

private:
    ActionContext ctx_;
    // The one page, filled note by note; built at the first export, since
    // most sessions never export and its forty mood buttons slow the start,
    // and kept for later exports.
    std::unique_ptr<PDFReportWidget> page_;
};

// A long export shows a progress dialog. The observer, when set, sees that
// dialog after every step, while it is up; tests cancel through it.
void set_export_progress_observer(std::function<void(QProgressDialog&)> observer);
