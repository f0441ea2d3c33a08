#include "pdf_report_widget.h"

PDFReportWidget::PDFReportWidget()
{
    setFixedSize(900, 1150);
    setStyleSheet(QStringLiteral("background-color: #FDFBF7;"));
}

void PDFReportWidget::update_content(const NoteData&, const QString&)
{
}
