#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QDialog;
class QMenu;
class QAction;
class QPoint;
class QWidget;

// Every modal question the program asks goes through here: message boxes,
// text input, file dialogs, its own dialogs and context menus. The default
// answers by showing the real thing; tests install their own Prompts that
// answers at once, so that no test ever blocks on a modal loop.
class Prompts
{
public:
    enum class Icon { Information, Warning, Critical };

    virtual ~Prompts();

    // Texts of boxes often carry a path, a name or a message from SQLite, so
    // every box shows its text as it is: never as markup, never as a link.
    virtual void message(QWidget* parent, Icon icon, const QString& title, const QString& text);
    // Says that something is done, as message() does with its information
    // icon, and offers besides "확인" the given buttons, which act on what
    // was done ("열기", "폴더 열기"). Gives the index of the offer pressed, or
    // -1 for "확인", Escape and the box's close button.
    virtual int inform_with_offers(QWidget* parent, const QString& title, const QString& text,
                                   const QStringList& offers);
    // Asks a question with the given buttons, in order; gives the index of
    // the one pressed. The last button is the one that changes nothing:
    // Escape and the box's close button answer with it.
    virtual int choose(QWidget* parent, const QString& title, const QString& text, const QStringList& buttons);
    // None when the dialog was cancelled. The field starts with `initial`,
    // so that a name is corrected rather than typed again.
    virtual std::optional<QString> get_text(QWidget* parent, const QString& title,
                                            const QString& label, const QString& initial = QString());
    // The empty text when nothing was chosen.
    virtual QString open_file_name(QWidget* parent, const QString& title, const QString& dir,
                                   const QString& filter);
    virtual QString save_file_name(QWidget* parent, const QString& title, const QString& dir,
                                   const QString& filter);
    // The same dialog without its own question about an existing file: the
    // caller checks what may be replaced and asks in its own words.
    virtual QString save_file_name_unasked(QWidget* parent, const QString& title, const QString& dir,
                                           const QString& filter);
    // Runs the dialog modally and returns its result code (QDialog::Accepted...).
    virtual int exec_dialog(QDialog& dialog);
    // Runs the menu at a global position; the chosen action or null.
    virtual QAction* exec_menu(QMenu& menu, const QPoint& global_pos);

    static Prompts& current();
    // Takes over `prompts`; passing null restores the real dialogs.
    static void install(std::unique_ptr<Prompts> prompts);
};

// Short forms for the message boxes of the five fixed titles.
namespace ask {
void information(QWidget* parent, const QString& title, const QString& text);
void warning(QWidget* parent, const QString& title, const QString& text);
void critical(QWidget* parent, const QString& title, const QString& text);
} // namespace ask
