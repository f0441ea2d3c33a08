#include "dialogs/merge_dialog.h"

#include "uikit/resource_text.h"
#include "uikit/screen_fit.h"
#include "uikit/spoken_text.h"

#include <QButtonGroup>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QSize THUMBNAIL(160, 120);
// A text another program wrote may run to megabytes: the comparison shows
// its beginning, which is where two versions of a day's note part.
constexpr qsizetype SHOWN_LETTERS = 20'000;

QString count_words(int n)
{
    return QLocale(QLocale::Korean).toString(n);
}

QString choice_words(MergeChoice choice)
{
    switch (choice) {
    case MergeChoice::Here:
        return QStringLiteral("이쪽 유지");
    case MergeChoice::There:
        return QStringLiteral("저쪽 가져오기");
    case MergeChoice::Both:
        return QStringLiteral("둘 다 합치기");
    case MergeChoice::Undecided:
        break;
    }
    return QStringLiteral("아직 고르지 않음");
}

QString shown_text(const QString& text)
{
    if (text.size() <= SHOWN_LETTERS)
        return text;
    return text.left(SHOWN_LETTERS)
           + QStringLiteral("\n… (글이 길어 앞의 %1자만 보여요)").arg(count_words(int(SHOWN_LETTERS)));
}

QString mood_line(const QStringList& words)
{
    return words.isEmpty() ? QStringLiteral("—") : words.join(QStringLiteral(", "));
}

QLabel* count_label(const QString& name, const QString& text)
{
    auto* label = new QLabel(text);
    label->setObjectName(name);
    label->setProperty("class", QStringLiteral("MergeCount"));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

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

QString merge_day_words(const MergeItem& item)
{
    if (item.date.isValid())
        return item.date.toString(QStringLiteral("yyyy년 M월 d일"));
    return item.stored_date;
}

MergeDialog::MergeDialog(const MergePreview& preview, PhotoReader photos, QWidget* parent)
    : QDialog(parent)
    , preview_(preview)
    , photos_(std::move(photos))
{
    for (int i = 0; i < preview_.items.size(); ++i) {
        if (preview_.items.at(i).kind == MergeKind::Conflict) {
            conflicts_ << i;
            pending_.insert(i, {});
        }
    }
    setObjectName(QStringLiteral("merge_dialog"));
    setWindowTitle(QStringLiteral("다른 일기 합치기"));
    fit_to_screen(*this, {conflicts_.isEmpty() ? QSize(640, 270) : QSize(980, 800), std::nullopt, false});
    setStyleSheet(resource_text(QStringLiteral("merge.qss")));
    QVBoxLayout* layout = scrolling_content(*this);

    layout->addWidget(make_summary());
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
    connect(merge_, &QPushButton::clicked, this, &QDialog::accept);
    auto* cancel = new QPushButton(QStringLiteral("취소"));
    cancel->setObjectName(QStringLiteral("merge_cancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addStretch();
    buttons->addWidget(merge_);
    buttons->addWidget(cancel);
    buttons->addStretch();
    layout->addLayout(buttons);

    for (int row = 0; row < conflicts_.size(); ++row)
        describe_row(row);
    if (!conflicts_.isEmpty()) {
        list_->setCurrentRow(0);
        show_conflict(0);
    }
    refresh_state();
    name_decorated_texts(this);
}

QWidget* MergeDialog::make_summary()
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);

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
    for (int i = 0; i < conflicts_.size(); ++i)
        list_->addItem(new QListWidgetItem);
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
    sides->addWidget(make_side(false), 1);
    sides->addWidget(make_side(true), 1);
    right->addLayout(sides, 1);
    right->addWidget(make_choices());
    row->addLayout(right, 1);
    return area;
}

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

    SidePanel& side = sides_[there ? 1 : 0];
    side.saved = new QLabel;
    side.saved->setProperty("class", QStringLiteral("MergeSaved"));
    side.saved->setAlignment(Qt::AlignCenter);
    column->addWidget(side.saved);
    side.photo = new QLabel;
    side.photo->setObjectName(there ? QStringLiteral("merge_there_photo") : QStringLiteral("merge_here_photo"));
    side.photo->setProperty("class", QStringLiteral("MergePhoto"));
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
        choices_->addButton(button, int(offer.choice));
        row->addWidget(button);
    }
    row->addStretch();
    connect(choices_, &QButtonGroup::idClicked, this, [this](int id) { choose(MergeChoice(id)); });
    column->addLayout(row);

    photo_row_ = new QWidget;
    photo_row_->setObjectName(QStringLiteral("merge_photo_row"));
    auto* photos = new QHBoxLayout(photo_row_);
    photos->setContentsMargins(0, 0, 0, 0);
    photos->addStretch();
    photos->addWidget(new QLabel(QStringLiteral("합친 노트에 남길 사진:")));
    photo_choices_ = new QButtonGroup(this);
    QPushButton* here = toggle_button(QStringLiteral("이쪽 사진"), "merge_photo_here");
    QPushButton* there = toggle_button(QStringLiteral("저쪽 사진"), "merge_photo_there");
    photo_choices_->addButton(here, 0);
    photo_choices_->addButton(there, 1);
    photos->addWidget(here);
    photos->addWidget(there);
    photos->addStretch();
    connect(photo_choices_, &QButtonGroup::idClicked, this, [this](int id) { choose_photo(id == 1); });
    column->addWidget(photo_row_);
    return box;
}

QAbstractButton* MergeDialog::choice_button(MergeChoice choice) const
{
    return choices_ ? choices_->button(int(choice)) : nullptr;
}

QAbstractButton* MergeDialog::photo_button(bool there) const
{
    return photo_choices_ ? photo_choices_->button(there ? 1 : 0) : nullptr;
}

bool MergeDialog::both_have_photos(int item) const
{
    const MergeItem& it = preview_.items.at(item);
    if (!(it.here && it.here->has_photo && it.there && it.there->has_photo))
        return false;
    // The same picture on both sides leaves nothing to choose.
    const auto& digests = photo_digests_.value(item);
    return digests[0].isEmpty() || digests[0] != digests[1];
}

bool MergeDialog::is_decided(int item) const
{
    const Pending& p = pending_.value(item);
    if (p.choice == MergeChoice::Undecided)
        return false;
    return p.choice != MergeChoice::Both || !both_have_photos(item) || p.photo_from_there.has_value();
}

int MergeDialog::undecided() const
{
    int n = 0;
    for (int item : conflicts_)
        n += is_decided(item) ? 0 : 1;
    return n;
}

QHash<int, MergeDecision> MergeDialog::decisions() const
{
    QHash<int, MergeDecision> made;
    for (int item : conflicts_) {
        const Pending& p = pending_.value(item);
        const MergeItem& it = preview_.items.at(item);
        MergeDecision decision;
        decision.choice = p.choice;
        // Joined, a note keeps the one photo there is, or the one chosen.
        if (p.photo_from_there)
            decision.photo_from_there = *p.photo_from_there;
        else
            decision.photo_from_there = it.there && it.there->has_photo && !(it.here && it.here->has_photo);
        made.insert(item, decision);
    }
    return made;
}

void MergeDialog::show_conflict(int row)
{
    if (row < 0 || row >= conflicts_.size())
        return;
    shown_ = row;
    if (list_->currentRow() != row)
        list_->setCurrentRow(row);
    const int item = conflicts_.at(row);
    const MergeItem& it = preview_.items.at(item);
    conflict_title_->setText(QStringLiteral("%1 · %2").arg(it.user, merge_day_words(it)));
    fill_side(false, it);
    fill_side(true, it);
    show_photo(false, item);
    show_photo(true, item);
    choice_changed(row);
}

void MergeDialog::fill_side(bool there, const MergeItem& item)
{
    SidePanel& side = sides_[there ? 1 : 0];
    const std::optional<MergeSide>& mine = there ? item.there : item.here;
    const std::optional<MergeSide>& other = there ? item.here : item.there;
    if (!mine) {
        side.saved->setText({});
        side.observer->setText({});
        side.moods->setText({});
        side.text->setPlainText(QStringLiteral("이 쪽에는 이 날의 노트가 없어요."));
        return;
    }
    const NoteData& note = mine->note_without_photo;
    // Where the file does not say when the note was saved, nothing is said.
    side.saved->setVisible(mine->saved.isValid());
    side.saved->setText(QStringLiteral("마지막 저장: %1").arg(mine->saved.toString(QStringLiteral("yyyy-MM-dd HH:mm"))));
    const auto differs = [&](auto field) { return !other || other->note_without_photo.*field != note.*field; };
    const QString mark = QStringLiteral("  ◀ 다름");
    side.observer->setText(QStringLiteral("관찰자: %1%2")
                               .arg(note.observer.isEmpty() ? QStringLiteral("없음") : note.observer,
                                    differs(&NoteData::observer) ? mark : QString()));
    side.moods->setText(QStringLiteral("기운이 떨어질 때: %1%2\n기운이 차오를 때: %3%4")
                            .arg(mood_line(note.mood_low), differs(&NoteData::mood_low) ? mark : QString(),
                                 mood_line(note.mood_high), differs(&NoteData::mood_high) ? mark : QString()));
    const struct
    {
        QString heading;
        QString NoteData::*field;
    } texts[] = {{QStringLiteral("😊 감정"), &NoteData::emotion},
                 {QStringLiteral("🌱 성장다짐"), &NoteData::growth},
                 {QStringLiteral("💡 오늘의 배움"), &NoteData::learning}};
    QStringList parts;
    for (const auto& text : texts)
        parts << text.heading + (differs(text.field) ? mark : QString()) + QLatin1Char('\n')
                     + shown_text(note.*text.field);
    side.text->setPlainText(parts.join(QStringLiteral("\n\n")));
}

void MergeDialog::show_photo(bool there, int item)
{
    QLabel* label = sides_[there ? 1 : 0].photo;
    const MergeItem& it = preview_.items.at(item);
    const std::optional<MergeSide>& side = there ? it.there : it.here;
    label->setPixmap(QPixmap());
    if (!side || !side->has_photo) {
        label->setText(QStringLiteral("사진 없음"));
        return;
    }
    std::optional<QImage>& cached = thumbnails_[item][there ? 1 : 0];
    if (!cached) {
        QImage image = photos_ ? photos_(item, there) : QImage();
        if (!image.isNull()) {
            image.convertTo(QImage::Format_ARGB32);
            QCryptographicHash digest(QCryptographicHash::Sha256);
            digest.addData(QByteArrayView(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()));
            digest.addData(QStringLiteral("%1x%2").arg(image.width()).arg(image.height()).toUtf8());
            photo_digests_[item][there ? 1 : 0] = digest.result();
        }
        cached = image.isNull() ? QImage()
                                : image.scaled(THUMBNAIL * label->devicePixelRatioF(), Qt::KeepAspectRatio,
                                               Qt::SmoothTransformation);
    }
    if (cached->isNull()) {
        label->setText(QStringLiteral("사진을 읽을 수 없어요"));
        return;
    }
    QPixmap pixmap = QPixmap::fromImage(*cached);
    pixmap.setDevicePixelRatio(label->devicePixelRatioF());
    label->setPixmap(pixmap);
}

void MergeDialog::choose(MergeChoice choice)
{
    if (shown_ < 0)
        return;
    pending_[conflicts_.at(shown_)].choice = choice;
    choice_changed(shown_);
}

void MergeDialog::choose_photo(bool there)
{
    if (shown_ < 0)
        return;
    pending_[conflicts_.at(shown_)].photo_from_there = there;
    choice_changed(shown_);
}

void MergeDialog::choose_all(MergeChoice choice)
{
    for (int item : conflicts_)
        pending_[item].choice = choice;
    for (int row = 0; row < conflicts_.size(); ++row)
        choice_changed(row);
}

void MergeDialog::describe_row(int row)
{
    const int item = conflicts_.at(row);
    const MergeItem& it = preview_.items.at(item);
    const Pending& p = pending_.value(item);
    QListWidgetItem* entry = list_->item(row);
    const bool decided = is_decided(item);
    entry->setText(QStringLiteral("%1 · %2\n%3")
                       .arg(it.user, merge_day_words(it),
                            decided || p.choice == MergeChoice::Undecided ? choice_words(p.choice)
                                                                          : QStringLiteral("둘 다 합치기 · 사진을 골라주세요")));
    // What is still open stands out in the list.
    QFont font = entry->font();
    font.setBold(!decided);
    entry->setFont(font);
}

void MergeDialog::choice_changed(int row)
{
    describe_row(row);
    const int item = conflicts_.at(row);
    const Pending& p = pending_.value(item);
    if (row == shown_) {
        // An exclusive group keeps one button checked: none is checked only
        // while it lets go.
        for (QButtonGroup* group : {choices_, photo_choices_}) {
            group->setExclusive(false);
            for (QAbstractButton* button : group->buttons())
                button->setChecked(false);
            group->setExclusive(true);
        }
        if (QAbstractButton* chosen = choices_->button(int(p.choice)))
            chosen->setChecked(true);
        photo_row_->setVisible(p.choice == MergeChoice::Both && both_have_photos(item));
        if (p.photo_from_there)
            photo_choices_->button(*p.photo_from_there ? 1 : 0)->setChecked(true);
    }
    refresh_state();
}

void MergeDialog::refresh_state()
{
    if (!merge_ || !state_)
        return;
    const int open = undecided();
    merge_->setEnabled(open == 0);
    if (conflicts_.isEmpty())
        state_->setText(QStringLiteral("서로 다른 노트가 없어요. '합치기'를 누르면 지금 일기를 백업에 남긴 뒤 합쳐요."));
    else if (open > 0)
        state_->setText(QStringLiteral("서로 다른 노트 %1개 중 %2개를 아직 고르지 않았어요.")
                            .arg(count_words(int(conflicts_.size())), count_words(open)));
    else
        state_->setText(QStringLiteral("모두 골랐어요. '합치기'를 누르면 지금 일기를 백업에 남긴 뒤 합쳐요."));
}
