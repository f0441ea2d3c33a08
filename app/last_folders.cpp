#include "app/last_folders.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <memory>

namespace {

// The small per-user settings file in the standard config folder; the diary
// file stays the only place for notes.
std::unique_ptr<QSettings> user_settings()
{
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("DoranDiary"),
                                       QStringLiteral("DoranDiary"));
}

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
    const QString last = user_settings()->value(key_of(kind)).toString();
    // A folder removed or unmounted since is not offered again.
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    return standard_folder(kind);
}

void remember_folder(FileKind kind, const QString& chosen_file)
{
    user_settings()->setValue(key_of(kind), QFileInfo(chosen_file).absolutePath());
}
