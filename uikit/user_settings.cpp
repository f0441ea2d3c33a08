#include "uikit/user_settings.h"

#include "uikit/app_info.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include <cerrno>

#include <sys/stat.h>

namespace {

// Far above what a few folders and a window's place take; a file larger than
// this was not written by the program.
constexpr qint64 MOST_SETTINGS_BYTES = 1024 * 1024;

QString config_folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

// Absent (made at the first write), or a regular file that is quickly read.
// Checked before the toolkit opens it: opening a named pipe waits for a
// writer, and the toolkit reads the whole file at once.
bool usable(const QString& path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT;
    return S_ISREG(st.st_mode) && st.st_size <= MOST_SETTINGS_BYTES;
}

// A write locks the file through a lock file beside it, which the toolkit
// reads when it finds one.
bool usable_with_lock(const QString& path)
{
    return usable(path) && usable(path + QStringLiteral(".lock"));
}

QString name_or(const QString& name, const QString& fallback)
{
    return name.isEmpty() ? fallback : name;
}

// Where earlier versions kept the remembered folders and the window's place.
QStringList earlier_files()
{
    return {config_folder() + QStringLiteral("/DoranDiary/DoranDiary.ini"),
            config_folder() + QStringLiteral("/" DORAN_APP_ID "/window.conf")};
}

void take_over_earlier_files(QSettings& settings)
{
    for (const QString& path : earlier_files()) {
        if (!QFile::exists(path) || !usable_with_lock(path))
            continue;
        const QSettings earlier(path, QSettings::IniFormat);
        for (const QString& key : earlier.allKeys())
            settings.setValue(key, earlier.value(key));
    }
}

} // namespace

QString user_settings_file()
{
    const QString application = name_or(QCoreApplication::applicationName(), QStringLiteral("DoranDiary"));
    const QString organisation = name_or(QCoreApplication::organizationName(), application);
    return config_folder() + QLatin1Char('/') + organisation + QLatin1Char('/') + application
           + QStringLiteral(".conf");
}

std::unique_ptr<QSettings> open_user_settings()
{
    const QString path = user_settings_file();
    if (!usable_with_lock(path))
        return nullptr;
    const bool first = !QFile::exists(path);
    auto settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    if (first)
        take_over_earlier_files(*settings);
    return settings;
}
