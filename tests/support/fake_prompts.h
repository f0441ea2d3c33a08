#pragma once

// A Prompts that answers every modal question at once from queued answers and
// records what the program said, so that widget tests never block.

#include "uikit/desktop_open.h"
#include "uikit/prompts.h"

#include <QAction>
#include <QDialog>
#include <QList>
#include <QMenu>
#include <QQueue>
#include <QString>
#include <QUrl>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

struct ShownMessage
{
    Prompts::Icon icon;
    QString title;
    QString text;
};

class FakePrompts : public Prompts
{
public:
    QList<ShownMessage> messages;
    QQueue<std::optional<QString>> text_answers;   // get_text; none = cancelled
    QQueue<QString> file_answers;                  // open_file_name; "" = cancelled
    QQueue<QString> save_answers;                  // save_file_name; "" = cancelled
    // Called with each dialog the program runs; returns its result code.
    // Without one, dialogs are rejected.
    std::function<int(QDialog&)> on_dialog;
    // Picks an action from a context menu by its text; empty = close the menu.
    QString menu_choice;
    QStringList asked_titles;                      // titles of every question asked
    // choose: the text of the button to press, in turn; without one the
    // question is closed, which answers with its last button.
    QQueue<QString> choices;
    QList<ShownMessage> questions;                 // every choose question, in order

    // inform_with_offers: the offer to press ("열기", "폴더 열기"), in turn;
    // without one the box is closed with "확인". Its message goes to
    // `messages` like any other.
    QQueue<QString> offer_choices;
    QStringList last_offers;
    // What the program handed to the desktop to open, in order; nothing is
    // started. The desktop takes it unless `desktop_opens` is false.
    QList<QUrl> opened;
    bool desktop_opens = true;

    FakePrompts()
    {
        set_desktop_opener([this](const QUrl& url) {
            opened << url;
            return desktop_opens;
        });
    }
    ~FakePrompts() override { set_desktop_opener(nullptr); }

    void message(QWidget*, Icon icon, const QString& title, const QString& text) override
    {
        messages.append({icon, title, text});
    }
    int inform_with_offers(QWidget*, const QString& title, const QString& text, const QStringList& offers) override
    {
        messages.append({Icon::Information, title, text});
        last_offers = offers;
        return offer_choices.isEmpty() ? -1 : int(offers.indexOf(offer_choices.dequeue()));
    }
    std::optional<QString> get_text(QWidget*, const QString& title, const QString& label,
                                    const QString& initial) override
    {
        asked_titles << title;
        last_text_label = label;
        last_text_initial = initial;
        return text_answers.isEmpty() ? std::nullopt : text_answers.dequeue();
    }
    int choose(QWidget*, const QString& title, const QString& text, const QStringList& buttons) override
    {
        questions.append({Icon::Information, title, text});
        last_buttons = buttons;
        const qsizetype index = choices.isEmpty() ? -1 : buttons.indexOf(choices.dequeue());
        return int(index < 0 ? buttons.size() - 1 : index);
    }
    QString open_file_name(QWidget*, const QString& title, const QString& dir, const QString&) override
    {
        asked_titles << title;
        last_open_dir = dir;
        return file_answers.isEmpty() ? QString() : file_answers.dequeue();
    }
    QString save_file_name(QWidget*, const QString& title, const QString& dir, const QString&) override
    {
        asked_titles << title;
        last_save_dir = dir;
        return save_answers.isEmpty() ? QString() : save_answers.dequeue();
    }
    QString save_file_name_unasked(QWidget* parent, const QString& title, const QString& dir,
                                   const QString& filter) override
    {
        return save_file_name(parent, title, dir, filter);
    }
    int exec_dialog(QDialog& dialog) override
    {
        asked_titles << dialog.windowTitle();
        return on_dialog ? on_dialog(dialog) : int(QDialog::Rejected);
    }
    QAction* exec_menu(QMenu& menu, const QPoint&) override
    {
        for (QAction* action : menu.actions())
            asked_titles << action->text();
        for (QAction* action : menu.actions()) {
            if (!menu_choice.isEmpty() && action->text() == menu_choice)
                return action;
        }
        return nullptr;
    }

    QString last_text_label;
    QString last_text_initial;
    QString last_save_dir;
    QString last_open_dir;
    QStringList last_buttons;

    // Installs a fresh fake for the current test and returns it; the Prompts
    // machinery owns it.
    static FakePrompts* install()
    {
        auto fake = std::make_unique<FakePrompts>();
        FakePrompts* raw = fake.get();
        Prompts::install(std::move(fake));
        return raw;
    }
};

// The last thing the program said is exactly this message.
inline void expect_last(const FakePrompts* fake, Prompts::Icon icon, const QString& title, const QString& text)
{
    QVERIFY(!fake->messages.isEmpty());
    const ShownMessage& m = fake->messages.last();
    QCOMPARE(m.title, title);
    QCOMPARE(m.text, text);
    QCOMPARE(int(m.icon), int(icon));
}
