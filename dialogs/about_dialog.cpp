/*
 * Fills two text resources with strings fixed at compile time and the year, then stacks them under
 * the program's title. The static methods build their texts without needing a dialog; the
 * constructor calls both and puts the results into labels. This happens once, so an open dialog
 * keeps the year it was built with.
 */
#include "dialogs/about_dialog.h"

#include "dialogs/paper_dialog.h"
#include "uikit/app_info.h"
#include "uikit/resource_text.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QString AboutDialog::credits_text()
{
    const QList<QPair<QString, QString>> settings = {
        {QStringLiteral("{DESIGNER_NAME}"), QStringLiteral(DORAN_DESIGNER_NAME)},
        {QStringLiteral("{DESIGNER_ALIAS}"), QStringLiteral(DORAN_DESIGNER_ALIAS)},
        {QStringLiteral("{DESIGNER_CONTACT}"), QStringLiteral(DORAN_DESIGNER_CONTACT)},
        {QStringLiteral("{ENGINEER_NAME}"), QStringLiteral(DORAN_ENGINEER_NAME)},
        {QStringLiteral("{ENGINEER_ALIAS}"), QStringLiteral(DORAN_ENGINEER_ALIAS)},
        {QStringLiteral("{ENGINEER_CONTACT}"), QStringLiteral(DORAN_ENGINEER_CONTACT)},
    };
    QString text = resource_text(QStringLiteral("about_credits.txt")).trimmed();
    // Replacements run in list order over the whole text, so a value that contains a later
    // placeholder has that filled in too.
    for (const auto& [key, value] : settings)
        text.replace(key, value);
    return text;
}

QString AboutDialog::rights_text(const QDate& today)
{
    // The year comes from the argument, not the clock: any date in 2031 puts 2031 wherever {YEAR}
    // stands.
    return resource_text(QStringLiteral("about_rights.txt"))
        .trimmed()
        .replace(QStringLiteral("{YEAR}"), QString::number(today.year()))
        .replace(QStringLiteral("{OWNERS}"), QStringLiteral(DORAN_RIGHTS_OWNERS));
}

AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent)
{
    QVBoxLayout* layout = paper_dialog_body(*this, QStringLiteral("프로그램 정보 (About)"),
                                        {QSize(400, 600), std::nullopt, true});
    auto add_label = [&](const QString& text, const QString& name) {
        auto* label = new QLabel(text);
        label->setObjectName(name);
        // By default QLabel guesses the format, and credits that look like HTML could be shown as
        // markup.
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
        return label;
    };

    add_label(QStringLiteral("%1 %2").arg(APP_TITLE, APP_VERSION), QStringLiteral("about_title"));
    add_label(credits_text(), QStringLiteral("about_credits"));

    auto* line = new QFrame;
    line->setObjectName(QStringLiteral("about_line"));
    line->setFrameShape(QFrame::HLine);
    layout->addWidget(line);

    add_label(rights_text(QDate::currentDate()), QStringLiteral("about_rights"));

    auto* ok = new QPushButton(QStringLiteral("확인"));
    ok->setObjectName(QStringLiteral("about_ok"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok);
}
