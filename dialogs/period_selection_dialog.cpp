/*
 * Offers four exclusive periods as radio buttons and, on request, a box for a summary page. While
 * the dialog is open the widgets hold the choice; on_accept translates them into selected_mode and
 * summary_page_chosen just before closing. Until the user clicks the summary box, its tick follows
 * the chosen period. Cancelling skips on_accept, so the fields keep their defaults and the caller
 * must check the dialog's result before using them.
 */
#include "dialogs/period_selection_dialog.h"

#include "dialogs/paper_dialog.h"
#include "uikit/spoken_text.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

PeriodSelectionDialog::PeriodSelectionDialog(const QDate& current_date, QWidget* parent,
                                             const QString& title, bool offer_summary_page)
    : QDialog(parent)
{
    // The summary page's box takes a line of its own.
    const QSize designed(350, offer_summary_page ? 320 : 280);
    QVBoxLayout* layout = paper_dialog_body(*this, title, {designed, std::nullopt, true});
    auto* heading = new QLabel(QStringLiteral("📅 원하시는 기간을 선택해주세요"));
    heading->setObjectName(QStringLiteral("period_heading"));
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);

    bg = new QButtonGroup(this);
    // Adds one option both to the layout, which places it, and to the group, which keeps the
    // options exclusive and reports their changes.
    auto add_radio = [&](const QString& label) {
        auto* radio = new QRadioButton(label);
        layout->addWidget(radio);
        bg->addButton(radio);
        return radio;
    };
    r_date = add_radio(QStringLiteral("선택된 날짜 (%1)").arg(current_date.toString(QStringLiteral("yyyy-MM-dd"))));
    r_month = add_radio(QStringLiteral("선택된 월 (%1) 전체").arg(current_date.toString(QStringLiteral("yyyy년 MM월"))));
    r_year = add_radio(QStringLiteral("선택된 연도 (%1) 전체").arg(current_date.toString(QStringLiteral("yyyy년"))));
    r_all = add_radio(QStringLiteral("모든 기간 (전체 기록)"));
    // Agrees with the default of selected_mode. It is set before the group's signal is connected
    // below, so the summary box has to start ticked by itself.
    r_month->setChecked(true);
    // The keyboard starts where the choice is, not on the first option.
    r_month->setFocus();

    if (offer_summary_page) {
        layout->addSpacing(6);
        summary_page = new QCheckBox(QStringLiteral("요약 페이지 넣기"));
        summary_page->setObjectName(QStringLiteral("period_summary_page"));
        summary_page->setChecked(true);
        layout->addWidget(summary_page);
        // A summary sums up a stretch of days: it is offered ticked for a
        // month or longer, not for the one page of a day, until the user
        // decides for themselves.
        connect(summary_page, &QCheckBox::clicked, this, [this] { summary_page_touched_ = true; });
        // A change of period fires this twice, for the button going off and the one coming on.
        // Asking r_date instead of using the arguments gives the right end state: month to day
        // clears the box, day to year ticks it again. setChecked does not emit clicked, so this
        // update does not count as the user's own choice.
        connect(bg, &QButtonGroup::buttonToggled, this, [this](QAbstractButton*, bool) {
            if (!summary_page_touched_)
                summary_page->setChecked(!r_date->isChecked());
        });
    }

    layout->addSpacing(15);

    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("확인"));
    ok->setObjectName(QStringLiteral("period_ok"));
    connect(ok, &QPushButton::clicked, this, &PeriodSelectionDialog::on_accept);
    auto* cancel = new QPushButton(QStringLiteral("취소"));
    cancel->setObjectName(QStringLiteral("period_cancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    name_decorated_texts(this);
}

// Reads the exclusive options in turn; the last branch stands for r_all. The results must be
// stored before accept, because that is what tells the caller they are ready.
void PeriodSelectionDialog::on_accept()
{
    if (r_date->isChecked())
        selected_mode = QStringLiteral("date");
    else if (r_month->isChecked())
        selected_mode = QStringLiteral("month");
    else if (r_year->isChecked())
        selected_mode = QStringLiteral("year");
    else
        selected_mode = QStringLiteral("all");
    // The pointer is null when the box was not offered, which gives false.
    summary_page_chosen = summary_page && summary_page->isChecked();
    accept();
}
