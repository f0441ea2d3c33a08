#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <optional>

class QListWidget;

// The days of a period on which one mood word was chosen, oldest first;
// Enter or a double-click on a day closes it with that day chosen.
class WordDaysDialog : public QDialog
{
    Q_OBJECT

public:
    WordDaysDialog(const QString& word, const QStringList& dates, QWidget* parent = nullptr);

    // The same list for the days of a span that hold a note ("3월 9일 주").
    struct SpanDays
    {
        QString span;
    };
    WordDaysDialog(const SpanDays& span, const QStringList& dates, QWidget* parent = nullptr);

    // The picked day as "yyyy-MM-dd", once the dialog was accepted.
    std::optional<QString> chosen_date() const { return chosen_; }
    QListWidget* day_list() const { return list_; }

private:
    WordDaysDialog(const QString& window_title, const QString& subject, const QString& list_name,
                   const QStringList& dates, QWidget* parent);

    QListWidget* list_ = nullptr;
    QStringList dates_;
    std::optional<QString> chosen_;
};
