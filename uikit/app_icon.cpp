#include "uikit/app_icon.h"

#include "uikit/resources.h"

#include <QIconEngine>
#include <QPainter>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>

namespace {

const int DRAWN_SIZES[] = {16, 24, 32, 48, 64, 128, 256};

QIcon decoded_icon()
{
    QIcon icon;
    for (const int size : DRAWN_SIZES)
        icon.addFile(QStringLiteral(":/doran/icons/doran-diary-%1.png").arg(size), QSize(size, size));
    return icon;
}

// Adding a file to an icon decodes it at once, all seven sizes of them,
// though many desktops never ask the program for its icon (Wayland shells
// take it from the desktop entry). The pictures are decoded at the first
// question about them instead, and every answer is the decoded icon's own.
class OnFirstUseIconEngine : public QIconEngine
{
public:
    OnFirstUseIconEngine() = default;

    QIconEngine* clone() const override { return new OnFirstUseIconEngine(*this); }
    QString key() const override { return QStringLiteral("doran-on-first-use"); }
    // The pictures are built into the program, so the icon is never null.
    bool isNull() override { return false; }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        decoded().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return decoded().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return decoded().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return decoded().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return decoded().availableSizes(mode, state);
    }

private:
    const QIcon& decoded()
    {
        if (!*icon_)
            *icon_ = decoded_icon();
        return **icon_;
    }

    // Shared by the copies the toolkit makes of the icon, so it is decoded once.
    std::shared_ptr<std::optional<QIcon>> icon_ = std::make_shared<std::optional<QIcon>>();
};

} // namespace

QIcon doran_app_icon()
{
    ensure_doran_resources();
    return QIcon(new OnFirstUseIconEngine);
}
