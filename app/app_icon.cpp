#include "app_icon.h"

#include <QSize>
#include <QString>

// The resources live in a static library; a second registration of them is ignored.
static void init_resources()
{
    Q_INIT_RESOURCE(resources);
}

QIcon doran_app_icon()
{
    init_resources();
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/doran/icons/doran-diary-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}
