#pragma once

#include <QLabel>

#include <functional>

class QMouseEvent;

// The photo box: takes image files dropped onto it and hands presses to its owner.
// It also takes keyboard focus, so that a photo can be chosen without a mouse,
// and presents itself to assistive technology as a button.
class PhotoDropLabel : public QLabel
{
    Q_OBJECT

public:
    explicit PhotoDropLabel(QWidget* parent = nullptr);

    // Called with the dropped file's path; unset at construction.
    std::function<void(const QString&)> on_photo_dropped;
    // Takes the place of the label's own press handling when set.
    std::function<void(QMouseEvent*)> on_mouse_press;
    // Enter or Space on the focused box, or a screen reader's "press".
    std::function<void()> on_activate;

    // Whether a drag whose first URL is `path` may be dropped.
    static bool is_image_name(const QString& path);

    void activate();
    // Asks for the box's context menu as the keyboard's menu key would.
    void request_menu();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
