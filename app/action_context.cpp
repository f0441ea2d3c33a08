/*
 * Asks which period around a date to cover once a user is known to be selected; a missing user and
 * a cancelled dialog both come back as none.
 */
#include "app/action_context.h"

#include "dialogs/period_selection_dialog.h"
#include "uikit/prompts.h"

std::optional<QString> choose_period(QWidget* parent, std::optional<qint64> user_id, const QDate& date,
                                     const QString& title, bool* summary_page)
{
    // Id 0 belongs to no user this program made: only another tool writes it.
    if (!user_id || *user_id == 0) {
        ask::warning(parent, QStringLiteral("알림"), QStringLiteral("사용자를 먼저 선택해주세요."));
        return std::nullopt;
    }
    PeriodSelectionDialog period(date, parent, title, summary_page != nullptr);
    if (Prompts::current().exec_dialog(period) != QDialog::Accepted)
        return std::nullopt;
    // Written only after the dialog was accepted: a cancelled choice leaves the caller's value
    // untouched.
    if (summary_page)
        *summary_page = period.summary_page_chosen;
    return period.selected_mode;
}
