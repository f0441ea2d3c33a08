#include "uikit/app_icon.h"
#include "uikit/app_info.h"
#include "store/database_manager.h"
#include "app/doran_diary_app.h"
#include "uikit/korean_font.h"
#include "app/start_up.h"
#include "app/command_line.h"
#include "uikit/qt_korean.h"

#include <QApplication>
#include <QFont>

#include <cstdio>
#include <optional>

int main(int argc, char* argv[])
{
    if (const std::optional<int> status = answer_command_line(argc, argv, stdout))
        return *status;
    QApplication app(argc, argv);
    // Before the first widget, so that every standard button and menu is Korean from the start.
    install_qt_korean();
    install_korean_font_substitution();
    app.setFont(QFont(QStringLiteral("Malgun Gothic"), 10));
    app.setWindowIcon(doran_app_icon());
    // Ties the window to its desktop entry (packaging/), whose icon Wayland shells show.
    QGuiApplication::setDesktopFileName(QStringLiteral(DORAN_APP_ID));

    const std::unique_ptr<DoranDiaryApp> window = open_main_window(QString::fromLatin1(DB_FILENAME));
    if (!window)
        return START_UP_FAILED;
    window->show();
    return app.exec();
}
