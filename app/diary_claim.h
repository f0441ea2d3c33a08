#pragma once

#include "app/claim_folder.h"

#include <QDBusContext>
#include <QObject>
#include <QStringList>

#include <memory>
#include <vector>

class DiaryClaim;

// What came of trying to claim a diary file for a window.
struct ClaimResult
{
    // Another window has the file open; it was asked to come to the front.
    bool open_elsewhere = false;
    // The claim, for the window that opens the file. None when the file is
    // open elsewhere, or when no private folder can be had for the claims
    // (see claim_folder), in which case the window opens the file unguarded
    // rather than not at all.
    std::unique_ptr<DiaryClaim> claim;
};

// One window per diary file, across every copy of the program the user runs.
// A window holds the claim of its diary; a second attempt to open the same
// file reaches that window instead, which comes to the front. Two spellings,
// links and hard links of one file are one file; a diary in another folder
// is another file.
//
// A claim is an advisory lock on a file named after the diary's identity (its
// resolved path, and its device and inode) in the user's private claim
// folder; the system lets go of it when the process ends, so a copy that
// crashed blocks nothing. The next copy brings the window forward through
// the session bus, the desktop's own way to reach a running program, where
// the window holds a name of each key; or, where there is no session bus,
// through a local socket of the same name beside each lock (the user's
// only, and heard only from the user's own processes).
class DiaryClaim : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "kr.dorandiary.DoranDiary.Claim")

public:
    ~DiaryClaim() override;

    // Claims `path` for a window of this process, or asks the window that has
    // it to come forward.
    static ClaimResult take(const QString& path);

    // Whether `path` is the file this claim is for.
    bool covers(const QString& path) const;
    // Claims the file also by its identity on disk, which a file that did
    // not exist when it was claimed has only once it was created.
    void cover_created_file();

signals:
    // Someone tried to open the claimed diary again.
    void raise_requested();

public slots:
    // Called on the session bus by another copy of the program (named as
    // the bus names methods): the window comes forward when the caller runs
    // as this user.
    Q_SCRIPTABLE void Raise();

private:
    DiaryClaim(const QString& path, const QString& folder);
    HeldLock::Outcome hold(const QString& key);
    void listen(const QString& key);

    QString path_;
    QString folder_;
    QStringList keys_;
    QStringList bus_names_;
    std::vector<std::unique_ptr<HeldLock>> locks_;
};
