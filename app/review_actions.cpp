#include "app/review_actions.h"

#include "app/name_lists.h"
#include "app/note_form.h"
#include "app/period_choice.h"
#include "dialogs/about_dialog.h"
#include "dialogs/calendar_dialog.h"
#include "dialogs/help_dialog.h"
#include "dialogs/statistics_dialog.h"
#include "store/database_manager.h"
#include "uikit/prompts.h"

namespace {

QString statistics_title(const QString& mode, const QDate& date)
{
    if (mode == QLatin1String("date"))
        return QStringLiteral("📊 %1 감정 통계").arg(date.toString(QStringLiteral("yyyy-MM-dd")));
    if (mode == QLatin1String("month"))
        return QStringLiteral("📊 %1년 %2월 감정 통계")
            .arg(date.year())
            .arg(date.month(), 2, 10, QLatin1Char('0'));
    if (mode == QLatin1String("year"))
        return QStringLiteral("📊 %1년 전체 감정 통계").arg(date.year());
    return QStringLiteral("📊 전체 기간 감정 통계");
}

} // namespace

ReviewActions::ReviewActions(DatabaseManager& db, const NameLists& names, const NoteForm& form,
                             QWidget* dialog_parent)
    : QObject(dialog_parent)
    , db_(db)
    , names_(names)
    , form_(form)
    , dialog_parent_(dialog_parent)
{
    setObjectName(QStringLiteral("review_actions"));
}

void ReviewActions::open_calendar()
{
    const std::optional<qint64> user = names_.current_user_id();
    if (!user) {
        ask::warning(dialog_parent_, QStringLiteral("알림"), QStringLiteral("먼저 노트 사용자를 선택해주세요."));
        return;
    }
    try {
        CalendarDialog dialog(db_, *user, dialog_parent_);
        // A day the form cannot hold would otherwise be moved silently to
        // the nearest one it can, and the wrong note would be shown.
        dialog.calendar->setDateRange(NoteForm::earliest_date(), NoteForm::latest_date());
        if (Prompts::current().exec_dialog(dialog) != QDialog::Accepted || !dialog.selected_date)
            return;
        emit day_picked(*dialog.selected_date);
    } catch (const StoreError& e) {
        ask::critical(dialog_parent_, QStringLiteral("오류"),
                      QStringLiteral("기록을 불러오는 중 문제가 발생했습니다: %1").arg(e.message()));
    }
}

void ReviewActions::show_statistics()
{
    const std::optional<qint64> user = names_.current_user_id();
    const QDate date = form_.date();
    const std::optional<QString> mode = choose_period(dialog_parent_, user, date, QStringLiteral("통계 기간 선택"));
    if (!mode)
        return;

    QPair<MoodCounts, MoodCounts> stats;
    try {
        stats = db_.get_mood_statistics_filtered(*user, *mode, date.year(), date.month(),
                                                 date.toString(QStringLiteral("yyyy-MM-dd")));
    } catch (const StoreError& e) {
        ask::critical(dialog_parent_, QStringLiteral("오류"),
                      QStringLiteral("통계를 불러오는 중 문제가 발생했습니다: %1").arg(e.message()));
        return;
    }
    StatisticsDialog dialog(statistics_title(*mode, date), std::move(stats.first), std::move(stats.second),
                            dialog_parent_);
    Prompts::current().exec_dialog(dialog);
}

void ReviewActions::show_help_guide()
{
    HelpDialog dialog(dialog_parent_);
    Prompts::current().exec_dialog(dialog);
}

void ReviewActions::show_about()
{
    AboutDialog dialog(dialog_parent_);
    Prompts::current().exec_dialog(dialog);
}
