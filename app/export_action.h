#pragma once

#include <QObject>

#include <functional>
#include <memory>

class DatabaseManager;
class NameLists;
class NoteForm;
class PDFReportWidget;
class QProgressDialog;
class QWidget;

// The PDF export of a period's notes, one page a note, with a progress
// dialog the user may cancel when there are many pages.
class ExportAction : public QObject
{
    Q_OBJECT

public:
    ExportAction(DatabaseManager& db, const NameLists& names, const NoteForm& form, QWidget* dialog_parent);
    ~ExportAction() override;

    void export_pdf();

private:
    DatabaseManager& db_;
    const NameLists& names_;
    const NoteForm& form_;
    QWidget* dialog_parent_;
    // The one page, filled note by note; built once and kept between exports.
    std::unique_ptr<PDFReportWidget> page_;
};

// A long export shows a progress dialog. The observer, when set, sees that
// dialog after every step, while it is up; tests cancel through it.
void set_export_progress_observer(std::function<void(QProgressDialog&)> observer);
