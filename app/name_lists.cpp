#include "app/name_lists.h"

#include "app/wheel_to_page.h"
#include "store/database_manager.h"
#include "uikit/prompts.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

const Qt::MatchFlags EXACT_NAME = Qt::MatchExactly | Qt::MatchCaseSensitive;

// A list headed by its label, with its "+" button after it.
QComboBox* add_list(QBoxLayout* row, const QString& heading, const QString& name, QPushButton*& add_btn)
{
    auto* label = new QLabel(heading);
    row->addWidget(label);
    auto* combo = new QComboBox;
    combo->setObjectName(name + QStringLiteral("_combo"));
    label->setBuddy(combo); // on Linux, screen readers name a list by its label
    combo->setFixedWidth(120);
    // Only a deliberate choice changes a list: a wheel turned while the
    // pointer passes over it scrolls the form, and does not focus the list.
    combo->setFocusPolicy(Qt::StrongFocus);
    pass_wheel_to_page(combo);
    row->addWidget(combo);
    add_btn = new QPushButton(QStringLiteral("+"));
    add_btn->setObjectName(QStringLiteral("add_") + name + QStringLiteral("_btn"));
    add_btn->setProperty("class", QStringLiteral("AddBtn"));
    add_btn->setFixedSize(30, 30);
    row->addWidget(add_btn);
    return combo;
}

// Refills `combo` without announcing every intermediate index.
void refill(QComboBox* combo, const QList<NamedEntry>& entries, bool with_ids)
{
    combo->blockSignals(true);
    combo->clear();
    for (const NamedEntry& entry : entries) {
        if (with_ids)
            combo->addItem(entry.name, entry.id);
        else
            combo->addItem(entry.name);
    }
    // A list with a placeholder stays on none as names come in: a list that
    // has names shows the first.
    if (combo->currentIndex() < 0 && combo->count() > 0)
        combo->setCurrentIndex(0);
    combo->blockSignals(false);
}

} // namespace

NameLists::NameLists(DatabaseManager& db, QWidget* dialog_parent)
    : QObject(dialog_parent)
    , db_(db)
    , dialog_parent_(dialog_parent)
{
    setObjectName(QStringLiteral("name_lists"));
}

void NameLists::add_to(QBoxLayout* row)
{
    observer_combo_ = add_list(row, QStringLiteral("👀 관찰자:"), QStringLiteral("observer"), add_observer_btn_);
    connect(add_observer_btn_, &QPushButton::clicked, this, &NameLists::add_new_observer);
    row->addSpacing(20);
    user_combo_ = add_list(row, QStringLiteral("👤 사용자:"), QStringLiteral("user"), add_user_btn_);
    connect(user_combo_, &QComboBox::currentIndexChanged, this, &NameLists::user_changed);
    connect(add_user_btn_, &QPushButton::clicked, this, &NameLists::add_new_user);

    observer_combo_->setAccessibleName(QStringLiteral("관찰자"));
    observer_combo_->setAccessibleDescription(QStringLiteral("기록을 쓰는 사람"));
    add_observer_btn_->setAccessibleName(QStringLiteral("관찰자 추가"));
    // An empty diary says what comes first, in the list itself and on the
    // line under the top row.
    user_combo_->setPlaceholderText(QStringLiteral("이름 추가 →"));
    first_step_ = new QPushButton(QStringLiteral("👶 먼저 기록할 아이의 이름을 추가해주세요! "
                                                 "👤 사용자 옆 \"+\"를 누르거나 여기를 누르세요."));
    first_step_->setObjectName(QStringLiteral("first_step"));
    first_step_->setCursor(Qt::PointingHandCursor);
    first_step_->setFlat(true);
    first_step_->setAccessibleName(QStringLiteral("사용자 추가: 먼저 기록할 아이의 이름을 추가해주세요"));
    first_step_->hide();
    connect(first_step_, &QPushButton::clicked, this, &NameLists::add_new_user);

    user_combo_->setAccessibleName(QStringLiteral("사용자"));
    user_combo_->setAccessibleDescription(QStringLiteral("기록의 주인공"));
    add_user_btn_->setAccessibleName(QStringLiteral("사용자 추가"));
}

QList<QWidget*> NameLists::tab_stops() const
{
    return {observer_combo_, add_observer_btn_, user_combo_, add_user_btn_, first_step_};
}

QWidget* NameLists::first_step() const
{
    return first_step_;
}

void NameLists::show_first_step()
{
    first_step_->setVisible(user_combo_->count() == 0);
}

void NameLists::fill()
{
    refill(user_combo_, db_.get_users(), true);
    refill(observer_combo_, db_.get_observers(), false);
    show_first_step();
}

void NameLists::refresh()
{
    const std::optional<qint64> user = current_user_id();
    const QString observer = current_observer();
    const bool had_observer = observer_combo_->currentIndex() >= 0;
    fill();
    // With no user before (an empty diary that just got its first name),
    // the list shows the first name rather than none.
    if (user)
        show_user(user);
    if (had_observer)
        show_observer(observer);
}

void NameLists::rename_observer_entry(const QString& old_name, const QString& name)
{
    const int index = observer_combo_->findText(old_name, EXACT_NAME);
    if (index >= 0)
        observer_combo_->setItemText(index, name);
}

void NameLists::drop_observer_entry(const QString& name)
{
    const int index = observer_combo_->findText(name, EXACT_NAME);
    if (index >= 0)
        observer_combo_->removeItem(index);
}

std::optional<qint64> NameLists::current_user_id() const
{
    const QVariant data = user_combo_->currentData();
    if (!data.isValid())
        return std::nullopt;
    return data.toLongLong();
}

QString NameLists::current_user_name() const
{
    return user_combo_->currentText();
}

QString NameLists::current_observer() const
{
    return observer_combo_->currentText();
}

void NameLists::show_observer(const QString& name)
{
    int index = observer_combo_->findText(name, EXACT_NAME);
    if (index < 0) {
        observer_combo_->addItem(name);
        index = observer_combo_->count() - 1;
    }
    observer_combo_->setCurrentIndex(index);
}

void NameLists::select_user(const QString& name)
{
    const int index = user_combo_->findText(name, EXACT_NAME);
    if (index >= 0)
        user_combo_->setCurrentIndex(index);
}

void NameLists::show_user(std::optional<qint64> id)
{
    const int index = id ? user_combo_->findData(*id) : -1;
    if (index < 0 && id)
        return; // not in the list: the selection stays as it is
    const QSignalBlocker quiet(user_combo_);
    user_combo_->setCurrentIndex(index);
}

std::optional<qint64> NameLists::ask_new_name(const QString& title, const QString& label, const QString& failure,
                                              std::optional<qint64> (DatabaseManager::*add)(const QString&),
                                              QString& name)
{
    // Not asked for a name that could not be kept.
    if (db_.damaged()) {
        ask::warning(dialog_parent_, QStringLiteral("알림"),
                     QStringLiteral("일기 파일이 손상되어 읽기 전용으로 열려 있습니다. 이름을 더할 수 없습니다."));
        return std::nullopt;
    }
    const std::optional<QString> answer = Prompts::current().get_text(dialog_parent_, title, label);
    if (!answer || answer->isEmpty())
        return std::nullopt;
    name = *answer;
    std::optional<qint64> id;
    try {
        id = (db_.*add)(name);
    } catch (const StoreError& e) {
        ask::critical(dialog_parent_, QStringLiteral("오류"), failure.arg(e.message()));
        return std::nullopt;
    }
    if (!id) {
        // Taken in the file though missing from the lists: another window
        // or program added it meanwhile. The lists catch up with the file,
        // so that the name can be chosen.
        try {
            refresh();
        } catch (const StoreError&) {
            // The lists stay as they were; the file's trouble shows at its next use.
        }
        ask::warning(dialog_parent_, QStringLiteral("오류"), QStringLiteral("이미 존재하는 이름입니다."));
    }
    return id;
}

void NameLists::add_new_user()
{
    QString name;
    const std::optional<qint64> id =
        ask_new_name(QStringLiteral("사용자 추가"), QStringLiteral("노트 사용자 이름을 입력하세요:"),
                     QStringLiteral("사용자 추가 실패: %1"), &DatabaseManager::add_user, name);
    if (id)
        emit user_added(*id);
}

void NameLists::add_new_observer()
{
    QString name;
    if (!ask_new_name(QStringLiteral("관찰자 추가"), QStringLiteral("감정 관찰자 이름을 입력하세요:"),
                      QStringLiteral("관찰자 추가 실패: %1"), &DatabaseManager::add_observer, name))
        return;
    observer_combo_->addItem(name);
    observer_combo_->setCurrentIndex(observer_combo_->count() - 1);
}
