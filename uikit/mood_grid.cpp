#include "uikit/mood_grid.h"

#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>

namespace {

constexpr int COLUMNS = 4;

// The one button of a grid that Tab stops at follows the focus around the
// grid, so that Tab comes back to where the user left. A click toggles a
// word without taking the focus, as a tool button does: the focus stays
// where the keyboard left it, and the word just clicked shows the border
// of a checked word rather than the focus ring.
class GridKeys : public QObject
{
public:
    GridKeys(const QList<QPushButton*>& buttons, QObject* parent)
        : QObject(parent)
        , buttons_(buttons)
    {
        for (QPushButton* btn : buttons_)
            btn->installEventFilter(this);
        make_tab_stop(buttons_.value(0));
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* btn = static_cast<QPushButton*>(watched);
        if (event->type() == QEvent::FocusIn)
            make_tab_stop(btn);
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & ~Qt::KeypadModifier)
            return false;
        const int target = step(int(buttons_.indexOf(btn)), key->key(), btn->isRightToLeft());
        if (target == NO_STEP)
            return false;
        // At an edge the key is taken all the same: a button's own arrow
        // keys would leave the grid for the next control.
        if (target >= 0 && target < buttons_.size())
            move_focus(buttons_[target]);
        return true;
    }

private:
    static constexpr int NO_STEP = -1000;

    int step(int from, int key, bool right_to_left) const
    {
        const int forward = right_to_left ? -1 : 1;
        switch (key) {
        case Qt::Key_Left:
            return from - forward;
        case Qt::Key_Right:
            return from + forward;
        case Qt::Key_Up:
            return from - COLUMNS;
        case Qt::Key_Down:
            return from + COLUMNS;
        case Qt::Key_Home:
            return 0;
        case Qt::Key_End:
            return int(buttons_.size()) - 1;
        default:
            return NO_STEP;
        }
    }

    // A scrolling page follows Tab by itself, but not a focus moved by hand.
    static void move_focus(QPushButton* to)
    {
        to->setFocus(Qt::TabFocusReason);
        for (QWidget* up = to->parentWidget(); up; up = up->parentWidget()) {
            if (auto* page = qobject_cast<QScrollArea*>(up)) {
                page->ensureWidgetVisible(to);
                break;
            }
        }
    }

    void make_tab_stop(QPushButton* stop)
    {
        for (QPushButton* btn : buttons_)
            btn->setFocusPolicy(btn == stop ? Qt::TabFocus : Qt::NoFocus);
    }

    QList<QPushButton*> buttons_;
};

} // namespace

QList<QPushButton*> add_mood_buttons(QGridLayout* grid, const QStringList& words,
                                     const std::function<void(QPushButton*)>& dress)
{
    QList<QPushButton*> buttons;
    for (const QString& word : words) {
        auto* btn = new QPushButton(word);
        btn->setCheckable(true);
        dress(btn);
        const auto index = int(buttons.size());
        grid->addWidget(btn, index / COLUMNS, index % COLUMNS);
        buttons.append(btn);
    }
    return buttons;
}

void walk_with_arrow_keys(const QList<QPushButton*>& buttons)
{
    if (!buttons.isEmpty())
        new GridKeys(buttons, buttons.first());
}

QStringList checked_words(const QList<QPushButton*>& buttons)
{
    QStringList words;
    for (const QPushButton* btn : buttons) {
        if (btn->isChecked())
            words << btn->text();
    }
    return words;
}

void check_words(const QList<QPushButton*>& buttons, const QStringList& words)
{
    // A button whose state stays needs no new polish, and polishing it
    // anyway repaints it: the form's forty buttons on every day picked.
    for (QPushButton* btn : buttons) {
        const bool checked = words.contains(btn->text());
        if (btn->isChecked() == checked)
            continue;
        btn->setChecked(checked);
        repolish(btn);
    }
}

void repolish(QWidget* widget)
{
    QStyle* style = widget->style();
    style->unpolish(widget);
    style->polish(widget);
}
