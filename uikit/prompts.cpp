/*
 * Asks the user modal questions with Qt's own boxes, dialogs and menus, and holds the one object
 * that does the asking. Callers reach that object through current(), which makes the default one
 * on first need, while install() puts another in its place. The methods are virtual, so a
 * replacement decides for itself how each question is answered. The functions in ask look the
 * object up on each call, so a replacement takes effect at once.
 */
#include "uikit/prompts.h"

#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Returns the holder itself by reference, so that current() can fill it and install() can replace
// what it holds. It starts out null.
std::unique_ptr<Prompts>& installed()
{
    static std::unique_ptr<Prompts> prompts;
    return prompts;
}

QMessageBox::Icon box_icon(Prompts::Icon icon)
{
    switch (icon) {
    case Prompts::Icon::Warning:
        return QMessageBox::Warning;
    case Prompts::Icon::Critical:
        return QMessageBox::Critical;
    case Prompts::Icon::Information:
        break;
    }
    return QMessageBox::Information;
}

} // namespace

Prompts::~Prompts() = default;

void Prompts::message(QWidget* parent, Icon icon, const QString& title, const QString& text)
{
    QMessageBox box(box_icon(icon), title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// The box may arrange buttons by role and platform, so the answer is looked up in our own list,
// which keeps the order of the offers. The OK button is not in that list, and indexOf() gives -1
// for it.
int Prompts::inform_with_offers(QWidget* parent, const QString& title, const QString& text,
                                const QStringList& offers)
{
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    QList<QAbstractButton*> added;
    for (const QString& offer : offers)
        added << box.addButton(offer, QMessageBox::ActionRole);
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
    return int(added.indexOf(box.clickedButton()));
}

// The first button is the default and the last answers Escape; a single button is both. For three
// buttons the result is 0 to 2.
int Prompts::choose(QWidget* parent, const QString& title, const QString& text, const QStringList& buttons)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    QList<QAbstractButton*> added;
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        const bool last = i + 1 == buttons.size();
        added << box.addButton(buttons.at(i), last ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
    }
    // Without buttons there is nothing to choose: the box is not shown, and the caller gets -1.
    if (added.isEmpty())
        return -1;
    box.setDefaultButton(qobject_cast<QPushButton*>(added.first()));
    box.setEscapeButton(added.last());
    box.exec();
    const qsizetype index = added.indexOf(box.clickedButton());
    // Closed without a button (by the window manager): the same as the last one.
    return int(index < 0 ? added.size() - 1 : index);
}

std::optional<QString> Prompts::get_text(QWidget* parent, const QString& title, const QString& label,
                                         const QString& initial)
{
    // Tells an empty text that was accepted from a cancelled dialog, as getText() returns an empty
    // string for both.
    bool ok = false;
    const QString text = QInputDialog::getText(parent, title, label, QLineEdit::Normal, initial, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

QString Prompts::open_file_name(QWidget* parent, const QString& title, const QString& dir,
                                const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, title, dir, filter);
}

QString Prompts::save_file_name(QWidget* parent, const QString& title, const QString& dir,
                                const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, title, dir, filter);
}

QString Prompts::save_file_name_unasked(QWidget* parent, const QString& title, const QString& dir,
                                        const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, title, dir, filter, nullptr, QFileDialog::DontConfirmOverwrite);
}

int Prompts::exec_dialog(QDialog& dialog)
{
    return dialog.exec();
}

QAction* Prompts::exec_menu(QMenu& menu, const QPoint& global_pos)
{
    return menu.exec(global_pos);
}

Prompts& Prompts::current()
{
    auto& prompts = installed();
    if (!prompts)
        prompts = std::make_unique<Prompts>();
    return *prompts;
}

// The object held before is destroyed here, so a reference kept from current() is no longer valid.
// After null, the next current() makes a default one.
void Prompts::install(std::unique_ptr<Prompts> prompts)
{
    installed() = std::move(prompts);
}

namespace ask {

void information(QWidget* parent, const QString& title, const QString& text)
{
    Prompts::current().message(parent, Prompts::Icon::Information, title, text);
}

void warning(QWidget* parent, const QString& title, const QString& text)
{
    Prompts::current().message(parent, Prompts::Icon::Warning, title, text);
}

void critical(QWidget* parent, const QString& title, const QString& text)
{
    Prompts::current().message(parent, Prompts::Icon::Critical, title, text);
}

} // namespace ask
