#pragma once

#include "store/diary_merge.h"

#include <QDialog>
#include <QHash>
#include <QImage>
#include <QList>

#include <array>
#include <functional>
#include <optional>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QWidget;

// What bringing another diary into this one would change, shown before
// anything is written: how many notes come in, stay, are the same on both
// sides or differ; the names new to this diary; and each note that differs,
// both versions side by side with the person's choice for it. "합치기" is
// pressed only once every such note is decided: nothing is chosen for the
// person, not even the photo of two notes joined.
class MergeDialog : public QDialog
{
    Q_OBJECT

public:
    // The stored photo of a differing note, this diary's (`there` false) or
    // the other's, decoded; a null picture when it cannot be read. Asked
    // only when that note is first shown, so a preview of many stays quick.
    using PhotoReader = std::function<QImage(int item, bool there)>;

    MergeDialog(const MergePreview& preview, PhotoReader photos, QWidget* parent = nullptr);

    // The choice made for each differing note, by its place in the preview.
    QHash<int, MergeDecision> decisions() const;
    // How many differing notes are still to be decided.
    int undecided() const;

    // Shows the differing note in row `row` of the list.
    void show_conflict(int row);
    // The choice for the note shown, as its buttons make it.
    void choose(MergeChoice choice);
    // The photo of the note shown, when both texts are joined and both sides have one.
    void choose_photo(bool there);
    // "모두 이쪽" / "모두 저쪽": every differing note at once.
    void choose_all(MergeChoice choice);

    QListWidget* conflict_list() const { return list_; }
    QPushButton* merge_button() const { return merge_; }
    QPushButton* all_here_button() const { return all_here_; }
    QPushButton* all_there_button() const { return all_there_; }
    QAbstractButton* choice_button(MergeChoice choice) const;
    QAbstractButton* photo_button(bool there) const;
    QWidget* photo_row() const { return photo_row_; }
    // The thumbnail of a side of the note shown.
    QLabel* photo_label(bool there) const { return sides_[there ? 1 : 0].photo; }
    QPlainTextEdit* side_text(bool there) const { return sides_[there ? 1 : 0].text; }

private:
    struct Pending
    {
        MergeChoice choice = MergeChoice::Undecided;
        std::optional<bool> photo_from_there;
    };
    struct SidePanel
    {
        QLabel* saved = nullptr;
        QLabel* observer = nullptr;
        QLabel* moods = nullptr;
        QPlainTextEdit* text = nullptr;
        QLabel* photo = nullptr;
    };

    QWidget* make_summary();
    QWidget* make_conflicts();
    QWidget* make_side(bool there);
    QWidget* make_choices();
    void fill_side(bool there, const MergeItem& item);
    void show_photo(bool there, int item);
    // Whether joining the note's texts asks which photo it keeps.
    bool both_have_photos(int item) const;
    bool is_decided(int item) const;
    // The list entry of a row, with its choice.
    void describe_row(int row);
    void choice_changed(int row);
    void refresh_state();

    MergePreview preview_;
    PhotoReader photos_;
    // The differing notes, as places in the preview, in list order.
    QList<int> conflicts_;
    QHash<int, Pending> pending_;
    // Thumbnails already read, by item and side.
    QHash<int, std::array<std::optional<QImage>, 2>> thumbnails_;
    // What each side's photo shows, once read: a joined note of two equal
    // photos asks for none.
    QHash<int, std::array<QByteArray, 2>> photo_digests_;
    int shown_ = -1;

    QListWidget* list_ = nullptr;
    QLabel* conflict_title_ = nullptr;
    std::array<SidePanel, 2> sides_;
    QButtonGroup* choices_ = nullptr;
    QButtonGroup* photo_choices_ = nullptr;
    QWidget* photo_row_ = nullptr;
    QLabel* state_ = nullptr;
    QPushButton* all_here_ = nullptr;
    QPushButton* all_there_ = nullptr;
    QPushButton* merge_ = nullptr;
};

// The day of a note as the dialog and the window name it: "2026년 12월 15일",
// or the stored text when it is no date.
QString merge_day_words(const MergeItem& item);
