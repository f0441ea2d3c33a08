#include "app/find_actions.h"

#include "app/name_lists.h"
#include "dialogs/search_dialog.h"
#include "store/database_manager.h"
#include "store/store_error.h"
#include "uikit/prompts.h"

#include <QProgressDialog>
#include <QPushButton>
#include <QWidget>

namespace {

// Building the index of a decade of notes takes seconds; a small diary's is
// done before a dialog would be worth showing.
constexpr int INDEX_PROGRESS_DELAY_MS = 500;

} // namespace

FindActions::FindActions(const ActionContext& context)
    : QObject(context.dialog_parent)
    , ctx_(context)
    , search_(context.db)
    , this_day_(new QPushButton)
{
    setObjectName(QStringLiteral("find_actions"));
    this_day_->setObjectName(QStringLiteral("this_day_btn"));
    this_day_->setProperty("class", QStringLiteral("ThisDayLine"));
    this_day_->setFlat(true);
    this_day_->setCursor(Qt::PointingHandCursor);
    this_day_->hide();
    connect(this_day_, &QPushButton::clicked, this, &FindActions::open_earlier_year);
}

void FindActions::prepare_index(bool thorough)
{
    try {
        if (!search_.needs_index_build(thorough))
            return;
        QProgressDialog progress(QStringLiteral("🔎 기록 찾기를 준비하는 중이에요…"), QString(), 0, 0,
                                 ctx_.dialog_parent);
        progress.setWindowTitle(QStringLiteral("기록 찾기"));
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(INDEX_PROGRESS_DELAY_MS);
        progress.setAutoClose(false);
        search_.build_search_index([&progress](int done, int total) {
            progress.setMaximum(total);
            progress.setValue(done);
        });
    } catch (const StoreError&) {
        // The build left the file as it was, and search scans the notes
        // instead: slower, never wrong. The next opening tries again.
    }
}

void FindActions::open_search()
{
    // Searches answer only from an index that FTS5 has found whole; one
    // found damaged is built anew here, where its progress can be shown.
    prepare_index(true);
    SearchDialog dialog(search_, ctx_.names.current_user_id(), ctx_.names.current_user_name(),
                        ctx_.dialog_parent);
    if (Prompts::current().exec_dialog(dialog) != QDialog::Accepted)
        return;
    if (const std::optional<SearchDialog::Choice> choice = dialog.chosen())
        emit note_chosen(choice->user_id, QDate::fromString(choice->date, Qt::ISODate));
}

void FindActions::show_this_day(std::optional<qint64> user, const QDate& date)
{
    earlier_user_.reset();
    earlier_date_ = QDate();
    if (user && date.isValid()) {
        try {
            const QList<QDate> earlier = ctx_.db.earlier_years_same_day(*user, date);
            if (!earlier.isEmpty()) {
                earlier_user_ = user;
                earlier_date_ = earlier.first();
            }
        } catch (const StoreError&) {
            // Only a pointer to another note: the form's own note is read
            // (and its failure reported) apart from it.
        }
    }
    if (!earlier_user_ || !earlier_date_.isValid()) {
        this_day_->hide();
        return;
    }
    const int years = date.year() - earlier_date_.year();
    this_day_->setText(QStringLiteral("📖 %1년 전 오늘의 기록이 있어요").arg(years));
    this_day_->setAccessibleName(QStringLiteral("%1년 전 오늘의 기록 열기").arg(years));
    this_day_->show();
}

void FindActions::open_earlier_year()
{
    if (earlier_user_ && earlier_date_.isValid())
        emit note_chosen(*earlier_user_, earlier_date_);
}
