/*
 * Runs the dialogs for looking back and turns a day picked in them into one signal, day_picked.
 * The calendar and the statistics take the note user and the form's date from the context, run
 * their dialog through Prompts::current(), and emit only when it was accepted with a day chosen.
 * Store errors caught on the way are shown in a message box. The help and about dialogs give
 * nothing back.
 */
#include "app/review_actions.h"

#include "app/name_lists.h"
#include "app/note_form.h"
#include "app/action_context.h"
#include "dialogs/about_dialog.h"
#include "dialogs/calendar_dialog.h"
#include "dialogs/help_dialog.h"
#include "dialogs/statistics_dialog.h"
#include "store/database_manager.h"
#include "uikit/prompts.h"

// The dialog parent is also the QObject parent, so Qt deletes this object along with it.
ReviewActions::ReviewActions(const ActionContext& context)
    : QObject(context.dialog_parent)
    , ctx_(context)
{
    setObjectName(QStringLiteral("review_actions"));
}

void ReviewActions::open_calendar()
{
    const std::optional<qint64> user = ctx_.names.current_user_id();
    if (!user) {
        ask::warning(ctx_.dialog_parent, QStringLiteral("알림"), QStringLiteral("먼저 노트 사용자를 선택해주세요."));
        return;
    }
    // The dialog is both built and run inside the try, so a StoreError from either step reaches
    // the user as a message.
    try {
        CalendarDialog dialog(ctx_.db, *user, ctx_.dialog_parent);
        // A day the form cannot hold would otherwise be moved silently to
        // the nearest one it can, and the wrong note would be shown.
        dialog.calendar->setDateRange(NoteForm::earliest_date(), NoteForm::latest_date());
        // It opens on the form's day, in that day's month: a note of another
        // month is read next to its neighbours, not back from today.
        const QDate shown = ctx_.form.date();
        dialog.calendar->setSelectedDate(shown);
        dialog.calendar->setCurrentPage(shown.year(), shown.month());
        if (Prompts::current().exec_dialog(dialog) != QDialog::Accepted || !dialog.selected_date)
            return;
        emit day_picked(*dialog.selected_date);
    } catch (const StoreError& e) {
        ask::critical(ctx_.dialog_parent, QStringLiteral("오류"),
                      QStringLiteral("기록을 불러오는 중 문제가 발생했습니다: %1").arg(e.message()));
    }
}

void ReviewActions::show_statistics()
{
    const std::optional<qint64> user = ctx_.names.current_user_id();
    // Read once, so that the choice of period and the Period built from it rest on the same day.
    const QDate date = ctx_.form.date();
    // The user is dereferenced unchecked further down, so choose_period must give no mode when
    // there is no user.
    const std::optional<QString> mode =
        choose_period(ctx_.dialog_parent, user, date, QStringLiteral("통계 기간 선택"));
    if (!mode)
        return;
    const Period period = Period::from_mode(*mode, date);

    QPair<MoodCounts, MoodCounts> stats;
    try {
        stats = ctx_.db.get_mood_statistics_filtered(*user, period);
    } catch (const StoreError& e) {
        ask::critical(ctx_.dialog_parent, QStringLiteral("오류"),
                      QStringLiteral("통계를 불러오는 중 문제가 발생했습니다: %1").arg(e.message()));
        return;
    }
    // The counts are moved into the dialog; stats must not be read after this.
    StatisticsDialog dialog(statistics_title(period), std::move(stats.first), std::move(stats.second),
                            ctx_.dialog_parent);
    QWidget* parent = ctx_.dialog_parent;
    DatabaseManager& db = ctx_.db;
    dialog.set_trend(db, *user, period);
    // The dialog calls this outside the try above, so the lambda catches StoreError itself and
    // answers with an empty list. The user and the period are copied in; db is held by reference
    // and must outlive the dialog.
    dialog.set_word_days([&db, parent, user = *user, period](const QString& word) {
        try {
            return db.dates_with_mood_word(user, period, word);
        } catch (const StoreError& e) {
            ask::critical(parent, QStringLiteral("오류"),
                          QStringLiteral("기록을 불러오는 중 문제가 발생했습니다: %1").arg(e.message()));
            return QStringList();
        }
    });
    if (Prompts::current().exec_dialog(dialog) == QDialog::Accepted && dialog.chosen_date())
        emit day_picked(QDate::fromString(*dialog.chosen_date(), Qt::ISODate));
}

void ReviewActions::show_help_guide()
{
    HelpDialog dialog(ctx_.dialog_parent);
    Prompts::current().exec_dialog(dialog);
}

void ReviewActions::show_about()
{
    AboutDialog dialog(ctx_.dialog_parent);
    Prompts::current().exec_dialog(dialog);
}
