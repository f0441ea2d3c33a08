/*
 * Gives assistive technology a name, place and state for each cell in a MarkedCalendar's grid of
 * days. Qt offers each object it needs an interface for to the factory, which answers only for
 * that grid with a DayGrid. The DayGrid makes a DayCell the first time a cell is asked for,
 * registers it with Qt and keeps its id until the grid itself goes. A cell stores just its row and
 * column and works out the rest from the view and the calendar on each query, so turning to
 * another month needs no new cells.
 */
#include "dialogs/calendar_day_names.h"

#include "dialogs/calendar_dialog.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QTableView>

namespace {

// One cell of the grid: the weekday names on the first row, days below.
class DayCell : public QAccessibleInterface
{
public:
    DayCell(QTableView* view, const MarkedCalendar* calendar, int row, int column)
        : view_(view)
        , calendar_(calendar)
        , row_(row)
        , column_(column)
    {
    }

    // Both pointers turn null when their widget is destroyed, while Qt may still hold the
    // registered cell, so the methods that reach through them check this first.
    bool isValid() const override { return view_ && calendar_; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return isValid() ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !isValid())
            return {};
        if (is_header())
            return index().data().toString();
        // The date comes from the page shown now, so the same cell gives a new name after the
        // month changes. A cell with no date gets an empty name.
        return calendar_->spoken_day(calendar_->date_of_cell(row_, column_));
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect cell = view_->visualRect(index());
        // visualRect() counts from the viewport's corner, so the viewport, not the view with its
        // frame, must do the mapping to the screen.
        return {view_->viewport()->mapToGlobal(cell.topLeft()), cell.size()};
    }

    QAccessible::Role role() const override { return is_header() ? QAccessible::ColumnHeader : QAccessible::Cell; }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid())
            return state;
        const QModelIndex cell = index();
        state.invisible = !view_->viewport()->rect().intersects(view_->visualRect(cell));
        if (is_header())
            return state;
        state.selectable = true;
        state.focusable = true;
        state.selected = view_->selectionModel()->isSelected(cell);
        // The view's current cell outlives its keyboard focus, so both are checked; otherwise a
        // cell would claim focus while another widget has it.
        state.focused = view_->hasFocus() && view_->currentIndex() == cell;
        return state;
    }

private:
    bool is_header() const { return row_ == 0; }
    QModelIndex index() const { return view_->model()->index(row_, column_); }

    QPointer<QTableView> view_;
    QPointer<const MarkedCalendar> calendar_;
    int row_;
    int column_;
};

// The grid itself. Its children are numbered row by row, as the view
// numbers the cell it reports focus on.
class DayGrid : public QAccessibleWidget
{
public:
    DayGrid(QTableView* view, const MarkedCalendar* calendar)
        : QAccessibleWidget(view, QAccessible::Table)
        , calendar_(calendar)
    {
    }

    ~DayGrid() override
    {
        // Registering handed the cells to Qt's accessibility cache, so they are deleted by id
        // through it and not with delete.
        for (const QAccessible::Id id : std::as_const(cells_))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return rows() * columns(); }

    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // A cell asked for again must be the same object under the same id, or a screen reader
        // would take it for a new one.
        if (const auto found = cells_.constFind(index); found != cells_.cend())
            return QAccessible::accessibleInterface(*found);
        // With seven columns, child 16 is row 2, column 2; childAt() and focusChild() build the
        // number the other way, as 2 * 7 + 2.
        auto* cell = new DayCell(view(), calendar_, index / columns(), index % columns());
        cells_.insert(index, QAccessible::registerAccessibleInterface(cell));
        return cell;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Only cells that child() has already made can be found; anything else gives -1.
        for (auto it = cells_.cbegin(); it != cells_.cend(); ++it) {
            if (QAccessible::accessibleInterface(it.value()) == child)
                return it.key();
        }
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QModelIndex cell = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        return cell.isValid() ? child(cell.row() * columns() + cell.column()) : nullptr;
    }

    QAccessibleInterface* focusChild() const override
    {
        const QModelIndex current = view()->currentIndex();
        if (!view()->hasFocus() || !current.isValid())
            return nullptr;
        return child(current.row() * columns() + current.column());
    }

private:
    QTableView* view() const { return static_cast<QTableView*>(widget()); }
    int rows() const { return view()->model()->rowCount(); }
    int columns() const { return view()->model()->columnCount(); }

    QPointer<const MarkedCalendar> calendar_;
    mutable QHash<int, QAccessible::Id> cells_;
};

QAccessibleInterface* day_grid_for(const QString&, QObject* object)
{
    auto* view = qobject_cast<QTableView*>(object);
    if (!view)
        return nullptr;
    const auto* calendar = qobject_cast<const MarkedCalendar*>(view->parent());
    // A null answer leaves the object to Qt's other factories, so other tables keep their usual
    // interface.
    if (!calendar || view != calendar->day_grid())
        return nullptr;
    return new DayGrid(view, calendar);
}

} // namespace

void install_calendar_day_names()
{
    // The static's initializer runs once per process, however many dialogs call this.
    // installFactory() returns nothing, hence the comma and true.
    static const bool installed = (QAccessible::installFactory(day_grid_for), true);
    Q_UNUSED(installed);
}
