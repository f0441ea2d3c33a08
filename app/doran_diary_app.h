#pragma once

#include "store/database_manager.h"

#include <QDate>
#include <QMainWindow>

#include <functional>
#include <optional>

class QBoxLayout;
class QLayout;
class QPushButton;
class BackupActions;
class ExportAction;
class FindActions;
class NameLists;
class NoteForm;
class ReviewActions;

// The main window: one page of form for one user's note on one date. It
// places its parts (the note form, the name lists, the review and export
// actions), saves, and decides which note the form shows.
class DoranDiaryApp : public QMainWindow
{
    Q_OBJECT

public:
    // Opens the diary at `db_path`; throws StoreError when it cannot be used.
    explicit DoranDiaryApp(const QString& db_path = QString::fromLatin1(DB_FILENAME),
                           QWidget* parent = nullptr);
    ~DoranDiaryApp() override;

    // These are run by signals, so none of them lets a StoreError out: a
    // failing diary file is reported in a message box.

    // Shows the note of `user` on `date`: every way of moving the form to
    // another note comes through here.
    void navigate_to(std::optional<qint64> user, const QDate& date);
    // Reads the name lists again and shows the selected user's note.
    void load_lists();
    // Shows the note on file for the form's user and date again.
    void load_data();
    void save_data();
    // Asks for another diary file and switches to it.
    void load_database_file();

    DatabaseManager& diary() { return db_; }
    std::optional<qint64> current_user() const;
    QDate current_date() const;

private:
    void init_ui();
    void create_menu_bar();
    QBoxLayout* create_top_bar();
    QLayout* create_title_row();
    QBoxLayout* create_action_row();
    void set_tab_order();
    void connect_safe_copies();
    // Shows a note picked from a list of notes, with its user selected.
    void show_found_note(qint64 user, const QDate& date);

    // The store-facing halves of load_lists and navigate_to. They throw
    // StoreError, so that start-up and a database switch can treat a
    // failure as their own.
    void fill_lists();
    void fill_form();
    // Runs a load; a StoreError from it is reported in an "오류" box and
    // leaves the form empty and closed to saving (see note_unreadable_).
    void reporting_store_errors(const std::function<void()>& step);
    void forget_unreadable_note();

    DatabaseManager db_;
    // The user whose note the form stands for, with the form's date.
    std::optional<qint64> user_;
    NoteForm* form_ = nullptr;
    NameLists* names_ = nullptr;
    ReviewActions* review_ = nullptr;
    ExportAction* export_ = nullptr;
    FindActions* find_ = nullptr;
    BackupActions* backups_ = nullptr;
    QPushButton* save_btn_ = nullptr;
    QPushButton* stat_btn_ = nullptr;
    QPushButton* pdf_btn_ = nullptr;

    // The note of the selected user and date could not be read. The form then
    // stands for nothing on file, and saving it would overwrite that note.
    bool note_unreadable_ = false;
};
