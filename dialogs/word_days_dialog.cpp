#include "dialogs/word_days_dialog.h"

#include "dialogs/paper_dialog.h"
#include "dialogs/search_results.h"
#include "uikit/spoken_text.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

WordDaysDialog::WordDaysDialog(const QString& word, const QStringList& dates, QWidget* parent)
    : QDialog(parent)
    , dates_(dates)
{
    QVBoxLayout* layout = paper_dialog_body(*this, QStringLiteral("감정 단어를 고른 날"),
                                        {QSize(320, 420), std::nullopt, true});
    auto* heading = new QLabel(QStringLiteral("📅 %1 · %2일").arg(word).arg(dates.size()));
    heading->setTextFormat(Qt::PlainText);
    heading->setAlignment(Qt::AlignCenter);
    heading->setStyleSheet(QStringLiteral("color: #FF9AA2; font-size: 18px; font-weight: bold; margin-bottom: 6px;"));
    layout->addWidget(heading);

    list_ = new QListWidget;
    for (const QString& date : dates)
        list_->addItem(shown_date(date));
    list_->setStyleSheet(QStringLiteral(
        "QListWidget { border: 2px solid #E0D8CC; border-radius: 10px; background-color: #FFFFFF; "
        "font-size: 14px; color: #5D5C61; padding: 4px; outline: 0; } "
        "QListWidget::item { padding: 6px; border-radius: 6px; } "
        "QListWidget::item:selected { background-color: #FFD1DC; color: #5D5C61; }"));
    list_->setAccessibleName(QStringLiteral("%1을 고른 날").arg(word));
    if (!dates.isEmpty())
        list_->setCurrentRow(0);
    connect(list_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        chosen_ = dates_.at(list_->row(item));
        accept();
    });
    layout->addWidget(list_, 1);

    auto* close_btn = new QPushButton(QStringLiteral("닫기"));
    close_btn->setAutoDefault(false);
    close_btn->setStyleSheet(QStringLiteral("background-color: #B5EAD7; color: white; border-radius: 8px; "
                                            "padding: 10px; font-weight: bold;"));
    connect(close_btn, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(close_btn);

    name_decorated_texts(this);
    list_->setFocus();
}
