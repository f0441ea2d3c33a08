#include "uikit/window_place.h"

#include "uikit/app_info.h"

#include <QSettings>
#include <QStandardPaths>
#include <QWidget>

namespace {

const QString GEOMETRY_KEY = QStringLiteral("main_window/geometry");
const QString MAXIMIZED_KEY = QStringLiteral("main_window/maximized");

} // namespace

QString window_place_file()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/" DORAN_APP_ID "/window.conf");
}

void remember_window_place(const QWidget& window)
{
    QSettings settings(window_place_file(), QSettings::IniFormat);
    settings.setValue(GEOMETRY_KEY, window.isMaximized() ? window.normalGeometry() : window.geometry());
    settings.setValue(MAXIMIZED_KEY, window.isMaximized());
    settings.sync();
}

bool restore_window_place(QWidget& window, const QList<QRect>& areas)
{
    const QSettings settings(window_place_file(), QSettings::IniFormat);
    bool restored = false;
    const QRect geometry = settings.value(GEOMETRY_KEY).toRect();
    if (geometry.isValid() && area_holds(areas, geometry, frame_allowance(window))) {
        window.setGeometry(geometry);
        restored = true;
    }
    if (settings.value(MAXIMIZED_KEY).toBool()) {
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
        restored = true;
    }
    return restored;
}
