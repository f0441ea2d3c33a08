#pragma once

#include <QString>

class QTextEdit;

// A text editor shows some characters differently from how they are stored:
// it turns "\r\n" and "\r" into line breaks and reads back a no-break space
// as a plain space and U+2028/U+2029 as "\n". Texts written by another tool
// would change on every save although nobody touched them. These two keep
// the stored text as it is until the user edits it.
//
// An editor lays out all it is given, and a text of megabytes, or a line of
// tens of thousands of letters without a break, takes it seconds and
// hundreds of megabytes. Such a text is given to the editor only as its
// beginning, as the export prints only what its boxes show; the rest is kept
// aside as it is and comes after whatever the editor holds, edited or not,
// so nothing of the text is ever lost.

// Shows `text` in `editor`, or its beginning; gives how many characters of
// it are kept aside (0 when the editor was given all of it).
qsizetype set_editor_text(QTextEdit* editor, const QString& text);
// The text as it is to be stored.
QString editor_text(const QTextEdit* editor);

// The most of a text an editor is given: MOST_SHOWN characters, and
// MOST_IN_A_LINE in any one line; it ends at a line's end where one is near.
inline constexpr qsizetype MOST_SHOWN = 20'000;
inline constexpr qsizetype MOST_IN_A_LINE = 5'000;
