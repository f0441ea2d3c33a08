#pragma once

#include <QString>

// What may happen to the file the user chose for a PDF. The check runs on the
// name as the user gave it; `path` is that name with ".pdf" added when it had
// none, and the checks concern that final name.
struct PdfTarget
{
    enum class Verdict {
        Write,          // nothing there yet: write it
        AskToReplace,   // an earlier PDF: ask before replacing it
        Refused,        // never written over; `reason` says why
    };

    Verdict verdict = Verdict::Refused;
    QString path;
    QString reason;   // for the user, when refused
};

// Decides about `chosen` while the diary at `diary_path` is open. The diary
// is recognised by the file itself, whatever name, symlink or hard link leads
// to it, and so are its journal files; any other file that is not a PDF is
// refused as well, since a PDF over it would destroy it.
PdfTarget check_pdf_target(const QString& chosen, const QString& diary_path);

// The words of the question before replacing an earlier PDF.
QString replace_question(const QString& path);

// A file name that the file system takes: longer ones are cut, on a character
// boundary and keeping ".pdf", so that the name and the temporary file the
// export writes first both fit the usual limit of 255 bytes.
QString fitting_file_name(const QString& name);

// Why the file at `path` could not be written, for the user, naming the real
// cause: the over-long name, the missing folder, the folder without write
// permission; `otherwise` when none of these is it.
QString write_failure_reason(const QString& path, const QString& otherwise);
