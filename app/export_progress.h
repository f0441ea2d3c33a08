#pragma once

#include <functional>

class QProgressDialog;

// A long export shows a progress dialog. The observer, when set, sees that
// dialog after every step, while it is up; tests cancel through it.
void set_export_progress_observer(std::function<void(QProgressDialog&)> observer);
