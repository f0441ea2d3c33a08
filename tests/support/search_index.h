#pragma once

// Whether a diary's search index holds exactly its notes, looked at from
// outside the store.

#include "support/raw_db.h"

#include <QString>
#include <QStringList>

// What differs between the notes and the search index of the file at `path`,
// one line per note; empty when they agree. The index's own consistency
// (its word lists against the texts it holds) is checked by FTS5 itself.
inline QString search_index_differences(const QString& path)
{
    RawDb raw(path);
    const char* const texts = "ifnull(observer_name, ''), ifnull(emotion_text, ''), ifnull(growth_text, ''), "
                              "ifnull(learning_text, ''), ifnull(mood_low, ''), ifnull(mood_high, '')";
    const QList<QVariantList> notes = raw.rows(QByteArray("SELECT rowid, ").append(texts)
                                                   .append(" FROM notes ORDER BY rowid").constData());
    // Each indexed text is closed by two line feeds.
    const QList<QVariantList> indexed = raw.rows(
        "SELECT rowid, substr(observer, 1, length(observer) - 2), substr(emotion, 1, length(emotion) - 2), "
        "substr(growth, 1, length(growth) - 2), substr(learning, 1, length(learning) - 2), "
        "substr(mood_low, 1, length(mood_low) - 2), substr(mood_high, 1, length(mood_high) - 2) "
        "FROM note_search ORDER BY rowid");
    QStringList differences;
    if (!raw.run("INSERT INTO note_search (note_search, rank) VALUES ('integrity-check', 0)", {}))
        differences << QStringLiteral("integrity-check: %1").arg(QString::fromUtf8(sqlite3_errmsg(raw.handle())));
    for (qsizetype i = 0; i < std::max(notes.size(), indexed.size()); ++i) {
        const QVariantList note = i < notes.size() ? notes.at(i) : QVariantList();
        const QVariantList entry = i < indexed.size() ? indexed.at(i) : QVariantList();
        if (note != entry)
            differences << QStringLiteral("note %1, index %2")
                               .arg(note.value(0).toString(), entry.value(0).toString());
    }
    return differences.join(QLatin1Char('\n'));
}
