#pragma once

#include <QDate>
#include <QDialog>
#include <QString>

class QButtonGroup;
class QRadioButton;

// Asks which period ("date", "month", "year" or "all") a statistics view or
// an export should cover, around a reference date.
class PeriodSelectionDialog : public QDialog
{
    Q_OBJECT

public:
    PeriodSelectionDialog(const QDate& current_date, QWidget* parent = nullptr,
                          const QString& title = QStringLiteral("기간 선택"));

    void on_accept();

    QString selected_mode = QStringLiteral("month");
    QRadioButton* r_date = nullptr;
    QRadioButton* r_month = nullptr;
    QRadioButton* r_year = nullptr;
    QRadioButton* r_all = nullptr;
    QButtonGroup* bg = nullptr;
};
