#pragma once

#include "store/note_records.h"
#include "store/period.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QGroupBox;

// The heading of the mood statistics over `period`: "📊 2026년 12월 감정 통계".
QString statistics_title(const Period& period);

// How often each mood word was chosen over a period: one box per vocabulary,
// most frequent first, medals for the first three.
class StatisticsDialog : public QDialog
{
    Q_OBJECT

public:
    StatisticsDialog(const QString& title_str, MoodCounts low_stats, MoodCounts high_stats,
                     QWidget* parent = nullptr);

    QGroupBox* create_stat_box(const QString& title_text, MoodCounts stats, const QString& style_name);

    // Lets a word's row be opened (click, or Enter on it) to list the days of
    // the period on which that word was chosen, as `days_of_word` gives them;
    // a day picked there closes the statistics with that date chosen.
    void set_word_days(std::function<QStringList(const QString& word)> days_of_word);
    // The day picked from a word's list, once the dialog was accepted.
    std::optional<QString> chosen_date() const { return chosen_date_; }
    // Lists the days of `word`, as a click on its row does.
    void open_word_days(const QString& word);

signals:
    void date_chosen(const QString& date);

private:
    std::function<QStringList(const QString&)> days_of_word_;
    std::optional<QString> chosen_date_;
};
