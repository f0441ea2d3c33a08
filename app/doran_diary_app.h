#pragma once

#include "store/database_manager.h"

#include <QDate>
#include <QMainWindow>

#include <functional>
#include <memory>
#include <optional>

class QBoxLayout;
class DiaryClaim;
class QLayout;
class QPushButton;
class BackupActions;
class DamagedDiary;
class EditActions;
class ExportAction;
class FindActions;
class MergeActions;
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

    // Shows the note of `user` on `date`. Every way of moving the form to
    // another note comes through here, so that unsaved changes are asked
    // about first (confirm_leave). False when the form stayed: the user chose
    // to, or the save they asked for failed; day, user and form are then
    // exactly as they were.
    bool navigate_to(std::optional<qint64> user, const QDate& date);
    // Whether the form may be left: true at once when it holds nothing
    // unsaved, else as the user answers the question (saving when asked to).
    bool confirm_leave();
    // confirm_leave, and when the changes were not kept, the form shows
    // the note on file again: for corrections that work on that note.
    bool settle_form();
    // Whether the form (texts, words, photo, and the observer of a note on
    // file) differs from the note as it was last loaded or saved.
    bool has_unsaved_changes() const;
    // Reads the name lists again and shows the selected user's note.
    void load_lists();
    // Shows the note on file for the form's user and date again.
    void load_data();
    // Saves the form as the note of its user and date; true when it is on file.
    bool save_data();
    // Asks for another diary file and switches to it.
    void load_database_file();

    // Keeps this window the one window of its diary file; see DiaryClaim.
    void hold_claim(std::unique_ptr<DiaryClaim> claim);
    // Brings the window to the front, as when its diary is opened again.
    void bring_to_front();

    DatabaseManager& diary() { return db_; }
    std::optional<qint64> current_user() const;
    QDate current_date() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void init_ui();
    void create_menu_bar();
    void create_shortcuts();
    void go_days(int days);
    QBoxLayout* create_top_bar();
    QLayout* create_title_row();
    QBoxLayout* create_action_row();
    void set_tab_order();
    void connect_safe_copies();
    // Fills the lists and the form from the diary just opened. A diary found
    // damaged meanwhile is shown as far as it can be read (and told about);
    // any other failure is the caller's. Throws StoreError.
    void show_opened_diary();
    // After the diary was replaced by a copy: the form shows the restored
    // diary, or (`keep_form`) keeps what was typed into a damaged one, which
    // took no save, to be saved into the restored one.
    void take_restored_diary(bool keep_form);

    // The store-facing halves of load_lists and navigate_to. They throw
    // StoreError, so that start-up and a database switch can treat a
    // failure as their own.
    void fill_lists();
    void show_chosen_users_note();
    void fill_form();
    // Runs a load; a StoreError from it is reported in an "오류" box and
    // leaves the form empty and closed to saving (see note_unreadable_).
    void reporting_store_errors(const std::function<void()>& step);
    void forget_unreadable_note();
    // A diary without users keeps what was typed when its first user comes:
    // the form becomes that user's note of `date`, unsaved, when the file
    // has none there. False when it has one (written meanwhile elsewhere).
    bool adopt_form(qint64 user, const QDate& date);
    // After a correction: lists read again, the form on the note of
    // `user` (or the first user, when that one is gone) on `date`.
    void show_corrected(std::optional<qint64> user, const QDate& date);
    // What the form now shows is what the file holds.
    void mark_shown();
    // The form's note, observer included, as a save writes it.
    NoteData note_on_form() const;
    SaveResult write_note(const NoteData& note, const NoteVersion& expected);

    DatabaseManager db_;
    // The user whose note the form stands for, with the form's date.
    std::optional<qint64> user_;
    NoteForm* form_ = nullptr;
    NameLists* names_ = nullptr;
    ReviewActions* review_ = nullptr;
    ExportAction* export_ = nullptr;
    FindActions* find_ = nullptr;
    BackupActions* backups_ = nullptr;
    DamagedDiary* damaged_ = nullptr;
    EditActions* edit_ = nullptr;
    MergeActions* merges_ = nullptr;
    QPushButton* save_btn_ = nullptr;
    QPushButton* stat_btn_ = nullptr;
    QPushButton* pdf_btn_ = nullptr;

    std::unique_ptr<DiaryClaim> claim_;
    // The note as the file held it when it was loaded or saved, so that a
    // save notices another program's change meanwhile.
    NoteVersion loaded_version_;
    // The observer shown with the note then; the form's own part is kept by NoteForm.
    QString shown_observer_;

    // The note of the selected user and date could not be read. The form then
    // stands for nothing on file, and saving it would overwrite that note.
    bool note_unreadable_ = false;
    // The restore under way was asked for on a damaged diary.
    bool keep_form_on_restore_ = false;
};
