#pragma once

#include "uikit/screen_fit.h"

#include <QList>
#include <QRect>
#include <QString>

class QWidget;

// Where the main window was when the program last ended, so that it opens
// there again. Kept in the user's settings file (see user_settings.h).

// Writes the window's size and place (its size before it was maximised, and
// whether it was). A file that cannot be written is given up on: it only
// costs the next start its remembered place.
void remember_window_place(const QWidget& window);

// Puts `window` back where it was, if one of `areas` holds that place with
// its frame, and maximises it again if it was; a place that fits none of
// the screens (another monitor, a smaller one) is left out, and the window
// keeps the place it has. Gives whether anything was restored.
bool restore_window_place(QWidget& window, const QList<QRect>& areas = available_areas());
