#include "uikit/app_icon.h"
#include "uikit/app_info.h"
#include "store/database_manager.h"
#include "app/diary_claim.h"
#include "app/doran_diary_app.h"
#include "uikit/korean_font.h"
#include "uikit/light_look.h"
#include "uikit/window_place.h"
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
    use_light_look(app);
    // Before the first widget, so that every standard button and menu is Korean from the start.
    install_qt_korean();
    install_korean_font_substitution();
    app.setFont(QFont(QStringLiteral("Malgun Gothic"), 10));
    app.setWindowIcon(doran_app_icon());
    // Ties the window to its desktop entry (packaging/), whose icon Wayland shells show.
    QGuiApplication::setDesktopFileName(QStringLiteral(DORAN_APP_ID));

    const QString db_path = QString::fromLatin1(DB_FILENAME);
    // A diary already open in another window is shown there; this copy
    // leaves the file alone and ends as if it had done its work.
    ClaimResult claim = DiaryClaim::take(db_path);
    if (claim.open_elsewhere)
        return 0;
    const std::unique_ptr<DoranDiaryApp> window = open_main_window(db_path);
    if (!window)
        return START_UP_FAILED;
    window->hold_claim(std::move(claim.claim));
    restore_window_place(*window);
    window->show();
    const int status = app.exec();
    remember_window_place(*window);
    return status;
}
