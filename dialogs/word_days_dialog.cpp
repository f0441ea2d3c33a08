/*
 * Lists days and closes with the one picked. The two public constructors supply the wording and
 * delegate to the private one, which builds the window. List rows and dates_ share one order, so
 * an activated row's number finds its date.
 */
#include "dialogs/word_days_dialog.h"

#include "dialogs/paper_dialog.h"
#include "dialogs/search_results.h"
#include "uikit/spoken_text.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

WordDaysDialog::WordDaysDialog(const QString& word, const QStringList& dates, QWidget* parent)
    : WordDaysDialog(QStringLiteral("감정 단어를 고른 날"), word, QStringLiteral("%1을 고른 날").arg(word), dates,
                     parent)
{
}

WordDaysDialog::WordDaysDialog(const SpanDays& span, const QStringList& dates, QWidget* parent)
    : WordDaysDialog(QStringLiteral("기록한 날"), span.span, QStringLiteral("%1에 기록한 날").arg(span.span), dates,
                     parent)
{
}

WordDaysDialog::WordDaysDialog(const QString& window_title, const QString& subject, const QString& list_name,
                               const QStringList& dates, QWidget* parent)
    : QDialog(parent)
    , dates_(dates)
{
    QVBoxLayout* layout = paper_dialog_body(*this, window_title, {QSize(320, 420), std::nullopt, true});
    auto* heading = new QLabel(QStringLiteral("📅 %1 · %2일").arg(subject).arg(dates.size()));
    heading->setTextFormat(Qt::PlainText);
    heading->setObjectName(QStringLiteral("word_days_heading"));
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);

    list_ = new QListWidget;
    list_->setObjectName(QStringLiteral("word_days_list"));
    for (const QString& date : dates)
        list_->addItem(shown_date(date));
    list_->setAccessibleName(list_name);
    // Together with the focus set at the end, this lets Enter open the first day at once.
    if (!dates.isEmpty())
        list_->setCurrentRow(0);
    connect(list_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        // Taken from dates_ because the item holds the text made for display, not the stored date.
        chosen_ = dates_.at(list_->row(item));
        accept();
    });
    layout->addWidget(list_, 1);

    auto* close_btn = new QPushButton(QStringLiteral("닫기"));
    close_btn->setObjectName(QStringLiteral("word_days_close"));
    // Keeps Enter for the list; an auto-default button could be clicked by it.
    close_btn->setAutoDefault(false);
    // Rejects, so an accepted dialog means a day was chosen.
    connect(close_btn, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(close_btn);

    name_decorated_texts(this);
    list_->setFocus();
}
