// The main window's ways of looking back: calendar, statistics, guide, about.
#include "app/doran_diary_app.h"

#include "dialogs/about_dialog.h"
#include "dialogs/calendar_dialog.h"
#include "dialogs/help_dialog.h"
#include "dialogs/period_selection_dialog.h"
#include "uikit/prompts.h"
#include "dialogs/statistics_dialog.h"

#include <QDateEdit>

void DoranDiaryApp::open_calendar_popup()
{
    if (!current_user_id) {
        ask::warning(this, QStringLiteral("알림"), QStringLiteral("먼저 노트 사용자를 선택해주세요."));
        return;
    }
    try {
        CalendarDialog dialog(db, *current_user_id, this);
        // A day the form cannot hold would otherwise be moved silently to
        // the nearest one it can, and the wrong note would be shown.
        dialog.calendar->setDateRange(hidden_date->minimumDate(), hidden_date->maximumDate());
        if (Prompts::current().exec_dialog(dialog) != QDialog::Accepted || !dialog.selected_date)
            return;
        hidden_date->setDate(*dialog.selected_date);
        update_date_btn_text();
        load_data();
    } catch (const StoreError& e) {
        ask::critical(this, QStringLiteral("오류"),
                      QStringLiteral("기록을 불러오는 중 문제가 발생했습니다: %1").arg(e.message()));
    }
}

std::optional<QString> DoranDiaryApp::choose_period(const QString& title)
{
    // Id 0 belongs to no user this program made: only another tool writes it.
    if (!current_user_id || *current_user_id == 0) {
        ask::warning(this, QStringLiteral("알림"), QStringLiteral("사용자를 먼저 선택해주세요."));
        return std::nullopt;
    }
    PeriodSelectionDialog period(hidden_date->date(), this, title);
    if (Prompts::current().exec_dialog(period) != QDialog::Accepted)
        return std::nullopt;
    return period.selected_mode;
}

void DoranDiaryApp::show_statistics()
{
    const std::optional<QString> chosen = choose_period(QStringLiteral("통계 기간 선택"));
    if (!chosen)
        return;
    const Period period = Period::from_mode(*chosen, hidden_date->date());

    QPair<MoodCounts, MoodCounts> stats;
    try {
        stats = db.get_mood_statistics_filtered(*current_user_id, period);
    } catch (const StoreError& e) {
        ask::critical(this, QStringLiteral("오류"),
                      QStringLiteral("통계를 불러오는 중 문제가 발생했습니다: %1").arg(e.message()));
        return;
    }
    StatisticsDialog dialog(period.statistics_title(), std::move(stats.first),
                            std::move(stats.second), this);
    Prompts::current().exec_dialog(dialog);
}

void DoranDiaryApp::show_help_guide()
{
    HelpDialog dialog(this);
    Prompts::current().exec_dialog(dialog);
}

void DoranDiaryApp::show_about()
{
    AboutDialog dialog(this);
    Prompts::current().exec_dialog(dialog);
}
