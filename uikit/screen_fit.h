#pragma once

#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

class QVBoxLayout;
class QWidget;

// How a window was designed to appear: its size and, for the main window, its
// place. Dialogs have no place of their own: the toolkit centres them over
// the window that opens them and keeps them on the screen.
struct DesignedGeometry
{
    QSize size;
    std::optional<QPoint> pos;
    // A fixed-size window stays fixed, at the size it was fitted to.
    bool fixed = false;
};

// Gives `window` its designed size (and place) where the available area of
// its screen (the screen less panels and docks) holds it together with its
// frame; otherwise the largest size inside that area, placed within it, so
// that no button ends up off the screen. The content of a window cut down
// this way has to scroll (see scrolling_content).
void fit_to_screen(QWidget& window, const DesignedGeometry& designed);

// The part of the desktop `window` may take when placed at `at`: the
// available area of the screen there, or of the screen of the window's parent.
QRect available_area(const QWidget& window, std::optional<QPoint> at = std::nullopt);

// The available areas of all screens present.
QList<QRect> available_areas();

// What the desktop adds around the window: known once a window is shown
// (its own, or the one that opens it); before that, a title bar and a thin
// border as the style draws them.
QMargins frame_allowance(const QWidget& window);

// Whether one of `areas` holds the window at `client` (its inside, without
// the frame) with its frame around it.
bool area_holds(const QList<QRect>& areas, const QRect& client, const QMargins& frame);

// While one of these lives, windows are fitted to `area` instead of the
// screens present: for the tests, which run on a virtual screen, and for the
// pictures of the README, which must not depend on the screen they are made on.
class ScreenAreaOverride
{
public:
    explicit ScreenAreaOverride(const QRect& area);
    ~ScreenAreaOverride();
    ScreenAreaOverride(const ScreenAreaOverride&) = delete;
    ScreenAreaOverride& operator=(const ScreenAreaOverride&) = delete;

private:
    std::optional<QRect> previous_;
};

// Lays the content of `dialog` in a frameless scroll area that fills it, and
// gives the layout to fill. With room enough it looks exactly as if laid out
// on the dialog itself; a dialog cut down to a small screen scrolls instead
// of squeezing its content until buttons overlap.
QVBoxLayout* scrolling_content(QWidget& dialog);
