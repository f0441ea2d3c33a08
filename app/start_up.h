#pragma once

#include <QString>

#include <cstdio>
#include <memory>

class DoranDiaryApp;

// The process's exit status when the diary cannot be opened at start.
inline constexpr int START_UP_FAILED = 1;

// Builds the main window on the diary at `db_path`. When the file cannot be
// used, says why in a message box and as one line on `diagnostics`, and gives
// null; the caller then ends with START_UP_FAILED.
std::unique_ptr<DoranDiaryApp> open_main_window(const QString& db_path,
                                                std::FILE* diagnostics = stderr);
