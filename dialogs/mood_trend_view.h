#pragma once

#include "store/mood_trend.h"

#include <QDate>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTableWidget;

// The bars of a trend, as a widget one can point at and walk with the keys:
// hovering or the arrow keys mark a step and say its figures (tooltip,
// accessible name); a click, Enter or Space opens it.
class TrendChart : public QWidget
{
    Q_OBJECT

public:
    explicit TrendChart(MoodTrend trend, QWidget* parent = nullptr);

    const MoodTrend& trend() const { return trend_; }
    int highlighted() const { return highlighted_; }
    void set_highlighted(int bucket);
    // Where a step is drawn, in the widget's coordinates.
    QRectF bucket_rect(int bucket) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void highlight_changed(int bucket);
    void bucket_opened(int bucket);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QRectF chart_area() const;
    void say_highlighted(bool with_tooltip);

    MoodTrend trend_;
    int highlighted_ = -1;
};

// A month's days tinted by their mood words, with the legend below; a day
// with a note opens by a click, or by Enter once the arrow keys reach it.
class MoodCalendarView : public QWidget
{
    Q_OBJECT

public:
    MoodCalendarView(int year, int month, QList<DayBalance> days, QWidget* parent = nullptr);

    QDate focused_day() const { return focused_; }
    // Where a day is drawn, in the widget's coordinates.
    QRectF day_rect(const QDate& day) const;
    bool has_note(const QDate& day) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void day_opened(const QDate& day);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QRectF calendar_area() const;
    QRectF legend_area() const;
    QString day_description(const QDate& day) const;
    void focus_day(const QDate& day);

    int year_;
    int month_;
    QList<DayBalance> days_;
    QDate focused_;
};

// The trend view of the statistics window: the period's totals, the chart
// (or its figures as a table), the three most chosen words of each group and,
// for a month, the mood calendar.
class MoodTrendView : public QWidget
{
    Q_OBJECT

public:
    struct MonthDays
    {
        int year = 0;
        int month = 0;
        QList<DayBalance> days;
    };
    // `month` only for a month period: then the calendar shows.
    MoodTrendView(MoodTrend trend, std::optional<MonthDays> month, QWidget* parent = nullptr);

    TrendChart* chart() const { return chart_; }
    MoodCalendarView* calendar() const { return calendar_; }
    // The figures as a table, once "표로 보기" was first pressed; null before.
    QTableWidget* table() const { return table_; }
    QPushButton* table_toggle() const { return table_toggle_; }
    // The line under the chart that says the marked step's figures.
    QLabel* figures_line() const { return figures_; }

signals:
    void bucket_opened(int bucket);
    void day_opened(const QDate& day);

private:
    TrendChart* chart_ = nullptr;
    MoodCalendarView* calendar_ = nullptr;
    QTableWidget* table_ = nullptr;
    QPushButton* table_toggle_ = nullptr;
    QStackedWidget* chart_or_table_ = nullptr;
    QLabel* figures_ = nullptr;
};

// The heading line of a trend: its days and what they hold,
// "2026년 3월 1일 – 3월 31일 · 노트 12개".
QString trend_span_text(const MoodTrend& trend);
