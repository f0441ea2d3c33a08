/*
 * Shows the user guide from a text resource in a read-only view, above a button that closes the
 * dialog as accepted. The text is prepared by a static function, so it can be had without opening
 * a dialog.
 */
#include "dialogs/help_dialog.h"

#include "dialogs/paper_dialog.h"
#include "store/database_manager.h"
#include "uikit/resource_text.h"

#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

QString HelpDialog::guide_text()
{
    // The guide names the diary file the way the program itself does.
    return resource_text(QStringLiteral("guide.txt"))
        .replace(QStringLiteral("{DB_FILENAME}"), QString::fromLatin1(DB_FILENAME));
}

HelpDialog::HelpDialog(QWidget* parent)
    : QDialog(parent)
{
    QVBoxLayout* layout = paper_dialog_body(*this, QStringLiteral("도란일기 사용 설명서"),
                                        {QSize(600, 700), std::nullopt, false});
    // Made without a parent: adding it to the layout hands it to the layout's widget, which then
    // deletes it.
    text_view = new QTextEdit;
    text_view->setObjectName(QStringLiteral("guide_text"));
    text_view->setReadOnly(true);
    // Set as plain text, so angle brackets in the guide appear as written.
    text_view->setPlainText(guide_text());
    text_view->setAccessibleName(QStringLiteral("사용 설명서"));
    layout->addWidget(text_view);

    auto* close_btn = new QPushButton(QStringLiteral("닫기"));
    close_btn->setObjectName(QStringLiteral("help_close"));
    connect(close_btn, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close_btn);
}
