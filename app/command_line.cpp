/*
 * Answers the help and version questions from the raw arguments, and turns the success of writing
 * the UTF-8 text into the exit status.
 */
#include "app/command_line.h"

#include "uikit/app_info.h"
#include "uikit/resource_text.h"

#include <QByteArray>
#include <QFileInfo>
#include <QString>

#include <cstring>

namespace {

QString help_text(const char* argv0)
{
    // Only the last part of the path is shown: "/opt/bin/diary" gives "diary". A null argv[0], or
    // one without a file name, falls back to the fixed name below.
    QString program = argv0 ? QFileInfo(QString::fromLocal8Bit(argv0)).fileName() : QString();
    if (program.isEmpty())
        program = QStringLiteral("DoranDiary");
    return resource_text(QStringLiteral("command_line_help.txt"))
        .replace(QStringLiteral("{PROGRAM}"), program);
}

QString version_text()
{
    return APP_TITLE + QStringLiteral(" (DoranDiary) ") + APP_VERSION + QLatin1Char('\n');
}

// A full disk or a closed pipe must not pass for an answer given.
int write_answer(const QString& text, std::FILE* out)
{
    const QByteArray bytes = text.toUtf8();
    // The flush belongs to the test: fwrite may only have filled a buffer, and the error would
    // show up later.
    const bool written = std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), out)
                             == std::size_t(bytes.size())
                         && std::fflush(out) == 0;
    if (written)
        return 0;
    std::fputs("도란일기: 안내를 출력하지 못했습니다.\n", stderr);
    return 1;
}

} // namespace

std::optional<int> answer_command_line(int argc, char* const argv[], std::FILE* out)
{
    // Starts after the program name, and the first match wins: "--version --help" prints the
    // version.
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0)
            return write_answer(help_text(argv[0]), out);
        if (std::strcmp(arg, "--version") == 0)
            return write_answer(version_text(), out);
    }
    return std::nullopt;
}
