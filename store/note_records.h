#pragma once

#include "store/moods.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// The values of one `notes` row in column order, as "SELECT *" returns them:
// id, user_id, date, observer_name, emotion_text, growth_text, learning_text,
// mood_low, mood_high, photo_data. Rows are read by position.
using NoteRow = QVariantList;

// One note as the editor and the report page use it.
struct NoteData
{
    QString observer;
    QString emotion;
    QString growth;
    QString learning;
    QStringList mood_low;
    QStringList mood_high;
    QString date;
    std::optional<QByteArray> photo_data;

    static NoteData from_row(const NoteRow& row);
};

struct NamedEntry
{
    qint64 id;
    QString name;
};
