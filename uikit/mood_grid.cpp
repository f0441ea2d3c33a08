#include "uikit/mood_grid.h"

#include <QGridLayout>
#include <QPushButton>
#include <QStyle>

namespace {

constexpr int COLUMNS = 4;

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
