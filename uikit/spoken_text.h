#pragma once

#include <QString>

class QWidget;

// Emoji head most texts of the program. A screen reader would read each one
// out by its character name ("smiling face with smiling eyes") before the
// words, so the names offered to assistive technology leave them out.
QString without_emoji(const QString& text);

// Gives every label and group box inside `root` that has no accessible name of
// its own and whose text carries emoji that text without them. For texts that
// stay as they are once the window is built.
void name_decorated_texts(QWidget* root);
