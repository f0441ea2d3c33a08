#include "dialogs/search_dialog.h"

#include "dialogs/paper_dialog.h"
#include "dialogs/search_results.h"
#include "store/store_error.h"
#include "uikit/spoken_text.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QValidator>

#include <functional>

namespace {

// Typing pauses this long before the list follows: a search per key would
// only be thrown away by the next key.
constexpr int TYPING_PAUSE_MS = 150;

// The most the field holds. Longer texts cost the field itself seconds to
// take in and lay out, and the search a lookup per word, all while the
// window waits; a sentence copied out of a note fits.
constexpr int MOST_LETTERS = 100;

// Cuts what the field would hold to MOST_LETTERS. The field itself takes in
// one letter more (see its maximum length), so that only that letter's worth
// is ever laid out, and this knows that something was cut.
class LetterLimit : public QValidator
{
public:
    LetterLimit(std::function<void(int kept)> on_cut, QObject* parent)
        : QValidator(parent)
        , on_cut_(std::move(on_cut))
    {
    }

    State validate(QString& input, int& pos) const override
    {
        if (input.size() > MOST_LETTERS) {
            int keep = MOST_LETTERS;
            if (input.at(keep - 1).isHighSurrogate())
                --keep;
            input.truncate(keep);
            pos = std::min(pos, keep);
            on_cut_(keep);
        }
        return Acceptable;
    }

private:
    std::function<void(int kept)> on_cut_;
};

// The words of `typed` as the search takes them, each once: a word that
// comes again narrows nothing and would only be looked up again.
QString searched_words(const QString& typed)
{
    QStringList words;
    for (const QString& word : NoteSearch::query_words(typed)) {
        if (!words.contains(word))
            words << word;
    }
    return words.join(QLatin1Char(' '));
}

} // namespace

SearchDialog::SearchDialog(NoteSearch& search, std::optional<qint64> selected_user,
                           const QString& selected_user_name, QWidget* parent)
    : QDialog(parent)
    , search_(search)
    , selected_user_(selected_user)
{
    QVBoxLayout* layout = paper_dialog_body(*this, QStringLiteral("기록 찾기"), {QSize(560, 620), std::nullopt, true});
    auto* heading = new QLabel(QStringLiteral("🔎 기록 찾기"));
    heading->setObjectName(QStringLiteral("search_heading"));
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);

    field_ = new QLineEdit;
    field_->setObjectName(QStringLiteral("search_field"));
    field_->setPlaceholderText(QStringLiteral("찾을 낱말 (띄어 쓰면 모두 들어간 기록)"));
    field_->setClearButtonEnabled(true);
    field_->setAccessibleName(QStringLiteral("찾을 낱말"));
    field_->setMaxLength(MOST_LETTERS + 1);
    field_->setValidator(new LetterLimit(
        [this](int kept) {
            cut_to_ = kept;
            // A letter typed beyond the end leaves the text as it was, so
            // the field does not tell of the change.
            pause_->start();
        },
        field_));
    layout->addWidget(field_);

    auto* scope = new QHBoxLayout;
    auto* group = new QButtonGroup(this);
    this_user_ = new QRadioButton(selected_user ? QStringLiteral("👤 %1의 기록").arg(selected_user_name)
                                                : QStringLiteral("👤 선택한 사용자의 기록"));
    all_users_ = new QRadioButton(QStringLiteral("👨‍👩‍👧 모든 사용자"));
    for (QRadioButton* radio : {this_user_, all_users_}) {
        group->addButton(radio);
        scope->addWidget(radio);
    }
    scope->addStretch();
    this_user_->setEnabled(selected_user.has_value());
    (selected_user ? this_user_ : all_users_)->setChecked(true);
    layout->addLayout(scope);

    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("search_status"));
    layout->addWidget(status_);

    model_ = new SearchResultsModel(search, this);
    list_ = new QListView;
    list_->setObjectName(QStringLiteral("search_results"));
    list_->setModel(model_);
    list_->setItemDelegate(new SearchResultDelegate(list_));
    list_->setUniformItemSizes(true);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setAccessibleName(QStringLiteral("찾은 기록"));
    layout->addWidget(list_, 1);

    auto* close_btn = new QPushButton(QStringLiteral("닫기"));
    close_btn->setObjectName(QStringLiteral("search_close"));
    close_btn->setAutoDefault(false);
    connect(close_btn, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(close_btn);

    pause_ = new QTimer(this);
    pause_->setSingleShot(true);
    pause_->setInterval(TYPING_PAUSE_MS);
    connect(pause_, &QTimer::timeout, this, &SearchDialog::run_search);
    connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Shortened since: what is there now was not cut.
        if (text.size() < cut_to_)
            cut_to_ = 0;
        pause_->start();
    });
    connect(field_, &QLineEdit::returnPressed, this, &SearchDialog::on_enter_in_field);
    connect(group, &QButtonGroup::buttonClicked, this, &SearchDialog::run_search);
    connect(model_, &SearchResultsModel::page_failed, this, &SearchDialog::show_failure);
    connect(list_, &QListView::activated, this, [this](const QModelIndex& index) { choose(index.row()); });

    name_decorated_texts(this);
    field_->setFocus();
}

void SearchDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // What the first search after a change of the diary reads (on a diary
    // of decades, the users and dates of tens of thousands of notes) is
    // read once the window is painted, before a word can have been typed,
    // instead of in the first pause of the typing.
    QTimer::singleShot(0, this, [this] {
        try {
            search_.prepare();
        } catch (const StoreError&) {
            // The search itself meets the same failure and says so.
        }
    });
}

void SearchDialog::run_search()
{
    pause_->stop();
    const std::optional<qint64> user = this_user_->isChecked() ? selected_user_ : std::nullopt;
    const QString words = searched_words(field_->text());
    try {
        model_->show_query(words, user);
    } catch (const StoreError& e) {
        model_->show_query(QString(), std::nullopt);
        show_failure(e.message());
        return;
    }
    QStringList said;
    if (cut_to_ > 0)
        said << QStringLiteral("낱말이 길어 앞의 %1자만 넣었어요.").arg(MOST_LETTERS);
    // Nothing typed yet is nothing to report.
    if (!words.isEmpty()) {
        const int found = model_->found_count();
        said << (found == 0 ? QStringLiteral("찾는 기록이 없어요.") : QStringLiteral("%1개의 기록을 찾았어요.").arg(found));
    }
    status_->setText(said.join(QLatin1Char(' ')));
}

void SearchDialog::show_failure(const QString& message)
{
    status_->setText(QStringLiteral("찾는 중 문제가 생겼어요: %1").arg(message));
}

// Enter in the field searches at once and moves to the first result, where
// a second Enter opens it.
void SearchDialog::on_enter_in_field()
{
    run_search();
    if (model_->rowCount() > 0) {
        list_->setCurrentIndex(model_->index(0));
        list_->setFocus();
    }
}

void SearchDialog::choose(int row)
{
    if (row < 0 || row >= model_->found_count())
        return;
    const SearchHit& hit = model_->hit(row);
    chosen_ = Choice{hit.user_id, hit.date};
    emit note_chosen(hit.user_id, hit.date);
    accept();
}
