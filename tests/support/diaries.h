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

inline QDate day_of(const QString& text)
{
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

inline NoteData note_of(const QString& date, const QString& observer, const QString& emotion,
                        const QString& growth = {}, const QString& learning = {}, const QStringList& low = {},
                        const QStringList& high = {}, const std::optional<QByteArray>& photo = std::nullopt)
{
    NoteData note;
    note.date = day_of(date);
    note.observer = observer;
    note.emotion = emotion;
    note.growth = growth;
    note.learning = learning;
    note.mood_low = low;
    note.mood_high = high;
    note.photo_data = photo;
    return note;
}

// Saves over whatever the file holds on that day, even when another copy
// writes it in between.
inline SaveResult save_over(DatabaseManager& db, qint64 user, const NoteData& note)
{
    // Failures are the save's to report: nothing is read before it.
    SaveResult result = db.save_note(user, note, NoteVersion());
    while (result.outcome == SaveOutcome::ChangedMeanwhile)
        result = db.save_note(user, note, result.version);
    return result;
}

inline bool save_over(DatabaseManager& db, qint64 user, const QString& date, const QString& observer,
                      const QString& emotion, const QString& growth, const QString& learning,
                      const QStringList& low, const QStringList& high, const std::optional<QByteArray>& photo)
{
    return save_over(db, user, note_of(date, observer, emotion, growth, learning, low, high, photo)).outcome
        == SaveOutcome::Saved;
}

inline std::optional<NoteData> stored_note(DatabaseManager&& db, qint64 user, const QString& date)
{
    return db.load_note(user, day_of(date)).note;
}

inline std::optional<NoteData> stored_note(DatabaseManager& db, qint64 user, const QString& date)
{
    return db.load_note(user, day_of(date)).note;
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
        QVERIFY(save_over(db, 1, date, FIXTURE_OBSERVER, QStringLiteral("기록 %1").arg(k),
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
