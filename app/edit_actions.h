#pragma once

#include "store/database_manager.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class BackupActions;
class DatabaseManager;
class NameLists;
class QMenuBar;
class QWidget;

// What the corrections need of the window: the form's note, and the one way
// of leaving the form (the unsaved-changes question).
struct EditWindow
{
    DatabaseManager& db;
    NameLists& names;
    BackupActions& backups;
    QWidget* window;
    // The user and day the form stands for, and the note's version as shown.
    std::function<std::optional<qint64>()> user;
    std::function<QDate()> date;
    std::function<NoteVersion()> shown_version;
    // Asks about unsaved changes; true when the form may be left (saved, or
    // put back to what the file holds).
    std::function<bool()> settle_form;
};

// The menu "편집" and the context menus of the name lists and the date
// button: renaming and removing names, moving and deleting the day's note.
// Every step that leaves or rewrites the note on the form asks about
// unsaved changes first; a damaged diary is refused before anything is asked.
class EditActions : public QObject
{
    Q_OBJECT

public:
    explicit EditActions(const EditWindow& window);

    void add_menu(QMenuBar* bar);
    // Context menus on the two lists and on `date_button`.
    void add_context_menus(QWidget* date_button);

    void rename_user();
    void remove_user();
    void rename_observer();
    void remove_observer();
    void move_note();
    void delete_note();

signals:
    // Names were renamed in the file: the lists are to be read again,
    // keeping what is selected; the form stays as it is.
    void names_renamed();
    // The diary changed: the lists are to be read again, and the form to
    // show the note of `user` on `date` as the file now holds it, without
    // asking again (it was asked).
    void diary_corrected(std::optional<qint64> user, const QDate& date);

private:
    struct ShownNote
    {
        qint64 user;
        QDate date;
        NoteVersion version;
    };
    std::optional<ShownNote> shown_note(const QString& nothing_here);
    bool refuse_when_damaged();
    std::optional<qint64> chosen_user();
    // Runs a correction; a StoreError from it is told in an "오류" box.
    bool run(const std::function<void()>& step);
    bool may_remove(int notes, const QString& refusal, const QString& question);
    void reload();

    EditWindow w_;
};
