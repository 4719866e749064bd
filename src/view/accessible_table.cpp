/*
 * Gives screen readers a grid of numbered children for a QTableView without building an object for
 * a cell until it is asked for. exposeAsAccessibleTable marks the view, and tableFactory answers
 * Qt's request for a marked view with an AccessibleTable. Its child() turns a number into a place,
 * registers a TableChild for it with Qt and keeps the id in children_. cellAt, childAt,
 * focusChild, selectedCells and the header lookups end in child(), so one place is served by one
 * object. dropChildren empties the store when the model changes or the table goes.
 */
#include "view/accessible_table.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <climits>
#include <cstdint>

namespace lumbra {

namespace {

// Dynamic property that exposeAsAccessibleTable sets on a view and tableFactory looks for; views
// without it keep Qt's own interface.
constexpr const char* kExposed = "lumbraAccessibleTable";

// One child of the table: a cell (row, column >= 0), a column header (row -1), a row header
// (column -1) or the corner (both -1). It holds its place, not a model index, so that it answers
// for what the model holds there now, and is no longer valid once the model has no such place.
class TableChild : public QAccessibleInterface, public QAccessibleTableCellInterface {
 public:
  TableChild(QTableView* view, int row, int column) : view_(view), row_(row), column_(column) {}

  // The bounds are read from the live model, below the view's root index. The corner needs just a
  // model, since -1 is below even a count of 0.
  bool isValid() const override {
    const QAbstractItemModel* m = model();
    return m && row_ >= -1 && column_ >= -1 && row_ < m->rowCount(view_->rootIndex()) &&
           column_ < m->columnCount(view_->rootIndex());
  }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }

  // The name comes from the display role and the description from the tool tip role, of the cell
  // or of the header section. The corner has neither, and other kinds of text are empty.
  QString text(QAccessible::Text t) const override {
    if (!isValid() || (t != QAccessible::Name && t != QAccessible::Description)) return {};
    const int role = t == QAccessible::Name ? Qt::DisplayRole : Qt::ToolTipRole;
    const QAbstractItemModel* m = model();
    if (row_ >= 0 && column_ >= 0)
      return m->data(m->index(row_, column_, view_->rootIndex()), role).toString();
    if (row_ < 0 && column_ >= 0) return m->headerData(column_, Qt::Horizontal, role).toString();
    if (row_ >= 0) return m->headerData(row_, Qt::Vertical, role).toString();
    return {};
  }
  void setText(QAccessible::Text, const QString&) override {}

  // Works in the coordinates of the widget that draws the place (viewport or header) and maps to
  // the screen last. The corner gets no rectangle, so it comes out empty and state() reports it as
  // invisible, as it does for hidden sections.
  QRect rect() const override {
    if (!isValid()) return {};
    QRect r;
    const QWidget* on = view_->viewport();
    if (row_ >= 0 && column_ >= 0) {
      r = view_->visualRect(model()->index(row_, column_, view_->rootIndex()));
    } else if (row_ < 0 && column_ >= 0) {
      const QHeaderView* h = view_->horizontalHeader();
      r = QRect(h->sectionViewportPosition(column_), 0, h->sectionSize(column_), h->height());
      on = h;
    } else if (row_ >= 0) {
      const QHeaderView* h = view_->verticalHeader();
      r = QRect(0, h->sectionViewportPosition(row_), h->width(), h->sectionSize(row_));
      on = h;
    }
    if (r.isEmpty() || !on->isVisible()) return {};
    return QRect(on->mapToGlobal(r.topLeft()), r.size());
  }

  QAccessible::Role role() const override {
    if (row_ >= 0 && column_ >= 0) return QAccessible::Cell;
    if (row_ < 0 && column_ >= 0) return QAccessible::ColumnHeader;
    if (row_ >= 0) return QAccessible::RowHeader;
    return QAccessible::Pane;
  }

  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    const QRect r = rect();
    if (r.isEmpty()) s.invisible = true;
    if (row_ < 0 || column_ < 0) return s;
    s.selectable = true;
    s.focusable = true;
    s.selected = isSelected();
    const QItemSelectionModel* sel = view_->selectionModel();
    s.focused = sel && sel->currentIndex().row() == row_ && sel->currentIndex().column() == column_;
    return s;
  }

  // Headers and the corner offer no cell interface. The static_cast matters because the result is
  // a void pointer: it must point at the second base class, not at the start of the object.
  void* interface_cast(QAccessible::InterfaceType type) override {
    const bool cell = row_ >= 0 && column_ >= 0;
    return cell && type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface*>(this)
                                                           : nullptr;
  }

  bool isSelected() const override {
    const QItemSelectionModel* sel = view_ ? view_->selectionModel() : nullptr;
    return sel && row_ >= 0 && column_ >= 0 &&
           sel->isSelected(model()->index(row_, column_, view_->rootIndex()));
  }
  QList<QAccessibleInterface*> columnHeaderCells() const override { return header(-1, column_); }
  QList<QAccessibleInterface*> rowHeaderCells() const override { return header(row_, -1); }
  int columnIndex() const override { return column_; }
  int rowIndex() const override { return row_; }
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  QAccessibleInterface* table() const override { return parent(); }

  int row() const { return row_; }
  int column() const { return column_; }

 private:
  const QAbstractItemModel* model() const { return view_ ? view_->model() : nullptr; }
  // Cell (2, 1) asks for (-1, 1) as its column header and (2, -1) as its row header. Going through
  // the table's child() hands out the registered header object rather than a second one for the
  // same place.
  QList<QAccessibleInterface*> header(int row, int column) const {
    if (row_ < 0 || column_ < 0) return {};
    QAccessibleInterface* t = table();
    QAccessibleTableInterface* ti = t ? t->tableInterface() : nullptr;
    auto* at = dynamic_cast<AccessibleTable*>(ti);
    QAccessibleInterface* h = at ? at->child(at->logicalIndex(row, column)) : nullptr;
    return h ? QList<QAccessibleInterface*>{h} : QList<QAccessibleInterface*>{};
  }

  // Becomes null when the view is destroyed, which model() and isValid() rely on while a reader
  // still holds the child.
  QPointer<QTableView> view_;
  int row_;
  int column_;
};

// Returning null makes Qt go on to its other factories, so unmarked views and other objects are
// unaffected.
QAccessibleInterface* tableFactory(const QString&, QObject* object) {
  auto* view = qobject_cast<QTableView*>(object);
  if (!view || !view->property(kExposed).toBool()) return nullptr;
  return new AccessibleTable(view);
}

}  // namespace

AccessibleTable::AccessibleTable(QTableView* view) : QAccessibleWidget(view, QAccessible::Table) {}

// The children are registered with Qt under their ids and would otherwise outlive the table.
AccessibleTable::~AccessibleTable() { dropChildren(); }

QTableView* AccessibleTable::view() const { return qobject_cast<QTableView*>(object()); }

int AccessibleTable::rowCount() const {
  const QTableView* v = view();
  return v && v->model() ? v->model()->rowCount(v->rootIndex()) : 0;
}

int AccessibleTable::columnCount() const {
  const QTableView* v = view();
  return v && v->model() ? v->model()->columnCount(v->rootIndex()) : 0;
}

int AccessibleTable::childCount() const {
  // One header row and one header column; a count beyond the int range is cut to it.
  const int64_t n = (int64_t{rowCount()} + 1) * (int64_t{columnCount()} + 1);
  // Without columns there are no children, not even row headers. 2 rows by 3 columns give 3 * 4 =
  // 12; 300,000,000 rows by 9 columns would give 3,000,000,010 and are cut to INT_MAX.
  return columnCount() == 0 ? 0 : static_cast<int>(std::min<int64_t>(n, INT_MAX));
}

// With 3 columns, cell (1, 2) is (1 + 1) * 4 + 2 + 1 = 11, and child(11) gets back to it with 11 /
// 4 - 1 = 1 and 11 % 4 - 1 = 2. Both must keep the same numbering. A place whose number falls
// beyond the cut count gives -1.
int AccessibleTable::logicalIndex(int row, int column) const {
  const int rows = rowCount();
  const int columns = columnCount();
  if (row < -1 || column < -1 || row >= rows || column >= columns) return -1;
  const int64_t i = (int64_t{row} + 1) * (int64_t{columns} + 1) + column + 1;
  return i < childCount() ? static_cast<int>(i) : -1;
}

QAccessibleInterface* AccessibleTable::child(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  const int columns = columnCount() + 1;
  const int row = index / columns - 1;
  const int column = index % columns - 1;
  // The same number can mean another place once the column count has changed: 5 is cell (0, 0)
  // with three columns but the header of row 0 with four.
  if (const auto it = children_.find(index); it != children_.end()) {
    // Kept from before a change the table was not told of: used only while it is the same place.
    auto* known = dynamic_cast<TableChild*>(QAccessible::accessibleInterface(it->second));
    if (known && known->isValid() && known->row() == row && known->column() == column) return known;
    QAccessible::deleteAccessibleInterface(it->second);
    children_.erase(it);
  }
  auto* made = new TableChild(view(), row, column);
  // Registration passes the object to Qt's cache; from here on it is deleted through its id, not
  // with delete.
  children_.emplace(index, QAccessible::registerAccessibleInterface(made));
  return made;
}

int AccessibleTable::indexOfChild(const QAccessibleInterface* child) const {
  const auto* place = dynamic_cast<const TableChild*>(child);
  if (!place || !place->isValid() || place->parent() != this) return -1;
  return logicalIndex(place->row(), place->column());
}

QAccessibleInterface* AccessibleTable::cellAt(int row, int column) const {
  if (row < 0 || column < 0) return nullptr;
  const int i = logicalIndex(row, column);
  return i < 0 ? nullptr : child(i);
}

QAccessibleInterface* AccessibleTable::childAt(int x, int y) const {
  const QTableView* v = view();
  if (!v) return nullptr;
  const QModelIndex index = v->indexAt(v->viewport()->mapFromGlobal(QPoint(x, y)));
  return index.isValid() ? cellAt(index.row(), index.column()) : nullptr;
}

QAccessibleInterface* AccessibleTable::focusChild() const {
  const QTableView* v = view();
  const QModelIndex current = v && v->selectionModel() ? v->selectionModel()->currentIndex() : QModelIndex();
  return current.isValid() ? cellAt(current.row(), current.column()) : nullptr;
}

void* AccessibleTable::interface_cast(QAccessible::InterfaceType type) {
  if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
  return QAccessibleWidget::interface_cast(type);
}

// selectedIndexes() lists the cells one by one, so a large selection costs time and memory here,
// and in selectedCells() a registered child per cell as well.
int AccessibleTable::selectedCellCount() const {
  const QTableView* v = view();
  return v && v->selectionModel() ? static_cast<int>(v->selectionModel()->selectedIndexes().size()) : 0;
}

QList<QAccessibleInterface*> AccessibleTable::selectedCells() const {
  QList<QAccessibleInterface*> out;
  const QTableView* v = view();
  if (!v || !v->selectionModel()) return out;
  for (const QModelIndex& index : v->selectionModel()->selectedIndexes())
    if (QAccessibleInterface* cell = cellAt(index.row(), index.column())) out.append(cell);
  return out;
}

QString AccessibleTable::columnDescription(int column) const {
  const QTableView* v = view();
  return v && v->model() ? v->model()->headerData(column, Qt::Horizontal).toString() : QString();
}

QString AccessibleTable::rowDescription(int row) const {
  const QTableView* v = view();
  return v && v->model() ? v->model()->headerData(row, Qt::Vertical).toString() : QString();
}

int AccessibleTable::selectedColumnCount() const { return static_cast<int>(selectedColumns().size()); }
int AccessibleTable::selectedRowCount() const { return static_cast<int>(selectedRows().size()); }

// Reports columns selected over their whole height; single selected cells do not count.
// selectedRows() does the same for rows.
QList<int> AccessibleTable::selectedColumns() const {
  QList<int> out;
  const QTableView* v = view();
  if (!v || !v->selectionModel()) return out;
  for (const QModelIndex& index : v->selectionModel()->selectedColumns()) out.append(index.column());
  return out;
}

QList<int> AccessibleTable::selectedRows() const {
  QList<int> out;
  const QTableView* v = view();
  if (!v || !v->selectionModel()) return out;
  for (const QModelIndex& index : v->selectionModel()->selectedRows()) out.append(index.row());
  return out;
}

bool AccessibleTable::isColumnSelected(int column) const {
  const QTableView* v = view();
  return v && v->selectionModel() && v->selectionModel()->isColumnSelected(column, v->rootIndex());
}

bool AccessibleTable::isRowSelected(int row) const {
  const QTableView* v = view();
  return v && v->selectionModel() && v->selectionModel()->isRowSelected(row, v->rootIndex());
}

// NoSelection is refused up front: the view would select nothing while the caller was told true.
bool AccessibleTable::selectRow(int row) {
  QTableView* v = view();
  if (!v || !v->selectionModel() || row < 0 || row >= rowCount() ||
      v->selectionMode() == QAbstractItemView::NoSelection)
    return false;
  v->selectRow(row);
  return true;
}

bool AccessibleTable::selectColumn(int) { return false; }

bool AccessibleTable::unselectRow(int row) {
  QTableView* v = view();
  if (!v || !v->selectionModel() || row < 0 || row >= rowCount()) return false;
  // One index is enough: the Rows flag widens it to the whole row.
  v->selectionModel()->select(v->model()->index(row, 0, v->rootIndex()),
                              QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
  return true;
}

void AccessibleTable::modelChange(QAccessibleTableModelChangeEvent*) {
  // Rows, columns or the whole model changed: the children are made again when asked for.
  dropChildren();
}

void AccessibleTable::dropChildren() const {
  for (const auto& [index, id] : children_) QAccessible::deleteAccessibleInterface(id);
  children_.clear();
}

// The static makes the factory go in once, whichever view comes first. Set the mark before Qt
// builds an interface for the view: Qt keeps one per object and would go on using the earlier one.
void exposeAsAccessibleTable(QTableView* view) {
  static const bool installed = [] {
    QAccessible::installFactory(tableFactory);
    return true;
  }();
  (void)installed;
  view->setProperty(kExposed, true);
}

}  // namespace lumbra
