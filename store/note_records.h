#pragma once

#include <QByteArray>
#include <QByteArrayView>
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

// Mood word → count, in the order in which each word was first met.
using MoodCounts = QList<QPair<QString, int>>;

// A stored mood text split at every ",", segments kept as they are; the empty
// text (or NULL) is the empty list.
QStringList split_moods(const QString& stored);
QString join_moods(const QStringList& words);

// Adds one stored mood text to a table of counts.
void count_moods(MoodCounts& counts, const QString& stored);

// The same counting straight from the UTF-8 bytes of stored mood texts, as
// the database hands them out: words are compared as bytes and each distinct
// word is converted once, at the end, rather than every text on every row.
class MoodTally
{
public:
    void add(QByteArrayView stored);
    MoodCounts counts() const;

private:
    QList<QPair<QByteArray, int>> entries_;
};

struct NamedEntry
{
    qint64 id;
    QString name;
};
