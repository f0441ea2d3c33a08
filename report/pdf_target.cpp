/*
 * Sorts a chosen path by what already stands there, without changing anything on disk.
 * check_pdf_target settles the final name first and returns a verdict, leaving the question and
 * the write to its caller. fitting_file_name works on the name alone, while write_failure_reason
 * examines the path afresh to explain a failed write.
 */
#include "report/pdf_target.h"

#include "store/file_sync.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString PDF_SUFFIX = QStringLiteral(".pdf");

// Room left in a name for the ".XXXXXX" that the temporary file of a safe
// write adds, within the 255 bytes most file systems allow.
constexpr int NAME_BYTES = 255 - 7;

bool is_diary_file(const QString& path, const QString& diary_path)
{
    if (diary_path.isEmpty())
        return false;
    // SQLite keeps its rollback journal, write-ahead log and shared memory under these suffixes;
    // overwriting a journal or log can lose diary entries.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        if (same_file(path, diary_path + QLatin1String(suffix)))
            return true;
    }
    return false;
}

bool starts_as_pdf(const QString& path)
{
    // A file that cannot be opened, or holds fewer than five bytes, counts as no PDF and is
    // therefore refused.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(5) == "%PDF-";
}

PdfTarget refused(const QString& path, const QString& reason)
{
    return {PdfTarget::Verdict::Refused, path, reason};
}

} // namespace

PdfTarget check_pdf_target(const QString& chosen, const QString& diary_path)
{
    QString path = chosen;
    if (!path.endsWith(PDF_SUFFIX, Qt::CaseInsensitive))
        path += PDF_SUFFIX;
    const QFileInfo info(path);
    // A dangling symlink would lead the write somewhere the user never saw.
    if (!info.exists() && !info.isSymLink())
        return {PdfTarget::Verdict::Write, path, {}};
    // Tested before the folder and PDF checks, so that the diary gets its own message.
    if (is_diary_file(path, diary_path)) {
        return refused(path, QStringLiteral("'%1' 파일은 지금 열려 있는 일기장이라 PDF로 바꿀 수 없습니다. "
                                            "다른 이름을 골라주세요.")
                                 .arg(path));
    }
    if (info.isDir())
        return refused(path, QStringLiteral("'%1'은(는) 폴더입니다. 파일 이름을 골라주세요.").arg(path));
    // A dangling symlink reaches this point and is refused because its target does not exist.
    if (!info.exists() || !starts_as_pdf(path)) {
        return refused(path, QStringLiteral("'%1' 파일은 PDF 파일이 아니라서 바꿀 수 없습니다. "
                                            "다른 이름을 골라주세요.")
                                 .arg(path));
    }
    return {PdfTarget::Verdict::AskToReplace, path, {}};
}

QString replace_question(const QString& path)
{
    return QStringLiteral("\"%1\" 파일이 이미 있습니다.\n바꿀까요?").arg(QFileInfo(path).fileName());
}

QString fitting_file_name(const QString& name)
{
    if (name.toUtf8().size() <= NAME_BYTES)
        return name;
    const bool has_suffix = name.endsWith(PDF_SUFFIX, Qt::CaseInsensitive);
    QString stem = has_suffix ? name.chopped(PDF_SUFFIX.size()) : name;
    // 248 - 4 leaves 244 bytes: 81 Hangul syllables of three bytes take 243, an 82nd would need
    // 246, so the result is 247 bytes with the suffix.
    const int room = NAME_BYTES - int(PDF_SUFFIX.size());
    // Whole characters only: never half of a surrogate pair.
    int bytes = 0;
    qsizetype cut = 0;
    while (cut < stem.size()) {
        const qsizetype width = stem.at(cut).isHighSurrogate() && cut + 1 < stem.size() ? 2 : 1;
        const int more = int(stem.mid(cut, width).toUtf8().size());
        if (bytes + more > room)
            break;
        bytes += more;
        cut += width;
    }
    stem.truncate(cut);
    // An over-long name without the suffix gains it here, and ".PDF" becomes ".pdf".
    return stem + PDF_SUFFIX;
}

QString write_failure_reason(const QString& path, const QString& otherwise)
{
    // The order matters: a missing folder also fails the later folder and permission tests, so it
    // must be caught before them.
    const QFileInfo info(path);
    const QFileInfo folder(info.absolutePath());
    QString cause;
    if (info.fileName().toUtf8().size() > 255)
        cause = QStringLiteral("파일 이름이 너무 깁니다. 더 짧은 이름을 골라주세요.");
    else if (!folder.exists())
        cause = QStringLiteral("그 폴더가 없습니다. 폴더가 지워지거나 옮겨지지 않았는지 확인해주세요.");
    else if (!folder.isDir())
        cause = QStringLiteral("'%1'은(는) 폴더가 아니라 파일입니다.").arg(folder.fileName());
    else if (!folder.isWritable())
        cause = QStringLiteral("그 폴더에 쓸 수 있는 권한이 없습니다. 다른 폴더를 골라주세요.");
    else if (info.isDir())
        cause = QStringLiteral("같은 이름의 폴더가 있습니다. 다른 이름을 골라주세요.");
    else
        cause = otherwise;
    // Both values go in with one call, so a "%2" within the path stays literal.
    return QStringLiteral("'%1' 파일을 쓸 수 없습니다. %2").arg(path, cause);
}
