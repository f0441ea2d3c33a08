#pragma once

// What widgets show, read back as text, and the fonts they are drawn with.

#include "uikit/korean_font.h"

#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QImage>
#include <QPair>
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

// The first and last column of a button's picture that change when its text
// is taken away: where its text is drawn, as painted. (-1, -1) when nowhere.
inline QPair<int, int> text_columns(QPushButton* btn)
{
    const QImage with_text = btn->grab().toImage();
    const QString text = btn->text();
    btn->setText(QString());
    const QImage without_text = btn->grab().toImage();
    btn->setText(text);
    QPair<int, int> columns(-1, -1);
    for (int x = 0; x < with_text.width(); ++x) {
        for (int y = 0; y < with_text.height(); ++y) {
            if (with_text.pixel(x, y) == without_text.pixel(x, y))
                continue;
            if (columns.first < 0)
                columns.first = x;
            columns.second = x;
            break;
        }
    }
    return columns;
}

// Empty when the button's word is drawn with at least two pixels of air
// between it and a border `border` pixels wide; otherwise where it is drawn.
inline QString word_outside_its_button(QPushButton* btn, int border)
{
    const QPair<int, int> columns = text_columns(btn);
    if (columns.first >= border + 2 && columns.second <= btn->width() - 1 - border - 2)
        return {};
    return QStringLiteral("%1: drawn from column %2 to %3 of %4")
        .arg(btn->text())
        .arg(columns.first)
        .arg(columns.second)
        .arg(btn->width());
}
