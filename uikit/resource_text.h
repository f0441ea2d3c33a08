#pragma once

#include <QString>

// The text of a file under ":/doran/", such as "style.qss".
QString resource_text(const QString& name);
