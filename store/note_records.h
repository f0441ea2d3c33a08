#pragma once

#include "store/moods.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// One note as the editor and the report page use it.
struct NoteData
{
    QDate date;
    // The date as the file holds it. Another tool may have written one that
    // is no date ("2026-1-5", letters): such a note is still read, listed by
    // this text, and named by it where it cannot be shown. Empty for a note
    // that does not come from the file; a save writes `date`.
    QString stored_date;
    QString observer;
    QString emotion;
    QString growth;
    QString learning;
    QStringList mood_low;
    QStringList mood_high;
    std::optional<QByteArray> photo_data;
};

// The columns a note is read from, in this order. The values are taken as
// SQLite gives them: another tool may have left numbers, blobs or NULL in
// any of them.
enum class StoredColumn { Date, Observer, Emotion, Growth, Learning, MoodLow, MoodHigh, Photo, Count };

// The one conversion of stored values (in StoredColumn order; missing ones
// count as NULL) into a note.
NoteData note_from_stored(const QVariantList& values);

// A date as every note's date is written: "yyyy-MM-dd", so that text order
// is date order.
QString stored_date_text(const QDate& date);
// The day a stored "yyyy-MM-dd" text names; an invalid date for any other
// text (another tool's "2026-1-5", letters, a day that does not exist).
QDate date_from_stored(const QString& text);

struct NamedEntry
{
    qint64 id;
    QString name;
};
