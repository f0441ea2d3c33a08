#include "uikit/kept_icons_style.h"

#include <QApplication>
#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QWidget>

namespace {

class KeptIconsStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override
    {
        // An option can ask for a state or size of its own; those are rare.
        if (option)
            return QProxyStyle::standardIcon(which, option, widget);
        const Qt::LayoutDirection direction = widget ? widget->layoutDirection() : QGuiApplication::layoutDirection();
        const quint64 key = (quint64(which) << 1) | (direction == Qt::RightToLeft ? 1 : 0);
        const auto kept = kept_.constFind(key);
        if (kept != kept_.cend())
            return *kept;
        const QIcon icon = QProxyStyle::standardIcon(which, nullptr, widget);
        kept_.insert(key, icon);
        return icon;
    }

private:
    mutable QHash<quint64, QIcon> kept_;
};

} // namespace

QStyle* style_with_kept_icons()
{
    // Owned by the application, so it goes with it.
    static QPointer<KeptIconsStyle> style;
    if (!style) {
        style = new KeptIconsStyle(QStyleFactory::create(QApplication::style()->name()));
        style->setParent(qApp);
    }
    return style;
}
