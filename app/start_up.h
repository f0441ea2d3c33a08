#pragma once

#include <QString>

#include <cstdio>
#include <memory>

class DoranDiaryApp;
class QApplication;

// The process's exit status when the diary cannot be opened at start.
inline constexpr int START_UP_FAILED = 1;

// Builds the main window on the diary at `db_path`. When the file cannot be
// used, says why in a message box and as one line on `diagnostics`, and gives
// null; the caller then ends with START_UP_FAILED.
std::unique_ptr<DoranDiaryApp> open_main_window(const QString& db_path,
                                                std::FILE* diagnostics = stderr);

// The names the program goes by, under which its settings file is found
// (uikit/user_settings.h).
void name_application();

// Sets the application up as the program starts: its names, the look it was
// designed with, the toolkit's own texts in Korean, the Korean font and the
// icon.
// Before the first widget, so that every standard button and menu is Korean
// from the start.
void prepare_application(QApplication& app);

// The main window as a person first meets it, not yet shown: its diary
// claimed for this process, at the place it last had.
struct StartedWindow
{
    std::unique_ptr<DoranDiaryApp> window;
    // Another window has the diary open and was brought forward instead; the
    // program then ends as if it had done its work, leaving the file alone.
    bool open_elsewhere = false;
};
StartedWindow start_main_window(const QString& db_path);
