#pragma once

#include "store/note_records.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class DatabaseManager;

// Bringing the notes of another diary file (the same diary kept on another
// computer, or a copy a sync tool left beside it) into the open one.
// Children and observers are matched by name (DatabaseManager::name_key);
// a note is one child's note of one day.

// How a note of one child and day stands between the two diaries.
//
// Which side changed a note is told by the versions each diary has seen at
// its merges (kept in a table of its own): a version one side has already
// seen and gone past is older, so the other side's note is taken without
// asking. Only notes that changed on both sides, or that differ and were
// never merged before, are conflicts. A note is never deleted by a merge.
enum class MergeKind {
    // Only in the other diary; or newer there (`here` is then set: the note
    // here is a version the other diary has seen and gone past), replacing it.
    Added,
    // Only here; or newer here than the other's version, or left as decided
    // at an earlier merge; or deleted here after a merge that saw it.
    Kept,
    // Identical on both sides.
    Same,
    // On both sides, differing, and neither known to be the newer.
    Conflict,
};

struct MergeSide
{
    NoteData note_without_photo;
    bool has_photo = false;
    // When this side last saved the note; invalid when the file does not say.
    QDateTime saved;
};

struct MergeItem
{
    MergeKind kind = MergeKind::Same;
    // The child's name, as the side that has the note writes it (here's first).
    QString user;
    QDate date;
    // The date as the files hold it (also when it is no date).
    QString stored_date;
    std::optional<MergeSide> here, there;
    // What each side held when the preview was made (a digest of the note);
    // apply_merge writes nothing when either has changed since.
    QByteArray here_version, there_version;
    // Where each side's note is in its file (the notes row).
    qint64 here_row = 0, there_row = 0;
};

enum class MergeChoice {
    Undecided,
    Here,
    There,
    // Both texts joined, here's then there's; the photo from `photo_from_there`.
    Both,
};

struct MergeDecision
{
    MergeChoice choice = MergeChoice::Undecided;
    bool photo_from_there = false;
};

struct MergePreview
{
    QString other_path;
    // Added and Conflict items in full, in the order of child and date;
    // Kept and Same ones are only counted below.
    QList<MergeItem> items;
    int added = 0, kept = 0, same = 0, conflicts = 0;
    // Names only in the other diary, as it writes them.
    QStringList new_users, new_observers;
};

// Opens `other_path` read-only with the same checks as any diary: a damaged,
// foreign or unreadable file throws StoreError with the program's message,
// and the file is never changed (nothing is left beside it either). Photos
// are not read: the preview of ten years stays small and quick.
MergePreview preview_merge(DatabaseManager& here, const QString& other_path);

// The photo of item `item` on one side, read on demand (for thumbnails);
// none when that side has no photo.
std::optional<QByteArray> merge_photo(DatabaseManager& here, const MergePreview& preview, int item, bool there);

struct MergeResult
{
    bool done = false;
    int added = 0, replaced = 0, joined = 0;
    // Why nothing was written, in words for the user.
    QString reason;
};

// Writes the merge: every Added item, and each Conflict item as `decisions`
// (keyed by the item's index) say. A conflict left Undecided means nothing
// is written. One transaction, durable like a save; the search index, the
// calendar marks and the statistics follow. Names new to this diary are
// added. When the other diary changed since the preview, nothing is written
// either: the preview is to be made again.
MergeResult apply_merge(DatabaseManager& here, const MergePreview& preview,
                        const QHash<int, MergeDecision>& decisions);

// The copies that sync tools leave beside a diary when both sides changed
// it, named as those tools name them:
//   Syncthing          "DoranDiary.sync-conflict-20261218-101010-ABCDEFG.db"
//   Nextcloud/ownCloud "DoranDiary (conflicted copy 2026-12-18 101010).db"
//   Dropbox            "DoranDiary (Name's conflicted copy 2026-12-18).db"
//   Google Drive       "DoranDiary (1).db"
//   OneDrive           "DoranDiary-PCNAME.db"
// Full paths, sorted by name. The diary itself and its backups are never among them.
QStringList find_conflict_copies(const QString& diary_path);
