#pragma once

#include <QObject>
#include <QString>

#include <optional>

class DatabaseManager;
class QBoxLayout;
class QComboBox;
class QPushButton;
class QWidget;

// The users and observers of the diary, each a list with a "+" button that
// adds a name to the diary.
class NameLists : public QObject
{
    Q_OBJECT

public:
    NameLists(DatabaseManager& db, QWidget* dialog_parent);

    // Adds the lists and their buttons to the window's top row; called once.
    void add_to(QBoxLayout* row);
    // The line that tells a diary without users what to do first, and leads
    // there; shown only while the user list is empty. For the window's page.
    QWidget* first_step() const;
    // The lists themselves, for the context menus of the corrections.
    QComboBox* user_list() const { return user_combo_; }
    QComboBox* observer_list() const { return observer_combo_; }

    // Reads both lists from the diary without announcing a change of user.
    // Throws StoreError.
    void fill();
    // Reads both lists again, keeping the selected user and observer, without
    // announcing a change: names another program added show up. A list that
    // has names always shows one of them. Throws StoreError.
    void refresh();
    // The selected observer's entry after a rename in the file, so that a
    // refresh keeps it selected under its new name.
    void rename_observer_entry(const QString& old_name, const QString& name);
    // Takes a removed observer's entry out of the list.
    void drop_observer_entry(const QString& name);

    // The selected user's id; none when the diary has no users.
    std::optional<qint64> current_user_id() const;
    QString current_user_name() const;
    QString current_observer() const;
    // Selects `name`, adding it to the list when the diary does not have it.
    void show_observer(const QString& name);
    // Selects the user called exactly `name`, when there is one.
    void select_user(const QString& name);
    // Shows `id` as the selected user without announcing it: the window
    // has already moved to that user's note, or stayed with it.
    void show_user(std::optional<qint64> id);

    void add_new_user();
    void add_new_observer();

    QList<QWidget*> tab_stops() const;

signals:
    // The selected user changed by hand or by select_user.
    void user_changed();
    // A user was added to the diary; the lists still show the old names.
    void user_added(qint64 id);

private:
    // Asks for a name and adds it with `add`; the new name's id when it was added.
    std::optional<qint64> ask_new_name(const QString& title, const QString& label, const QString& failure,
                                       std::optional<qint64> (DatabaseManager::*add)(const QString&),
                                       QString& name);

    DatabaseManager& db_;
    QWidget* dialog_parent_;
    QComboBox* observer_combo_ = nullptr;
    QComboBox* user_combo_ = nullptr;
    QPushButton* add_observer_btn_ = nullptr;
    QPushButton* add_user_btn_ = nullptr;
    QPushButton* first_step_ = nullptr;

    void show_first_step();
};
