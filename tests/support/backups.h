#pragma once

// Diaries large enough for a copy to take many steps, and a look at what a
// backup folder holds.

#include "store/database_manager.h"
#include "support/diaries.h"
#include "support/files.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

// A diary with one user and `notes` notes on consecutive days from
// 2020-01-01, each with a photo of `photo_bytes` random bytes: about
// notes × photo_bytes in all.
inline void make_large_diary(const QString& path, int notes, int photo_bytes)
{
    DatabaseManager db(path);
    db.add_user(FIXTURE_USER);
    db.add_observer(FIXTURE_OBSERVER);
    for (int i = 0; i < notes; ++i) {
        const QString date = QDate(2020, 1, 1).addDays(i).toString(QStringLiteral("yyyy-MM-dd"));
        QVERIFY(save_over(db, 1, date, FIXTURE_OBSERVER, QStringLiteral("큰 일기 %1").arg(i), QString(), QString(),
                             {}, {QStringLiteral("기쁜")}, noise(photo_bytes, quint32(i + 7))));
    }
}

// The names in a backup folder that look like finished copies ("….db"),
// leaving out unfinished ones and the lock.
inline QStringList finished_copies(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.db")}, QDir::Files, QDir::Name);
}

// Whatever a crash or a failure could have left behind: unfinished copies
// and their journals, anywhere in the folder.
inline QStringList unfinished_files(const QString& folder)
{
    return entries(folder).filter(QRegularExpression(QStringLiteral("\\.part|-journal$")));
}
