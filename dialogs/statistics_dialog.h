#pragma once

#include "store/note_records.h"
#include "store/period.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class DatabaseManager;
class MoodTrendView;
class QGroupBox;
class QScrollArea;
class QTabBar;
class QVBoxLayout;

// The heading of the mood statistics over `period`: "📊 2026년 12월 감정 통계".
QString statistics_title(const Period& period);

// How often each mood word was chosen over a period: one box per vocabulary,
// most frequent first, medals for the first three. With a trend, a second
// view "📈 흐름" shows the course of the period's words.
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

    // Adds the view "📈 흐름" of the user's notes over `period`, read from
    // `db` (which must outlive the dialog) when it is first shown. Its steps
    // open the days behind them and its calendar's days their note, as a
    // word's days do.
    void set_trend(DatabaseManager& db, qint64 user_id, const Period& period);
    // Switches between the ranked words and the trend.
    void show_ranking();
    void show_trend();
    // The switch between the views; null without a trend.
    QTabBar* view_switch() const { return view_switch_; }
    // The trend view once it was first shown; null before.
    MoodTrendView* trend_view() const { return trend_view_; }
    // Lists the days with a note of a step of the trend, as a click on it does.
    void open_bucket_days(int bucket);
    // Closes the statistics with `day` chosen, as a day picked from a list does.
    void choose_day(const QString& day);

signals:
    void date_chosen(const QString& date);

private:
    void build_trend_view();

    std::function<QStringList(const QString&)> days_of_word_;
    std::optional<QString> chosen_date_;

    QVBoxLayout* layout_ = nullptr;
    QScrollArea* ranking_ = nullptr;
    QTabBar* view_switch_ = nullptr;
    QScrollArea* trend_scroll_ = nullptr;
    MoodTrendView* trend_view_ = nullptr;
    DatabaseManager* db_ = nullptr;
    qint64 user_id_ = 0;
    std::optional<Period> period_;
};
