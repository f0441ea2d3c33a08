#pragma once

#include "note_records.h"

#include <QWidget>

// The fixed A4-proportioned report page; filled note by note, never shown.
class PDFReportWidget : public QWidget
{
    Q_OBJECT

public:
    PDFReportWidget();

    void update_content(const NoteData& note_data, const QString& user_name);
};
