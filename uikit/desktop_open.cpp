/*
 * Opens files and folders through one replaceable function, and offers to open a file that was
 * just written. The announcement shows its box, turns the chosen offer into a path and opens it
 * through the same function callers use directly, so an installed opener also catches what is
 * opened from the box.
 */
#include "uikit/desktop_open.h"

#include "uikit/prompts.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace {

std::function<bool(const QUrl&)>& opener()
{
    // Built at the first call and kept for the program's life; the reference returned lets the
    // setter replace it in place.
    static std::function<bool(const QUrl&)> installed;
    return installed;
}

} // namespace

bool open_on_desktop(const QUrl& url)
{
    if (opener())
        return opener()(url);
    return QDesktopServices::openUrl(url);
}

void set_desktop_opener(std::function<bool(const QUrl&)> opener_)
{
    opener() = std::move(opener_);
}

void tell_file_written(QWidget* parent, const QString& text, const QString& path, bool offer_file)
{
    const QString open_file = QStringLiteral("열기");
    const QString open_folder = QStringLiteral("폴더 열기");
    QStringList offers;
    if (offer_file)
        offers << open_file;
    offers << open_folder;
    const int chosen =
        Prompts::current().inform_with_offers(parent, QStringLiteral("완료"), text, offers);
    // An index outside the list means no offer was taken, so nothing is opened.
    if (chosen < 0 || chosen >= offers.size())
        return;
    const QFileInfo file(path);
    // Compared by text because the index shifts: the folder is entry 1 when the file is offered
    // too, and entry 0 when it is not.
    const bool folder = offers.at(chosen) == open_folder;
    const QString target = folder ? file.absolutePath() : file.absoluteFilePath();
    if (open_on_desktop(QUrl::fromLocalFile(target)))
        return;
    ask::critical(parent, QStringLiteral("오류"),
                  (folder ? QStringLiteral("폴더를 여는 프로그램을 찾지 못했습니다.\n(경로: %1)")
                          : QStringLiteral("이 파일을 여는 프로그램을 찾지 못했습니다.\n(경로: %1)"))
                      .arg(QDir::toNativeSeparators(target)));
}
