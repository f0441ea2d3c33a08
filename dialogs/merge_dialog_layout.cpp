// The merge dialog's widgets put in place: the counts, the list of
// differing notes, both sides of the one shown and the buttons to choose.
#include "dialogs/merge_dialog.h"

#include "dialogs/merge_dialog_parts.h"
#include "uikit/resource_text.h"
#include "uikit/screen_fit.h"
#include "uikit/spoken_text.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace merge_dialog_parts;

namespace {

// Builds the merge dialog and connects its controls. The constructor collects the conflicting
// items of the preview, then stacks the summary, the conflict area if there are conflicts, the
// state line and the buttons. The conflict area pairs a list with two side panels and the choice
// buttons. These are made without a note's content; describe_row(), show_conflict() and
// refresh_state() are called at the end, once the widgets exist. Clicks on the choices go to
// choose(), choose_all() and choose_photo(), while the two bottom buttons close the dialog as
// accepted or rejected.
QLabel* count_label(const QString& name, const QString& text)
{
    auto* label = new QLabel(text);
    label->setObjectName(name);
    label->setProperty("class", QStringLiteral("MergeCount"));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Being checkable, the button shows the current choice as well as taking a click; the button group
// it is put in makes the choices exclusive. The name is read as Latin-1, so it has to stay plain
// ASCII.
QPushButton* toggle_button(const QString& text, const char* name)
{
    auto* button = new QPushButton(text);
    button->setObjectName(QLatin1String(name));
    button->setCheckable(true);
    button->setProperty("class", QStringLiteral("MergeChoice"));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

MergeDialog::MergeDialog(const MergePreview& preview, PhotoReader photos, QWidget* parent)
    : QDialog(parent)
    , preview_(preview)
    , photos_(std::move(photos))
{
    // conflicts_ maps a list row to an index in preview_.items, and pending_ is keyed by that
    // index, not by the row. With items Added, Conflict, Same, Conflict, conflicts_ becomes 1, 3:
    // row 1 of the list stands for item 3. Mixing up the two numbers would attach a choice to the
    // wrong note.
    for (int i = 0; i < preview_.items.size(); ++i) {
        if (preview_.items.at(i).kind == MergeKind::Conflict) {
            conflicts_ << i;
            pending_.insert(i, {});
        }
    }
    setObjectName(QStringLiteral("merge_dialog"));
    setWindowTitle(QStringLiteral("다른 일기 합치기"));
    // Without conflicts there are just the summary and the buttons to show, so a much lower window
    // is asked for.
    fit_to_screen(*this, {conflicts_.isEmpty() ? QSize(640, 270) : QSize(980, 800), std::nullopt, false});
    setStyleSheet(resource_text(QStringLiteral("merge.qss")));
    QVBoxLayout* layout = scrolling_content(*this);

    layout->addWidget(make_summary());
    // One of the two branches takes the spare height: the conflict area grows with the window, or
    // an empty stretch keeps the summary at the top and the buttons at the bottom.
    if (!conflicts_.isEmpty())
        layout->addWidget(make_conflicts(), 1);
    else
        layout->addStretch(1);

    state_ = new QLabel;
    state_->setObjectName(QStringLiteral("merge_state"));
    state_->setWordWrap(true);
    state_->setAlignment(Qt::AlignCenter);
    layout->addWidget(state_);

    auto* buttons = new QHBoxLayout;
    merge_ = new QPushButton(QStringLiteral("합치기"));
    merge_->setObjectName(QStringLiteral("merge_ok"));
    // The dialog's result tells the caller which button closed it; nothing is merged in this
    // handler.
    connect(merge_, &QPushButton::clicked, this, &QDialog::accept);
    auto* cancel = new QPushButton(QStringLiteral("취소"));
    cancel->setObjectName(QStringLiteral("merge_cancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addStretch();
    buttons->addWidget(merge_);
    buttons->addWidget(cancel);
    buttons->addStretch();
    layout->addLayout(buttons);

    // The rows were added blank by make_conflicts(), so each gets its words here, before the first
    // one is shown.
    for (int row = 0; row < conflicts_.size(); ++row)
        describe_row(row);
    if (!conflicts_.isEmpty()) {
        // Selecting the row emits currentRowChanged only if the row really changes. The direct
        // call fills the panels whether or not the signal came.
        list_->setCurrentRow(0);
        show_conflict(0);
    }
    // Stands outside the branch above, so a merge without conflicts gets its first refresh too;
    // the state label was created without text.
    refresh_state();
    // Comes last because it is handed the whole dialog: a label added after this call would be
    // missed.
    name_decorated_texts(this);
}

// The four counts are taken ready-made from the preview; the number of notes newer on the other
// side is the one figure worked out here.
QWidget* MergeDialog::make_summary()
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);

    // The heading has room for the file name alone, so the tooltip carries the full path and tells
    // two files of the same name apart.
    auto* heading = new QLabel(
        QStringLiteral("🔀 '%1'의 노트를 이 일기에 합쳐요").arg(QFileInfo(preview_.other_path).fileName()));
    heading->setObjectName(QStringLiteral("merge_heading"));
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    heading->setToolTip(preview_.other_path);
    column->addWidget(heading);

    auto* hint = new QLabel(QStringLiteral("이쪽에만 있는 노트는 그대로 두고, 저쪽 파일은 바꾸지 않아요."));
    hint->setObjectName(QStringLiteral("merge_hint"));
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    column->addWidget(hint);

    auto* counts = new QHBoxLayout;
    counts->addWidget(count_label(QStringLiteral("merge_added"),
                                  QStringLiteral("➕ 새로 들어올 노트\n%1개").arg(count_words(preview_.added))));
    counts->addWidget(count_label(QStringLiteral("merge_kept"),
                                  QStringLiteral("📌 이쪽에만 있는 노트\n%1개").arg(count_words(preview_.kept))));
    counts->addWidget(count_label(QStringLiteral("merge_same"),
                                  QStringLiteral("🤝 양쪽이 같은 노트\n%1개").arg(count_words(preview_.same))));
    counts->addWidget(count_label(QStringLiteral("merge_conflicts"),
                                  QStringLiteral("⚖️ 서로 다른 노트\n%1개").arg(count_words(preview_.conflicts))));
    column->addLayout(counts);

    // Notes the other diary changed since a merge that this one has not
    // touched since come in without a question: they are still named.
    int newer_there = 0;
    // An added item whose `here` is set replaces a note this diary already has; one without it is
    // new altogether. Three added items, one of them with `here` set, give 1.
    for (const MergeItem& item : preview_.items)
        newer_there += item.kind == MergeKind::Added && item.here ? 1 : 0;
    auto* newer = new QLabel(QStringLiteral("🔄 새로 들어올 노트 중 %1개는 지난번 합친 뒤 저쪽에서만 고친 노트라, "
                                            "이쪽의 옛 노트를 바꿔요.")
                                 .arg(count_words(newer_there)));
    newer->setObjectName(QStringLiteral("merge_newer_there"));
    newer->setWordWrap(true);
    newer->setAlignment(Qt::AlignCenter);
    newer->setVisible(newer_there > 0);
    column->addWidget(newer);

    // Each group joins its names with commas, and the groups are joined with a dot, so an empty
    // group leaves no stray separator. Users A and B with observer C read "사용자 A, B · 관찰자 C".
    QStringList names;
    if (!preview_.new_users.isEmpty())
        names << QStringLiteral("사용자 %1").arg(preview_.new_users.join(QStringLiteral(", ")));
    if (!preview_.new_observers.isEmpty())
        names << QStringLiteral("관찰자 %1").arg(preview_.new_observers.join(QStringLiteral(", ")));
    auto* new_names = new QLabel(QStringLiteral("🙋 이 일기에 새로 들어올 이름: %1").arg(names.join(QStringLiteral(" · "))));
    new_names->setObjectName(QStringLiteral("merge_new_names"));
    new_names->setWordWrap(true);
    new_names->setAlignment(Qt::AlignCenter);
    new_names->setVisible(!names.isEmpty());
    column->addWidget(new_names);
    return box;
}

// Called only when conflicts_ has entries. In a dialog without conflicts the list, the side panels
// and the choice buttons are never made, so code that reaches for them has to check conflicts_
// first.
QWidget* MergeDialog::make_conflicts()
{
    auto* area = new QWidget;
    auto* row = new QHBoxLayout(area);
    row->setContentsMargins(0, 6, 0, 0);

    auto* left = new QVBoxLayout;
    auto* list_heading = new QLabel(QStringLiteral("서로 다른 노트"));
    list_heading->setObjectName(QStringLiteral("merge_list_heading"));
    left->addWidget(list_heading);
    list_ = new QListWidget;
    list_->setObjectName(QStringLiteral("merge_conflict_list"));
    list_->setAccessibleName(QStringLiteral("서로 다른 노트 목록"));
    list_->setFixedWidth(250);
    // One blank item for each conflict, in the same order, keeps a row number usable as a position
    // in conflicts_. Sorting or filtering the list would break that link.
    for (int i = 0; i < conflicts_.size(); ++i)
        list_->addItem(new QListWidgetItem);
    // Connected before the right half exists, which works because no row is selected until the
    // constructor does so at its end. Qt passes -1 when no row is current.
    connect(list_, &QListWidget::currentRowChanged, this, &MergeDialog::show_conflict);
    left->addWidget(list_, 1);
    auto* all = new QHBoxLayout;
    all_here_ = new QPushButton(QStringLiteral("모두 이쪽"));
    all_here_->setObjectName(QStringLiteral("merge_all_here"));
    all_here_->setToolTip(QStringLiteral("서로 다른 노트 모두 이 일기의 것을 남겨요"));
    connect(all_here_, &QPushButton::clicked, this, [this] { choose_all(MergeChoice::Here); });
    all_there_ = new QPushButton(QStringLiteral("모두 저쪽"));
    all_there_->setObjectName(QStringLiteral("merge_all_there"));
    all_there_->setToolTip(QStringLiteral("서로 다른 노트 모두 다른 일기의 것으로 바꿔요"));
    connect(all_there_, &QPushButton::clicked, this, [this] { choose_all(MergeChoice::There); });
    all->addWidget(all_here_);
    all->addWidget(all_there_);
    left->addLayout(all);
    row->addLayout(left);

    auto* right = new QVBoxLayout;
    conflict_title_ = new QLabel;
    conflict_title_->setObjectName(QStringLiteral("merge_conflict_title"));
    conflict_title_->setAlignment(Qt::AlignCenter);
    right->addWidget(conflict_title_);
    auto* sides = new QHBoxLayout;
    // This diary goes on the left and the other on the right, the same order as the buttons below
    // them.
    sides->addWidget(make_side(false), 1);
    sides->addWidget(make_side(true), 1);
    right->addLayout(sides, 1);
    right->addWidget(make_choices());
    row->addLayout(right, 1);
    return area;
}

// Makes the frame for one diary and stores its labels and text box in sides_, all without content.
// The widgets stay the same from one conflict to the next, so moving through the list needs no new
// panels.
QWidget* MergeDialog::make_side(bool there)
{
    auto* frame = new QFrame;
    frame->setObjectName(there ? QStringLiteral("merge_there") : QStringLiteral("merge_here"));
    frame->setProperty("class", QStringLiteral("MergeSide"));
    auto* column = new QVBoxLayout(frame);
    auto* heading = new QLabel(there ? QStringLiteral("저쪽 · 다른 일기") : QStringLiteral("이쪽 · 지금 일기"));
    heading->setProperty("class", QStringLiteral("MergeSideHeading"));
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);

    // Index 0 is this diary and 1 the other, the same numbers the photo buttons use as ids. Taken
    // by reference, so the assignments below land in the member.
    SidePanel& side = sides_[there ? 1 : 0];
    side.saved = new QLabel;
    side.saved->setProperty("class", QStringLiteral("MergeSaved"));
    side.saved->setAlignment(Qt::AlignCenter);
    column->addWidget(side.saved);
    side.photo = new QLabel;
    side.photo->setObjectName(there ? QStringLiteral("merge_there_photo") : QStringLiteral("merge_here_photo"));
    side.photo->setProperty("class", QStringLiteral("MergePhoto"));
    // The fixed size keeps the text below from jumping when one note has a photo and the next has
    // none.
    side.photo->setFixedSize(THUMBNAIL);
    side.photo->setAlignment(Qt::AlignCenter);
    column->addWidget(side.photo, 0, Qt::AlignHCenter);
    side.observer = new QLabel;
    side.observer->setWordWrap(true);
    column->addWidget(side.observer);
    side.moods = new QLabel;
    side.moods->setWordWrap(true);
    column->addWidget(side.moods);
    side.text = new QPlainTextEdit;
    side.text->setObjectName(there ? QStringLiteral("merge_there_text") : QStringLiteral("merge_here_text"));
    // Read-only rather than disabled: the text can still be scrolled, selected and copied.
    side.text->setReadOnly(true);
    side.text->setAccessibleName(there ? QStringLiteral("다른 일기의 글") : QStringLiteral("지금 일기의 글"));
    column->addWidget(side.text, 1);
    return frame;
}

QWidget* MergeDialog::make_choices()
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 4, 0, 0);

    auto* row = new QHBoxLayout;
    // A button group is no widget and lays nothing out; it keeps one choice checked at a time and
    // reports clicks by id. Its parent is the dialog, which deletes it.
    choices_ = new QButtonGroup(this);
    const struct
    {
        MergeChoice choice;
        const char* name;
        QString tip;
    } offered[] = {
        {MergeChoice::Here, "merge_keep_here", QStringLiteral("이 일기의 노트를 그대로 남겨요")},
        {MergeChoice::There, "merge_take_there", QStringLiteral("다른 일기의 노트로 바꿔요")},
        {MergeChoice::Both, "merge_join_both", QStringLiteral("두 노트의 글을 이어 붙여 한 노트로 남겨요")},
    };
    row->addStretch();
    for (const auto& offer : offered) {
        QPushButton* button = toggle_button(choice_words(offer.choice), offer.name);
        button->setToolTip(offer.tip);
        // The enum value serves as the button's id and is cast back when clicked. No choice may
        // have the value -1, which Qt takes as a request to assign an id itself.
        choices_->addButton(button, int(offer.choice));
        row->addWidget(button);
    }
    row->addStretch();
    // idClicked follows a click but not setChecked(), so a stored choice can be put on the buttons
    // without being taken for a new one.
    connect(choices_, &QButtonGroup::idClicked, this, [this](int id) { choose(MergeChoice(id)); });
    column->addLayout(row);

    // A widget of its own rather than a bare layout, so that the label and both buttons can be
    // shown or hidden together.
    photo_row_ = new QWidget;
    photo_row_->setObjectName(QStringLiteral("merge_photo_row"));
    auto* photos = new QHBoxLayout(photo_row_);
    photos->setContentsMargins(0, 0, 0, 0);
    photos->addStretch();
    photos->addWidget(new QLabel(QStringLiteral("합친 노트에 남길 사진:")));
    // A second group, because the photo is chosen apart from the note: in one group, checking a
    // photo would uncheck the choice above.
    photo_choices_ = new QButtonGroup(this);
    QPushButton* here = toggle_button(QStringLiteral("이쪽 사진"), "merge_photo_here");
    QPushButton* there = toggle_button(QStringLiteral("저쪽 사진"), "merge_photo_there");
    photo_choices_->addButton(here, 0);
    photo_choices_->addButton(there, 1);
    photos->addWidget(here);
    photos->addWidget(there);
    photos->addStretch();
    // Id 1 is the other diary's photo, so choose_photo() gets true for it and false for this
    // diary's.
    connect(photo_choices_, &QButtonGroup::idClicked, this, [this](int id) { choose_photo(id == 1); });
    column->addWidget(photo_row_);
    return box;
}
