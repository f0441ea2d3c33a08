// Correcting what was written wrong: renaming and removing names, moving and
// deleting a day's note. Each correction is one transaction; the search
// index follows through its triggers on notes in the same transaction.
#include "store/database_manager.h"

#include "store/sqlite_handles.h"

#include <sqlite3.h>

namespace {

// Runs a count with one bound value. A qint64 arrives as LongLong and is bound as a number; any
// other type is bound as text, so ids must be passed as qint64. count(*) without grouping gives
// one row even when nothing matches, hence the unchecked step.
int count_of(Database& db, const char* sql, const QVariant& value)
{
    CachedStatement count(db, sql);
    if (value.typeId() == QMetaType::LongLong)
        count->bind(1, value.toLongLong());
    else
        count->bind(1, value.toString());
    count->step();
    return int(count->int64(0));
}

// The observers' names a rename must not meet: those of the list and those
// notes were written by (another tool may have written names the list lacks).
QList<NamedEntry> observer_names(Database& db)
{
    // Every entry has id 0, since a name found only in notes has no row of its own.
    // rename_observer therefore leaves out the old name by its text, not by id. A name may appear
    // twice, which does no harm to the comparison.
    QList<NamedEntry> names;
    {
        CachedStatement select(db, "SELECT name FROM observers WHERE name IS NOT NULL");
        while (select->step())
            names.append({0, select->text(0)});
    }
    CachedStatement select(db, "SELECT DISTINCT observer_name FROM notes WHERE observer_name IS NOT NULL "
                               "AND observer_name != ''");
    while (select->step())
        names.append({0, select->text(0)});
    return names;
}

CorrectionResult outcome(CorrectionOutcome what)
{
    CorrectionResult result;
    result.outcome = what;
    return result;
}

} // namespace

// The key is for comparing, not for storing: " Alex " becomes "alex", while spaces inside a name
// stay. The merge scan also matches children of two diaries by this key, so a change here changes
// which notes are taken for the same child's.
QString DatabaseManager::name_key(const QString& name)
{
    // "민지" and "민지 " are one child to a reader, and so are "Alex" and
    // "alex"; a Hangul name typed on another system may come decomposed into
    // its letters, which looks the same. Folding the case touches only the
    // scripts that have one: Hangul stays as it is.
    return name.trimmed().normalized(QString::NormalizationForm_C).toCaseFolded();
}

// Gives the first name with the same key, spelled as it is in the list, or an empty text when
// there is none. The renames refuse blank names beforehand, so a match can never be an empty name
// and be mistaken for no match.
QString DatabaseManager::alike_name(const QList<NamedEntry>& names, const QString& name,
                                    std::optional<qint64> except)
{
    const QString key = name_key(name);
    for (const NamedEntry& entry : names) {
        if (except && entry.id == *except)
            continue;
        if (name_key(entry.name) == key)
            return entry.name;
    }
    return {};
}

// The user's own entry is left out of the comparison by id, so "alex" can become "Alex"; the same
// name under another id is refused, and that name is returned in `other`. The comparison and the
// update share one transaction, so the list compared is the list written to.
CorrectionResult DatabaseManager::rename_user(qint64 user_id, const QString& name)
{
    refuse_writes_when_damaged();
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return outcome(CorrectionOutcome::EmptyName);
    WriteTransaction txn(*conn);
    const QString other = alike_name(get_users(), trimmed, user_id);
    if (!other.isEmpty()) {
        CorrectionResult result = outcome(CorrectionOutcome::NameAlike);
        result.other = other;
        return result;
    }
    CachedStatement update(*conn, "UPDATE users SET name = ? WHERE id = ?");
    update->bind(1, trimmed);
    update->bind(2, user_id);
    update->step();
    // SQLite counts a matched row as changed even if it gets the value it had, so renaming to the
    // same name is Done; zero means there is no such user.
    if (conn->changes() != 1)
        return outcome(CorrectionOutcome::NotFound);
    txn.commit();
    CorrectionResult result = outcome(CorrectionOutcome::Done);
    result.name = trimmed;
    return result;
}

// An observer is known by name alone, in the list and in each note, so both tables change in one
// transaction. Other spellings alike to the new name are still refused: with "Kim" and "kim" both
// present, "Kim" cannot become "KIM".
CorrectionResult DatabaseManager::rename_observer(const QString& old_name, const QString& name)
{
    refuse_writes_when_damaged();
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return outcome(CorrectionOutcome::EmptyName);
    WriteTransaction txn(*conn);
    QList<NamedEntry> others;
    for (const NamedEntry& entry : observer_names(*conn)) {
        if (entry.name != old_name)
            others << entry;
    }
    const QString other = alike_name(others, trimmed, std::nullopt);
    if (!other.isEmpty()) {
        CorrectionResult result = outcome(CorrectionOutcome::NameAlike);
        result.other = other;
        return result;
    }
    // Summed over both tables, because a name may be only in the list, with no notes yet, or only
    // in notes. It is not found only when neither table has it.
    int changed = 0;
    {
        CachedStatement update(*conn, "UPDATE observers SET name = ? WHERE name = ?");
        update->bind(1, trimmed);
        update->bind(2, old_name);
        update->step();
        changed += conn->changes();
    }
    {
        // Every note of that observer, through the index's update trigger.
        CachedStatement update(*conn, "UPDATE notes SET observer_name = ? WHERE observer_name = ?");
        update->bind(1, trimmed);
        update->bind(2, old_name);
        update->step();
        changed += conn->changes();
    }
    if (changed == 0)
        return outcome(CorrectionOutcome::NotFound);
    txn.commit();
    CorrectionResult result = outcome(CorrectionOutcome::Done);
    result.name = trimmed;
    return result;
}

int DatabaseManager::count_user_notes(qint64 user_id)
{
    return count_of(*conn, "SELECT count(*) FROM notes WHERE user_id = ?", QVariant(user_id));
}

int DatabaseManager::count_observer_notes(const QString& name)
{
    return count_of(*conn, "SELECT count(*) FROM notes WHERE observer_name = ?", QVariant(name));
}

// Only a user without notes is removed; otherwise the number of notes goes back to the caller.
// Counting inside the transaction keeps a note from being added between the count and the
// deletion.
CorrectionResult DatabaseManager::remove_user(qint64 user_id)
{
    refuse_writes_when_damaged();
    WriteTransaction txn(*conn);
    const int notes = count_user_notes(user_id);
    if (notes > 0) {
        CorrectionResult result = outcome(CorrectionOutcome::HasNotes);
        result.notes = notes;
        return result;
    }
    // The id is never given again (AUTOINCREMENT): a copy made before still
    // finds its notes under the user they were written for.
    CachedStatement remove(*conn, "DELETE FROM users WHERE id = ?");
    remove->bind(1, user_id);
    remove->step();
    if (conn->changes() != 1)
        return outcome(CorrectionOutcome::NotFound);
    txn.commit();
    return outcome(CorrectionOutcome::Done);
}

// Works as remove_user does, but the notes are looked up by the exact name, without name_key:
// notes under another spelling do not hold the removal back.
CorrectionResult DatabaseManager::remove_observer(const QString& name)
{
    refuse_writes_when_damaged();
    WriteTransaction txn(*conn);
    const int notes = count_observer_notes(name);
    if (notes > 0) {
        CorrectionResult result = outcome(CorrectionOutcome::HasNotes);
        result.notes = notes;
        return result;
    }
    CachedStatement remove(*conn, "DELETE FROM observers WHERE name = ?");
    remove->bind(1, name);
    remove->step();
    if (conn->changes() < 1)
        return outcome(CorrectionOutcome::NotFound);
    txn.commit();
    return outcome(CorrectionOutcome::Done);
}

// Changes only the user and the date of the row, so texts and photo stay with it. `expected` is
// the version the caller last knew; it is compared inside the transaction, so a note edited since
// then is reported instead of moved.
CorrectionResult DatabaseManager::move_note(qint64 user_id, const QDate& day, qint64 to_user, const QDate& to_day,
                                            const NoteVersion& expected)
{
    refuse_writes_when_damaged();
    if (!day.isValid() || !to_day.isValid())
        return outcome(CorrectionOutcome::NotFound);
    const QString from = stored_date_text(day);
    const QString to = stored_date_text(to_day);
    WriteTransaction txn(*conn);
    const NoteVersion now = stored_version(user_id, from);
    if (now.is_none())
        return outcome(CorrectionOutcome::NotFound);
    if (now != expected)
        return outcome(CorrectionOutcome::ChangedMeanwhile);
    // Must come before the check of the new place, where the note would find itself and report
    // PlaceTaken. It comes after the version check, so even a move to the same place reports a
    // changed note.
    if (to_user == user_id && to == from)
        return outcome(CorrectionOutcome::Done);
    if (count_of(*conn, "SELECT count(*) FROM users WHERE id = ?", QVariant(to_user)) == 0)
        return outcome(CorrectionOutcome::NotFound);
    if (!stored_version(to_user, to).is_none())
        return outcome(CorrectionOutcome::PlaceTaken);
    CachedStatement update(*conn, "UPDATE notes SET user_id = ?, date = ? WHERE user_id = ? AND date = ?");
    update->bind(1, to_user);
    update->bind(2, to);
    update->bind(3, user_id);
    update->bind(4, from);
    update->step();
    // The note was found in this same transaction, so another count is an error and not an
    // outcome; throwing here skips the commit.
    if (conn->changes() != 1)
        throw StoreError(QStringLiteral("기록을 옮기지 못했습니다 (바뀐 행: %1)").arg(conn->changes()), SQLITE_ERROR);
    // Gone from its old place: a merge must not bring it back there.
    remember_gone_past(user_id, from, now);
    txn.commit();
    return outcome(CorrectionOutcome::Done);
}

// Refuses to delete anything but the version the caller expected: a note changed since then stays,
// and a missing one is NotFound.
CorrectionResult DatabaseManager::delete_note(qint64 user_id, const QDate& day, const NoteVersion& expected)
{
    refuse_writes_when_damaged();
    if (!day.isValid())
        return outcome(CorrectionOutcome::NotFound);
    const QString date = stored_date_text(day);
    WriteTransaction txn(*conn);
    const NoteVersion now = stored_version(user_id, date);
    if (now.is_none())
        return outcome(CorrectionOutcome::NotFound);
    if (now != expected)
        return outcome(CorrectionOutcome::ChangedMeanwhile);
    CachedStatement remove(*conn, "DELETE FROM notes WHERE user_id = ? AND date = ?");
    remove->bind(1, user_id);
    remove->bind(2, date);
    remove->step();
    if (conn->changes() != 1)
        throw StoreError(QStringLiteral("기록을 지우지 못했습니다 (지운 행: %1)").arg(conn->changes()), SQLITE_ERROR);
    // Noted with the version just deleted and before the commit, as in move_note, so that a later
    // merge can tell the note was removed here.
    remember_gone_past(user_id, date, now);
    txn.commit();
    return outcome(CorrectionOutcome::Done);
}
