/*
 * Picks the folder a file dialog opens in and keeps the last one used under a separate settings
 * key for each kind of file. start_folder tries the stored folder, then the desktop's standard
 * one, then home; remember_folder writes the value that start_folder reads back through the same
 * key_of.
 */
#include "app/last_folders.h"

#include "uikit/user_settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

QString key_of(FileKind kind)
{
    return kind == FileKind::Photo ? QStringLiteral("folders/photo") : QStringLiteral("folders/pdf");
}

QString standard_folder(FileKind kind)
{
    const QString folder = QStandardPaths::writableLocation(
        kind == FileKind::Photo ? QStandardPaths::PicturesLocation : QStandardPaths::DocumentsLocation);
    // Not every home has a Pictures or Documents folder.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

} // namespace

QString start_folder(FileKind kind)
{
    const std::unique_ptr<QSettings> settings = open_user_settings();
    const QString last = settings ? settings->value(key_of(kind)).toString() : QString();
    // A folder removed or unmounted since is not offered again.
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    return standard_folder(kind);
}

void remember_folder(FileKind kind, const QString& chosen_file)
{
    // Only the folder is kept: /a/b.pdf is stored as /a.
    if (const std::unique_ptr<QSettings> settings = open_user_settings())
        settings->setValue(key_of(kind), QFileInfo(chosen_file).absolutePath());
}
