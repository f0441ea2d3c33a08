#pragma once

#include <QDate>
#include <QString>

#include <optional>

class QWidget;

// Statistics and export both cover a period around the form's date: checks
// that a user is selected and asks which period; none when either fails.
std::optional<QString> choose_period(QWidget* parent, std::optional<qint64> user_id, const QDate& date,
                                     const QString& title);
