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

// Makes the buttons of one grid a single Tab stop: Tab enters the grid at
// the button last in focus (the first at the start), the arrow keys move
// within it (Home and End to its ends), Space toggles, and Tab leaves it.
// Forty stops in the way of the buttons after the grids were too many for
// a keyboard. A screen reader still hears every word the focus moves to,
// and whether it is checked.
void walk_with_arrow_keys(const QList<QPushButton*>& buttons);

// The words of the checked buttons, in the grid's order.
QStringList checked_words(const QList<QPushButton*>& buttons);

// Checks exactly the buttons whose word is in `words`.
void check_words(const QList<QPushButton*>& buttons, const QStringList& words);

// Property selectors such as [checked="true"] are only evaluated on polish,
// so a widget whose property changed is polished again.
void repolish(QWidget* widget);
