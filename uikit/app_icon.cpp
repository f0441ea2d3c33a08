#include "uikit/app_icon.h"

#include "uikit/resources.h"

#include <QSize>
#include <QString>

QIcon doran_app_icon()
{
    ensure_doran_resources();
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/doran/icons/doran-diary-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}
