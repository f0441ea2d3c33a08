#include "dialogs/mood_trend_view.h"

#include "dialogs/measured_sizes.h"
#include "uikit/mood_charts.h"
#include "uikit/spoken_text.h"

#include <QAccessible>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

const QColor FOCUS_RING(0x5D, 0x5C, 0x61);

QString rank_mark(int rank)
{
    switch (rank) {
    case 1:
        return QStringLiteral("🥇");
    case 2:
        return QStringLiteral("🥈");
    default:
        return QStringLiteral("🥉");
    }
}

bool opening_key(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
}

// A group's three most chosen words, in a box of its colour.
QFrame* top_words_box(const QString& title, const MoodCounts& words, const QString& name)
{
    auto* box = new QFrame;
    box->setObjectName(name);
    auto* layout = new QVBoxLayout(box);
    layout->setSpacing(4);
    // Emoji are decoded anew each time a label measures them: these texts
    // are measured once per process, as the ranked words' are.
    auto* heading = new MeasuredLabel(title);
    heading->setObjectName(QStringLiteral("trend_words_heading"));
    layout->addWidget(heading);
    if (words.isEmpty()) {
        auto* none = new QLabel(QStringLiteral("기록 없음"));
        none->setObjectName(QStringLiteral("trend_words_none"));
        layout->addWidget(none);
    }
    for (int i = 0; i < words.size(); ++i) {
        const auto& [word, count] = words.at(i);
        auto* row = new MeasuredLabel(QStringLiteral("%1 %2 %3회").arg(rank_mark(i + 1), word).arg(count));
        // Words come from the file as stored; markup in one is shown, not run.
        row->setTextFormat(Qt::PlainText);
        row->setObjectName(QStringLiteral("trend_word"));
        row->setAccessibleName(QStringLiteral("%1위 %2 %3회").arg(i + 1).arg(word).arg(count));
        layout->addWidget(row);
    }
    layout->addStretch(1);
    return box;
}

QTableWidget* figures_table(const MoodTrend& trend)
{
    // The same rows and columns as the text alternative, so that what is
    // read out and what is seen cannot differ.
    const QStringList lines = mood_trend_table_text(trend).split(QLatin1Char('\n'));
    QList<QStringList> rows;
    for (const QString& line : lines) {
        const QStringList cells = line.split(QLatin1Char('\t'));
        if (cells.size() == 4)
            rows << cells;
    }
    auto* table = new QTableWidget;
    table->setObjectName(QStringLiteral("trend_table"));
    table->setAccessibleName(QStringLiteral("감정 흐름 표"));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    if (rows.isEmpty())
        return table;
    table->setColumnCount(4);
    table->setHorizontalHeaderLabels(rows.first());
    table->setRowCount(int(rows.size()) - 1);
    for (int r = 1; r < rows.size(); ++r) {
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem(rows.at(r).at(c));
            if (c > 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(r - 1, c, item);
        }
    }
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    return table;
}

QString shown_day(const QDate& day)
{
    return QStringLiteral("%1년 %2월 %3일").arg(day.year()).arg(day.month()).arg(day.day());
}

} // namespace

QString trend_span_text(const MoodTrend& trend)
{
    QStringList parts;
    if (trend.first.isValid() && trend.last.isValid()) {
        if (trend.first == trend.last)
            parts << shown_day(trend.first);
        else if (trend.first.year() == trend.last.year())
            parts << QStringLiteral("%1 – %2월 %3일")
                         .arg(shown_day(trend.first))
                         .arg(trend.last.month())
                         .arg(trend.last.day());
        else
            parts << QStringLiteral("%1 – %2").arg(shown_day(trend.first), shown_day(trend.last));
    }
    parts << QStringLiteral("노트 %1개").arg(trend.notes);
    return parts.join(QStringLiteral(" · "));
}

// ---- TrendChart ----

TrendChart::TrendChart(MoodTrend trend, QWidget* parent)
    : QWidget(parent)
    , trend_(std::move(trend))
{
    setObjectName(QStringLiteral("trend_chart"));
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    const bool drawn = mood_trend_empty_text(trend_).isEmpty();
    setFocusPolicy(drawn ? Qt::StrongFocus : Qt::NoFocus);
    if (drawn)
        setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("감정 흐름 그래프"));
    setAccessibleDescription(mood_trend_table_text(trend_));
}

QSize TrendChart::sizeHint() const
{
    return {500, 240};
}

QSize TrendChart::minimumSizeHint() const
{
    return {260, 180};
}

QRectF TrendChart::chart_area() const
{
    return QRectF(rect()).adjusted(6, 6, -6, -4);
}

QRectF TrendChart::bucket_rect(int bucket) const
{
    return trend_bucket_rect(chart_area(), trend_, bucket, font());
}

void TrendChart::set_highlighted(int bucket)
{
    if (bucket < -1 || bucket >= trend_.buckets.size())
        bucket = -1;
    if (bucket == highlighted_)
        return;
    highlighted_ = bucket;
    update();
    // Screen readers hear the focused chart's name change as it moves.
    setAccessibleName(bucket < 0 ? QStringLiteral("감정 흐름 그래프")
                                 : QStringLiteral("감정 흐름 그래프, %1").arg(trend_bucket_description(trend_, bucket)));
    emit highlight_changed(bucket);
}

void TrendChart::say_highlighted(bool with_tooltip)
{
    if (!with_tooltip || highlighted_ < 0)
        return;
    const QRect column = bucket_rect(highlighted_).toAlignedRect();
    QToolTip::showText(mapToGlobal(column.center()), trend_bucket_description(trend_, highlighted_), this, column);
}

void TrendChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    paint_mood_trend(p, chart_area(), trend_, font(), highlighted_);
    if (hasFocus()) {
        p.setPen(QPen(FOCUS_RING, 1.5, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
}

void TrendChart::mouseMoveEvent(QMouseEvent* event)
{
    const int bucket = trend_bucket_at(chart_area(), trend_, event->position(), font());
    if (bucket != highlighted_) {
        set_highlighted(bucket);
        if (bucket < 0)
            QToolTip::hideText();
        else
            QToolTip::showText(event->globalPosition().toPoint(), trend_bucket_description(trend_, bucket), this,
                               bucket_rect(bucket).toAlignedRect());
    }
    QWidget::mouseMoveEvent(event);
}

void TrendChart::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const int bucket = trend_bucket_at(chart_area(), trend_, event->position(), font());
        if (bucket >= 0) {
            set_highlighted(bucket);
            emit bucket_opened(bucket);
            return;
        }
    }
    QWidget::mousePressEvent(event);
}

void TrendChart::leaveEvent(QEvent* event)
{
    // The keyboard's mark stays where the keys put it.
    if (!hasFocus())
        set_highlighted(-1);
    QWidget::leaveEvent(event);
}

void TrendChart::keyPressEvent(QKeyEvent* event)
{
    const int last = int(trend_.buckets.size()) - 1;
    if (last < 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int at = std::max(highlighted_, 0);
    int to = -2;
    switch (event->key()) {
    case Qt::Key_Left:
        to = std::max(at - 1, 0);
        break;
    case Qt::Key_Right:
        to = std::min(at + 1, last);
        break;
    case Qt::Key_Home:
        to = 0;
        break;
    case Qt::Key_End:
        to = last;
        break;
    case Qt::Key_PageUp:
        to = std::max(at - 7, 0);
        break;
    case Qt::Key_PageDown:
        to = std::min(at + 7, last);
        break;
    default:
        if (opening_key(event->key()) && highlighted_ >= 0) {
            emit bucket_opened(highlighted_);
            return;
        }
        QWidget::keyPressEvent(event);
        return;
    }
    set_highlighted(to);
    say_highlighted(true);
}

void TrendChart::focusInEvent(QFocusEvent* event)
{
    if (highlighted_ < 0 && !trend_.buckets.isEmpty()) {
        // The first step with a note: the one worth hearing first.
        int first = 0;
        for (int i = 0; i < trend_.buckets.size(); ++i) {
            if (trend_.buckets.at(i).notes > 0) {
                first = i;
                break;
            }
        }
        set_highlighted(first);
    }
    update();
    QWidget::focusInEvent(event);
}

void TrendChart::focusOutEvent(QFocusEvent* event)
{
    update();
    QWidget::focusOutEvent(event);
}

// ---- MoodCalendarView ----

MoodCalendarView::MoodCalendarView(int year, int month, QList<DayBalance> days, QWidget* parent)
    : QWidget(parent)
    , year_(year)
    , month_(month)
    , days_(std::move(days))
{
    setObjectName(QStringLiteral("mood_calendar"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("기분 달력"));
    setAccessibleDescription(mood_calendar_text(year_, month_, days_) + QLatin1Char('\n') + mood_legend_text());
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int MoodCalendarView::heightForWidth(int width) const
{
    // Days a little wider than high, as on a wall calendar.
    const qreal day_height = width / 7.0 * 0.62;
    return int(day_height * 7.7 + mood_legend_height(width - 12, font()) + 16);
}

QSize MoodCalendarView::sizeHint() const
{
    return {500, heightForWidth(500)};
}

QSize MoodCalendarView::minimumSizeHint() const
{
    return {260, heightForWidth(260)};
}

QRectF MoodCalendarView::legend_area() const
{
    const qreal height = mood_legend_height(width() - 12, font());
    return QRectF(6, this->height() - height - 4, width() - 12, height);
}

QRectF MoodCalendarView::calendar_area() const
{
    return QRectF(6, 4, width() - 12, legend_area().top() - 10);
}

QRectF MoodCalendarView::day_rect(const QDate& day) const
{
    return mood_calendar_day_rect(calendar_area(), year_, month_, day);
}

bool MoodCalendarView::has_note(const QDate& day) const
{
    return std::any_of(days_.cbegin(), days_.cend(), [&](const DayBalance& d) { return d.date == day; });
}

QString MoodCalendarView::day_description(const QDate& day) const
{
    for (const DayBalance& d : days_) {
        if (d.date == day)
            return QStringLiteral("%1월 %2일: 기운이 떨어질 때 %3개, 기운이 차오를 때 %4개")
                .arg(day.month())
                .arg(day.day())
                .arg(d.falling)
                .arg(d.rising);
    }
    return QStringLiteral("%1월 %2일: 기록 없음").arg(day.month()).arg(day.day());
}

void MoodCalendarView::focus_day(const QDate& day)
{
    if (!day.isValid() || day.year() != year_ || day.month() != month_)
        return;
    focused_ = day;
    setAccessibleName(QStringLiteral("기분 달력, %1").arg(day_description(day)));
    update();
}

void MoodCalendarView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    paint_mood_calendar(p, calendar_area(), year_, month_, days_, font());
    paint_mood_legend(p, legend_area(), font());
    if (hasFocus() && focused_.isValid()) {
        p.setPen(QPen(FOCUS_RING, 2, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(day_rect(focused_).adjusted(1, 1, -1, -1), 5, 5);
    }
}

void MoodCalendarView::mouseMoveEvent(QMouseEvent* event)
{
    const QDate day = mood_calendar_day_at(calendar_area(), year_, month_, event->position());
    setCursor(has_note(day) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (day.isValid())
        QToolTip::showText(event->globalPosition().toPoint(), day_description(day), this, day_rect(day).toAlignedRect());
    else
        QToolTip::hideText();
    QWidget::mouseMoveEvent(event);
}

void MoodCalendarView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const QDate day = mood_calendar_day_at(calendar_area(), year_, month_, event->position());
        if (day.isValid()) {
            focus_day(day);
            if (has_note(day)) {
                emit day_opened(day);
                return;
            }
        }
    }
    QWidget::mousePressEvent(event);
}

void MoodCalendarView::keyPressEvent(QKeyEvent* event)
{
    const QDate at = focused_.isValid() ? focused_ : QDate(year_, month_, 1);
    int step = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        step = -1;
        break;
    case Qt::Key_Right:
        step = 1;
        break;
    case Qt::Key_Up:
        step = -7;
        break;
    case Qt::Key_Down:
        step = 7;
        break;
    default:
        if (opening_key(event->key()) && has_note(at)) {
            emit day_opened(at);
            return;
        }
        QWidget::keyPressEvent(event);
        return;
    }
    const QDate to = at.addDays(step);
    if (to.year() == year_ && to.month() == month_) {
        focus_day(to);
        QToolTip::showText(mapToGlobal(day_rect(to).center().toPoint()), day_description(to), this,
                           day_rect(to).toAlignedRect());
    }
}

void MoodCalendarView::focusInEvent(QFocusEvent* event)
{
    if (!focused_.isValid())
        focus_day(days_.isEmpty() ? QDate(year_, month_, 1) : days_.first().date);
    update();
    QWidget::focusInEvent(event);
}

void MoodCalendarView::focusOutEvent(QFocusEvent* event)
{
    update();
    QWidget::focusOutEvent(event);
}

// ---- MoodTrendView ----

MoodTrendView::MoodTrendView(MoodTrend trend, std::optional<MonthDays> month, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("trend_view"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    auto* span = new QLabel(trend_span_text(trend));
    span->setObjectName(QStringLiteral("trend_span"));
    span->setAlignment(Qt::AlignCenter);
    layout->addWidget(span);

    auto* totals = new MeasuredLabel(QStringLiteral("😟 기운이 떨어질 때 %1개 · 😀 기운이 차오를 때 %2개")
                                  .arg(trend.falling_total)
                                  .arg(trend.rising_total));
    totals->setObjectName(QStringLiteral("trend_totals"));
    totals->setAlignment(Qt::AlignCenter);
    layout->addWidget(totals);

    const bool drawn = mood_trend_empty_text(trend).isEmpty();
    chart_ = new TrendChart(trend);
    chart_or_table_ = new QStackedWidget;
    chart_or_table_->setObjectName(QStringLiteral("trend_chart_or_table"));
    chart_or_table_->addWidget(chart_);
    layout->addWidget(chart_or_table_);

    auto* under_chart = new QHBoxLayout;
    figures_ = new QLabel(drawn ? QStringLiteral("막대를 가리키거나 ← → 키로 옮기면 그 숫자를 알려 줘요.") : QString());
    figures_->setObjectName(QStringLiteral("trend_figures"));
    figures_->setWordWrap(true);
    under_chart->addWidget(figures_, 1);
    table_toggle_ = new QPushButton(QStringLiteral("표로 보기"));
    table_toggle_->setObjectName(QStringLiteral("trend_table_toggle"));
    table_toggle_->setCheckable(true);
    table_toggle_->setAutoDefault(false);
    table_toggle_->setAccessibleDescription(QStringLiteral("그래프의 숫자를 표로 보여 줍니다"));
    under_chart->addWidget(table_toggle_, 0, Qt::AlignTop);
    // Without a chart its sentence is all there is to read.
    table_toggle_->setVisible(drawn);
    layout->addLayout(under_chart);
    connect(table_toggle_, &QPushButton::toggled, this, [this](bool as_table) {
        // Made when first asked for: ten years by month are 120 rows.
        if (as_table && !table_) {
            table_ = figures_table(chart_->trend());
            chart_or_table_->addWidget(table_);
        }
        chart_or_table_->setCurrentIndex(as_table ? 1 : 0);
        // The line speaks of the bars; the table holds every figure itself.
        figures_->setVisible(!as_table);
        table_toggle_->setText(as_table ? QStringLiteral("그래프로 보기") : QStringLiteral("표로 보기"));
    });
    connect(chart_, &TrendChart::highlight_changed, this, [this](int bucket) {
        if (bucket >= 0)
            figures_->setText(trend_bucket_description(chart_->trend(), bucket));
    });
    connect(chart_, &TrendChart::bucket_opened, this, &MoodTrendView::bucket_opened);

    auto* words = new QHBoxLayout;
    words->setSpacing(10);
    words->addWidget(top_words_box(QStringLiteral("😟 기운이 떨어질 때"), trend.top_falling,
                                   QStringLiteral("trend_low_words")),
                     1);
    words->addWidget(top_words_box(QStringLiteral("😀 기운이 차오를 때"), trend.top_rising,
                                   QStringLiteral("trend_high_words")),
                     1);
    layout->addLayout(words);

    if (month) {
        auto* heading = new MeasuredLabel(QStringLiteral("🗓️ 기분 달력"));
        heading->setObjectName(QStringLiteral("trend_calendar_heading"));
        layout->addWidget(heading);
        calendar_ = new MoodCalendarView(month->year, month->month, std::move(month->days));
        layout->addWidget(calendar_);
        connect(calendar_, &MoodCalendarView::day_opened, this, &MoodTrendView::day_opened);
    }
    layout->addStretch(1);
    name_decorated_texts(this);
}
