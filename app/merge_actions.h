#pragma once

#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

class BackupActions;
class DatabaseManager;
class QFileSystemWatcher;
class QTimer;
class QWidget;

// What merging needs of the window.
struct MergeWindow
{
    DatabaseManager& db;
    BackupActions& backups;
    QWidget* window;
    // Asks about unsaved changes; true when the form may be left (saved, or
    // put back to what the file holds).
    std::function<bool()> settle_form;
};

// File → "다른 일기 합치기…": brings the notes of another diary file (the
// same diary kept on another computer, or a copy a sync tool left beside
// it) into the open one, after showing what would change and letting the
// person decide each note that differs. Also watches the diary's folder for
// the conflict copies sync tools leave there, and says once when one appears.
//
// Wiring: connect the menu entry to merge_other_diary(); call
// watch_beside_diary() whenever a diary is opened; show `notice` in the
// status bar; on `diary_merged` read the lists and the shown note again.
class MergeActions : public QObject
{
    Q_OBJECT

public:
    explicit MergeActions(const MergeWindow& window);

    void merge_other_diary();
    // Looks beside the diary open now for conflict copies, and keeps looking
    // while it stays open.
    void watch_beside_diary();

signals:
    // One line for the status bar.
    void notice(const QString& text);
    // The diary was written: lists, calendar marks and the note shown follow.
    void diary_merged();

private:
    // The other diary: one of the conflict copies beside this one, or any
    // file; empty when the person chose none.
    QString choose_other_diary();
    void look_for_conflict_copies();

    MergeWindow w_;
    QFileSystemWatcher* watcher_ = nullptr;
    // The folder changes at every save (the journal comes and goes): it is
    // looked at once things have been quiet for a moment.
    QTimer* settle_ = nullptr;
    QString watched_folder_;
    // The copies already told about, so that each is said once.
    QSet<QString> told_;
};
