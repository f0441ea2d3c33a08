#include "app/wheel_to_page.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace {

class WheelToPage : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Wheel)
            return false;
        // The nearest scrolling page around the widget takes the turn; with
        // none, the turn is dropped all the same.
        for (QWidget* up = static_cast<QWidget*>(watched)->parentWidget(); up; up = up->parentWidget()) {
            if (auto* page = qobject_cast<QAbstractScrollArea*>(up)) {
                QCoreApplication::sendEvent(page->viewport(), event);
                break;
            }
        }
        return true;
    }
};

} // namespace

void pass_wheel_to_page(QWidget* widget)
{
    widget->installEventFilter(new WheelToPage(widget));
}
