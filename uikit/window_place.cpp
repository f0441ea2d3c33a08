/*
 * Keeps the window's geometry and maximised state under two keys, which saving and restoring
 * share; without settings, both do nothing.
 */
#include "uikit/window_place.h"

#include "uikit/user_settings.h"

#include <QSettings>
#include <QWidget>

namespace {

const QString GEOMETRY_KEY = QStringLiteral("main_window/geometry");
const QString MAXIMIZED_KEY = QStringLiteral("main_window/maximized");

} // namespace

void remember_window_place(const QWidget& window)
{
    const std::unique_ptr<QSettings> settings = open_user_settings();
    if (!settings)
        return;
    // A maximised window's own geometry fills the screen, so the one to return to is stored
    // instead.
    settings->setValue(GEOMETRY_KEY, window.isMaximized() ? window.normalGeometry() : window.geometry());
    settings->setValue(MAXIMIZED_KEY, window.isMaximized());
    settings->sync();
}

bool restore_window_place(QWidget& window, const QList<QRect>& areas)
{
    const std::unique_ptr<QSettings> settings = open_user_settings();
    if (!settings)
        return false;
    bool restored = false;
    const QRect geometry = settings->value(GEOMETRY_KEY).toRect();
    // A missing key gives a null rectangle, which is not valid.
    if (geometry.isValid() && area_holds(areas, geometry, frame_allowance(window))) {
        window.setGeometry(geometry);
        restored = true;
    }
    // Checked apart from the place, so a window whose geometry was refused may still open
    // maximised.
    if (settings->value(MAXIMIZED_KEY).toBool()) {
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
        restored = true;
    }
    return restored;
}
