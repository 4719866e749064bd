// A table view as a screen reader sees it: children numbered as the view numbers them in its own
// events, answers that hold after the model changed under a reader that still counts the old rows,
// and counts that do not overflow on tables of millions of rows. (The events themselves need the
// desktop's accessibility bridge, which an offscreen test has not: they were checked on the bus.)

#include <gtest/gtest.h>

#include <QAbstractTableModel>
#include <QAccessible>
#include <QHeaderView>
#include <QTableView>
#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "support/qt_app.h"
#include "view/accessible_table.h"

namespace lumbra {
namespace {

// Cell (r, c) reads "r,c"; column c is titled "H c".
class SizedModel : public QAbstractTableModel {
 public:
  void resize(int rows, int columns) {
    beginResetModel();
    rows_ = rows;
    columns_ = columns;
    endResetModel();
  }
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_; }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : columns_; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    return QStringLiteral("%1,%2").arg(index.row()).arg(index.column());
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return QStringLiteral("H %1").arg(section);
    return QAbstractTableModel::headerData(section, orientation, role);
  }

 private:
  int rows_ = 0;
  int columns_ = 0;
};

std::vector<std::string>& messages() {
  static std::vector<std::string> m;
  return m;
}
void record(QtMsgType, const QMessageLogContext&, const QString& text) {
  messages().push_back(text.toStdString());
}

class AccessibleTableTest : public ::testing::Test, public test::WithQtApp {
 protected:
  void SetUp() override {
    view.setModel(&model);
    view.verticalHeader()->hide();  // as the trace headers list has it
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setSelectionMode(QAbstractItemView::SingleSelection);
    exposeAsAccessibleTable(&view);
    view.resize(400, 300);
    view.show();
    messages().clear();
    previous_ = qInstallMessageHandler(record);
  }
  void TearDown() override { qInstallMessageHandler(previous_); }

  QAccessibleInterface* table() { return QAccessible::queryAccessibleInterface(&view); }
  static QString name(QAccessibleInterface* i) {
    return i ? i->text(QAccessible::Name) : QStringLiteral("<none>");
  }

  SizedModel model;
  QTableView view;

 private:
  QtMessageHandler previous_ = nullptr;
};

TEST_F(AccessibleTableTest, ChildrenAreTheHeadersAndCellsInTheViewsNumbering) {
  model.resize(12, 5);
  QAccessibleInterface* t = table();
  ASSERT_NE(dynamic_cast<AccessibleTable*>(t), nullptr);
  ASSERT_EQ(t->childCount(), 13 * 6);
  for (int i = 0; i < t->childCount(); ++i) {
    SCOPED_TRACE(i);
    QAccessibleInterface* c = t->child(i);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->isValid());
    EXPECT_EQ(t->indexOfChild(c), i);
    EXPECT_EQ(c->parent(), t);
    const int row = i / 6 - 1;
    const int column = i % 6 - 1;
    if (row >= 0 && column >= 0) {
      EXPECT_EQ(c->role(), QAccessible::Cell);
      EXPECT_EQ(name(c), QStringLiteral("%1,%2").arg(row).arg(column));
      ASSERT_NE(c->tableCellInterface(), nullptr);
      EXPECT_EQ(c->tableCellInterface()->rowIndex(), row);
      EXPECT_EQ(c->tableCellInterface()->columnIndex(), column);
      EXPECT_EQ(name(c->tableCellInterface()->columnHeaderCells().value(0)),
                QStringLiteral("H %1").arg(column));
    } else if (row < 0 && column >= 0) {
      EXPECT_EQ(c->role(), QAccessible::ColumnHeader);
      EXPECT_EQ(name(c), QStringLiteral("H %1").arg(column));
    }
  }
  QAccessibleTableInterface* ti = t->tableInterface();
  ASSERT_NE(ti, nullptr);
  EXPECT_EQ(ti->rowCount(), 12);
  EXPECT_EQ(ti->columnCount(), 5);
  EXPECT_EQ(ti->cellAt(11, 4), t->child(t->childCount() - 1));
  for (const auto& [row, column] : std::vector<std::pair<int, int>>{{12, 0}, {0, 5}, {-1, 0}, {0, -1}})
    EXPECT_EQ(ti->cellAt(row, column), nullptr) << row << "," << column;
  EXPECT_EQ(t->child(t->childCount()), nullptr);
  EXPECT_EQ(t->child(-1), nullptr);
  EXPECT_TRUE(messages().empty()) << messages().front();
}

// A reader that read the children of the file before asks for one the table no longer has.
TEST_F(AccessibleTableTest, AChildNumberFromBeforeTheModelShrankIsNoneWithoutAWarning) {
  model.resize(12, 5);
  QAccessibleInterface* t = table();
  const int last = t->childCount() - 1;
  QAccessibleInterface* old = t->child(last);
  ASSERT_NE(old, nullptr);
  model.resize(5, 3);
  EXPECT_FALSE(old->isValid());
  EXPECT_EQ(t->indexOfChild(old), -1);
  for (int i = last; i >= t->childCount(); --i) EXPECT_EQ(t->child(i), nullptr) << i;
  EXPECT_EQ(name(t->child(t->childCount() - 1)), QStringLiteral("4,2"));
  // The same numbers after the model grew again are the new places.
  model.resize(12, 1);
  EXPECT_EQ(name(t->child(3)), QStringLiteral("0,0"));
  EXPECT_TRUE(messages().empty()) << messages().front();
}

TEST_F(AccessibleTableTest, CountsOfHugeTablesStayInRange) {
  // (2 000 000 + 1) * (1 100 + 1) children would be more than an int holds.
  model.resize(2000000, 1100);
  QAccessibleInterface* t = table();
  EXPECT_EQ(t->childCount(), INT_MAX);
  QAccessibleTableInterface* ti = t->tableInterface();
  QAccessibleInterface* c = ti->cellAt(999999, 1099);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(name(c), QStringLiteral("999999,1099"));
  EXPECT_EQ(t->child(t->indexOfChild(c)), c);
  // A cell whose number would lie beyond the count is none.
  EXPECT_EQ(ti->cellAt(1999999, 1099), nullptr);
}

}  // namespace
}  // namespace lumbra
