#pragma once

#include <QIcon>

// The program's icon at every size it was drawn for, so that title bars, task bars and
// window switchers pick a sharp one instead of scaling a single picture.
QIcon doran_app_icon();
