#include "store/backup_plan.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

const QString BACKUP_FOLDER = QStringLiteral("백업");
const QString MINUTE_FORMAT = QStringLiteral("yyyy-MM-dd-HHmm");
const QString BEFORE_RESTORE_TAIL = QStringLiteral("-복원-전");

} // namespace

BackupNames::BackupNames(const QString& diary_path)
{
    const QFileInfo info(diary_path);
    diary_ = info.absoluteFilePath();
    folder_ = QDir(info.absolutePath()).filePath(BACKUP_FOLDER);
    base_ = info.suffix().compare(QLatin1String("db"), Qt::CaseInsensitive) == 0 ? info.completeBaseName()
                                                                                  : info.fileName();
}

QString BackupNames::automatic(const QDateTime& taken) const
{
    return QDir(folder_).filePath(QStringLiteral("%1-%2.db").arg(base_, taken.toString(MINUTE_FORMAT)));
}

QString BackupNames::before_restore(const QDateTime& taken) const
{
    return QDir(folder_).filePath(
        QStringLiteral("%1-%2%3.db").arg(base_, taken.toString(MINUTE_FORMAT), BEFORE_RESTORE_TAIL));
}

QString BackupNames::on_request(const QDate& day) const
{
    return QStringLiteral("%1-백업-%2.db").arg(base_, day.toString(QStringLiteral("yyyy-MM-dd")));
}

std::optional<QDateTime> BackupNames::time_in(const QString& file_name, const QString& tail) const
{
    const QString prefix = base_ + QLatin1Char('-');
    const QString suffix = tail + QStringLiteral(".db");
    if (!file_name.startsWith(prefix) || !file_name.endsWith(suffix))
        return std::nullopt;
    const QString stamp = file_name.mid(prefix.size(), file_name.size() - prefix.size() - suffix.size());
    // Exactly the pattern's digits: "2026-12-15-0930" and nothing around it.
    static const QRegularExpression digits(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}-\\d{4}$"));
    if (!digits.match(stamp).hasMatch())
        return std::nullopt;
    const QDateTime taken = QDateTime::fromString(stamp, MINUTE_FORMAT);
    if (!taken.isValid())
        return std::nullopt;
    return taken;
}

std::optional<QDateTime> BackupNames::automatic_time(const QString& file_name) const
{
    return time_in(file_name, QString());
}

std::optional<QDateTime> BackupNames::before_restore_time(const QString& file_name) const
{
    return time_in(file_name, BEFORE_RESTORE_TAIL);
}

QStringList BackupNames::partial_patterns() const
{
    // The journal that checking an unfinished copy may have left beside it included.
    return {base_ + QStringLiteral("-*") + partial_suffix(), base_ + QStringLiteral("-*") + partial_suffix()
                                                                 + QStringLiteral("-journal")};
}

QString BackupNames::lock_file() const
{
    return QDir(folder_).filePath(QStringLiteral(".%1.lock").arg(base_));
}

QList<StoredCopy> copies_to_delete(QList<StoredCopy> copies, const QDate& today, qint64 diary_size,
                                   const RetentionRules& rules)
{
    // Newest first; of two copies of one day only the newer can be kept.
    std::sort(copies.begin(), copies.end(),
              [](const StoredCopy& a, const StoredCopy& b) { return a.taken > b.taken; });

    QList<int> kept; // indexes into copies, newest first
    QSet<QDate> days;
    for (int i = 0; i < copies.size() && days.size() < rules.daily; ++i) {
        const QDate day = copies.at(i).taken.date();
        if (!days.contains(day)) {
            days.insert(day);
            kept << i;
        }
    }
    const QDate this_monday = today.addDays(1 - today.dayOfWeek());
    for (int week = 1; week <= rules.weekly; ++week) {
        const QDate monday = this_monday.addDays(-7 * week);
        const QDate next_monday = monday.addDays(7);
        for (int i = 0; i < copies.size(); ++i) {
            const QDate day = copies.at(i).taken.date();
            if (day >= monday && day < next_monday) {
                if (!kept.contains(i))
                    kept << i;
                break;
            }
        }
    }
    std::sort(kept.begin(), kept.end());

    qint64 total = 0;
    for (int i : kept)
        total += copies.at(i).size;
    const qint64 budget = qint64(rules.size_factor) * diary_size;
    while (total > budget && kept.size() > rules.always_kept) {
        total -= copies.at(kept.last()).size;
        kept.removeLast();
    }

    QList<StoredCopy> doomed;
    for (int i = 0; i < copies.size(); ++i) {
        if (!kept.contains(i))
            doomed << copies.at(i);
    }
    return doomed;
}
