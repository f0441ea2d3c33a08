/*
 * Holds the hits of a search and draws them as cards, reading the row contents in pages.
 * show_query finds all hits at once but describes just the first page; the view then asks
 * canFetchMore and fetchMore for the rest as it scrolls. Two lists run in parallel: hits_ has
 * everything found, shown_ the described front part, and row n means the same note in both. The
 * delegate takes its text and marks from the model's result() instead of data(), and its height
 * calculation has to agree with what it paints.
 */
#include "dialogs/search_results.h"

#include "store/store_error.h"

#include <QDate>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace {

// Rows described per step: 95 hits are shown as 40, then 80, then 95.
constexpr int PAGE = 40;
constexpr int PADDING = 10;
constexpr int LINE_GAP = 4;

const QColor CARD(QStringLiteral("#FFFFFF"));
const QColor CARD_SELECTED(QStringLiteral("#FFF0F0"));
const QColor CARD_BORDER(QStringLiteral("#E0D8CC"));
const QColor CARD_BORDER_SELECTED(QStringLiteral("#FFB7B2"));
const QColor HEAD_TEXT(QStringLiteral("#5D5C61"));
const QColor EXCERPT_TEXT(QStringLiteral("#555555"));
const QColor MARK_BACK(QStringLiteral("#FFDAC1"));
const QColor MARK_TEXT(QStringLiteral("#D84315"));

QString head_line(const SearchResult& r)
{
    QString line = shown_date(r.date) + QStringLiteral("  ·  ") + r.user_name;
    if (!r.observer.isEmpty())
        line += QStringLiteral("  ·  ✍️ ") + r.observer;
    return line;
}

// One line of text, cut at the right edge; the marks as formats over plain
// text, so nothing in a note is ever read as markup.
void draw_line(QPainter* painter, const QString& text, const QFont& font, const QColor& color,
               const QList<QTextLayout::FormatRange>& formats, const QRect& rect)
{
    // Just one line is created and wrapping is off, so a long text runs past the right edge and
    // the clip rectangle cuts it there.
    QTextLayout layout(text, font);
    layout.setFormats(formats);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(rect.width());
    layout.endLayout();
    painter->save();
    painter->setClipRect(rect);
    painter->setPen(color);
    layout.draw(painter, rect.topLeft());
    painter->restore();
}

} // namespace

QString shown_date(const QString& stored)
{
    // "2026-12-15" becomes "2026년 12월 15일"; text that does not parse is handed back unchanged.
    const QDate date = QDate::fromString(stored, QStringLiteral("yyyy-MM-dd"));
    return date.isValid() ? date.toString(QStringLiteral("yyyy년 MM월 dd일")) : stored;
}

SearchResultsModel::SearchResultsModel(NoteSearch& search, QObject* parent)
    : QAbstractListModel(parent)
    , search_(search)
{
}

void SearchResultsModel::show_query(const QString& query, std::optional<qint64> user_id)
{
    beginResetModel();
    // Kept because later pages must be described with the same words as the first one.
    query_ = query;
    hits_ = search_.find(query, user_id);
    shown_ = search_.describe(query_, hits_.mid(0, PAGE));
    endResetModel();
}

int SearchResultsModel::rowCount(const QModelIndex& parent) const
{
    // Counts the described rows, not the hits, so it can be smaller than found_count. A valid
    // parent has no children, as in any flat list.
    return parent.isValid() ? 0 : int(shown_.size());
}

QVariant SearchResultsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= shown_.size())
        return {};
    const SearchResult& r = shown_.at(index.row());
    // The cards are painted without this text; it gives a row as one string to other readers of
    // the model, such as accessibility tools.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return head_line(r) + QStringLiteral(": ") + r.excerpt;
    return {};
}

bool SearchResultsModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && shown_.size() < hits_.size();
}

void SearchResultsModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    QList<SearchResult> more;
    try {
        // Read before any rows are announced, so a failure here leaves the view and the model in
        // step.
        more = search_.describe(query_, hits_.mid(shown_.size(), PAGE));
    } catch (const StoreError& e) {
        // Dropping the hits that were not described makes canFetchMore false, which stops the view
        // from asking for the failed page again. It also lowers found_count to the rows shown.
        hits_.resize(shown_.size());
        emit page_failed(e.message());
        return;
    }
    // The last row is inclusive: 40 rows shown and 40 more give 40 to 79.
    beginInsertRows(QModelIndex(), int(shown_.size()), int(shown_.size() + more.size() - 1));
    shown_ += more;
    endInsertRows();
}

void SearchResultDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const
{
    // The delegate needs result(), so it paints nothing for a different model type, including a
    // proxy placed in between.
    const auto* model = qobject_cast<const SearchResultsModel*>(index.model());
    if (!model)
        return;
    const SearchResult& result = model->result(index.row());
    const bool selected = option.state & QStyle::State_Selected;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The inset leaves a gap between neighbouring cards and room for the border, whose pen is 2
    // wide and centred on the edge.
    const QRectF card = QRectF(option.rect).adjusted(2, 3, -2, -3);
    QPainterPath path;
    path.addRoundedRect(card, 10, 10);
    painter->fillPath(path, selected ? CARD_SELECTED : CARD);
    painter->setPen(QPen(selected ? CARD_BORDER_SELECTED : CARD_BORDER, 2));
    painter->drawPath(path);
    painter->restore();

    const QRect inner = option.rect.adjusted(PADDING + 2, PADDING, -PADDING - 2, -PADDING);
    QFont head_font = option.font;
    head_font.setBold(true);
    const int head_height = QFontMetrics(head_font).height();
    draw_line(painter, head_line(result), head_font, HEAD_TEXT, {},
              QRect(inner.left(), inner.top(), inner.width(), head_height));

    QTextCharFormat mark;
    mark.setBackground(MARK_BACK);
    mark.setForeground(MARK_TEXT);
    mark.setFontWeight(QFont::Bold);
    QList<QTextLayout::FormatRange> formats;
    // Each mark's start and length count from the beginning of the excerpt, which is the text laid
    // out below.
    for (const MatchRange& r : result.marks)
        formats.append({r.start, r.length, mark});
    draw_line(painter, result.excerpt, option.font, EXCERPT_TEXT, formats,
              QRect(inner.left(), inner.top() + head_height + LINE_GAP, inner.width(),
                    QFontMetrics(option.font).height()));
}

QSize SearchResultDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    QFont head_font = option.font;
    head_font.setBold(true);
    // Must add up to the same two lines, gap and padding that paint uses: with both fonts 18 high,
    // 18 + 18 + 4 + 20 = 60. The height depends on the fonts alone and not on the row, which a
    // list with uniform item sizes relies on.
    return {200, QFontMetrics(head_font).height() + QFontMetrics(option.font).height() + LINE_GAP + 2 * PADDING};
}
