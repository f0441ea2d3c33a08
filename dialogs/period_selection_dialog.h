#pragma once

#include <QDate>
#include <QDialog>
#include <QString>

class QButtonGroup;
class QCheckBox;
class QRadioButton;

// Asks which period ("date", "month", "year" or "all") a statistics view or
// an export should cover, around a reference date. An export is also asked
// whether its PDF begins with a summary page.
class PeriodSelectionDialog : public QDialog
{
    Q_OBJECT

public:
    PeriodSelectionDialog(const QDate& current_date, QWidget* parent = nullptr,
                          const QString& title = QStringLiteral("기간 선택"), bool offer_summary_page = false);

    void on_accept();

    QString selected_mode = QStringLiteral("month");
    // What the summary page's box said when the dialog was accepted; false
    // when it was not offered.
    bool summary_page_chosen = false;
    QRadioButton* r_date = nullptr;
    QRadioButton* r_month = nullptr;
    QRadioButton* r_year = nullptr;
    QRadioButton* r_all = nullptr;
    QButtonGroup* bg = nullptr;
    // Only when offered.
    QCheckBox* summary_page = nullptr;

private:
    // Set once the user ticks or clears the box: from then on it keeps
    // their choice whatever period they pick.
    bool summary_page_touched_ = false;
};
