#include "app/editor_text.h"

#include <QTextEdit>
#include <QVariant>

namespace {

const char* const STORED = "doran_stored_text";

} // namespace

void set_editor_text(QTextEdit* editor, const QString& text)
{
    editor->setPlainText(text);
    if (editor->toPlainText() == text) {
        editor->setProperty(STORED, QVariant());
        return;
    }
    editor->setProperty(STORED, text);
    // Any change afterwards, by the user or by clearing the form, makes the
    // editor's own text the one to save.
    QObject::connect(
        editor, &QTextEdit::textChanged, editor,
        [editor] { editor->setProperty(STORED, QVariant()); }, Qt::SingleShotConnection);
}

QString editor_text(const QTextEdit* editor)
{
    const QVariant stored = editor->property(STORED);
    return stored.isValid() ? stored.toString() : editor->toPlainText();
}
