#include "store/own_schema.h"

#include "store/search_schema.h"

#include <algorithm>

const QList<SchemaObject>& own_schema_objects()
{
    // Add the program's own triggers, views and indexes here, each with the
    // constant it is created from (see the header for the form of the text).
    static const QList<SchemaObject> own = search_schema::triggers() + QList<SchemaObject>{
        // Counting mood words reads only these columns. In the table they sit
        // after the texts and often spill into the photo's overflow pages, so
        // a count over ten years of photos would read all over the file.
        {QStringLiteral("index"), QStringLiteral("notes_moods_by_date"), QStringLiteral("notes"),
         QStringLiteral("CREATE INDEX notes_moods_by_date ON notes (user_id, date, mood_low, mood_high)")},
    };
    return own;
}

QString foreign_schema_reason(const QList<SchemaObject>& present, const QList<SchemaObject>& own)
{
    for (const SchemaObject& object : present) {
        const bool trigger = object.type == QLatin1String("trigger");
        if (!trigger && object.type != QLatin1String("view"))
            continue;
        const bool listed = std::any_of(own.begin(), own.end(), [&](const SchemaObject& mine) {
            return mine.type == object.type && mine.name == object.name && mine.sql == object.sql;
        });
        if (listed)
            continue;
        if (trigger)
            return QStringLiteral("%1 테이블에 알 수 없는 트리거가 있습니다: %2").arg(object.table, object.name);
        return QStringLiteral("알 수 없는 뷰가 있습니다: %1").arg(object.name);
    }
    return {};
}
