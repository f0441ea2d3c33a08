#pragma once

#include "store/note_search.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>

// The notes a search found, newest first. Finding them is cheap; what a row
// shows (names, excerpt) is read a page at a time as the list scrolls, so a
// word found on thousands of days never holds up typing.
class SearchResultsModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit SearchResultsModel(NoteSearch& search, QObject* parent = nullptr);

    // Runs the query (all users when `user_id` is none) and shows its first page.
    void show_query(const QString& query, std::optional<qint64> user_id);
    int found_count() const { return int(hits_.size()); }
    const SearchHit& hit(int row) const { return hits_.at(row); }
    // What a shown row holds.
    const SearchResult& result(int row) const { return shown_.at(row); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    // A later page could not be read; the list stops before it.
    void page_failed(const QString& message);

private:
    NoteSearch& search_;
    QString query_;
    QList<SearchHit> hits_;
    QList<SearchResult> shown_;
};

// A row in two lines: date, user and observer; then the excerpt with the
// matched words on a pastel mark. Everything is drawn as plain text.
class SearchResultDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// "yyyy년 MM월 dd일" for a stored date text; a text that is no date as it is.
QString shown_date(const QString& stored);
