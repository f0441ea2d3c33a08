#pragma once

#include "store/database_manager.h"

#include <QDate>
#include <QList>
#include <QMainWindow>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QDateEdit;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLayout;
class QMouseEvent;
class QPushButton;
class QTextEdit;
class QVBoxLayout;
class PhotoDropLabel;
class PDFReportWidget;

// The main window: one page of form for one user's note on one date.
class DoranDiaryApp : public QMainWindow
{
    Q_OBJECT

public:
    // Opens the diary at `db_path`; throws StoreError when it cannot be used.
    explicit DoranDiaryApp(const QString& db_path = QString::fromLatin1(DB_FILENAME),
                           QWidget* parent = nullptr);
    ~DoranDiaryApp() override;

    // Editing. These are run by signals, so none of them lets a StoreError
    // out: a failing diary file is reported in a message box.
    void update_date_btn_text();
    void load_lists();
    void on_user_changed();
    void reset_form();
    void load_data();
    void save_data();
    void add_new_user();
    void add_new_observer();
    void load_database_file();

    // Photo intake
    void select_photo_click(QMouseEvent* event);
    // What a left click, Enter or Space on the photo box does.
    void select_photo();
    void process_photo_file(const QString& fname);
    void show_photo_context_menu(const QPoint& pos);

    // Looking back
    void open_calendar_popup();
    void show_statistics();
    void show_help_guide();
    void show_about();

    // Report
    void export_pdf();

    void update_button_style(QPushButton* btn);

    // State the operations above work on; public so that tests can look.
    DatabaseManager db;
    std::unique_ptr<PDFReportWidget> pdf_report_widget;
    std::optional<qint64> current_user_id;
    std::optional<QByteArray> current_photo_bytes;
    QList<QPushButton*> low_buttons;
    QList<QPushButton*> high_buttons;

    QDateEdit* hidden_date = nullptr;
    QPushButton* date_btn = nullptr;
    QComboBox* observer_combo = nullptr;
    QComboBox* user_combo = nullptr;
    QPushButton* add_observer_btn = nullptr;
    QPushButton* add_user_btn = nullptr;
    QGroupBox* emotion_group = nullptr;
    QGroupBox* growth_group = nullptr;
    QGroupBox* learning_group = nullptr;
    QGroupBox* photo_group = nullptr;
    QTextEdit* emotion_text = nullptr;
    QTextEdit* growth_text = nullptr;
    QTextEdit* learning_text = nullptr;
    PhotoDropLabel* photo_label = nullptr;
    QGridLayout* low_grid = nullptr;
    QGridLayout* high_grid = nullptr;
    QPushButton* save_btn = nullptr;
    QPushButton* stat_btn = nullptr;
    QPushButton* pdf_btn = nullptr;

private:
    void init_ui();
    // Asks for a name and adds it with `add`; the name when it was added.
    std::optional<QString> ask_new_name(const QString& title, const QString& label,
                                        const QString& failure,
                                        std::optional<qint64> (DatabaseManager::*add)(const QString&));
    // Checks that a user is selected and asks for a period mode.
    std::optional<QString> choose_period(const QString& title);
    void create_menu_bar();
    QLayout* create_top_bar();
    QLayout* create_title_row();
    QLayout* create_text_grid();
    QLayout* create_middle_row();
    QLayout* create_mood_row();
    QLayout* create_action_row();
    QWidget* create_mood_frame(const QString& frame_style, const QString& heading,
                               const QStringList& moods, const QString& m_type,
                               QGridLayout*& grid, QList<QPushButton*>& storage);
    void create_mood_buttons(const QStringList& mood_list, QGridLayout* grid, const QString& m_type,
                             QList<QPushButton*>& btn_storage);
    void show_photo_placeholder();
    void show_thumbnail(const QImage& image);

    // Keyboard and screen-reader access to the form built by init_ui.
    void set_accessibility();
    void set_tab_order();
    void describe_photo_box(bool has_photo);

    // The store-facing halves of load_lists and load_data. They throw
    // StoreError, so that start-up and a database switch can treat a failure
    // as their own.
    void fill_lists();
    void fill_form();
    void select_current_user();
    // Runs a load; a StoreError from it is reported in an "오류" box and
    // leaves the form empty and closed to saving (see note_unreadable).
    void reporting_store_errors(const std::function<void()>& step);
    void forget_unreadable_note();

    // The note of the selected user and date could not be read. The form then
    // stands for nothing on file, and saving it would overwrite that note.
    bool note_unreadable = false;
};
