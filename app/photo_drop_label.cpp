#include "photo_drop_label.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

PhotoDropLabel::PhotoDropLabel(QWidget* parent)
    : QLabel(parent)
{
    setAcceptDrops(true);
    setAlignment(Qt::AlignCenter);
    setStyleSheet(QStringLiteral("QLabel {"
                                 "background-color: #F8F9F9;"
                                 "border: 1px dashed #BDC3C7;"
                                 "border-radius: 5px;"
                                 "color: #95A5A6;"
                                 "}"));
}

bool PhotoDropLabel::is_image_name(const QString& path)
{
    const QString lower = path.toLower();
    for (const char* ext : {".png", ".jpg", ".jpeg", ".bmp"}) {
        if (lower.endsWith(QLatin1String(ext)))
            return true;
    }
    return false;
}

void PhotoDropLabel::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (data->hasUrls() && !data->urls().isEmpty() && is_image_name(data->urls().first().toLocalFile()))
        event->accept();
    else
        event->ignore();
}

void PhotoDropLabel::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (!data->hasUrls() || data->urls().isEmpty())
        return;
    event->acceptProposedAction();
    if (on_photo_dropped)
        on_photo_dropped(data->urls().first().toLocalFile());
}

void PhotoDropLabel::mousePressEvent(QMouseEvent* event)
{
    if (on_mouse_press)
        on_mouse_press(event);
    else
        QLabel::mousePressEvent(event);
}
