/*
 * Lets tests drive the main window through its real controls, so the signal connections behind
 * them are exercised too. The base constructor runs first and must have created and named the
 * controls; the member initialisers then look each one up and keep the pointer. A control that is
 * missing or of another type ends the process at construction instead of leaving a null pointer
 * for a test to trip over. Operations click a button, trigger a menu entry or emit the photo box's
 * signal.
 */
#pragma once

// The main window as its tests see it: the window itself, with its controls
// found by their object names and its operations run through those controls.

#include "app/doran_diary_app.h"
#include "app/note_form.h"
#include "app/photo_drop_label.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QMenuBar>
#include <QPushButton>
#include <QTextEdit>

class DiaryWindow : public DoranDiaryApp
{
public:
    explicit DiaryWindow(const QString& db_path)
        : DoranDiaryApp(db_path)
    {
    }

    template<typename T>
    T* part(const char* name) const
    {
        // Searches all descendants, not just direct children, and matches on type as well as name.
        // Layouts are found this way too, being QObjects.
        T* found = findChild<T*>(QLatin1String(name));
        if (!found)
            qFatal("the main window has no %s", name);
        return found;
    }

    // The buttons of a mood grid, in the grid's order.
    QList<QPushButton*> grid_buttons(const char* grid_name) const
    {
        const QGridLayout* grid = part<QGridLayout>(grid_name);
        QList<QPushButton*> buttons;
        // An item that is no push button gives a null entry, which keeps list positions equal to
        // grid positions.
        for (int i = 0; i < grid->count(); ++i)
            buttons << qobject_cast<QPushButton*>(grid->itemAt(i)->widget());
        return buttons;
    }

    // These pointers are looked up once and stay owned by the window, so they hold only as long as
    // it keeps the same controls.
    QPushButton* const date_btn = part<QPushButton>("date_btn");
    QComboBox* const observer_combo = part<QComboBox>("observer_combo");
    QComboBox* const user_combo = part<QComboBox>("user_combo");
    QPushButton* const add_observer_btn = part<QPushButton>("add_observer_btn");
    QPushButton* const add_user_btn = part<QPushButton>("add_user_btn");
    QGroupBox* const emotion_group = part<QGroupBox>("emotion_group");
    QGroupBox* const growth_group = part<QGroupBox>("growth_group");
    QGroupBox* const learning_group = part<QGroupBox>("learning_group");
    QGroupBox* const photo_group = part<QGroupBox>("photo_group");
    QTextEdit* const emotion_text = part<QTextEdit>("emotion_text");
    QTextEdit* const growth_text = part<QTextEdit>("growth_text");
    QTextEdit* const learning_text = part<QTextEdit>("learning_text");
    PhotoDropLabel* const photo_label = part<PhotoDropLabel>("photo_label");
    QGridLayout* const low_grid = part<QGridLayout>("low_grid");
    QGridLayout* const high_grid = part<QGridLayout>("high_grid");
    // A snapshot taken at construction: buttons put into the grid later do not appear in it.
    const QList<QPushButton*> low_buttons = grid_buttons("low_grid");
    const QList<QPushButton*> high_buttons = grid_buttons("high_grid");
    QPushButton* const save_btn = part<QPushButton>("save_btn");
    QPushButton* const stat_btn = part<QPushButton>("stat_btn");
    QPushButton* const pdf_btn = part<QPushButton>("pdf_btn");

    NoteForm& form() const { return *part<NoteForm>("note_form"); }
    // The photo bytes a save would write.
    std::optional<QByteArray> current_photo_bytes() const { return form().note().photo_data; }
    // As if the file were dropped on the photo box.
    void process_photo_file(const QString& path) { emit photo_label->photo_dropped(path); }

    // A click on a disabled button does nothing, so these operations respect the enabled state
    // just as a user's click would.
    void add_new_user() { add_user_btn->click(); }
    void add_new_observer() { add_observer_btn->click(); }
    void open_calendar_popup() { date_btn->click(); }
    void show_statistics() { stat_btn->click(); }
    void export_pdf() { pdf_btn->click(); }
    void show_help_guide() { menu_action(QStringLiteral("사용 설명서 (Guide)"))->trigger(); }
    void show_about() { menu_action(QStringLiteral("About"))->trigger(); }

    QAction* menu_action(const QString& text) const
    {
        for (QAction* action : menuBar()->findChildren<QAction*>()) {
            // The match is exact, so a mnemonic ampersand in an entry's text would have to be part
            // of the text asked for.
            if (action->text() == text)
                return action;
        }
        qFatal("no menu entry %s", qPrintable(text));
    }
};
