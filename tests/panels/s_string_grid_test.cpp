// The string grid and the value-list editor: row states and cell styles through every row
// operation, the mouse rules (check boxes, title rows, per-row selection), sorting through the
// callback, column widths, the stored selection, the in-place editor and what is painted.

#include <gtest/gtest.h>

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <string>
#include <vector>

#include "support/qt_app.h"
#include "panels/s_string_grid.h"
#include "panels/x_value_list_editor.h"

namespace lumbra {
namespace {

using test::WithQtApp;

// Drives a TsStringGrid through its own calls and through simulated mouse and focus events, then
// reads texts, objects, row states and cell styles back to see that they stay with their row. The
// fixture holds one grid per test, and fill stamps every body row with values derived from its row
// number, so after a move the number tells where the data came from. Tests that click or sample
// pixels call showGrid first, because cell positions come from the laid-out viewport. The
// value-list editor test at the end works without the fixture and sets up the Qt application
// itself.
class StringGridTest : public ::testing::Test, public WithQtApp {
 protected:
  // A grid of rows x 2 with one title row and no fixed column; body cells "r<row>" and "c<row>".
  void fill(int rows) {
    // Column 0 must be a body column here, since it carries the row texts, the objects and, in
    // some tests, the check boxes.
    grid.SetFixedCols(0);
    grid.SetColCount(2);
    grid.SetRowCount(rows);
    for (int r = 1; r < rows; ++r) {
      grid.SetCells(0, r, QStringLiteral("r%1").arg(r));
      grid.SetCells(1, r, QStringLiteral("c%1").arg(r));
      // The object is ten times the row number, so row 3 carries 30 and cannot be confused with
      // its mark or image index, both 3.
      grid.SetObjects(0, r, r * 10);
      grid.RowStates(r).Mark = r;
      grid.CellStyles(1, r).ImageIndex = r;
    }
  }
  // Starts at row 0, so the first element is the title text; fill leaves that empty, which is why
  // expected lists begin with "".
  std::vector<QString> column0() const {
    std::vector<QString> out;
    for (int r = 0; r < grid.GetRowCount(); ++r) out.push_back(grid.Cells(0, r));
    return out;
  }
  // Handles the pending show and layout events before returning, so that the cell rectangles used
  // afterwards are final.
  void showGrid() {
    grid.resize(300, 300);
    grid.show();
    QApplication::processEvents();
  }
  // Takes the column first like the grid's own calls, while QAbstractItemModel::index takes the
  // row first, so the two swap here. The point is in viewport coordinates.
  QPoint cellCenter(int col, int row) const {
    return grid.visualRect(grid.model()->index(row, col)).center();
  }
  // The event goes to the viewport, not to the grid itself: item views receive their mouse input
  // there, and cellCenter is relative to it.
  void click(int col, int row, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, mods, cellCenter(col, row));
  }

  // A widget needs the application object to exist. Base classes are constructed before members,
  // so whatever WithQtApp prepares is ready before the grid is built.
  TsStringGrid grid;
};

TEST_F(StringGridTest, StartsWithItsPublishedDefaults) {
  EXPECT_EQ(grid.GetRowCount(), 5);
  EXPECT_EQ(grid.GetColCount(), 5);
  EXPECT_EQ(grid.FixedRows(), 1);
  EXPECT_EQ(grid.CheckBoxCol(), -1);
  EXPECT_EQ(grid.DefaultRowHeight(), 16);
  EXPECT_FALSE(grid.AutoRowSel());
  EXPECT_TRUE(grid.AutoSel());
  // With nothing stored yet, all four values are -1, which is no cell, whereas the live selection
  // already reports cell 0, 0.
  EXPECT_EQ(grid.StoredSelection(), (TsStringGrid::GridRect{-1, -1, -1, -1}));
  EXPECT_EQ(grid.Selection(), (TsStringGrid::GridRect{0, 0, 0, 0}));
  EXPECT_TRUE(grid.Images().isEmpty());
  EXPECT_EQ(grid.Editor(), nullptr);
  const TsStringGrid::RowState& s = grid.RowStates(3);
  EXPECT_FALSE(s.Selected);
  EXPECT_EQ(s.CheckState, 0);
  EXPECT_EQ(s.Mark, 0);
  EXPECT_EQ(grid.CellStyles(2, 3).ImageIndex, -1);
  EXPECT_EQ(grid.CellStyles(2, 3).BackColor, grid.palette().color(QPalette::Base));
  EXPECT_EQ(grid.CellStyles(2, 3).TextColor, grid.palette().color(QPalette::Text));
}

TEST_F(StringGridTest, RowCountKeepsSurvivingRowsAndIgnoresZeroAndTheSameCount) {
  fill(6);
  grid.RowStates(2).CheckState = 2;
  // Both calls must leave the grid alone: 0 is refused, and 6 is already the count, so the text of
  // row 5 is still there.
  grid.SetRowCount(0);
  grid.SetRowCount(6);
  EXPECT_EQ(grid.GetRowCount(), 6);
  EXPECT_EQ(grid.Cells(0, 5), "r5");

  // Shrinking to 3 keeps rows 0 to 2 and drops the rest. Growing to 5 then adds blank rows, so row
  // 4 comes back with mark 0 and no text instead of its former r4 and mark 4.
  grid.SetRowCount(3);
  grid.SetRowCount(5);
  EXPECT_EQ(grid.Cells(0, 2), "r2");
  EXPECT_EQ(grid.RowStates(2).CheckState, 2);
  EXPECT_EQ(grid.CellStyles(1, 2).ImageIndex, 2);
  EXPECT_EQ(grid.Cells(0, 4), "");  // a new row
  EXPECT_EQ(grid.RowStates(4).Mark, 0);
  EXPECT_EQ(grid.CellStyles(1, 4).ImageIndex, -1);

  // Below the fixed-row count, that count follows.
  grid.SetFixedRows(3);
  grid.SetRowCount(2);
  EXPECT_EQ(grid.FixedRows(), 2);

  // Only column 2 is new, so its cells start with the default style, while the texts of the
  // existing columns stay.
  grid.SetColCount(3);
  EXPECT_EQ(grid.CellStyles(2, 1).ImageIndex, -1);
  EXPECT_EQ(grid.Cells(0, 1), "r1");
}

TEST_F(StringGridTest, DeletingRowsMovesEverythingOfTheRowsBelow) {
  fill(6);
  grid.DelRow(0);  // a title row
  grid.DelRow(6);  // beyond the last
  EXPECT_EQ(grid.GetRowCount(), 6);

  // Rows 3 to 5 each move up by one, so row 2 now shows what row 3 had: c3, object 30, mark 3 and
  // image 3. Text, object, state and style are checked one by one, as a shift that forgot one of
  // them would split the row.
  grid.DelRow(2);
  ASSERT_EQ(grid.GetRowCount(), 5);
  EXPECT_EQ(column0(), (std::vector<QString>{"", "r1", "r3", "r4", "r5"}));
  EXPECT_EQ(grid.Cells(1, 2), "c3");
  EXPECT_EQ(grid.Objects(0, 2).toInt(), 30);
  EXPECT_EQ(grid.RowStates(2).Mark, 3);
  EXPECT_EQ(grid.CellStyles(1, 2).ImageIndex, 3);

  // Marked rows go, the title row (mark 0) and unmarked rows stay in order.
  grid.RowStates(1).Mark = 0;
  grid.RowStates(4).Mark = 0;
  // After the first deletion rows 1 to 4 hold marks 1, 3, 4 and 5. Clearing the first and the last
  // leaves 3 and 4 on rows 2 and 3, so r3 and r4 are the ones to go.
  grid.DelMarkedRows();
  EXPECT_EQ(column0(), (std::vector<QString>{"", "r1", "r5"}));
  EXPECT_EQ(grid.Objects(0, 2).toInt(), 50);

  // Everything marked: a row count of 0 is refused, nothing is lost.
  grid.MarkAll(1);
  grid.DelMarkedRows();
  EXPECT_EQ(grid.GetRowCount(), 3);
  grid.ClearMark();
  EXPECT_EQ(grid.RowStates(2).Mark, 0);
}

TEST_F(StringGridTest, SwapAndSortMoveStatesStylesTextsAndObjectsWithTheirRows) {
  fill(7);
  grid.SwapRows(0, 3);  // a title row
  grid.SwapRows(3, 3);
  // Seven rows have the indices 0 to 6, so 7 is one past the end and the swap is ignored.
  grid.SwapRows(3, 7);
  EXPECT_EQ(column0(), (std::vector<QString>{"", "r1", "r2", "r3", "r4", "r5", "r6"}));
  grid.SwapRows(1, 6);
  EXPECT_EQ(grid.Cells(0, 1), "r6");
  EXPECT_EQ(grid.Cells(1, 6), "c1");
  EXPECT_EQ(grid.RowStates(1).Mark, 6);
  EXPECT_EQ(grid.CellStyles(1, 6).ImageIndex, 1);

  // Without a comparison nothing moves.
  const auto before = column0();
  grid.SortRows();
  EXPECT_EQ(column0(), before);

  // Descending by the object; the title row stays.
  grid.SetCells(0, 0, "title");
  int calls = 0;
  // The handler answers through rc, and a positive value puts row a below row b. With objects 10
  // in a and 60 in b, rc is 50, so the larger object comes first. Both indices must be at least 1
  // because the title row takes no part in the comparison.
  grid.OnSortRows = [&](TsStringGrid* sender, int a, int b, int& rc) {
    EXPECT_EQ(sender, &grid);
    EXPECT_GE(a, 1);
    EXPECT_GE(b, 1);
    ++calls;
    rc = grid.Objects(0, b).toInt() - grid.Objects(0, a).toInt();
  };
  grid.SortRows();
  EXPECT_GT(calls, 0);
  EXPECT_EQ(column0(), (std::vector<QString>{"title", "r6", "r5", "r4", "r3", "r2", "r1"}));
  for (int r = 1; r < 7; ++r) {
    // Descending order puts original row 6 in row 1 and original row 1 in row 6, hence 7 - r. The
    // earlier swap does not disturb this, as marks, texts and images still carry their original
    // numbers.
    const int was = 7 - r;
    EXPECT_EQ(grid.Cells(1, r), QStringLiteral("c%1").arg(was));
    EXPECT_EQ(grid.RowStates(r).Mark, was);
    EXPECT_EQ(grid.CellStyles(1, r).ImageIndex, was);
  }
}

TEST_F(StringGridTest, TitlesGoIntoTheFixedRowAndColumn) {
  const QStringList cols{"A", "B", "C", "D", "E", "F"};
  const QStringList rows{"x", "1", "2"};
  // A null list is accepted; the titles that count are those of the next call.
  grid.setColTitles(nullptr);
  grid.setColTitles(&cols);
  grid.setRowTitles(&rows);
  EXPECT_EQ(grid.Cells(4, 0), "E");  // the sixth title has no column
  EXPECT_EQ(grid.Cells(0, 2), "2");
  EXPECT_EQ(grid.Cells(0, 3), "");
  // Without a fixed column the row titles are not applied.
  TsStringGrid plain;
  plain.SetFixedCols(0);
  plain.setRowTitles(&rows);
  EXPECT_EQ(plain.Cells(0, 2), "");
  // Titles come back after the grid grows.
  grid.SetColCount(6);
  EXPECT_EQ(grid.Cells(5, 0), "F");
}

TEST_F(StringGridTest, ColumnWidthsFollowTheRequestsAndTheClientWidth) {
  // Without a frame and scroll bars the client width equals the widget width, which makes the
  // exact pixel values below predictable.
  grid.setFrameShape(QFrame::NoFrame);
  grid.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid.SetColCount(2);
  grid.SetDefaultColWidth(64);
  grid.resize(200, 120);
  grid.show();
  QApplication::processEvents();
  ASSERT_EQ(grid.ClientWidth(), 200);
  const QStringList req{"0", "45"};
  // A request of 0 takes what the other columns leave: 200 - 45 is 155, and the column gets 2
  // pixels less, 153. At a width of 300 the same sum gives 253, while the fixed 45 does not
  // change.
  grid.setColWidreq(&req);
  EXPECT_EQ(grid.columnWidth(0), 153);
  EXPECT_EQ(grid.columnWidth(1), 45);
  // A resize lays them out again.
  grid.resize(300, 120);
  QApplication::processEvents();
  EXPECT_EQ(grid.columnWidth(0), 253);
  EXPECT_EQ(grid.columnWidth(1), 45);
}

TEST_F(StringGridTest, ClickOnTheCheckBoxColumnTogglesAndReports) {
  fill(5);
  grid.setCheckBoxCol(0);
  showGrid();
  std::vector<std::pair<int, bool>> checks;
  grid.OnCheckRow = [&](TsStringGrid*, int row, bool checked) { checks.push_back({row, checked}); };
  // A click turns state 0 into 1 and both 1 and 2 into 0. Row 3 therefore reports false on its
  // first click, while row 2 reports true and then false.
  grid.RowStates(3).CheckState = 2;  // partly checked
  click(0, 2);
  click(0, 3);
  click(0, 2);
  click(1, 4);  // not the check-box column
  EXPECT_EQ(checks, (std::vector<std::pair<int, bool>>{{2, true}, {3, false}, {2, false}}));
  EXPECT_EQ(grid.RowStates(3).CheckState, 0);
  EXPECT_EQ(grid.RowStates(4).CheckState, 0);
  grid.CheckAll();
  EXPECT_EQ(grid.RowStates(1).CheckState, 1);
  grid.ClearCheck();
  EXPECT_EQ(grid.RowStates(1).CheckState, 0);
}

TEST_F(StringGridTest, TitleRowsOnlyReportTheCellAndCanSelectFalseStopsThePress) {
  fill(5);
  grid.setCheckBoxCol(0);
  grid.setAutoRowSel(true);
  showGrid();
  std::vector<std::pair<int, int>> cells;
  bool allow = true;
  // canSelect is an out parameter: the grid reads it after the handler returns, so allow decides
  // whether the press may move the selection.
  grid.OnSelectCell = [&](TsStringGrid*, int col, int row, bool& canSelect) {
    cells.push_back({col, row});
    canSelect = allow;
  };
  int rowEvents = 0;
  grid.OnSelectRow = [&](TsStringGrid*, int, bool, bool) { ++rowEvents; };
  int checkEvents = 0;
  grid.OnCheckRow = [&](TsStringGrid*, int, bool) { ++checkEvents; };

  QHeaderView* titles = grid.horizontalHeader();
  ASSERT_TRUE(titles->isVisible());
  // The title row is drawn by the horizontal header, so the click goes to the header's viewport.
  // Five pixels into section 1 lies inside column 1, which gives the cell {1, 0}.
  QTest::mouseClick(titles->viewport(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(titles->sectionViewportPosition(1) + 5, 3));
  EXPECT_EQ(cells, (std::vector<std::pair<int, int>>{{1, 0}}));
  EXPECT_EQ(rowEvents, 0);

  // Refused: the check box still toggles, but neither the current cell nor the row selection move.
  grid.SelectCell(1, 1);
  allow = false;
  click(0, 3);
  EXPECT_EQ(grid.RowStates(3).CheckState, 1);
  EXPECT_EQ(checkEvents, 1);
  EXPECT_EQ(grid.Row(), 1);
  EXPECT_FALSE(grid.RowStates(3).Selected);
  EXPECT_EQ(rowEvents, 0);
}

TEST_F(StringGridTest, PerRowSelectionWithAndWithoutControl) {
  fill(6);
  grid.setAutoRowSel(true);
  showGrid();
  struct Ev {
    int row;
    bool selected, last;
    bool operator==(const Ev&) const = default;
  };
  // The defaulted comparison of Ev lets whole event lists be compared, including their order.
  std::vector<Ev> events;
  grid.OnSelectRow = [&](TsStringGrid*, int row, bool selected, bool last) {
    events.push_back({row, selected, last});
  };
  click(1, 2);
  click(1, 4, Qt::ControlModifier);
  click(1, 5, Qt::ControlModifier);
  click(1, 4, Qt::ControlModifier);
  EXPECT_EQ(events, (std::vector<Ev>{{2, true, true}, {4, true, true}, {5, true, true}, {4, false, true}}));
  events.clear();
  // After the Control clicks rows 2 and 5 are selected, as row 4 was toggled off again. A plain
  // click drops those two with last false and then selects row 3 with last true, so a handler can
  // wait for last before it acts on the new selection.
  click(1, 3);
  EXPECT_EQ(events, (std::vector<Ev>{{2, false, false}, {5, false, false}, {3, true, true}}));
  // The click was in column 1, yet column 0 counts as selected too, because the selection is kept
  // per row.
  EXPECT_TRUE(grid.CellSelected(0, 3));
  EXPECT_FALSE(grid.CellSelected(0, 2));
  grid.SelectAll();
  EXPECT_TRUE(grid.RowStates(1).Selected);
  grid.ClearSelection();
  EXPECT_FALSE(grid.RowStates(3).Selected);
}

TEST_F(StringGridTest, StoredSelectionTakesOverWhileAutoSelIsOff) {
  fill(6);
  // A rectangle lists left column, top row, right column and bottom row: this one covers columns 0
  // to 1 in rows 1 to 2.
  grid.SetSelection({0, 1, 1, 2});
  EXPECT_EQ(grid.Selection(), (TsStringGrid::GridRect{0, 1, 1, 2}));
  // Switching off captures the live selection. The SetSelection that follows does not replace the
  // stored rectangle, and switching on again brings it back.
  grid.setAutoSel(false);
  EXPECT_EQ(grid.StoredSelection(), (TsStringGrid::GridRect{0, 1, 1, 2}));
  grid.SetSelection({1, 4, 1, 5});
  // The stored rectangle is what counts as selected.
  EXPECT_TRUE(grid.CellSelected(1, 2));
  EXPECT_FALSE(grid.CellSelected(1, 4));
  grid.setAutoSel(true);
  EXPECT_EQ(grid.Selection(), (TsStringGrid::GridRect{0, 1, 1, 2}));
  EXPECT_TRUE(grid.CellSelected(0, 1));
  EXPECT_FALSE(grid.CellSelected(1, 4));
}

TEST_F(StringGridTest, TheEditorTakesTheCellColourAndReportsTheEndOfEditing) {
  fill(4);
  grid.SetEditing(true);
  grid.CellStyles(1, 2).BackColor = QColor(250, 240, 200);
  showGrid();
  int ended = 0;
  grid.OnEndEdit = [&](TsStringGrid* sender) {
    EXPECT_EQ(sender, &grid);
    ++ended;
  };
  grid.SelectCell(1, 2);
  // The model index takes row 2, column 1, the same cell that the grid calls name as (1, 2).
  grid.edit(grid.model()->index(2, 1));
  QApplication::processEvents();
  TsInplaceEdit* editor = grid.Editor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->Grid(), &grid);
  EXPECT_EQ(editor->text(), "c2");
  EXPECT_EQ(editor->palette().color(QPalette::Base), QColor(250, 240, 200));
  // Losing the focus ends the edit through the grid's event.
  editor->setFocus();
  // The event is sent by hand, so the test does not depend on the window system really moving the
  // focus.
  QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
  QApplication::sendEvent(editor, &out);
  EXPECT_EQ(ended, 1);
  editor->setText("edited");
  // Calls the delegate directly to write the editor's text into the cell, the step a view performs
  // when it commits an edit.
  grid.itemDelegate()->setModelData(editor, grid.model(), grid.model()->index(2, 1));
  EXPECT_EQ(grid.Cells(1, 2), "edited");
  // Title cells are not edited.
  EXPECT_FALSE(grid.model()->flags(grid.model()->index(0, 1)) & Qt::ItemIsEditable);
}

TEST_F(StringGridTest, PaintsCellColoursSelectionImagesAndCheckBoxes) {
  fill(5);
  // Grid lines would colour pixels at the cell edges, and the samples below are taken only 3
  // pixels from them.
  grid.SetGridLines(false, false);
  grid.setCheckBoxCol(0);
  QPixmap red(10, 10);
  red.fill(QColor(255, 0, 0));
  grid.SetImages({red});
  grid.CellStyles(1, 1).ImageIndex = -1;
  grid.CellStyles(1, 2).ImageIndex = 0;
  grid.CellStyles(1, 3).BackColor = QColor(0, 0, 255);
  grid.setAutoRowSel(true);
  grid.RowStates(4).Selected = true;
  grid.RowStates(1).CheckState = 1;
  showGrid();
  const QImage shot = grid.viewport()->grab().toImage();
  // Offsets count from the cell's top left corner. Background samples sit 3 pixels from the right
  // edge, away from the text and image at the left; the image sample at 3, 3 falls inside the 10
  // by 10 pixmap.
  auto pixel = [&](int col, int row, int dx, int dy) {
    const QRect r = grid.visualRect(grid.model()->index(row, col));
    return QColor(shot.pixel(r.left() + dx, r.top() + dy));
  };
  const QRect cell = grid.visualRect(grid.model()->index(3, 1));
  EXPECT_EQ(pixel(1, 3, cell.width() - 3, cell.height() / 2), QColor(0, 0, 255));  // its own background
  EXPECT_EQ(pixel(1, 4, cell.width() - 3, cell.height() / 2), grid.palette().color(QPalette::Highlight));
  EXPECT_EQ(pixel(1, 2, 3, 3), QColor(255, 0, 0));  // the image
  EXPECT_EQ(pixel(1, 1, cell.width() - 3, cell.height() / 2), grid.palette().color(QPalette::Base));
  // The check boxes: the checked one of row 1 differs from the unchecked one of row 2, which looks
  // like the one of row 3.
  auto box = [&](int row) {
    const QRect r = grid.visualRect(grid.model()->index(row, 0));
    // Cuts out the 13 by 13 box, centred vertically: in a row 16 pixels high, (16 - 13) / 2 gives
    // an offset of 1.
    return shot.copy(r.left() + 1, r.top() + (r.height() - 13) / 2, 13, 13);
  };
  EXPECT_NE(box(1), box(2));
  EXPECT_EQ(box(2), box(3));
  // QImage equality also compares the pixel format, so the reference picture is converted to that
  // of the screenshot first.
  EXPECT_EQ(box(2), TsStringGrid::CheckImage(0).toImage().convertToFormat(box(2).format()));
}

TEST(ValueListEditor, KeysValuesAndTheEditorColour) {
  // This is a plain TEST without the fixture, so the application has to be requested before the
  // editor widget is created.
  test::qtApp();
  TxValueListEditor editor;
  editor.SetStrings({"Name=line 7", "Traces=240", "Empty="});
  EXPECT_EQ(editor.Strings(), (QStringList{"Name=line 7", "Traces=240", "Empty="}));
  // The lookup ignores case: "traces" finds the line stored as "Traces".
  EXPECT_EQ(editor.Values("traces"), "240");
  editor.SetValues("Traces", "480");
  // An unknown key adds a line at the end instead of failing.
  editor.SetValues("Format", "IBM");
  EXPECT_EQ(editor.Strings().last(), "Format=IBM");
  // Rows count from 0 here, with no title row in the index, and the returned index is where the
  // new line went.
  EXPECT_EQ(editor.InsertRow("First", "1", false), 0);
  EXPECT_EQ(editor.Keys(0), "First");
  editor.DeleteRow(0);
  EXPECT_EQ(editor.Keys(0), "Name");
  EXPECT_EQ(editor.cEditColor(), editor.palette().color(QPalette::Base));

  // Set while no editor is open, the colour must reach the one created later by edit; the second
  // SetEditColor below must reach an editor that is already open.
  editor.SetEditColor(QColor(255, 255, 200));
  editor.resize(300, 200);
  editor.show();
  QApplication::processEvents();
  editor.edit(editor.model()->index(1, 1));
  QApplication::processEvents();
  ASSERT_NE(editor.Editor(), nullptr);
  EXPECT_EQ(editor.Editor()->palette().color(QPalette::Base), QColor(255, 255, 200));
  editor.SetEditColor(QColor(200, 255, 200));
  EXPECT_EQ(editor.Editor()->palette().color(QPalette::Base), QColor(200, 255, 200));
  // Keys are not edited in place.
  EXPECT_FALSE(editor.model()->flags(editor.model()->index(1, 0)) & Qt::ItemIsEditable);
}

}  // namespace
}  // namespace lumbra
