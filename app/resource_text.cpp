/*
 * Looks up a text compiled into the program by name and decodes it as UTF-8; one that cannot be
 * opened comes back empty.
 */
#include "resource_text.h"

#include <QFile>

// Q_INIT_RESOURCE must be called from the global namespace.
static void init_resources()
{
    Q_INIT_RESOURCE(resources);
}

QString resource_text(const QString& name)
{
    // The static runs the registration once, before the first file is opened.
    static const bool initialised = (init_resources(), true);
    Q_UNUSED(initialised);
    QFile file(QStringLiteral(":/doran/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}
