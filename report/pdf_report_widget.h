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
struct DecodedPhoto;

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
    QList<QPushButton*> make_btns(const QStringList& texts, QGridLayout* grid);
    void fit_mood_words();
    // Overwrites everything a note touches, so the one page serves note after
    // note. Throws ReportError, leaving the page as it was, when the note's
    // date does not read.
    void update_content(const NoteData& note_data, const QString& user_name);
    // The same with the note's photo already decoded, as an export decodes
    // the next note's while this one is painted.
    void update_content(const NoteData& note_data, const QString& user_name, const DecodedPhoto& photo);

    // What the page shows where, read-only, for checks of a filled page.
    const QList<QPushButton*>& low_buttons() const { return low_buttons_; }
    const QList<QPushButton*>& high_buttons() const { return high_buttons_; }
    QLabel* date_label() const { return date_label_; }
    QLabel* obs_label() const { return obs_label_; }
    QLabel* user_label() const { return user_label_; }
    QLabel* t_emo() const { return t_emo_; }
    QLabel* t_grow() const { return t_grow_; }
    QLabel* t_learn() const { return t_learn_; }
    QGroupBox* g_photo() const { return g_photo_; }
    ReportPhoto* t_photo() const { return t_photo_; }

private:
    void fix_layout();

    QList<QPushButton*> low_buttons_;
    QList<QPushButton*> high_buttons_;
    QWidget* header_ = nullptr;
    bool layout_fixed_ = false;
    QLabel* date_label_ = nullptr;
    QLabel* obs_label_ = nullptr;
    QLabel* user_label_ = nullptr;
    QLabel* t_emo_ = nullptr;
    QLabel* t_grow_ = nullptr;
    QLabel* t_learn_ = nullptr;
    QGroupBox* g_photo_ = nullptr;
    ReportPhoto* t_photo_ = nullptr;
};
