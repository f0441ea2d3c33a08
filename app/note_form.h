#pragma once

#include "store/note_records.h"

#include <QDate>
#include <QList>
#include <QObject>

#include <optional>

class QBoxLayout;
class QGroupBox;
class QImage;
class QLabel;
class QPushButton;
class QTextEdit;
class QWidget;
class PhotoDropLabel;

// One note as the user edits it: the date button, the three texts, the photo
// box and the two mood grids. The window places its pieces; the form knows
// what they hold and turns them into a note and back. The observer is chosen
// among the name lists, so it is not part of what the form holds.
class NoteForm : public QObject
{
    Q_OBJECT

public:
    // `dialog_parent` carries the form's own questions (photo file, menu).
    explicit NoteForm(QWidget* dialog_parent);

    // The pieces, for the window's layout. Each is called once.
    void add_date_picker(QBoxLayout* row);
    void add_body(QBoxLayout* page);
    // Names the window's key for the calendar on the date button.
    void name_calendar_key(const QString& key);

    // What the form holds for its date; `observer` is left empty.
    NoteData note() const;
    // Shows `note`'s texts, words and photo; the date stays as it is. Both
    // leave the form unchanged in the sense of is_changed.
    void show_note(const NoteData& note);
    void clear();

    // Whether the texts, words or photo differ from what was last shown or
    // marked unchanged. A comparison, not a flag: typing a word and deleting
    // it again leaves the form unchanged.
    bool is_changed() const;
    // What the form holds now is what the file holds (it was just saved).
    void mark_unchanged();

    QDate date() const { return date_; }
    void set_date(const QDate& date);
    // The days the form can hold; the calendar offers no other.
    static QDate earliest_date();
    static QDate latest_date();

    // Reads an image file into the photo box, or says why it cannot.
    void take_photo_file(const QString& path);

    // The controls of each piece in reading order, for the window's Tab order.
    QList<QWidget*> date_tab_stops() const;
    QList<QWidget*> body_tab_stops() const;

    // One of the three texts: its editor, and the line under it that says
    // when the editor holds only the text's beginning (none until then).
    struct TextBox
    {
        QTextEdit* editor = nullptr;
        QLabel* cut_line = nullptr;
    };

signals:
    void date_button_clicked();

private:
    QGroupBox* make_photo_group();
    QWidget* make_mood_frame(const QString& heading, const QStringList& words, const QString& type,
                             QList<QPushButton*>& buttons);
    void show_photo_placeholder();
    void show_thumbnail(const QImage& image);
    void describe_photo_box(bool has_photo);
    void set_accessibility();
    void select_photo();
    void show_photo_context_menu(const QPoint& pos);

    QWidget* dialog_parent_;
    QDate date_;
    // The form's content when it was last shown or saved; its date is not kept.
    NoteData unchanged_;
    // The stored or chosen photo's bytes, kept as they are even when they do
    // not decode, so saving again writes them back unchanged.
    std::optional<QByteArray> photo_bytes_;

    QPushButton* date_btn_ = nullptr;
    TextBox emotion_;
    TextBox growth_;
    TextBox learning_;
    PhotoDropLabel* photo_label_ = nullptr;
    QList<QPushButton*> low_buttons_;
    QList<QPushButton*> high_buttons_;
};
