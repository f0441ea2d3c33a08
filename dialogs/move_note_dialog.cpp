/*
 * Builds a small form with a date field and a user box, and leaves the values in those widgets
 * until the caller asks for them. The constructor does all the setup. The two buttons go straight
 * to accept and reject, so nothing is copied out on closing, and the chosen_ methods read whatever
 * the widgets hold at the moment of the call. The caller has to look at the dialog's result
 * itself, since the getters answer the same way after a cancel.
 */
#include "dialogs/move_note_dialog.h"

#include "dialogs/paper_dialog.h"
#include "uikit/spoken_text.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

MoveNoteDialog::MoveNoteDialog(const QString& heading, const QList<NamedEntry>& users, qint64 user,
                               const QDate& date, const QDate& earliest, const QDate& latest, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("move_note_dialog"));
    QVBoxLayout* layout = paper_dialog_body(*this, QStringLiteral("기록 옮기기"), {QSize(380, 270), std::nullopt, true});
    auto* title = new QLabel(heading);
    title->setWordWrap(true);
    title->setAlignment(Qt::AlignCenter);
    title->setObjectName(QStringLiteral("move_heading"));
    layout->addWidget(title);

    auto* fields = new QFormLayout;
    date_edit = new QDateEdit(date);
    date_edit->setObjectName(QStringLiteral("move_date"));
    date_edit->setDisplayFormat(QStringLiteral("yyyy년 MM월 dd일"));
    date_edit->setCalendarPopup(true);
    // The range also pulls in a start date that lies outside it: a date before earliest becomes
    // earliest, one after latest becomes latest.
    date_edit->setDateRange(earliest, latest);
    fields->addRow(QStringLiteral("📅 날짜:"), date_edit);
    user_list = new QComboBox;
    user_list->setObjectName(QStringLiteral("move_user"));
    for (const NamedEntry& entry : users)
        user_list->addItem(entry.name, entry.id);
    // findData gives -1 for a user who is not in the list, and qMax turns that into the first
    // entry.
    user_list->setCurrentIndex(qMax(0, user_list->findData(user)));
    fields->addRow(QStringLiteral("👤 사용자:"), user_list);
    layout->addLayout(fields);
    auto* hint = new QLabel(QStringLiteral("기록이 없는 날로만 옮길 수 있습니다."));
    hint->setObjectName(QStringLiteral("move_hint"));
    layout->addWidget(hint);
    layout->addSpacing(10);

    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("옮기기"));
    ok->setObjectName(QStringLiteral("move_ok"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* cancel = new QPushButton(QStringLiteral("취소"));
    cancel->setObjectName(QStringLiteral("move_cancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    name_decorated_texts(this);
}

QDate MoveNoteDialog::chosen_date() const
{
    return date_edit->date();
}

std::optional<qint64> MoveNoteDialog::chosen_user() const
{
    // With no users the box has no current entry, so the data is invalid and the answer is none
    // rather than an id of 0.
    const QVariant data = user_list->currentData();
    if (!data.isValid())
        return std::nullopt;
    return data.toLongLong();
}
