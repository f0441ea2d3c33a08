#include "dialogs/calendar_dialog.h"

#include "dialogs/calendar_day_names.h"
#include "store/database_manager.h"
#include "uikit/screen_fit.h"
#include "uikit/resource_text.h"
#include "uikit/spoken_text.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The header names the month the Korean way, "2026년 12월": the year first and
// with its unit. The calendar lays out the month before the year and writes
// the year as a bare number, whatever its locale.
void put_year_first(QCalendarWidget& calendar)
{
    auto* bar = calendar.findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"));
    auto* month = calendar.findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
    auto* year = calendar.findChild<QToolButton*>(QStringLiteral("qt_calendar_yearbutton"));
    auto* year_edit = calendar.findChild<QSpinBox*>(QStringLiteral("qt_calendar_yearedit"));
    auto* layout = bar ? qobject_cast<QBoxLayout*>(bar->layout()) : nullptr;
    if (!layout || !month || !year || !year_edit)
        return;
    layout->removeWidget(year);
    layout->insertWidget(layout->indexOf(month), year);
    // The year button shows what its spin box shows, on every page.
    year_edit->setSuffix(QStringLiteral("년"));
    year->setText(year_edit->text());
}

} // namespace

MarkedCalendar::MarkedCalendar(CalendarDialog* owner, QWidget* parent)
    : QCalendarWidget(parent)
    , owner_(owner)
{
}

void MarkedCalendar::paint_plain_cell(QPainter* painter, const QRect& rect, QDate date) const
{
    QCalendarWidget::paintCell(painter, rect, date);
}

QTableView* MarkedCalendar::day_grid() const
{
    return findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
}

QDate MarkedCalendar::date_of_cell(int row, int column) const
{
    // Row 0 holds the weekday names. A month whose 1st falls on the first
    // column starts on the second week row, so that the page always shows
    // some days of the month before.
    if (row < 1 || column < 0 || column > 6)
        return {};
    const QDate first(yearShown(), monthShown(), 1);
    int days_before = (first.dayOfWeek() - firstDayOfWeek() + 7) % 7;
    if (days_before == 0)
        days_before = 7;
    const QDate date = first.addDays(7 * (row - 1) + column - days_before);
    // Never name a day other than the one the cell shows.
    const QTableView* grid = day_grid();
    if (!grid || grid->model()->index(row, column).data().toInt() != date.day())
        return {};
    return date;
}

QString MarkedCalendar::spoken_day(QDate date) const
{
    if (!date.isValid())
        return {};
    const QString day = locale().toString(date, QStringLiteral("yyyy년 M월 d일 dddd"));
    if (!owner_->marked_dates.contains(date))
        return day;
    return day + QStringLiteral(", 기록 있음");
}

void MarkedCalendar::paintCell(QPainter* painter, const QRect& rect, QDate date) const
{
    owner_->paint_cell_highlight(painter, rect, date);
}

CalendarDialog::CalendarDialog(DatabaseManager& db, qint64 user_id, QWidget* parent)
    : QDialog(parent)
    , db(db)
    , user_id(user_id)
{
    setWindowTitle(QStringLiteral("기록 확인하기"));
    fit_to_screen(*this, {QSize(400, 350), std::nullopt, true});
    setStyleSheet(resource_text(QStringLiteral("calendar.qss")));
    install_calendar_day_names();

    QVBoxLayout* layout = scrolling_content(*this);
    auto* hint = new QLabel(QStringLiteral("📝 기록이 있는 날은 동그라미로 표시돼요!"), layout->parentWidget());
    hint->setAlignment(Qt::AlignCenter);
    hint->setObjectName(QStringLiteral("calendar_hint"));
    layout->addWidget(hint);

    // Made inside the window it belongs to, so that its many parts take the
    // window's style sheet as they are made; moved in afterwards, every part
    // would be restyled and its arrow icons decoded again.
    calendar = new MarkedCalendar(this, layout->parentWidget());
    // Month and weekday names in Korean, like every other text of the
    // program, whatever language the computer itself is set to.
    calendar->setLocale(QLocale(QLocale::Korean, QLocale::SouthKorea));
    // The new first day of the week moves every day to another cell, but the
    // highlight of today would stay in its old cell without this.
    calendar->setSelectedDate(calendar->selectedDate());
    put_year_first(*calendar);
    calendar->setGridVisible(true);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // A click on a day picks it, and so does Enter (the calendar's activated
    // signal) or Space on the selected day; the arrows only move through the
    // days, so that a keyboard user can look before choosing.
    connect(calendar, &QCalendarWidget::clicked, this, &CalendarDialog::on_date_clicked);
    connect(calendar, &QCalendarWidget::activated, this, &CalendarDialog::on_date_clicked);
    if (QTableView* grid = calendar->day_grid())
        grid->installEventFilter(this);
    layout->addWidget(calendar);

    calendar->setAccessibleName(QStringLiteral("기록 확인 달력"));
    calendar->setAccessibleDescription(QStringLiteral("날짜를 누르면 그 날의 기록을 엽니다."));
    if (QTableView* grid = calendar->day_grid())
        grid->setAccessibleName(QStringLiteral("날짜"));
    // The calendar's own names for its arrows are in English.
    const struct
    {
        const char* object_name;
        QString name;
    } arrows[] = {{"qt_calendar_prevmonth", QStringLiteral("이전 달")},
                  {"qt_calendar_nextmonth", QStringLiteral("다음 달")}};
    for (const auto& arrow : arrows) {
        if (auto* btn = calendar->findChild<QToolButton*>(QLatin1String(arrow.object_name)))
            btn->setAccessibleName(arrow.name);
    }
    name_decorated_texts(this);

    const QList<QDate> dates = db.get_dates_with_notes(user_id);
    marked_dates = QSet<QDate>(dates.cbegin(), dates.cend());
}

void CalendarDialog::paint_cell_highlight(QPainter* painter, const QRect& rect, QDate date) const
{
    calendar->paint_plain_cell(painter, rect, date);
    if (!marked_dates.contains(date))
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setBrush(QColor(255, 154, 162, 100));
    painter->setPen(Qt::NoPen);
    const qreal radius = qMin(rect.width(), rect.height()) / 2.5;
    painter->drawEllipse(QRectF(rect).center(), radius, radius);
    painter->restore();
}

void CalendarDialog::on_date_clicked(QDate date)
{
    selected_date = date;
    accept();
}

bool CalendarDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched == calendar->day_grid()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            on_date_clicked(calendar->selectedDate());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
