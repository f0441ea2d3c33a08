#include "app/photo_drop_label.h"

#include "photo/photo_processing.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

namespace {

// Seen by a screen reader, a label is static text that cannot be pressed; the
// photo box is pressed like a button and has a menu.
class PhotoBoxAccessible : public QAccessibleWidget
{
public:
    explicit PhotoBoxAccessible(PhotoDropLabel* box)
        : QAccessibleWidget(box, QAccessible::Button)
    {
    }

    QStringList actionNames() const override
    {
        return QStringList{pressAction(), showMenuAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action_name) override
    {
        auto* box = static_cast<PhotoDropLabel*>(widget());
        // Deferred, as a button's own press is: the file dialog runs a modal
        // loop, which must not run inside the assistive technology's call.
        if (action_name == pressAction())
            QMetaObject::invokeMethod(box, &PhotoDropLabel::activate, Qt::QueuedConnection);
        else if (action_name == showMenuAction())
            QMetaObject::invokeMethod(box, &PhotoDropLabel::request_menu, Qt::QueuedConnection);
        else
            QAccessibleWidget::doAction(action_name);
    }
};

QAccessibleInterface* photo_box_accessible(const QString& class_name, QObject* object)
{
    if (class_name == QLatin1String("PhotoDropLabel"))
        return new PhotoBoxAccessible(static_cast<PhotoDropLabel*>(object));
    return nullptr;
}

} // namespace

PhotoDropLabel::PhotoDropLabel(QWidget* parent)
    : QLabel(parent)
{
    static const bool accessible_installed = [] {
        QAccessible::installFactory(photo_box_accessible);
        return true;
    }();
    Q_UNUSED(accessible_installed);

    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    setAlignment(Qt::AlignCenter);
}

bool PhotoDropLabel::is_image_name(const QString& path)
{
    return is_photo_file_name(path);
}

void PhotoDropLabel::activate()
{
    emit activated();
}

void PhotoDropLabel::request_menu()
{
    if (contextMenuPolicy() == Qt::CustomContextMenu)
        emit customContextMenuRequested(rect().center());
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
    emit photo_dropped(data->urls().first().toLocalFile());
}

void PhotoDropLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit left_pressed();
}

void PhotoDropLabel::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (modifiers == Qt::NoModifier
        && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        // A held key would reopen the dialog the moment it closes.
        if (!event->isAutoRepeat())
            activate();
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}
