#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <algorithm>
#include <optional>

// What a name in the backup folder says about one of the diary's copies.
struct CopyName
{
    enum class Kind { Automatic, BeforeRestore, BeforeDelete, BeforeMerge };
    Kind kind = Kind::Automatic;
    // As the computer's clock had it when the copy was made, right or not.
    QDateTime taken;
    // Counts the diary's copies in the order they were made, whatever the
    // clock said. Names of earlier versions have none (0): they were all
    // made before any numbered copy.
    int number = 0;
};

// The names of a diary's copies. They live in the folder "백업" beside the
// diary and carry the diary's own name, so that two diaries kept in one
// folder keep their copies apart: "DoranDiary.db" is copied to
// "백업/DoranDiary-2026-12-15-0930-12번.db" every day, and a diary "가족.db"
// to "백업/가족-2026-12-15-0930-3번.db".
class BackupNames
{
public:
    explicit BackupNames(const QString& diary_path);

    QString diary() const { return diary_; }
    QString folder() const { return folder_; }
    // The diary's file name without ".db".
    QString base() const { return base_; }

    // "{base}-yyyy-MM-dd-HHmm-{number}번.db", a copy made automatically.
    QString automatic(const QDateTime& taken, int number) const;
    // "{base}-yyyy-MM-dd-HHmm-{number}번-복원-전.db", the diary as it was
    // before a restore.
    QString before_restore(const QDateTime& taken, int number) const;
    // "{base}-yyyy-MM-dd-HHmm-{number}번-지우기-전.db", the diary as it was
    // before a note was deleted. Like the copies before a restore, these are
    // no automatic copies: the retention rules never delete them.
    QString before_delete(const QDateTime& taken, int number) const;
    // "{base}-yyyy-MM-dd-HHmm-{number}번-합치기-전.db", the diary as it was
    // before another diary's notes were merged into it; kept like those.
    QString before_merge(const QDateTime& taken, int number) const;
    // "{base}-백업-yyyy-MM-dd.db", the name offered for a copy made on request.
    QString on_request(const QDate& day) const;

    // What the file name says, when it is the name of one of this diary's
    // copies (with or without a number); none for any other file. Names are
    // compared as they are: nothing in a diary's name is taken as a pattern.
    std::optional<CopyName> read(const QString& file_name) const;

    // A copy is written under its final name plus this, and renamed when it
    // is whole and on the disk; a name with it is never a finished copy. It
    // names the user: copies of the program run by other users of a shared
    // folder leave each other's unfinished files alone.
    static QString partial_suffix();
    // Whether the file in the backup folder is what this user's copy of the
    // program may have left unfinished of one of this diary's copies when
    // it crashed (or an earlier version left, which named no user).
    bool is_leftover(const QString& file_name) const;
    // The unfinished restores that may lie beside the file the diary is
    // (where its link leads, when it is one): this version's and an
    // earlier one's.
    QStringList restore_partials() const;
    // Held while a copy of this diary is written or restored, so that two
    // copies of the program run by one user never work on its copies at
    // once. One per user: a lock file another user left behind in a shared
    // folder never stops this user's copies.
    QString lock_file() const;

private:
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
    int number = 0;
};

// Puts copies in the order they were made, the newest first: by their
// numbers, and those without one by the time in their names.
template<typename Copy>
void sort_newest_made_first(QList<Copy>& copies)
{
    std::stable_sort(copies.begin(), copies.end(), [](const Copy& a, const Copy& b) {
        return a.number != b.number ? a.number > b.number : a.taken > b.taken;
    });
}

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
    // ...but never below this many of the newest made (at least the one).
    int always_kept = 2;
};

// The copies to delete so that what stays is what the rules promise. Only
// ever called once a new copy has been made and checked. Days and weeks go
// by the dates in the names, which a clock set wrong makes up: a copy dated
// after `today` counts as old, and the newest made are kept whatever their
// names say.
QList<StoredCopy> copies_to_delete(QList<StoredCopy> copies, const QDate& today, qint64 diary_size,
                                   const RetentionRules& rules);
