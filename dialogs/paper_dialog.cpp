/*
 * Gives a dialog its title, fitted size and stylesheet, then returns the layout that callers fill
 * with widgets.
 */
#include "dialogs/paper_dialog.h"

#include "uikit/resource_text.h"

#include <QDialog>

QVBoxLayout* paper_dialog_body(QDialog& dialog, const QString& title, const DesignedGeometry& designed)
{
    dialog.setWindowTitle(title);
    fit_to_screen(dialog, designed);
    dialog.setStyleSheet(resource_text(QStringLiteral("paper.qss")));
    return scrolling_content(dialog);
}
