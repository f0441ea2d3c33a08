#pragma once

#include <QString>

// Puts Qt's own texts (standard buttons, the text editors' context menus, the
// file dialogs) into Korean and makes Korean the default locale, whatever the
// system language, so that a Korean program never shows "OK" or "Paste".
// Call once the application object exists and before the first widget.
// Returns false when Qt's Korean translations are missing: Qt's texts then
// stay English and everything else works as before. Calling it again replaces
// the translations installed before.
bool install_qt_korean();
// The same with the translations read from `translations_dir`.
bool install_qt_korean(const QString& translations_dir);
