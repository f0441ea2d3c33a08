#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The names of a diary's copies. They live in the folder "백업" beside the
// diary and carry the diary's own name, so that two diaries kept in one
// folder keep their copies apart: "DoranDiary.db" is copied to
// "백업/DoranDiary-2026-12-15-0930.db" every day, and a diary "가족.db" to
// "백업/가족-2026-12-15-0930.db".
class BackupNames
{
public:
    explicit BackupNames(const QString& diary_path);

    QString diary() const { return diary_; }
    QString folder() const { return folder_; }
    // The diary's file name without ".db".
    QString base() const { return base_; }

    // "{base}-yyyy-MM-dd-HHmm.db", a copy made automatically.
    QString automatic(const QDateTime& taken) const;
    // "{base}-yyyy-MM-dd-HHmm-복원-전.db", the diary as it was before a restore.
    QString before_restore(const QDateTime& taken) const;
    // "{base}-백업-yyyy-MM-dd.db", the name offered for a copy made on request.
    QString on_request(const QDate& day) const;

    // When an automatic copy was made, read from its file name; none for
    // any other file.
    std::optional<QDateTime> automatic_time(const QString& file_name) const;
    std::optional<QDateTime> before_restore_time(const QString& file_name) const;

    // A copy is written under its final name plus this, and renamed when it
    // is whole and on the disk; a name with it is never a finished copy.
    static QString partial_suffix() { return QStringLiteral(".part"); }
    // What of this diary's copies a crash may have left unfinished in the
    // backup folder (name filters).
    QStringList partial_patterns() const;
    // The one unfinished restore that may lie beside the diary.
    QString restore_partial() const { return diary_ + partial_suffix(); }
    // Held while a copy of this diary is written or restored, so that two
    // copies of the program never work on one backup folder at once.
    QString lock_file() const;

private:
    std::optional<QDateTime> time_in(const QString& file_name, const QString& tail) const;

    QString diary_;
    QString folder_;
    QString base_;
};

// One automatic copy as the folder holds it.
struct StoredCopy
{
    QString path;
    QDateTime taken;
    qint64 size = 0;
};

struct RetentionRules
{
    // The newest copies of this many of the latest days that have one.
    int daily = 7;
    // The newest copy of each of this many calendar weeks (Monday to
    // Sunday) before the current one.
    int weekly = 4;
    // All copies together stay within this many times the diary's size,
    // dropping the oldest first...
    int size_factor = 3;
    // ...but never below this many of the newest.
    int always_kept = 2;
};

// The copies to delete so that what stays is what the rules promise. Only
// ever called once a new copy has been made and checked.
QList<StoredCopy> copies_to_delete(QList<StoredCopy> copies, const QDate& today, qint64 diary_size,
                                   const RetentionRules& rules);
