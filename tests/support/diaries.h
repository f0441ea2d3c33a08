#pragma once

// Diaries with something in them, the day's date as the store writes it,
// and a look at a diary file from outside the store.

#include "store/database_manager.h"
#include "support/raw_db.h"

#include <QDate>
#include <QRandomGenerator>

inline const QString FIXTURE_USER = QStringLiteral("하늘");
inline const QString FIXTURE_OBSERVER = QStringLiteral("엄마");
inline const QStringList NO_MOODS;

inline QString today_text()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

// Bytes that do not compress: a photo that spans many pages.
inline QByteArray noise(int size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& b : bytes)
        b = char(random.bounded(256));
    return bytes;
}

// A diary with one user, one observer and three notes, today's among them,
// each with a photo.
inline void make_diary(const QString& path)
{
    DatabaseManager db(path);
    db.add_user(FIXTURE_USER);
    db.add_observer(FIXTURE_OBSERVER);
    const QDate today = QDate::currentDate();
    for (int k = 0; k < 3; ++k) {
        const QString date = today.addDays(-k).toString(QStringLiteral("yyyy-MM-dd"));
        QVERIFY(db.save_note(1, date, FIXTURE_OBSERVER, QStringLiteral("기록 %1").arg(k),
                             QStringLiteral("다짐"), QStringLiteral("배움"), {QStringLiteral("슬픈")},
                             {QStringLiteral("기쁜")}, noise(20'000 + k * 5'000, k + 1)));
    }
}

inline QString integrity_of(const QString& path)
{
    RawDb raw(path);
    const auto rows = raw.rows("PRAGMA integrity_check");
    return rows.isEmpty() ? QStringLiteral("(no answer)") : rows.first().first().toString();
}

// Every note of the file as text, photos included, to compare before and after.
inline QList<QVariantList> all_notes(const QString& path)
{
    return RawDb(path).rows("SELECT * FROM notes ORDER BY id");
}
