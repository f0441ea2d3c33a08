#include "store/diary_merge.h"

#include "store/database_manager.h"
#include "store/sqlite_handles.h"
#include "store/store_error.h"

#include <sqlite3.h>

MergePreview preview_merge(DatabaseManager& here, const QString& other_path)
{
    Q_UNUSED(here);
    MergePreview preview;
    preview.other_path = other_path;
    return preview;
}

std::optional<QByteArray> merge_photo(DatabaseManager& here, const MergePreview& preview, int item, bool there)
{
    Q_UNUSED(here);
    Q_UNUSED(preview);
    Q_UNUSED(item);
    Q_UNUSED(there);
    return std::nullopt;
}

MergeResult apply_merge(DatabaseManager& here, const MergePreview& preview, const QHash<int, MergeDecision>& decisions)
{
    Q_UNUSED(here);
    Q_UNUSED(preview);
    Q_UNUSED(decisions);
    MergeResult result;
    result.reason = QStringLiteral("아직 합칠 수 없습니다.");
    return result;
}

QStringList find_conflict_copies(const QString& diary_path)
{
    Q_UNUSED(diary_path);
    return {};
}
