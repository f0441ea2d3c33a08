/*
 * Takes the program from its bare QApplication to a main window ready to show. prepare_application
 * sets names and looks; start_main_window then claims the diary, opens it through
 * open_main_window, hands the claim to the window and restores its place. The order matters: the
 * claim decides whether the database is opened at all.
 */
#include "app/start_up.h"

#include "app/diary_claim.h"
#include "app/doran_diary_app.h"
#include "uikit/app_icon.h"
#include "uikit/app_info.h"
#include "uikit/korean_font.h"
#include "uikit/light_look.h"
#include "uikit/prompts.h"
#include "uikit/qt_korean.h"
#include "uikit/window_place.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>

std::unique_ptr<DoranDiaryApp> open_main_window(const QString& db_path, std::FILE* diagnostics)
{
    try {
        return std::make_unique<DoranDiaryApp>(db_path);
    } catch (const StoreError& e) {
        // The full path, since "the program's folder" is only the working
        // directory and may not be where the user thinks.
        const QString text = QStringLiteral("도란일기 데이터베이스를 열 수 없습니다: %1\n(%2)")
                                 .arg(e.message(), QFileInfo(db_path).absoluteFilePath());
        // The text is an argument, not the format, so a % in the path is printed as it stands. It
        // is flushed before the box opens, so the line does not wait for an answer.
        std::fprintf(diagnostics, "%s\n", text.toUtf8().constData());
        std::fflush(diagnostics);
        ask::critical(nullptr, QStringLiteral("오류"), text);
        return nullptr;
    }
}

void name_application()
{
    QCoreApplication::setOrganizationName(QStringLiteral("DoranDiary"));
    QCoreApplication::setApplicationName(QStringLiteral("DoranDiary"));
}

void prepare_application(QApplication& app)
{
    name_application();
    use_light_look(app);
    install_qt_korean();
    install_korean_font_substitution();
    app.setFont(QFont(QStringLiteral("Malgun Gothic"), 10));
    app.setWindowIcon(doran_app_icon());
    // Ties the window to its desktop entry (packaging/), whose icon Wayland shells show.
    QGuiApplication::setDesktopFileName(QStringLiteral(DORAN_APP_ID));
}

StartedWindow start_main_window(const QString& db_path)
{
    StartedWindow started;
    ClaimResult claim = DiaryClaim::take(db_path);
    if (claim.open_elsewhere) {
        started.open_elsewhere = true;
        return started;
    }
    started.window = open_main_window(db_path);
    // A null window with open_elsewhere still false tells the caller that opening failed; the user
    // has already been told why.
    if (!started.window)
        return started;
    // The window keeps the claim from here on. Left in the local, it would be destroyed when this
    // function returns.
    started.window->hold_claim(std::move(claim.claim));
    restore_window_place(*started.window);
    return started;
}
