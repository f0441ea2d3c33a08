#pragma once

// What widgets show, read back as text, and the fonts they are drawn with.

#include "uikit/korean_font.h"

#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QPushButton>
#include <QStringList>

// The fonts the program runs with, so that grabs and pages look as they do for a family.
inline void use_program_fonts()
{
    install_korean_font_substitution();
    QApplication::setFont(QFont(QStringLiteral("Malgun Gothic"), 10));
}

inline QStringList combo_texts(const QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// The words of the checked buttons of a mood grid, in the grid's order.
inline QStringList checked_texts(const QList<QPushButton*>& buttons)
{
    QStringList words;
    for (const QPushButton* btn : buttons) {
        if (btn->isChecked())
            words << btn->text();
    }
    return words;
}

inline QPushButton* button_for(const QList<QPushButton*>& buttons, const QString& word)
{
    for (QPushButton* btn : buttons) {
        if (btn->text() == word)
            return btn;
    }
    qFatal("no mood button %s", qPrintable(word));
}
