/*
 * Builds and reads the file names of a diary's backup copies, and picks which copies to delete.
 * BackupNames takes the folder and base name from the diary's path once, and the name builders put
 * a time, a running number and a tail for the kind of copy around that base. read() undoes this,
 * and is_leftover() relies on it to recognise unfinished files. copies_to_delete() works only on
 * the list it is given: it marks what the rules keep, trims that to a size budget and returns the
 * rest, deleting nothing itself.
 */
#include "store/backup_plan.h"

#include "store/file_sync.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace {

const QString BACKUP_FOLDER = QStringLiteral("백업");
// read() spells this layout out again in its pattern, so the two must change together; copies
// already on disk carry it too.
const QString MINUTE_FORMAT = QStringLiteral("yyyy-MM-dd-HHmm");
const QString BEFORE_RESTORE_TAIL = QStringLiteral("-복원-전");
const QString BEFORE_DELETE_TAIL = QStringLiteral("-지우기-전");
const QString BEFORE_MERGE_TAIL = QStringLiteral("-합치기-전");
const QString COPY_SUFFIX = QStringLiteral(".db");
const QString EARLIER_PARTIAL_SUFFIX = QStringLiteral(".part");

// The time goes only to the minute, so the number is what keeps two copies made in the same minute
// apart.
QString stamp(const QDateTime& taken, int number)
{
    return QStringLiteral("%1-%2번").arg(taken.toString(MINUTE_FORMAT)).arg(number);
}

} // namespace

BackupNames::BackupNames(const QString& diary_path)
{
    const QFileInfo info(diary_path);
    diary_ = info.absoluteFilePath();
    folder_ = QDir(info.absolutePath()).filePath(BACKUP_FOLDER);
    // "가족.db" and "가족.DB" both give "가족", while a file with another ending keeps its full name as
    // the base.
    base_ = info.suffix().compare(QLatin1String("db"), Qt::CaseInsensitive) == 0 ? info.completeBaseName()
                                                                                  : info.fileName();
}

QString BackupNames::automatic(const QDateTime& taken, int number) const
{
    // One arg() call fills all places in a single pass, so a "%1" inside the diary's own name
    // stays as it is.
    return QDir(folder_).filePath(QStringLiteral("%1-%2%3").arg(base_, stamp(taken, number), COPY_SUFFIX));
}

QString BackupNames::before_restore(const QDateTime& taken, int number) const
{
    return QDir(folder_).filePath(
        QStringLiteral("%1-%2%3%4").arg(base_, stamp(taken, number), BEFORE_RESTORE_TAIL, COPY_SUFFIX));
}

QString BackupNames::before_delete(const QDateTime& taken, int number) const
{
    return QDir(folder_).filePath(
        QStringLiteral("%1-%2%3%4").arg(base_, stamp(taken, number), BEFORE_DELETE_TAIL, COPY_SUFFIX));
}

QString BackupNames::before_merge(const QDateTime& taken, int number) const
{
    return QDir(folder_).filePath(
        QStringLiteral("%1-%2%3%4").arg(base_, stamp(taken, number), BEFORE_MERGE_TAIL, COPY_SUFFIX));
}

QString BackupNames::on_request(const QDate& day) const
{
    return QStringLiteral("%1-백업-%2.db").arg(base_, day.toString(QStringLiteral("yyyy-MM-dd")));
}

std::optional<CopyName> BackupNames::read(const QString& file_name) const
{
    const QString prefix = base_ + QLatin1Char('-');
    if (!file_name.startsWith(prefix) || !file_name.endsWith(COPY_SUFFIX)
        || file_name.size() <= prefix.size() + COPY_SUFFIX.size())
        return std::nullopt;
    // For the base "가족", "가족-2026-12-15-0930-3번-복원-전.db" leaves "2026-12-15-0930-3번-복원-전"; the
    // tail then sets the kind and is cut off before the pattern is tried.
    QString middle = file_name.mid(prefix.size(), file_name.size() - prefix.size() - COPY_SUFFIX.size());
    CopyName name;
    if (middle.endsWith(BEFORE_RESTORE_TAIL)) {
        name.kind = CopyName::Kind::BeforeRestore;
        middle.chop(BEFORE_RESTORE_TAIL.size());
    } else if (middle.endsWith(BEFORE_DELETE_TAIL)) {
        name.kind = CopyName::Kind::BeforeDelete;
        middle.chop(BEFORE_DELETE_TAIL.size());
    } else if (middle.endsWith(BEFORE_MERGE_TAIL)) {
        name.kind = CopyName::Kind::BeforeMerge;
        middle.chop(BEFORE_MERGE_TAIL.size());
    }
    // Exactly the digits of "2026-12-15-0930", with or without "-12번",
    // and nothing around them: another diary whose name begins like this
    // one's has more before the date.
    static const QRegularExpression form(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2}-\\d{4})(?:-([1-9]\\d{0,8})번)?$"));
    const QRegularExpressionMatch match = form.match(middle);
    if (!match.hasMatch())
        return std::nullopt;
    // The pattern checks digits only, so a thirteenth month gets this far and is turned away here.
    name.taken = QDateTime::fromString(match.captured(1), MINUTE_FORMAT);
    if (!name.taken.isValid())
        return std::nullopt;
    // Nine digits at most always fit an int; a name without a number captures nothing, which gives
    // 0.
    name.number = match.captured(2).toInt();
    return name;
}

QString BackupNames::partial_suffix()
{
    return QStringLiteral(".%1.part").arg(user_tag());
}

bool BackupNames::is_leftover(const QString& file_name) const
{
    QString name = file_name;
    // Checking an unfinished copy may have left its journal beside it.
    if (name.endsWith(QLatin1String("-journal")))
        name.chop(int(qstrlen("-journal")));
    // Another user's file also ends in ".part", but cutting that off leaves their tag after ".db",
    // so read() refuses it.
    for (const QString& suffix : {partial_suffix(), EARLIER_PARTIAL_SUFFIX}) {
        if (name.endsWith(suffix) && read(name.left(name.size() - suffix.size())))
            return true;
    }
    return false;
}

QStringList BackupNames::restore_partials() const
{
    const QString target = link_target(diary_);
    return {target + partial_suffix(), target + EARLIER_PARTIAL_SUFFIX};
}

QString BackupNames::lock_file() const
{
    return QDir(folder_).filePath(QStringLiteral(".%1.%2.lock").arg(base_, user_tag()));
}

QList<StoredCopy> copies_to_delete(QList<StoredCopy> copies, const QDate& today, qint64 diary_size,
                                   const RetentionRules& rules)
{
    // Every index below counts in this order, newest made first. The list carries no kind of copy,
    // so it must hold automatic copies only.
    sort_newest_made_first(copies);
    const int protected_count = int(qMin<qsizetype>(qMax(1, rules.always_kept), copies.size()));
    QList<bool> kept(copies.size(), false);
    for (int i = 0; i < protected_count; ++i)
        kept[i] = true;

    // The copies whose dates may stand for a day, the latest day first and
    // the newest made first within a day.
    QList<int> dated;
    for (int i = 0; i < copies.size(); ++i) {
        if (copies.at(i).taken.date() <= today)
            dated << i;
    }
    std::stable_sort(dated.begin(), dated.end(),
                     [&](int a, int b) { return copies.at(a).taken.date() > copies.at(b).taken.date(); });

    QSet<QDate> days;
    for (int i : dated) {
        const QDate day = copies.at(i).taken.date();
        // Counts days that have a copy, not calendar days: with copies on the 15th, 13th and 9th
        // and a limit of two, the 15th and 13th are kept.
        if (days.size() >= rules.daily)
            break;
        if (!days.contains(day)) {
            days.insert(day);
            kept[i] = true;
        }
    }
    // dayOfWeek() is 1 on Monday: Tuesday 2026-12-15 gives the 14th, so week 1 runs from the 7th
    // to the 13th. A week without copies is not made up for by an earlier one.
    const QDate this_monday = today.addDays(1 - today.dayOfWeek());
    for (int week = 1; week <= rules.weekly; ++week) {
        const QDate monday = this_monday.addDays(-7 * week);
        const QDate next_monday = monday.addDays(7);
        for (int i : dated) {
            const QDate day = copies.at(i).taken.date();
            if (day >= monday && day < next_monday) {
                kept[i] = true;
                break;
            }
        }
    }

    qint64 total = 0;
    for (int i = 0; i < copies.size(); ++i) {
        if (kept.at(i))
            total += copies.at(i).size;
    }
    const qint64 budget = qint64(rules.size_factor) * diary_size;
    // Goes from the oldest made and stops short of the protected copies, even if they alone exceed
    // the budget. With a 10 MB diary, a factor of 3 and five kept copies of 10 MB, two are
    // dropped.
    for (int i = int(copies.size()) - 1; i >= protected_count && total > budget; --i) {
        if (kept.at(i)) {
            kept[i] = false;
            total -= copies.at(i).size;
        }
    }

    QList<StoredCopy> doomed;
    for (int i = 0; i < copies.size(); ++i) {
        if (!kept.at(i))
            doomed << copies.at(i);
    }
    return doomed;
}
