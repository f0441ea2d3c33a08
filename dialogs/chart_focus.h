#pragma once

#include <QColor>
#include <Qt>

// What the trend chart and the mood calendar widgets share: the ring drawn
// round what the keyboard has reached, and the keys that open it.
namespace chart_focus {

inline const QColor FOCUS_RING(0x5D, 0x5C, 0x61);

inline bool opening_key(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
}

} // namespace chart_focus
