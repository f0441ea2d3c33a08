#pragma once

#include "uikit/screen_fit.h"

#include <QString>

class QDialog;
class QVBoxLayout;

// Starts one of the program's small windows the way they all look: its
// title, its designed size fitted to the screen, the warm paper background,
// and a scrolling body. Gives the layout of that body to fill.
QVBoxLayout* paper_dialog_body(QDialog& dialog, const QString& title, const DesignedGeometry& designed);
