#include "uikit/resources.h"

#include <QDir>

// Q_INIT_RESOURCE must be called from the global namespace.
static void register_resources()
{
    Q_INIT_RESOURCE(resources);
}

void ensure_doran_resources()
{
    static const bool registered = (register_resources(), true);
    Q_UNUSED(registered);
}
