#pragma once

#include <QString>

#include <memory>

// Where the windows of one user on one computer hold their diaries (see
// DiaryClaim): a folder that only this user can reach, so that nobody else
// can hold a diary in the user's name or keep the user's claims from working.
//
// The first of these that is, or can be made, a folder of the user's own with
// no access for anyone else (mode 0700): "claims-<computer>" in
// ~/.cache/DoranDiary, the same however the program is started and kept apart
// for each computer that shares the home folder; "doran-diary" in
// $XDG_RUNTIME_DIR, when that is the user's own and closed to others; and
// /tmp/doran-diary-<uid>. A folder of another user in any of these places is
// passed over, never used. Empty when none will do.
QString claim_folder();

// An advisory lock (flock) on a file in the claim folder, held while this
// object lives and let go by the system when the process ends, however it
// ends: a crashed copy leaves nothing that blocks the next start.
class HeldLock
{
public:
    enum class Outcome { Taken, HeldElsewhere, Unusable };

    // Takes the lock on `path`, made when missing, waiting up to `wait_ms`
    // for another process to let go of it. Something in its place that is
    // not a plain file of this user is removed first: in the user's own
    // folder only the superuser could have put it there. `lock` is set when
    // the outcome is Taken.
    static Outcome take(const QString& path, int wait_ms, std::unique_ptr<HeldLock>& lock);

    // Removes the file, then lets go of it.
    ~HeldLock();
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

private:
    HeldLock(QByteArray name, int fd);

    QByteArray name_;
    int fd_;
};
