#pragma once

#include <QList>
#include <QStringList>

#include <functional>

class QGridLayout;
class QPushButton;
class QWidget;

// The mood words as rows of checkable buttons, four to a row in vocabulary
// order: the same grid on the form and on the report page, dressed by each.
QList<QPushButton*> add_mood_buttons(QGridLayout* grid, const QStringList& words,
                                     const std::function<void(QPushButton*)>& dress);

// The words of the checked buttons, in the grid's order.
QStringList checked_words(const QList<QPushButton*>& buttons);

// Checks exactly the buttons whose word is in `words`.
void check_words(const QList<QPushButton*>& buttons, const QStringList& words);

// Property selectors such as [checked="true"] are only evaluated on polish,
// so a widget whose property changed is polished again.
void repolish(QWidget* widget);
