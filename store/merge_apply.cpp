// Writing a merge as the person decided it: the notes that come in, the
// ones joined, and the versions this diary has now gone past.
#include "store/diary_merge.h"

#include "store/database_manager.h"
#include "store/merge_scan.h"
#include "store/moods.h"
#include "store/note_sql.h"
#include "store/seen_versions.h"
#include "store/sqlite_handles.h"
#include "store/store_error.h"

#include <sqlite3.h>

#include <memory>

using namespace merge_scan;

namespace {

const QString CHANGED_SINCE_PREVIEW =
    QStringLiteral("미리 보기를 만든 뒤에 두 일기 가운데 하나가 바뀌었습니다. 아무것도 합치지 않았습니다. 다시 미리 보아 주세요.");

// Joins one text field of a note, here's first: "A" and "B" give "A", an empty line, "B". A side
// that is blank adds nothing, not even the separator.
QString joined_text(const QString& here, const QString& there)
{
    // Equal texts are kept once, so joining notes that differ only in another field does not
    // double this one.
    if (there.trimmed().isEmpty() || there == here)
        return here;
    if (here.trimmed().isEmpty())
        return there;
    return here + QStringLiteral("\n\n") + there;
}

// Keeps here's order and appends what is new. As the growing list is searched, a word repeated in
// `there` goes in once: a, b with b, c, c gives a, b, c.
QStringList joined_words(QStringList here, const QStringList& there)
{
    for (const QString& word : there) {
        if (!here.contains(word))
            here.append(word);
    }
    return here;
}

void write_note(Database& db, qint64 user_id, const QString& date, const QVariantList& columns)
{
    CachedStatement upsert(db, UPSERT_NOTE);
    upsert->bind(1, user_id);
    upsert->bind(2, date);
    // Columns start at the third parameter, after child and date, so the list must be in the order
    // that columns_of builds.
    for (int i = 0; i < columns.size(); ++i)
        upsert->bind(i + 3, columns.at(i));
    upsert->step();
    // Exactly one row must have changed, whether the upsert inserted or updated; anything else
    // throws, which keeps apply_merge from reaching its commit.
    if (db.changes() != 1)
        throw StoreError(QStringLiteral("기록이 파일에 쓰이지 않았습니다 (바뀐 행: %1)").arg(db.changes()), SQLITE_ERROR);
}

// Writes the other diary's note of `row` as this diary's note of the child
// and day, its columns exactly as stored there (passed from statement to
// statement as SQLite holds them), but for the observer's name written as
// this diary writes it. Both statements are prepared once per connection:
// the upsert compiles the search index's triggers with it.
void copy_there_note(Database& mine, Database& other, qint64 row, qint64 user_id, const QString& date,
                     const QHash<QString, QString>& observers)
{
    // A file without the photo column gets NULL in its place, so both queries give seven columns
    // and the binding below need not differ.
    CachedStatement select(other, has_photo_column(other)
                                      ? "SELECT observer_name, emotion_text, growth_text, learning_text, mood_low, "
                                        "mood_high, photo_data FROM notes WHERE id = ?"
                                      : "SELECT observer_name, emotion_text, growth_text, learning_text, mood_low, "
                                        "mood_high, NULL FROM notes WHERE id = ?");
    select->bind(1, row);
    if (!select->step())
        throw StoreError(CHANGED_SINCE_PREVIEW, SQLITE_ABORT);
    CachedStatement upsert(mine, UPSERT_NOTE);
    upsert->bind(1, user_id);
    upsert->bind(2, date);
    // The spelling is empty when the observer is NULL or unknown to this diary; then the stored
    // column is passed on unchanged.
    const QString spelled = select->is_null(0) ? QString() : observers.value(DatabaseManager::name_key(select->text(0)));
    if (!spelled.isEmpty())
        upsert->bind(3, spelled);
    else
        upsert->bind_column(3, *select, 0);
    // Column 0, the observer, is already bound as parameter 3; columns 1 to 6 go to parameters 4
    // to 9, the photo last.
    for (int column = 1; column < 7; ++column)
        upsert->bind_column(column + 3, *select, column);
    upsert->step();
    if (mine.changes() != 1)
        throw StoreError(QStringLiteral("기록이 파일에 쓰이지 않았습니다 (바뀐 행: %1)").arg(mine.changes()), SQLITE_ERROR);
}

// Lists the values in the order of upsert parameters 3 to 9, the same order as the query in
// copy_there_note; changing one means changing the other. A missing photo becomes a null QVariant,
// not an empty byte array.
QVariantList columns_of(const NoteData& note)
{
    QVariantList columns = {note.observer, note.emotion, note.growth, note.learning, join_moods(note.mood_low),
                            join_moods(note.mood_high)};
    columns.append(note.photo_data ? QVariant(*note.photo_data) : QVariant());
    return columns;
}

// Takes over the versions the other diary has already gone past for this note. Once its note is
// written here, a third copy still holding one of those versions can be recognised as older
// instead of raising a conflict.
void import_seen(Database& here, Database& other, bool other_has_table, const NoteKey& key)
{
    if (!other_has_table)
        return;
    CachedStatement select(other, "SELECT version FROM seen_note_versions WHERE user_key = ? AND date = ?");
    select->bind(1, key.first);
    select->bind(2, key.second);
    while (select->step())
        seen_versions::remember(here, key.first, key.second, select->value(0).toByteArray());
}

} // namespace

// Checks the decisions, then does everything in one transaction: adds missing names, compares each
// item with what the preview saw, and copies, joins or leaves it. The checks run item by item
// between the writes, so a mismatch at a late item returns before the commit that the earlier ones
// depend on.
MergeResult apply_merge(DatabaseManager& here, const MergePreview& preview, const QHash<int, MergeDecision>& decisions)
{
    MergeResult result;
    int undecided = 0;
    // A conflict with no entry in `decisions` yields a default MergeDecision, which is Undecided,
    // so forgotten ones are counted too. This is done before either file is touched.
    for (int i = 0; i < preview.items.size(); ++i) {
        if (preview.items.at(i).kind == MergeKind::Conflict
            && decisions.value(i).choice == MergeChoice::Undecided)
            ++undecided;
    }
    if (undecided > 0) {
        result.reason = QStringLiteral("어느 쪽을 남길지 정하지 않은 기록이 %1개 있습니다. 아무것도 합치지 않았습니다.")
                            .arg(undecided);
        return result;
    }
    try {
        here.refuse_writes_when_damaged();
        std::unique_ptr<Database> other = open_other(here, preview.other_path);
        Database& mine = here.connection();
        // Held until the end, so the version compared and the note copied later come from the same
        // state of the other file.
        ReadTransaction there_read(*other);
        const bool there_seen = seen_table_usable(*other);
        WriteTransaction txn(mine);
        // The table has to exist before the first remember below, and is made inside the
        // transaction that fills it.
        seen_versions::create(mine);

        // Names first: every note written below has its child and observer.
        QHash<QString, qint64> user_ids;
        for (const NamedEntry& user : names_of(mine, "users"))
            user_ids.insert(DatabaseManager::name_key(user.name), user.id);
        for (const QString& name : preview.new_users) {
            const QString key = DatabaseManager::name_key(name);
            // The child may have been added here since the preview, or two spellings in the list
            // may share one key; the row already known is used.
            if (user_ids.contains(key))
                continue;
            CachedStatement insert(mine, "INSERT INTO users (name) VALUES (?)");
            insert->bind(1, name);
            insert->step();
            user_ids.insert(key, mine.last_insert_rowid());
        }
        // Maps each name key to this diary's own spelling, which copied and joined notes then use.
        QHash<QString, QString> observers;
        for (const NamedEntry& observer : names_of(mine, "observers"))
            observers.insert(DatabaseManager::name_key(observer.name), observer.name);
        for (const QString& name : preview.new_observers) {
            const QString key = DatabaseManager::name_key(name);
            if (observers.contains(key))
                continue;
            CachedStatement insert(mine, "INSERT INTO observers (name) VALUES (?)");
            insert->bind(1, name);
            insert->step();
            observers.insert(key, name);
        }

        for (int i = 0; i < preview.items.size(); ++i) {
            const MergeItem& item = preview.items.at(i);
            const NoteKey key{DatabaseManager::name_key(item.user), item.stored_date};
            const std::optional<ScannedNote> now_here = scan_one(mine, key);
            std::optional<ScannedNote> now_there;
            try {
                now_there = scan_one(*other, key);
            } catch (const StoreError& e) {
                rethrow_described(e);
            }
            // An absent note counts as an empty version, so a note that appeared or vanished here
            // since the preview is a mismatch as well. The other side's note must exist in any
            // case, because it is read below without a further test.
            if ((now_here ? now_here->version : QByteArray()) != item.here_version
                || (now_there ? now_there->version : QByteArray()) != item.there_version || !now_there) {
                result.reason = CHANGED_SINCE_PREVIEW;
                return result;
            }
            // No child's id is found when the name is neither in this diary now nor among the
            // preview's new names, for example after it was renamed here.
            const qint64 user_id = user_ids.value(key.first, -1);
            if (user_id < 0) {
                result.reason = CHANGED_SINCE_PREVIEW;
                return result;
            }
            // Items that are no conflict carry no decision from the user; they always take the
            // other side's note whole.
            const MergeDecision decision = item.kind == MergeKind::Conflict
                                               ? decisions.value(i)
                                               : MergeDecision{MergeChoice::There, true};
            // What this diary has now gone past, so that the next merge
            // does not ask again.
            if (now_here && decision.choice != MergeChoice::Here)
                seen_versions::remember(mine, key.first, key.second, now_here->version);
            // Remembered even when here's note is kept: the refused version then counts as seen,
            // and the next merge leaves the decision standing.
            seen_versions::remember(mine, key.first, key.second, now_there->version);
            if (decision.choice == MergeChoice::Here)
                continue;
            import_seen(mine, *other, there_seen, key);
            if (decision.choice == MergeChoice::There) {
                copy_there_note(mine, *other, now_there->row, user_id, key.second, observers);
                // A note that was here is counted as replaced, whether it was an older version or
                // a conflict decided for the other side; otherwise it is added.
                ++(now_here ? result.replaced : result.added);
                continue;
            }
            // Only Both gets this far. It is a choice for conflicts, which have a note on each
            // side, so now_here is set.
            NoteData joined = now_here->note;
            const NoteData& theirs = now_there->note;
            joined.emotion = joined_text(joined.emotion, theirs.emotion);
            joined.growth = joined_text(joined.growth, theirs.growth);
            joined.learning = joined_text(joined.learning, theirs.learning);
            // Here's observer wins; theirs fills in only for a blank one, in this diary's spelling
            // where it has one.
            if (joined.observer.trimmed().isEmpty())
                joined.observer = observers.value(DatabaseManager::name_key(theirs.observer), theirs.observer);
            joined.mood_low = joined_words(joined.mood_low, theirs.mood_low);
            joined.mood_high = joined_words(joined.mood_high, theirs.mood_high);
            // The photo comes from the chosen side alone, with no falling back to the other
            // side's.
            joined.photo_data =
                decision.photo_from_there ? photo_of_row(*other, now_there->row) : photo_of_row(mine, now_here->row);
            write_note(mine, user_id, key.second, columns_of(joined));
            ++result.joined;
        }
        txn.commit();
        // Set only after the commit has returned, so a commit that throws is never reported as
        // done.
        result.done = true;
    } catch (const StoreError& e) {
        // Counts gathered before the error describe writes that were not committed, so they are
        // reset and only the reason is handed back.
        result = MergeResult();
        result.reason = e.message();
    }
    return result;
}
