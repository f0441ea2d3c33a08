/*
 * Reads a compiled-in file as UTF-8 text; one that cannot be opened gives an empty string.
 */
#include "uikit/resource_text.h"

#include "uikit/resources.h"

#include <QFile>

QString resource_text(const QString& name)
{
    ensure_doran_resources();
    QFile file(QStringLiteral(":/doran/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}
