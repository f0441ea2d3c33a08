#pragma once

#include <QString>

class QTextEdit;

// A text editor shows some characters differently from how they are stored:
// it turns "\r\n" and "\r" into line breaks and reads back a no-break space
// as a plain space and U+2028/U+2029 as "\n". Texts written by another tool
// would change on every save although nobody touched them. These two keep
// the stored text as it is until the user edits it.
void set_editor_text(QTextEdit* editor, const QString& text);
QString editor_text(const QTextEdit* editor);
