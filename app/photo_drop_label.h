#pragma once

#include <QLabel>

#include <functional>

class QMouseEvent;

// The photo box: takes image files dropped onto it and hands presses to its owner.
class PhotoDropLabel : public QLabel
{
    Q_OBJECT

public:
    explicit PhotoDropLabel(QWidget* parent = nullptr);

    // Called with the dropped file's path; unset at construction.
    std::function<void(const QString&)> on_photo_dropped;
    // Takes the place of the label's own press handling when set.
    std::function<void(QMouseEvent*)> on_mouse_press;

    // Whether a drag whose first URL is `path` may be dropped.
    static bool is_image_name(const QString& path);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};
