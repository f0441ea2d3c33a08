// What the merge dialog does as the person chooses: the note shown, the
// choice for each differing note, and whether "합치기" may be pressed.
#include "dialogs/merge_dialog.h"

#include "dialogs/merge_dialog_parts.h"

#include <QButtonGroup>
#include <QCryptographicHash>
#include <QFont>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace merge_dialog_parts;

namespace {

// A text another program wrote may run to megabytes: the comparison shows
// its beginning, which is where two versions of a day's note part.
constexpr qsizetype SHOWN_LETTERS = 20'000;

QString shown_text(const QString& text)
{
    // Only the display is cut, and the stored note stays whole. A text of 25,000 characters shows
    // its first 20,000 and then a line giving that number.
    if (text.size() <= SHOWN_LETTERS)
        return text;
    return text.left(SHOWN_LETTERS)
           + QStringLiteral("\n… (글이 길어 앞의 %1자만 보여요)").arg(count_words(int(SHOWN_LETTERS)));
}

QString mood_line(const QStringList& words)
{
    return words.isEmpty() ? QStringLiteral("—") : words.join(QStringLiteral(", "));
}

} // namespace

namespace merge_dialog_parts {

QString count_words(int n)
{
    // Groups the digits, so 20000 reads "20,000".
    return QLocale(QLocale::Korean).toString(n);
}

QString choice_words(MergeChoice choice)
{
    // Undecided shares the last return with any value outside the enum, so the caller always gets
    // words to show.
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

} // namespace merge_dialog_parts

QString merge_day_words(const MergeItem& item)
{
    if (item.date.isValid())
        return item.date.toString(QStringLiteral("yyyy년 M월 d일"));
    return item.stored_date;
}

QAbstractButton* MergeDialog::choice_button(MergeChoice choice) const
{
    // The group's button ids are the enum's integer values, and choice_changed() looks buttons up
    // the same way. Null until the group exists.
    return choices_ ? choices_->button(int(choice)) : nullptr;
}

QAbstractButton* MergeDialog::photo_button(bool there) const
{
    // Id 0 is this diary and 1 the other, the same order as in sides_, thumbnails_ and
    // photo_digests_.
    return photo_choices_ ? photo_choices_->button(there ? 1 : 0) : nullptr;
}

bool MergeDialog::both_have_photos(int item) const
{
    const MergeItem& it = preview_.items.at(item);
    if (!(it.here && it.here->has_photo && it.there && it.there->has_photo))
        return false;
    // The same picture on both sides leaves nothing to choose.
    const auto& digests = photo_digests_.value(item);
    // Digests are filled by show_photo(), so they are empty until the note has been shown, and
    // stay empty for a photo that can't be read. An empty digest counts as a difference: the
    // person is asked rather than two photos being taken for equal.
    return digests[0].isEmpty() || digests[0] != digests[1];
}

bool MergeDialog::is_decided(int item) const
{
    // A note never touched has no entry, and value() then gives a default Pending, which is
    // Undecided.
    const Pending& p = pending_.value(item);
    if (p.choice == MergeChoice::Undecided)
        return false;
    // Keeping one side settles the photo too. Only joining two notes whose photos aren't known to
    // be equal needs a second answer.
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
    // Every differing note gets an entry, even one still Undecided, so undecided() should be 0
    // before the result is used. With no photo picked, the flag is true only if the other side
    // alone has one; two equal photos give false.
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
    // Set before the list moves, because setCurrentRow() signals at once and a slot run by it
    // should already find the new row here.
    shown_ = row;
    if (list_->currentRow() != row)
        list_->setCurrentRow(row);
    const int item = conflicts_.at(row);
    const MergeItem& it = preview_.items.at(item);
    conflict_title_->setText(QStringLiteral("%1 · %2").arg(it.user, merge_day_words(it)));
    fill_side(false, it);
    fill_side(true, it);
    // Both photos are read before choice_changed(), which relies on their digests to decide
    // whether to ask for a photo. Showing a note can therefore settle it: if "both" was chosen for
    // all and the two pictures prove equal, it stops being open.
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
    // Takes a pointer to a NoteData member, so one test serves texts and word lists alike. With no
    // note on the other side, every field counts as different.
    const auto differs = [&](auto field) { return !other || other->note_without_photo.*field != note.*field; };
    const QString mark = QStringLiteral("  ◀ 다름");
    // Giving arg() both strings in one call fills the places in a single pass, so a "%2" typed in
    // the observer's name is left alone. Chained calls would replace it.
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
    // The mark compares whole texts while the view shows shortened ones, so a long text can be
    // marked although the parts in view are the same.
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
    // An empty optional means not read yet, and a null image means reading failed. Keeping the
    // failure too stops the reader from being called again on each visit.
    std::optional<QImage>& cached = thumbnails_[item][there ? 1 : 0];
    if (!cached) {
        QImage image = photos_ ? photos_(item, there) : QImage();
        if (!image.isNull()) {
            // One pixel format for both sides, so equal pictures give equal bytes even if they
            // were decoded into different formats. The digest is taken at full size, before
            // scaling could hide small differences.
            image.convertTo(QImage::Format_ARGB32);
            QCryptographicHash digest(QCryptographicHash::Sha256);
            digest.addData(QByteArrayView(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()));
            // The size is part of the digest because pixels alone don't tell shape: in one colour,
            // 2x8 and 4x4 both come to 64 equal bytes.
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
    // The thumbnail was scaled up by the screen's ratio; setting that ratio here brings it back to
    // its intended size on the label, with the extra pixels as sharpness.
    pixmap.setDevicePixelRatio(label->devicePixelRatioF());
    label->setPixmap(pixmap);
}

void MergeDialog::choose(MergeChoice choice)
{
    if (shown_ < 0)
        return;
    // Only the choice changes. A photo picked earlier stays and counts again if the person returns
    // to joining.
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
    // All choices are stored before any row is redrawn, so each count made by refresh_state() is
    // already the final one.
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
    // Joining with the photo still open is the one case where a choice is made but the note isn't
    // decided, so it gets words of its own asking for the photo.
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
        // The group gives null for an id it has no button for, and then all buttons stay
        // unchecked.
        if (QAbstractButton* chosen = choices_->button(int(p.choice)))
            chosen->setChecked(true);
        photo_row_->setVisible(p.choice == MergeChoice::Both && both_have_photos(item));
        if (p.photo_from_there)
            photo_choices_->button(*p.photo_from_there ? 1 : 0)->setChecked(true);
    }
    // Runs for rows not shown as well, since their choices count towards the total too.
    refresh_state();
}

void MergeDialog::refresh_state()
{
    // Does nothing until both the button and the status label have been made.
    if (!merge_ || !state_)
        return;
    const int open = undecided();
    // With no differing notes the count is 0, so merging is possible at once. With 5 differing and
    // 2 open, the button stays off and the label names both numbers.
    merge_->setEnabled(open == 0);
    if (conflicts_.isEmpty())
        state_->setText(QStringLiteral("서로 다른 노트가 없어요. '합치기'를 누르면 지금 일기를 백업에 남긴 뒤 합쳐요."));
    else if (open > 0)
        state_->setText(QStringLiteral("서로 다른 노트 %1개 중 %2개를 아직 고르지 않았어요.")
                            .arg(count_words(int(conflicts_.size())), count_words(open)));
    else
        state_->setText(QStringLiteral("모두 골랐어요. '합치기'를 누르면 지금 일기를 백업에 남긴 뒤 합쳐요."));
}
