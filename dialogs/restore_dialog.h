#pragma once

#include "store/diary_backup.h"

#include <QDialog>
#include <QList>
#include <QString>

class QPushButton;
class QTableWidget;

// Lists the diary's copies (date, time, number of notes, size) to choose one
// to go back to, or lets the user pick any diary file instead. Accepted with
// the chosen file; it asks nothing itself, the caller confirms.
class RestoreDialog : public QDialog
{
    Q_OBJECT

public:
    RestoreDialog(const QList<BackupEntry>& copies, QWidget* parent = nullptr);

    // The file chosen, once accepted.
    QString chosen_path() const { return chosen_; }
    // When chosen from the list: that copy; otherwise its path only.
    const BackupEntry* chosen_entry() const;

    QTableWidget* table() const { return table_; }
    QPushButton* restore_button() const { return restore_; }
    QPushButton* other_file_button() const { return other_file_; }

    void restore_selected();
    void choose_other_file();

private:
    void fill_table();
    void selection_changed();

    QList<BackupEntry> copies_;
    QString chosen_;
    QTableWidget* table_ = nullptr;
    QPushButton* restore_ = nullptr;
    QPushButton* other_file_ = nullptr;
};

// How a copy is named in the dialog and the question before restoring it:
// "2026-12-15 09:30".
QString describe_taken(const BackupEntry& entry);
// A file size as the dialogs show it: "4.3 GB".
QString describe_size(qint64 bytes);
