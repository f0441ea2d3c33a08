#pragma once

#include <QString>

#include <memory>

class QSettings;

// The program's one settings file, per user and computer: the folders the
// file dialogs last used and the main window's place. The diary file holds
// notes and nothing else, and goes from one computer to another unchanged.
//
// It is "<organisation>/<application>.conf" in the standard per-user
// configuration folder, after the names the application was given at start
// (see prepare_application).
QString user_settings_file();

// The settings, for reading and writing; none when something other than a
// plain file of a sane size is in the file's place (a named pipe, a folder,
// a device, a file of hundreds of megabytes), which would block or flood the
// start. That thing is then left alone, and every setting is at its default.
//
// While the file does not exist, what the settings files of earlier versions
// held is taken over, once.
std::unique_ptr<QSettings> open_user_settings();
