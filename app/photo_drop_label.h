#pragma once

#include <QLabel>


// The photo box: takes image files dropped onto it and tells its owner of presses.
// It also takes keyboard focus, so that a photo can be chosen without a mouse,
// and presents itself to assistive technology as a button.
class PhotoDropLabel : public QLabel
{
    Q_OBJECT

public:
    explicit PhotoDropLabel(QWidget* parent = nullptr);

    // Whether a drag whose first URL is `path` may be dropped.
    static bool is_image_name(const QString& path);

    void activate();
    // Asks for the box's context menu as the keyboard's menu key would.
    void request_menu();

signals:
    void photo_dropped(const QString& path);
    // A press of the left mouse button; the box takes every press as its own.
    void left_pressed();
    // Enter or Space on the focused box, or a screen reader's "press".
    void activated();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
