#include "dialogs/paper_dialog.h"

#include <QDialog>

QVBoxLayout* paper_dialog_body(QDialog& dialog, const QString& title, const DesignedGeometry& designed)
{
    dialog.setWindowTitle(title);
    fit_to_screen(dialog, designed);
    dialog.setStyleSheet(QStringLiteral("background-color: #FDFBF7;"));
    return scrolling_content(dialog);
}
