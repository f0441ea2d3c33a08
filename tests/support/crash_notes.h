#pragma once

// The notes that the crash test's child process saves: each one follows from
// its number alone, so the parent can tell exactly what must be in the file.

#include "store/note_records.h"

#include <QDate>

inline const QString CRASH_USER = QStringLiteral("크래시");

// Forty dates, so that later saves overwrite earlier ones as well as add.
inline QString crash_date(int i)
{
    return QDate(2024, 1, 1).addDays(i % 40).toString(QStringLiteral("yyyy-MM-dd"));
}

inline NoteData crash_note(int i)
{
    NoteData note;
    note.date = QDate::fromString(crash_date(i), QStringLiteral("yyyy-MM-dd"));
    note.observer = QStringLiteral("관찰자 %1").arg(i % 7);
    note.emotion = QStringLiteral("#%1 오늘은 ").arg(i) + QString((i * 37) % 3000, QChar(u'가' + i % 50));
    note.growth = QStringLiteral("다짐 %1").arg(i);
    note.learning = QString((i * 101) % 5000, QChar(u'a' + i % 26));
    if (i % 3)
        note.mood_low = QStringList{QStringLiteral("슬픈"), QStringLiteral("피곤한")}.mid(i % 2);
    if (i % 4)
        note.mood_high = {QStringLiteral("기쁜")};
    if (i % 3 != 0) {
        // Photos of different sizes span several pages, so that a torn write
        // would show in the file.
        QByteArray photo((i * 7919) % 60'000 + 1, Qt::Uninitialized);
        for (int k = 0; k < photo.size(); ++k)
            photo[k] = char((k * 31 + i) & 0xff);
        note.photo_data = photo;
    }
    return note;
}

// The number a stored note was saved under, or -1.
inline int crash_number(const NoteData& note)
{
    if (!note.emotion.startsWith(QLatin1Char('#')))
        return -1;
    bool ok = false;
    const int i = note.emotion.mid(1, note.emotion.indexOf(QLatin1Char(' ')) - 1).toInt(&ok);
    return ok ? i : -1;
}

inline bool same_note(const NoteData& a, const NoteData& b)
{
    return a.date == b.date && a.observer == b.observer && a.emotion == b.emotion
        && a.growth == b.growth && a.learning == b.learning && a.mood_low == b.mood_low
        && a.mood_high == b.mood_high && a.photo_data == b.photo_data;
}
