#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The two mood vocabularies, in button order: the order in which chosen words
// are saved. The editor and the report page show them; the store counts them.
inline const QStringList MOODS_LOW = {
    QStringLiteral("답답한"),   QStringLiteral("외로운"),   QStringLiteral("부끄러운"),
    QStringLiteral("섭섭한"),   QStringLiteral("걱정되는"), QStringLiteral("속상한"),
    QStringLiteral("미안한"),   QStringLiteral("슬픈"),     QStringLiteral("겁나는"),
    QStringLiteral("피곤한"),   QStringLiteral("불안한"),   QStringLiteral("짜증나는"),
    QStringLiteral("화나는"),   QStringLiteral("실망한"),   QStringLiteral("불편한"),
    QStringLiteral("지루한"),   QStringLiteral("긴장되는"), QStringLiteral("억울한"),
    QStringLiteral("당황스러운"), QStringLiteral("의심스러운"),
};

inline const QStringList MOODS_HIGH = {
    QStringLiteral("감동한"),     QStringLiteral("안심되는"), QStringLiteral("기쁜"),
    QStringLiteral("편안한"),     QStringLiteral("설레는"),   QStringLiteral("명랑한"),
    QStringLiteral("흥미로운"),   QStringLiteral("용기가생기는"), QStringLiteral("고마운"),
    QStringLiteral("반가운"),     QStringLiteral("즐거운"),   QStringLiteral("행복한"),
    QStringLiteral("기대되는"),   QStringLiteral("상쾌한"),   QStringLiteral("짜릿한"),
    QStringLiteral("호기심이생기는"), QStringLiteral("놀라는"), QStringLiteral("만족스러운"),
    QStringLiteral("차분한"),     QStringLiteral("믿음이생기는"),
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
// Words are found through a hash, so a file holding tens of thousands of
// distinct words costs time in proportion to its words, not their square.
class MoodTally
{
public:
    void add(QByteArrayView stored);
    MoodCounts counts() const;

private:
    QList<QPair<QByteArray, int>> entries_;
    QHash<QByteArray, qsizetype> index_; // word → its place in entries_
};
