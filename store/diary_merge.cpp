// Bringing another diary's notes into the open one: the preview, which
// reads both without their photos and tells which side is newer.
#include "store/diary_merge.h"

#include "store/database_manager.h"
#include "store/merge_scan.h"
#include "store/sqlite_handles.h"
#include "store/store_error.h"

#include <QFileInfo>
#include <QMap>
#include <QSet>

#include <exception>
#include <memory>
#include <thread>

using namespace merge_scan;

namespace {

// Tells whether the diary in `db` once held `version` of this note and has left it behind, which
// makes the note it holds now, or its absence, the newer state. Without the table the answer is
// no, and the query, which could not be prepared then, is not tried.
bool has_seen(Database& db, bool present, const NoteKey& key, const QByteArray& version)
{
    if (!present)
        return false;
    CachedStatement find(db, "SELECT 1 FROM seen_note_versions WHERE user_key = ? AND date = ? AND version = ?");
    find->bind(1, key.first);
    find->bind(2, key.second);
    const std::optional<QByteArray> bytes(version);
    find->bind(3, bytes);
    return find->step();
}

// Names are compared by key, so spellings that name_key treats as alike count as one name.
QSet<QString> keys_of(const QList<NamedEntry>& names)
{
    QSet<QString> keys;
    for (const NamedEntry& entry : names)
        keys.insert(DatabaseManager::name_key(entry.name));
    return keys;
}

// What the preview needs of one file.
struct SideScan
{
    QList<NamedEntry> users, observers;
    // QMap keeps the notes sorted by key, which the side-by-side walk in preview_merge depends on.
    QMap<NoteKey, ScannedNote> notes;
    // Whether the file has the table of versions gone past.
    bool seen = false;
};

SideScan scan_side(Database& db)
{
    // One read transaction spans all four reads, so a save in between cannot pair old names with
    // new notes.
    ReadTransaction read(db);
    SideScan side;
    side.users = names_of(db, "users");
    side.observers = names_of(db, "observers");
    side.notes = scan_notes(db);
    side.seen = seen_table_usable(db);
    return side;
}

} // namespace

// Scans both files, gathers the names this diary lacks, then walks the two sorted note maps
// together and sorts each note into same, kept, added or conflict. Only added notes and conflicts
// become items; the others are just counted.
MergePreview preview_merge(DatabaseManager& here, const QString& other_path)
{
    MergePreview preview;
    // Made absolute because merge_photo opens the file again later from this path.
    preview.other_path = QFileInfo(other_path).absoluteFilePath();
    std::unique_ptr<Database> other = open_other(here, other_path);
    Database& mine = here.connection();

    // The two files are read at once, each in a thread of its own on its
    // own connection, and each as one save left it.
    SideScan there_side, here_side;
    // An exception leaving a std::thread's function ends the program, so it is carried over to the
    // calling thread in this pointer.
    std::exception_ptr there_failed;
    std::thread there_thread([&] {
        try {
            there_side = scan_side(*other);
        } catch (...) {
            there_failed = std::current_exception();
        }
    });
    // Held back as well until the join: unwinding past a thread that is still joinable would end
    // the program too.
    std::exception_ptr here_failed;
    try {
        here_side = scan_side(mine);
    } catch (...) {
        here_failed = std::current_exception();
    }
    // Neither `there_side` nor `there_failed` may be read before this.
    there_thread.join();
    try {
        // The other file's failure goes first, so when both scans fail it is the one reported.
        // This diary's own is thrown as it came.
        if (there_failed)
            std::rethrow_exception(there_failed);
    } catch (const StoreError& e) {
        rethrow_described(e);
    }
    if (here_failed)
        std::rethrow_exception(here_failed);
    const QMap<NoteKey, ScannedNote>& here_notes = here_side.notes;
    const QMap<NoteKey, ScannedNote>& there_notes = there_side.notes;
    const QList<NamedEntry>& here_users = here_side.users;
    const QList<NamedEntry>& here_observers = here_side.observers;
    const QList<NamedEntry>& there_users = there_side.users;
    const QList<NamedEntry>& there_observers = there_side.observers;
    const bool here_seen = here_side.seen;
    const bool there_seen = there_side.seen;

    QSet<QString> user_keys = keys_of(here_users);
    for (const NamedEntry& user : there_users) {
        const QString key = DatabaseManager::name_key(user.name);
        if (!key.isEmpty() && !user_keys.contains(key)) {
            // Adding the key at once lists two alike names of the other file a single time, in the
            // first one's spelling, trimmed.
            user_keys.insert(key);
            preview.new_users.append(user.name.trimmed());
        }
    }
    QSet<QString> observer_keys = keys_of(here_observers);
    // Shared by the other file's observer list and by item_of, since a note names its observer by
    // text and that name may be in no list.
    auto add_observer = [&](const QString& name) {
        const QString key = DatabaseManager::name_key(name);
        if (!key.isEmpty() && !observer_keys.contains(key)) {
            observer_keys.insert(key);
            preview.new_observers.append(name.trimmed());
        }
    };
    for (const NamedEntry& observer : there_observers)
        add_observer(observer.name);

    // Takes the scanned note by value, so the maps stay as they were scanned. It runs for items
    // alone, sparing the same and kept notes this step.
    auto side = [](Database& db, ScannedNote scanned) {
        with_note(db, scanned);
        return MergeSide{scanned.note, scanned.has_photo, QDateTime()};
    };
    // One of `h` and `t` may be null, never both. With both present, the user's name is taken from
    // this diary.
    auto item_of = [&](MergeKind kind, const NoteKey& key, const ScannedNote* h, const ScannedNote* t) {
        MergeItem item;
        item.kind = kind;
        item.user = (h ? h : t)->user;
        item.stored_date = key.second;
        item.date = date_from_stored(key.second);
        if (h) {
            item.here = side(mine, *h);
            item.here_version = h->version;
            item.here_row = h->row;
        }
        if (t) {
            item.there = side(*other, *t);
            item.there_version = t->version;
            item.there_row = t->row;
            add_observer(item.there->note_without_photo.observer);
        }
        preview.items.append(item);
    };

    try {
        auto h = here_notes.cbegin();
        auto t = there_notes.cbegin();
        while (h != here_notes.cend() || t != there_notes.cend()) {
            // The smaller key is taken, and both sides when the keys are equal. With a and c here,
            // a and b there, the steps are a from both, b from there, then c from here once the
            // other side has ended.
            const bool take_here = t == there_notes.cend() || (h != here_notes.cend() && h.key() <= t.key());
            const bool take_there = h == here_notes.cend() || (t != there_notes.cend() && t.key() <= h.key());
            const NoteKey key = take_here ? h.key() : t.key();
            const ScannedNote* mine_note = take_here ? &h.value() : nullptr;
            const ScannedNote* their_note = take_there ? &t.value() : nullptr;
            if (mine_note && their_note) {
                // The order of these tests decides: if each file has gone past the other's
                // version, this diary's note is kept. A conflict remains only when neither knows
                // the other's version.
                if (mine_note->version == their_note->version) {
                    ++preview.same;
                } else if (has_seen(mine, here_seen, key, their_note->version)) {
                    // This diary went past the other's version: its own is the newer.
                    ++preview.kept;
                } else if (has_seen(*other, there_seen, key, mine_note->version)) {
                    // The other file has gone past this diary's version, so its note is the newer.
                    // The item carries both sides, unlike an added note that has no counterpart
                    // here.
                    ++preview.added;
                    item_of(MergeKind::Added, key, mine_note, their_note);
                } else {
                    ++preview.conflicts;
                    item_of(MergeKind::Conflict, key, mine_note, their_note);
                }
            } else if (mine_note) {
                // The other file's versions gone past are not asked, so a note that was deleted
                // there still counts as kept here.
                ++preview.kept;
            } else if (has_seen(mine, here_seen, key, their_note->version)) {
                // Deleted or moved here after this diary had it: not brought back.
                ++preview.kept;
            } else {
                ++preview.added;
                item_of(MergeKind::Added, key, nullptr, their_note);
            }
            // Both flags were set before either iterator moves, so a shared key advances both
            // sides and is not met twice.
            if (take_here)
                ++h;
            if (take_there)
                ++t;
        }
    } catch (const StoreError& e) {
        rethrow_described(e);
    }
    return preview;
}

// Gives nothing for an item out of range, a side the item lacks, or a note without a photo. The
// preview holds no photos, so each call reads one from its file by the row noted in the scan.
std::optional<QByteArray> merge_photo(DatabaseManager& here, const MergePreview& preview, int item, bool there)
{
    if (item < 0 || item >= preview.items.size())
        return std::nullopt;
    const MergeItem& chosen = preview.items.at(item);
    // The side's presence is tested before `has_photo`, as an empty optional must not be
    // dereferenced.
    if (!(there ? chosen.there : chosen.here) || !(there ? chosen.there->has_photo : chosen.here->has_photo))
        return std::nullopt;
    if (!there)
        return photo_of_row(here.connection(), chosen.here_row);
    // The preview keeps the other file's path and no connection, so the file is opened for this
    // one read and closed on return.
    std::unique_ptr<Database> other = open_other(here, preview.other_path);
    try {
        return photo_of_row(*other, chosen.there_row);
    } catch (const StoreError& e) {
        rethrow_described(e);
    }
}

