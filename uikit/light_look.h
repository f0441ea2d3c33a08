#pragma once

#include <QColor>
#include <QPalette>

class QApplication;

// The design is a fixed light pastel look. Its style sheets name the colours
// of boxes and labels but leave typed text, day numbers, list entries and
// menus to the palette, which a dark desktop theme would turn near-white on
// the designed white boxes.

// Selected text: dark grey on the pale pink with which the design marks a
// selection (in editors, on the calendar), readable where white was not.
inline const QColor SELECTION_BACKGROUND = QColor(0xFF, 0xD1, 0xDC);
inline const QColor SELECTION_TEXT = QColor(0x33, 0x33, 0x33);

// A light palette, every role of every colour group set, so that nothing of a
// desktop theme's palette shows through, even after the theme changes.
QPalette light_palette();

// Gives the application the light palette and the style it was designed
// with, whatever style and palette the desktop offers. Called once at start.
void use_light_look(QApplication& app);
