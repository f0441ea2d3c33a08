#pragma once

#include <QString>

// Where the file dialogs start: a photo is looked for among the user's
// pictures, a PDF is written among their documents, and after that each
// starts where the user last went. The diary's own folder is neither.
enum class FileKind { Photo, Pdf };

// The folder the dialog for `kind` starts in.
QString start_folder(FileKind kind);
// Remembers the folder of `chosen_file` for the next dialog of `kind`,
// in this run and the next ones.
void remember_folder(FileKind kind, const QString& chosen_file);
