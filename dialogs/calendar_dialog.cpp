#include "dialogs/calendar_dialog.h"

#include "store/database_manager.h"
#include "uikit/resource_text.h"
#include "uikit/spoken_text.h"

#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

MarkedCalendar::MarkedCalendar(CalendarDialog* owner, QWidget* parent)
    : QCalendarWidget(parent)
    , owner_(owner)
{
}

void MarkedCalendar::paint_plain_cell(QPainter* painter, const QRect& rect, QDate date) const
{
    QCalendarWidget::paintCell(painter, rect, date);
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
    setFixedSize(400, 350);
    setStyleSheet(resource_text(QStringLiteral("calendar.qss")));

    auto* layout = new QVBoxLayout(this);
    auto* hint = new QLabel(QStringLiteral("📝 기록이 있는 날은 동그라미로 표시돼요!"));
    hint->setAlignment(Qt::AlignCenter);
    hint->setObjectName(QStringLiteral("calendar_hint"));
    layout->addWidget(hint);

    calendar = new MarkedCalendar(this);
    // Month and weekday names in Korean, like every other text of the
    // program, whatever language the computer itself is set to.
    calendar->setLocale(QLocale(QLocale::Korean, QLocale::SouthKorea));
    // The new first day of the week moves every day to another cell, but the
    // highlight of today would stay in its old cell without this.
    calendar->setSelectedDate(calendar->selectedDate());
    calendar->setGridVisible(true);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // Only a mouse click on a day picks it: moving with the keyboard, or
    // pressing Enter on a day, leaves the dialog open.
    connect(calendar, &QCalendarWidget::clicked, this, &CalendarDialog::on_date_clicked);
    layout->addWidget(calendar);

    calendar->setAccessibleName(QStringLiteral("기록 확인 달력"));
    calendar->setAccessibleDescription(QStringLiteral("날짜를 누르면 그 날의 기록을 엽니다."));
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

    const QStringList dates = db.get_dates_with_notes(user_id);
    marked_dates = QSet<QString>(dates.cbegin(), dates.cend());
}

void CalendarDialog::paint_cell_highlight(QPainter* painter, const QRect& rect, QDate date) const
{
    calendar->paint_plain_cell(painter, rect, date);
    if (!marked_dates.contains(date.toString(QStringLiteral("yyyy-MM-dd"))))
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
