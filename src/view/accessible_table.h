#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <unordered_map>

class QTableView;

namespace lumbra {

// A table view as assistive technology sees it, for tables of millions of rows: its children are
// the corner, the column headers, then per row its header and its cells, numbered as the view
// numbers them in its own accessibility events ((row + 1) * (columns + 1) + column + 1). Every
// answer is taken from the model as it is now: a child asked for by a number the table no longer
// has (a reader that still counts the rows of the file before) is none, not a warning; the count of
// children never overflows; cells are made when asked for and dropped when the model changes.
class AccessibleTable : public QAccessibleWidget, public QAccessibleTableInterface {
 public:
  explicit AccessibleTable(QTableView* view);
  ~AccessibleTable() override;

  QAccessible::Role role() const override { return QAccessible::Table; }
  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* childAt(int x, int y) const override;
  QAccessibleInterface* focusChild() const override;
  void* interface_cast(QAccessible::InterfaceType type) override;

  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QAccessibleInterface* cellAt(int row, int column) const override;
  int selectedCellCount() const override;
  QList<QAccessibleInterface*> selectedCells() const override;
  QString columnDescription(int column) const override;
  QString rowDescription(int row) const override;
  int selectedColumnCount() const override;
  int selectedRowCount() const override;
  int columnCount() const override;
  int rowCount() const override;
  QList<int> selectedColumns() const override;
  QList<int> selectedRows() const override;
  bool isColumnSelected(int column) const override;
  bool isRowSelected(int row) const override;
  bool selectRow(int row) override;
  bool selectColumn(int column) override;
  bool unselectRow(int row) override;
  bool unselectColumn(int) override { return false; }
  void modelChange(QAccessibleTableModelChangeEvent* event) override;

  QTableView* view() const;
  // The child number of a cell (row or column -1: a header; both: the corner); -1 outside.
  int logicalIndex(int row, int column) const;

 private:
  void dropChildren() const;

  mutable std::unordered_map<int, QAccessible::Id> children_;
};

// The view is exposed as an AccessibleTable (the factory is installed at the first call).
void exposeAsAccessibleTable(QTableView* view);

}  // namespace lumbra
