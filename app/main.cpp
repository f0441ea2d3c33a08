/*
 * Answers a command line that needs no window before QApplication exists; otherwise starts the
 * main window and runs it until the event loop ends.
 */
#include "app/command_line.h"
#include "app/doran_diary_app.h"
#include "app/start_up.h"
#include "store/database_manager.h"
#include "uikit/window_place.h"

#include <QApplication>

#include <optional>

int main(int argc, char* argv[])
{
    if (const std::optional<int> status = answer_command_line(argc, argv, stdout))
        return *status;
    QApplication app(argc, argv);
    prepare_application(app);
    const StartedWindow started = start_main_window(QString::fromLatin1(DB_FILENAME));
    if (started.open_elsewhere)
        return 0;
    if (!started.window)
        return START_UP_FAILED;
    started.window->show();
    const int status = app.exec();
    // The window object still exists here, so its place can be read.
    remember_window_place(*started.window);
    return status;
}
