#pragma once

#include "store/note_records.h"

#include <QDate>
#include <QDialog>
#include <QList>

#include <optional>

class QComboBox;
class QDateEdit;

// Asks where a day's note should go: another day, another child, or both.
// It only asks; whether that place is free is the store's to say.
class MoveNoteDialog : public QDialog
{
    Q_OBJECT

public:
    // `heading` names the note; `users` are the children it may go to, with
    // `user` chosen first, and the date starts at `date`.
    MoveNoteDialog(const QString& heading, const QList<NamedEntry>& users, qint64 user, const QDate& date,
                   const QDate& earliest, const QDate& latest, QWidget* parent = nullptr);

    QDate chosen_date() const;
    std::optional<qint64> chosen_user() const;

    QDateEdit* date_edit = nullptr;
    QComboBox* user_list = nullptr;
};
