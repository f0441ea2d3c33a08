/*
 * Shows the backups in a table and closes with the path of one file, taken either from the
 * selected row or from a file picker. Both ways store chosen_ and then accept; chosen_entry later
 * looks that path up among the copies. Table rows and copies_ share the same order, so a row
 * number serves directly as an index into the list. The restore button follows the table's
 * selection, while the picker works even when there are no copies.
 */
#include "dialogs/restore_dialog.h"

#include "dialogs/paper_dialog.h"
#include "uikit/prompts.h"
#include "uikit/spoken_text.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The order is tied to the column numbers written out in fill_table.
const QStringList COLUMNS = {QStringLiteral("날짜"), QStringLiteral("시각"), QStringLiteral("기록 수"),
                             QStringLiteral("크기"), QStringLiteral("종류")};

// The new item has no owner until setItem hands it to the table.
QTableWidgetItem* cell(const QString& text, Qt::Alignment alignment = Qt::AlignCenter)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(alignment);
    return item;
}

QString kind_words(BackupEntry::Kind kind)
{
    switch (kind) {
    case BackupEntry::Kind::Automatic:
        return QStringLiteral("자동 백업");
    case BackupEntry::Kind::BeforeRestore:
        return QStringLiteral("복원 전 일기");
    case BackupEntry::Kind::BeforeDelete:
        return QStringLiteral("지우기 전 일기");
    case BackupEntry::Kind::BeforeMerge:
        return QStringLiteral("합치기 전 일기");
    }
    // Reached just for a value outside the four kinds; the cell then stays blank.
    return {};
}

} // namespace

QString describe_taken(const BackupEntry& entry)
{
    return entry.taken.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString describe_size(qint64 bytes)
{
    // SI format counts in thousands, so 1,500,000 bytes reads as 1.5 MB.
    return QLocale(QLocale::Korean).formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

RestoreDialog::RestoreDialog(const QList<BackupEntry>& copies, QWidget* parent)
    : QDialog(parent)
    , copies_(copies)
{
    QVBoxLayout* layout = paper_dialog_body(*this, QStringLiteral("백업에서 복원"), {QSize(560, 440), std::nullopt, true});
    auto* heading = new QLabel(QStringLiteral("🗂️ 되돌아갈 백업을 골라주세요"));
    heading->setAlignment(Qt::AlignCenter);
    heading->setObjectName(QStringLiteral("restore_heading"));
    layout->addWidget(heading);

    auto* hint = new QLabel(copies_.isEmpty()
                                ? QStringLiteral("아직 자동 백업이 없어요. '다른 파일…'로 일기 파일을 고를 수 있어요.")
                                : QStringLiteral("지금의 일기는 복원하기 전에 백업 폴더에 따로 남겨 둬요."));
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    hint->setObjectName(QStringLiteral("restore_hint"));
    layout->addWidget(hint);

    table_ = new QTableWidget(0, int(COLUMNS.size()));
    table_->setHorizontalHeaderLabels(COLUMNS);
    table_->setAccessibleName(QStringLiteral("백업 목록"));
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->setVisible(false);
    table_->setShowGrid(false);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table_->horizontalHeader()->setHighlightSections(false);
    table_->setObjectName(QStringLiteral("restore_table"));
    // Filled before the signals are connected: selecting the first row here would otherwise call
    // selection_changed while restore_ is still null. The call near the end of the constructor
    // catches up on the button's state.
    fill_table();
    connect(table_, &QTableWidget::itemSelectionChanged, this, &RestoreDialog::selection_changed);
    connect(table_, &QTableWidget::cellDoubleClicked, this, &RestoreDialog::restore_selected);
    layout->addWidget(table_);
    layout->addSpacing(8);

    auto* buttons = new QHBoxLayout;
    restore_ = new QPushButton(QStringLiteral("복원하기"));
    restore_->setObjectName(QStringLiteral("restore_button"));
    connect(restore_, &QPushButton::clicked, this, &RestoreDialog::restore_selected);
    other_file_ = new QPushButton(QStringLiteral("다른 파일…"));
    other_file_->setObjectName(QStringLiteral("restore_other_file"));
    connect(other_file_, &QPushButton::clicked, this, &RestoreDialog::choose_other_file);
    auto* cancel = new QPushButton(QStringLiteral("취소"));
    cancel->setObjectName(QStringLiteral("restore_cancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(restore_);
    buttons->addWidget(other_file_);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    selection_changed();
    name_decorated_texts(this);
}

// Puts copies_ into the table in list order. The table must not be sorted or rearranged on its
// own, or restore_selected would take the wrong file.
void RestoreDialog::fill_table()
{
    table_->setRowCount(int(copies_.size()));
    for (int row = 0; row < copies_.size(); ++row) {
        const BackupEntry& entry = copies_.at(row);
        table_->setItem(row, 0, cell(entry.taken.toString(QStringLiteral("yyyy-MM-dd"))));
        table_->setItem(row, 1, cell(entry.taken.toString(QStringLiteral("HH:mm"))));
        // A negative count marks a copy whose notes could not be counted. Zero is a real count and
        // shows as 0개, and 1234 shows as 1,234개.
        table_->setItem(row, 2,
                        cell(entry.notes >= 0 ? QStringLiteral("%1개").arg(QLocale(QLocale::Korean).toString(entry.notes))
                                             : QStringLiteral("읽을 수 없음")));
        table_->setItem(row, 3, cell(describe_size(entry.size)));
        table_->setItem(row, 4, cell(kind_words(entry.kind)));
        // Relies on each column having been given an item above; item() returns null for a cell
        // without one, so a new column needs its own setItem.
        for (int column = 0; column < COLUMNS.size(); ++column)
            table_->item(row, column)->setToolTip(QFileInfo(entry.path).fileName());
    }
    if (!copies_.isEmpty())
        table_->selectRow(0);
}

void RestoreDialog::selection_changed()
{
    // Both tests are needed, since a table can keep a current row after its selection has been
    // cleared.
    restore_->setEnabled(table_->currentRow() >= 0 && !table_->selectedItems().isEmpty());
}

// Matches by path, so a file picked by hand that is also in the list, under the same path, counts
// as that copy. The pointer leads into copies_ and is valid only while the dialog lives. Null
// means no copy has that path.
const BackupEntry* RestoreDialog::chosen_entry() const
{
    for (const BackupEntry& entry : copies_) {
        if (entry.path == chosen_)
            return &entry;
    }
    return nullptr;
}

void RestoreDialog::restore_selected()
{
    // Checked again here because a double-click or a direct call does not pass through the button
    // and its enabled state.
    const int row = table_->currentRow();
    if (row < 0 || row >= copies_.size() || table_->selectedItems().isEmpty())
        return;
    chosen_ = copies_.at(row).path;
    accept();
}

void RestoreDialog::choose_other_file()
{
    const QString path = Prompts::current().open_file_name(this, QStringLiteral("복원할 일기 파일 고르기"), QString(),
                                                           QStringLiteral("도란일기 파일 (*.db);;모든 파일 (*)"));
    // Without a path the dialog stays open and an earlier choice is untouched.
    if (path.isEmpty())
        return;
    chosen_ = path;
    accept();
}
