#pragma once

#include "app/action_context.h"
#include "store/note_search.h"

#include <QDate>
#include <QObject>

#include <optional>

class QPushButton;

// The ways of finding a note again: File → "기록 찾기…", and the line under
// the date that points to the same day in earlier years. Both only name a
// note; the window shows it, so that every change of note goes one way.
class FindActions : public QObject
{
    Q_OBJECT

public:
    explicit FindActions(const ActionContext& context);

    // Builds the diary's search index when it has none that can be used, with
    // a progress dialog if that takes more than a moment. Never fails: a diary
    // without an index (a damaged diary is never built into) is still
    // searched, only more slowly. `thorough` also has FTS5 check the index's
    // records, which reads all of it: once before searching, not at opening.
    void prepare_index(bool thorough = false);

    // Runs "기록 찾기"; a note picked there is announced by note_chosen.
    void open_search();

    // The "this day in other years" line, hidden until a day has one; added
    // to the window's layout once.
    QPushButton* this_day_line() const { return this_day_; }
    // Points the line at the user's nearest earlier-year note on the month
    // and day of `date`, or hides it when there is none.
    void show_this_day(std::optional<qint64> user, const QDate& date);

signals:
    void note_chosen(qint64 user_id, const QDate& date);

private:
    void open_earlier_year();

    ActionContext ctx_;
    NoteSearch search_;
    QPushButton* this_day_ = nullptr;
    std::optional<qint64> earlier_user_;
    QDate earlier_date_;
};
