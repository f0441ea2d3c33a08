#pragma once

#include <QDate>
#include <QString>

#include <optional>

class DatabaseManager;
class NameLists;
class NoteForm;
class QWidget;

// What the window's actions work on: the diary, the selected names, the
// form's date, and the window that carries their dialogs.
struct ActionContext
{
    DatabaseManager& db;
    const NameLists& names;
    const NoteForm& form;
    QWidget* dialog_parent;
};

// Statistics and export both cover a period around the form's date: checks
// that a user is selected and asks which period; none when either fails.
// With `summary_page`, the dialog also asks whether a PDF begins with a
// summary page, and the answer goes there.
std::optional<QString> choose_period(QWidget* parent, std::optional<qint64> user_id, const QDate& date,
                                     const QString& title, bool* summary_page = nullptr);
