#pragma once

#include "store/note_records.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <stdexcept>

class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class ReportPhoto;

// A note the report page cannot show, such as one whose date does not read.
// The message is meant for the user.
class ReportError : public std::runtime_error
{
public:
    explicit ReportError(const QString& message);
    QString message() const { return message_; }

private:
    QString message_;
};

// The fixed A4-proportioned report page; filled note by note, never shown.
class PDFReportWidget : public QWidget
{
    Q_OBJECT

public:
    PDFReportWidget();

    void init_ui();
    QList<QPushButton*> make_btns(const QStringList& texts, QGridLayout* grid, const QString& type_);
    // Overwrites everything a note touches, so the one page serves note after
    // note. Throws ReportError, leaving the page as it was, when the note's
    // date does not read.
    void update_content(const NoteData& note_data, const QString& user_name);

    QList<QPushButton*> low_buttons;
    QList<QPushButton*> high_buttons;
    QLabel* date_label = nullptr;
    QLabel* obs_label = nullptr;
    QLabel* user_label = nullptr;
    QLabel* t_emo = nullptr;
    QLabel* t_grow = nullptr;
    QLabel* t_learn = nullptr;
    QGroupBox* g_photo = nullptr;
    ReportPhoto* t_photo = nullptr;
};
