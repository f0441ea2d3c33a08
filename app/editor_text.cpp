#include "app/editor_text.h"

#include <QTextEdit>
#include <QVariant>

#include <algorithm>

namespace {

// The text as stored, while the editor holds less of it or shows it otherwise.
const char* const WHOLE = "doran_whole_text";
// How much of it the editor was given.
const char* const SHOWN = "doran_shown_length";
// No change since, by the user or by clearing the form.
const char* const UNTOUCHED = "doran_untouched";

// Where the editor starts a new paragraph. "\r\n" is one break, at its "\n".
bool ends_line(const QString& text, qsizetype i)
{
    const QChar c = text.at(i);
    if (c == QLatin1Char('\r'))
        return i + 1 == text.size() || text.at(i + 1) != QLatin1Char('\n');
    return c == QLatin1Char('\n') || c == QChar::ParagraphSeparator;
}

// How much of the beginning of `text` the editor is given.
qsizetype shown_length(const QString& text)
{
    if (text.size() <= MOST_IN_A_LINE)
        return text.size();
    const qsizetype end = std::min(text.size(), MOST_SHOWN);
    qsizetype line_start = 0;
    qsizetype cut = -1;
    for (qsizetype i = 0; i < end; ++i) {
        if (ends_line(text, i)) {
            line_start = i + 1;
        } else if (i - line_start == MOST_IN_A_LINE) {
            // The line alone is more than the editor lays out quickly: its
            // beginning is shown, rather than nothing of it.
            cut = i;
            break;
        }
    }
    if (cut < 0) {
        if (end == text.size())
            return end;
        cut = line_start > 0 ? line_start : end;
    }
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return cut;
}

} // namespace

qsizetype set_editor_text(QTextEdit* editor, const QString& text)
{
    const qsizetype shown = shown_length(text);
    editor->setPlainText(shown == text.size() ? text : text.left(shown));
    if (shown == text.size() && editor->toPlainText() == text) {
        editor->setProperty(WHOLE, QVariant());
        return 0;
    }
    editor->setProperty(WHOLE, text);
    editor->setProperty(SHOWN, shown);
    editor->setProperty(UNTOUCHED, true);
    // Any change afterwards, by the user or by clearing the form, makes the
    // editor's own text the one to save.
    QObject::connect(
        editor, &QTextEdit::textChanged, editor, [editor] { editor->setProperty(UNTOUCHED, false); },
        Qt::SingleShotConnection);
    return text.size() - shown;
}

QString editor_text(const QTextEdit* editor)
{
    const QVariant whole = editor->property(WHOLE);
    if (!whole.isValid())
        return editor->toPlainText();
    const QString stored = whole.toString();
    if (editor->property(UNTOUCHED).toBool())
        return stored;
    QString text = editor->toPlainText();
    text.append(QStringView(stored).mid(editor->property(SHOWN).toLongLong()));
    return text;
}
