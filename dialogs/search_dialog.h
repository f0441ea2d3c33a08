#pragma once

#include <QDialog>
#include <QString>

#include <optional>

class NoteSearch;
class QLabel;
class QLineEdit;
class QListView;
class QRadioButton;
class QTimer;
class SearchResultsModel;

// "기록 찾기": a search field, the choice between the selected user and all
// users, and the notes found, newest first. The list follows the typing once
// it pauses for a moment, or at once on Enter; Enter or a double-click on a
// result closes the dialog with that note chosen. The field holds a hundred
// letters: what is typed or pasted beyond them is cut, and the dialog says so.
class SearchDialog : public QDialog
{
    Q_OBJECT

public:
    struct Choice
    {
        qint64 user_id = 0;
        QString date;
    };

    // Without a selected user only all users can be searched.
    SearchDialog(NoteSearch& search, std::optional<qint64> selected_user, const QString& selected_user_name,
                 QWidget* parent = nullptr);

    // The note picked from the list, once the dialog was accepted.
    std::optional<Choice> chosen() const { return chosen_; }

    QLineEdit* search_field() const { return field_; }
    QRadioButton* selected_user_button() const { return this_user_; }
    QRadioButton* all_users_button() const { return all_users_; }
    QListView* result_list() const { return list_; }
    QLabel* status_label() const { return status_; }
    // Searches for the field's text now, without waiting for a pause.
    void run_search();

signals:
    void note_chosen(qint64 user_id, const QString& date);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void on_enter_in_field();
    void show_failure(const QString& message);
    void choose(int row);

    NoteSearch& search_;
    std::optional<qint64> selected_user_;
    QLineEdit* field_ = nullptr;
    QRadioButton* this_user_ = nullptr;
    QRadioButton* all_users_ = nullptr;
    QListView* list_ = nullptr;
    QLabel* status_ = nullptr;
    QTimer* pause_ = nullptr;
    SearchResultsModel* model_ = nullptr;
    std::optional<Choice> chosen_;
    // The length a longer text was cut to, while the field holds it; 0 when
    // nothing was cut.
    int cut_to_ = 0;
};
