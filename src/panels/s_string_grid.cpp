/*
 * A table view that keeps its own cells and paints them itself. StringGridModel holds the texts,
 * styles and row states; the grid's methods change them directly and then signal or repaint. Title
 * rows are hidden in the body and drawn by a header subclass, so a visible change may have to
 * reach two viewports. Body cells come through the delegate and title cells through the header,
 * and both end in DrawCell, which picks colours, check box, image, text and focus marks. Changing
 * the shape resets the model, after which titles and column widths are applied again.
 */
#include "panels/s_string_grid.h"

#include <QAbstractTableModel>
#include <QFocusEvent>
#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>
#include <string>

#include "util/string_grid_rules.h"

namespace lumbra {

// ----- the cells -----------------------------------------------------------------------------

class StringGridModel : public QAbstractTableModel {
 public:
  // The object is a value kept for the caller; drawing uses just the text and the style.
  struct Cell {
    QString text;
    QVariant object;
    TsStringGrid::CellStyle style;
  };
  // State and cells sit in one element, so sorting, swapping or deleting rows moves the check,
  // mark and selection flags along with the texts and styles.
  struct Row {
    TsStringGrid::RowState state;
    std::vector<Cell> cells;
  };

  explicit StringGridModel(TsStringGrid* grid) : QAbstractTableModel(grid), grid_(grid) {}

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows.size());
  }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : cols; }

  // Hands out text alone. Colours and images are not offered as roles, since DrawCell reads them
  // straight from the cell's style.
  QVariant data(const QModelIndex& index, int role) const override {
    if (!has(index.column(), index.row())) return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::AccessibleTextRole)
      return cell(index.column(), index.row()).text;
    return {};
  }

  // The in-place editor does not come this way: the delegate's setModelData stores its text
  // through SetCells.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (role != Qt::EditRole || !has(index.column(), index.row())) return false;
    cell(index.column(), index.row()).text = value.toString();
    emit dataChanged(index, index);
    return true;
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Fixed cells stay enabled but can be neither selected nor edited.
    if (grid_->CellFixed(index.column(), index.row())) return Qt::ItemIsEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (grid_->Editing()) f |= Qt::ItemIsEditable;
    return f;
  }

  bool has(int col, int row) const {
    return col >= 0 && col < cols && row >= 0 && row < static_cast<int>(rows.size());
  }
  Cell& cell(int col, int row) { return rows[static_cast<size_t>(row)].cells[static_cast<size_t>(col)]; }
  const Cell& cell(int col, int row) const {
    return rows[static_cast<size_t>(row)].cells[static_cast<size_t>(col)];
  }

  // Changes the shape, keeping what survives; new cells and rows get the defaults.
  void reshape(int nRows, int nCols, const TsStringGrid::CellStyle& fresh) {
    // A model reset makes the view forget its current cell, which is why the grid's Reshape reads
    // it beforehand and sets it again afterwards.
    beginResetModel();
    rows.resize(static_cast<size_t>(nRows));
    // Rows added just above have no cells yet and are filled entirely with the fresh style; in an
    // older row only the added columns get it.
    for (Row& r : rows) r.cells.resize(static_cast<size_t>(nCols), Cell{QString(), QVariant(), fresh});
    cols = nCols;
    endResetModel();
  }

  // Accepts the -1 row of an invalid index, which currentChanged can pass on, and then does
  // nothing.
  void rowChanged(int row) {
    if (row >= 0 && row < rowCount() && cols > 0) emit dataChanged(index(row, 0), index(row, cols - 1));
  }
  void allChanged() {
    if (!rows.empty() && cols > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, cols - 1));
  }
  // Brackets a reordering of rows. Persistent indexes are not remapped, so the current cell stays
  // at its row number and does not follow the row's content.
  void beginLayout() { emit layoutAboutToBeChanged(); }
  void endLayout() { emit layoutChanged(); }

  std::vector<Row> rows;
  // Every row holds exactly this many cells; reshape keeps it so, and has() relies on it instead
  // of looking into the row.
  int cols = 0;

 private:
  TsStringGrid* grid_;
};

namespace {

// Draws every cell by the grid's own rules and makes the grid's in-place editor.
class StringGridDelegate : public QStyledItemDelegate {
 public:
  explicit StringGridDelegate(TsStringGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    grid_->DrawCell(*painter, option.rect, index.column(), index.row());
  }
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    return grid_->CreateEditor(parent);
  }
  // Asking the grid for the text also gives the open editor the cell's background colour.
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    if (auto* e = qobject_cast<QLineEdit*>(editor))
      e->setText(grid_->GetEditText(index.column(), index.row()));
  }
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    if (auto* e = qobject_cast<QLineEdit*>(editor)) grid_->SetCells(index.column(), index.row(), e->text());
  }
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                            const QModelIndex&) const override {
    // Leaves the last pixel column and row free, because DrawCell puts the grid lines there.
    editor->setGeometry(option.rect.adjusted(0, 0, -1, -1));
  }

 private:
  TsStringGrid* grid_;
};

// The title rows, drawn in the place of the column header so that they stay in view and follow
// the columns' widths and horizontal scrolling. A press only reports the cell.
class GridTitleRows : public QHeaderView {
 public:
  explicit GridTitleRows(TsStringGrid* grid) : QHeaderView(Qt::Horizontal, grid), grid_(grid) {
    // Users cannot drag the widths, which come from UpdateColWidths, and the zero minimum below
    // lets a column shrink away completely.
    setSectionResizeMode(QHeaderView::Fixed);
    setSectionsClickable(false);
    setHighlightSections(false);
    setMinimumSectionSize(0);
  }

  // The header is made as tall as its title rows together: 2 rows of 20 pixels ask for 40.
  QSize sizeHint() const override {
    return QSize(QHeaderView::sizeHint().width(), rows() * grid_->DefaultRowHeight());
  }

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
    const int h = grid_->DefaultRowHeight();
    for (int r = 0; r < rows(); ++r)
      grid_->DrawCell(*painter, QRect(rect.x(), rect.y() + r * h, rect.width(), h), logicalIndex, r);
  }
  void mousePressEvent(QMouseEvent* event) override {
    const QPoint p = event->position().toPoint();
    const int col = logicalIndexAt(p.x());
    // With rows 20 pixels high, a press at y 45 falls in title row 2. The base class is not
    // called, so the header starts no section press of its own.
    const int row = p.y() / std::max(1, grid_->DefaultRowHeight());
    if (col >= 0 && row >= 0 && row < rows()) grid_->TitlePress(col, row);
    event->accept();
  }
  void mouseMoveEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
  void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }

 private:
  // SetFixedRows does not cap its number, so there may be more fixed rows asked for than the grid
  // has.
  int rows() const { return std::min(grid_->FixedRows(), grid_->GetRowCount()); }
  TsStringGrid* grid_;
};

// State 0 gives an empty box, 1 a black tick, and 2 a grey tick on a grey fill. The frame is drawn
// with size 12 because a one-pixel outline covers 13 pixels, the whole image.
QPixmap makeCheckImage(int state) {
  QPixmap pixmap(13, 13);
  pixmap.fill(Qt::white);
  QPainter p(&pixmap);
  p.setPen(QColor(128, 128, 128));
  p.drawRect(0, 0, 12, 12);
  if (state == 2) p.fillRect(2, 2, 9, 9, QColor(192, 192, 192));
  if (state != 0) {
    QPen pen(state == 1 ? QColor(0, 0, 0) : QColor(96, 96, 96), 2);
    p.setPen(pen);
    p.drawPolyline(QPolygon({QPoint(3, 6), QPoint(5, 9), QPoint(10, 3)}));
  }
  return pixmap;
}

}  // namespace

// ----- in-place editor -----------------------------------------------------------------------

TsInplaceEdit::TsInplaceEdit(TsStringGrid* grid, QWidget* parent) : QLineEdit(parent), grid_(grid) {
  setObjectName(QStringLiteral("InplaceEdit"));
  setFrame(false);
}

void TsInplaceEdit::SetBackColor(const QColor& color) {
  QPalette pal = palette();
  pal.setColor(QPalette::Base, color);
  setPalette(pal);
  setAutoFillBackground(true);
}

void TsInplaceEdit::focusOutEvent(QFocusEvent* event) {
  // The grid hears of it first, so its OnEndEdit handler runs before the line edit's own handling.
  if (grid_) grid_->EditorFocusLost(this);
  QLineEdit::focusOutEvent(event);
}

// ----- the grid ------------------------------------------------------------------------------

TsStringGrid::TsStringGrid(QWidget* parent) : QTableView(parent) {
  // The model has to be in place before Reshape and SetSelection below: they need it and the
  // selection model that setModel creates.
  model_ = new StringGridModel(this);
  titles_ = new GridTitleRows(this);
  setHorizontalHeader(titles_);
  setModel(model_);
  setItemDelegate(new StringGridDelegate(this));
  verticalHeader()->hide();
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(defaultRowHeight_);
  horizontalHeader()->setDefaultSectionSize(defaultColWidth_);
  setShowGrid(false);  // the cells draw their own lines
  setWordWrap(false);
  setSelectionMode(QAbstractItemView::ContiguousSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setAttribute(Qt::WA_OpaquePaintEvent);
  Reshape(5, 5);
  SetSelection(GridRect{0, 0, 0, 0});
  ApplyFixedRows();
  AfterResize();
}

TsStringGrid::~TsStringGrid() {
  // An open editor loses the focus while the window goes, after this part of the grid is gone.
  if (editor_) editor_->DetachGrid();
}

// ----- size -----

void TsStringGrid::Reshape(int rows, int cols) {
  // Keep the current cell where it was when it survives.
  const int row = Row();
  const int col = Col();
  model_->reshape(rows, cols,
                  CellStyle{-1, palette().color(QPalette::Base), palette().color(QPalette::Text)});
  ApplyFixedRows();
  // NoUpdate moves only the current cell and leaves the selection alone. A cell that has meanwhile
  // become fixed is not made current again.
  if (row >= 0 && col >= 0 && row < rows && col < cols && !CellFixed(col, row))
    selectionModel()->setCurrentIndex(model_->index(row, col), QItemSelectionModel::NoUpdate);
}

void TsStringGrid::SetRowCount(int n) {
  // A count below 1 is ignored, so the grid does not shrink to nothing this way.
  if (n < 1 || n == GetRowCount()) return;
  // The reduction lasts: with 3 title rows, going down to 2 rows and back up to 10 leaves 2 title
  // rows.
  if (n < fixedRows_) fixedRows_ = n;
  Reshape(n, GetColCount());
  AfterResize();
}

void TsStringGrid::SetColCount(int n) {
  // Unlike SetRowCount, the present count is not skipped here: the grid is reshaped and its titles
  // and widths are applied again.
  if (n < 1) return;
  Reshape(GetRowCount(), n);
  AfterResize();
}

int TsStringGrid::GetRowCount() const { return model_->rowCount(); }
int TsStringGrid::GetColCount() const { return model_->columnCount(); }

// New cells start empty, so the titles are written again. Column titles come second and therefore
// win the corner cell when both lists have an entry for it. Widths come last because they depend
// on the column count.
void TsStringGrid::AfterResize() {
  UpdateRowTitles();
  UpdateColTitles();
  UpdateColWidths();
}

void TsStringGrid::SetFixedRows(int n) {
  fixedRows_ = std::max(0, n);
  ApplyFixedRows();
  RepaintAll();
}

void TsStringGrid::SetFixedCols(int n) {
  fixedCols_ = std::max(0, n);
  RepaintAll();
}

void TsStringGrid::ApplyFixedRows() {
  // The title rows are drawn by the header; the body leaves them out.
  const int shown = std::min(fixedRows_, GetRowCount());
  // Goes as far as the larger of the old and new title counts, so that rows no longer used as
  // titles reappear: from 3 down to 1, row 0 stays hidden and rows 1 and 2 are shown.
  const int touched = std::min(GetRowCount(), std::max(shown, hiddenRows_));
  for (int r = 0; r < touched; ++r) setRowHidden(r, r < shown);
  hiddenRows_ = shown;
  titles_->setVisible(shown > 0);
  titles_->updateGeometry();
  updateGeometries();
  titles_->viewport()->update();
}

void TsStringGrid::SetDefaultRowHeight(int h) {
  defaultRowHeight_ = std::max(1, h);
  verticalHeader()->setDefaultSectionSize(defaultRowHeight_);
  // Title rows have this height too, so the header has to be measured again.
  ApplyFixedRows();
}

void TsStringGrid::SetDefaultColWidth(int w) {
  defaultColWidth_ = std::max(0, w);
  UpdateColWidths();
}

// ----- cells -----

QString TsStringGrid::Cells(int col, int row) const {
  return model_->has(col, row) ? model_->cell(col, row).text : QString();
}

void TsStringGrid::SetCells(int col, int row, const QString& text) {
  if (!model_->has(col, row)) return;
  StringGridModel::Cell& c = model_->cell(col, row);
  // Unchanged text costs no signal and no repaint.
  if (c.text == text) return;
  c.text = text;
  // During an update the text is stored at once but not announced; EndUpdate announces the whole
  // grid in one go.
  if (updating_) return;
  const QModelIndex i = model_->index(row, col);
  emit model_->dataChanged(i, i);
  // The header paints the title rows, and the signal above serves the body, so the header's
  // viewport is refreshed separately.
  if (row < fixedRows_) titles_->viewport()->update();
}

void TsStringGrid::EndUpdate() {
  // Updates nest: from a count of 2, the first call leaves 1 and shows nothing, and the second
  // reaches 0 and refreshes. A call without an open update is ignored.
  if (updating_ > 0 && --updating_ == 0) {
    model_->allChanged();
    RepaintAll();
  }
}

QVariant TsStringGrid::Objects(int col, int row) const {
  return model_->has(col, row) ? model_->cell(col, row).object : QVariant();
}

void TsStringGrid::SetObjects(int col, int row, const QVariant& object) {
  if (model_->has(col, row)) model_->cell(col, row).object = object;
}

// Gives direct access to the stored state, so a change made through the reference is not repainted
// by itself. A row outside the grid throws std::out_of_range, where Cells would return an empty
// text. Do not keep the reference across a change of the row count or a reordering.
TsStringGrid::RowState& TsStringGrid::RowStates(int row) {
  return model_->rows.at(static_cast<size_t>(row)).state;
}
const TsStringGrid::RowState& TsStringGrid::RowStates(int row) const {
  return model_->rows.at(static_cast<size_t>(row)).state;
}

// The same terms as RowStates: a live reference, no repaint, and an exception for a cell outside
// the grid.
TsStringGrid::CellStyle& TsStringGrid::CellStyles(int col, int row) {
  return model_->rows.at(static_cast<size_t>(row)).cells.at(static_cast<size_t>(col)).style;
}
const TsStringGrid::CellStyle& TsStringGrid::CellStyles(int col, int row) const {
  return model_->rows.at(static_cast<size_t>(row)).cells.at(static_cast<size_t>(col)).style;
}

void TsStringGrid::SetImgIdxs(int col, int row, int index) {
  if (!model_->has(col, row)) return;
  model_->cell(col, row).style.ImageIndex = index;
  if (updating_) return;
  const QModelIndex i = model_->index(row, col);
  emit model_->dataChanged(i, i);
  if (row < fixedRows_) titles_->viewport()->update();
}

// ----- rows -----

void TsStringGrid::ClearRow(int r) {
  if (r < 0 || r >= GetRowCount()) return;
  // Only the texts go; objects, styles and the row's state stay.
  for (StringGridModel::Cell& c : model_->rows[static_cast<size_t>(r)].cells) c.text.clear();
  model_->rowChanged(r);
  if (r < fixedRows_) titles_->viewport()->update();
}

void TsStringGrid::DelRow(int r) {
  const int n = GetRowCount();
  if (r < fixedRows_ || r >= n) return;
  auto& rows = model_->rows;
  // Moves the row to the end and closes the gap, and SetRowCount then cuts it off: with rows A B C
  // D and r = 1 the order becomes A C D B, and B is dropped. Row titles belong to positions, so
  // they are written again after the cut.
  std::rotate(rows.begin() + r, rows.begin() + r + 1, rows.end());
  model_->allChanged();
  SetRowCount(n - 1);
}

void TsStringGrid::DelMarkedRows() {
  auto& rows = model_->rows;
  // Unmarked rows move to the front in their present order, and the rest is cut off below: marks 0
  // 1 0 1 keep the first and third rows.
  const auto kept = std::stable_partition(
      rows.begin(), rows.end(), [](const StringGridModel::Row& row) { return row.state.Mark == 0; });
  model_->allChanged();
  SetRowCount(static_cast<int>(kept - rows.begin()));
}

void TsStringGrid::SwapRows(int r1, int r2) {
  const int n = GetRowCount();
  // Title rows do not take part in swaps; such a request, or one outside the grid, changes
  // nothing.
  if (r1 == r2 || r1 < fixedRows_ || r2 < fixedRows_ || r1 >= n || r2 >= n) return;
  std::swap(model_->rows[static_cast<size_t>(r1)], model_->rows[static_cast<size_t>(r2)]);
  model_->rowChanged(r1);
  model_->rowChanged(r2);
}

void TsStringGrid::SortRows() {
  if (!OnSortRows) return;
  const int n = GetRowCount();
  auto& rows = model_->rows;
  model_->beginLayout();
  // The sort covers the rows below the titles. The handler gets row numbers as they stand at that
  // moment, so it can read the cells through the grid while rows are being moved.
  sortRowRange(
      fixedRows_, n - 1,
      [this](int a, int b) {
        // Starts at 0, so a handler that sets nothing reports 0 for the pair.
        int rc = 0;
        OnSortRows(this, a, b, rc);
        return rc;
      },
      [&rows, this, n](int a, int b) {
        // SwapRows without a repaint per swap: the whole grid is repainted once at the end.
        if (a != b && a >= fixedRows_ && b >= fixedRows_ && a < n && b < n)
          std::swap(rows[static_cast<size_t>(a)], rows[static_cast<size_t>(b)]);
      });
  model_->endLayout();
  RepaintAll();
}

// Clears the row flags that are drawn when automatic row selection is on. The view's own cell
// selection is not touched, and OnSelectRow is not called.
void TsStringGrid::ClearSelection() {
  for (auto& r : model_->rows) r.state.Selected = false;
  RepaintAll();
}

void TsStringGrid::SelectAll() {
  for (auto& r : model_->rows) r.state.Selected = true;
  RepaintAll();
}

// Like CheckAll, changes the states without calling OnCheckRow, which is called only for a press
// in the check box column.
void TsStringGrid::ClearCheck() {
  for (auto& r : model_->rows) r.state.CheckState = 0;
  RepaintAll();
}

void TsStringGrid::CheckAll() {
  for (auto& r : model_->rows) r.state.CheckState = 1;
  RepaintAll();
}

// Marks are not drawn, so no repaint is needed; DelMarkedRows is what reads them.
void TsStringGrid::ClearMark() {
  for (auto& r : model_->rows) r.state.Mark = 0;
}

void TsStringGrid::MarkAll(int v) {
  for (auto& r : model_->rows) r.state.Mark = v;
}

// ----- titles and widths -----

void TsStringGrid::setRowTitles(const QStringList* lines) {
  if (!lines) return;
  // The list is copied, so the caller must set it again to show later changes to its own list.
  rowTitles_ = *lines;
  UpdateRowTitles();
}

void TsStringGrid::setColTitles(const QStringList* lines) {
  if (!lines) return;
  colTitles_ = *lines;
  UpdateColTitles();
}

void TsStringGrid::setColWidreq(const QStringList* lines) {
  if (!lines) return;
  colWidreq_ = *lines;
  UpdateColWidths();
}

void TsStringGrid::UpdateRowTitles() {
  // Row titles live in column 0 and are written only while that column is fixed; otherwise they
  // would overwrite ordinary cells. Rows beyond the end of the list keep their text.
  if (fixedCols_ <= 0) return;
  const int n = std::min(static_cast<int>(rowTitles_.size()), GetRowCount());
  for (int r = 0; r < n; ++r) SetCells(0, r, rowTitles_[r]);
}

void TsStringGrid::UpdateColTitles() {
  if (fixedRows_ <= 0) return;
  const int n = std::min(static_cast<int>(colTitles_.size()), GetColCount());
  for (int c = 0; c < n; ++c) SetCells(c, 0, colTitles_[c]);
}

int TsStringGrid::ClientWidth() const { return viewport()->width(); }

void TsStringGrid::UpdateColWidths() {
  std::vector<std::string> requests;
  requests.reserve(static_cast<size_t>(colWidreq_.size()));
  for (const QString& line : colWidreq_) requests.push_back(line.toStdString());
  const std::vector<int> widths =
      layoutColumnWidths(requests, GetColCount(), ClientWidth(), defaultColWidth_);
  for (size_t i = 0; i < widths.size(); ++i) {
    const int w = std::max(0, widths[i]);  // a negative request draws nothing of its column
    // Columns that already have the right width are left alone, which spares the view needless
    // layout work.
    if (columnWidth(static_cast<int>(i)) != w) setColumnWidth(static_cast<int>(i), w);
  }
  RepaintAll();
}

void TsStringGrid::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  // The viewport width goes into the column layout, so a new size means new widths.
  UpdateColWidths();
}

// ----- options -----

void TsStringGrid::setCheckBoxCol(int col) {
  checkBoxCol_ = col;
  RepaintAll();
}

void TsStringGrid::setAutoRowSel(bool on) {
  autoRowSel_ = on;
  RepaintAll();
}

void TsStringGrid::setAutoSel(bool on) {
  // While automatic selection is off, cells are drawn from stored_ whatever the view itself has
  // selected. Switching on puts the stored rectangle back into the view, and switching off saves
  // the present one; repeating the same setting leaves stored_ unchanged.
  if (on && !autoSel_) SetSelection(stored_);
  if (!on && autoSel_) stored_ = Selection();
  autoSel_ = on;
  RepaintAll();
}

void TsStringGrid::SetImages(const QList<QPixmap>& images) {
  images_ = images;
  RepaintAll();
}

void TsStringGrid::SetRowSelect(bool on) {
  rowSelect_ = on;
  setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
  RepaintAll();
}

// Two things must agree for an editor to open: editing_ makes the model report cells as editable,
// and the triggers say which user actions start it.
void TsStringGrid::SetEditing(bool on) {
  editing_ = on;
  setEditTriggers(on ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed
                     : QAbstractItemView::NoEditTriggers);
}

void TsStringGrid::SetGridLines(bool horizontal, bool vertical) {
  hLines_ = horizontal;
  vLines_ = vertical;
  RepaintAll();
}

void TsStringGrid::RepaintAll() {
  viewport()->update();
  titles_->viewport()->update();
}

// ----- current cell and selection -----

int TsStringGrid::Col() const {
  const QModelIndex i = currentIndex();
  return i.isValid() ? i.column() : -1;
}

int TsStringGrid::Row() const {
  const QModelIndex i = currentIndex();
  return i.isValid() ? i.row() : -1;
}

void TsStringGrid::SelectCell(int col, int row) {
  // A cell outside the grid is ignored. This path does not ask OnSelectCell, and it leaves the
  // rows' Selected flags as they are.
  if (!model_->has(col, row)) return;
  const auto flags = rowSelect_ ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                                : QItemSelectionModel::ClearAndSelect;
  selectionModel()->setCurrentIndex(model_->index(row, col), flags);
}

void TsStringGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  // The focus marks run along the whole current row.
  model_->rowChanged(previous.row());
  model_->rowChanged(current.row());
}

TsStringGrid::GridRect TsStringGrid::Selection() const {
  const QItemSelection sel = selectionModel() ? selectionModel()->selection() : QItemSelection();
  if (sel.isEmpty()) {
    const QModelIndex i = currentIndex();
    // This rectangle is not an empty one: its edges are inclusive, so it names the cell at column
    // 0, row 0.
    if (!i.isValid()) return GridRect{0, 0, 0, 0};
    return GridRect{i.column(), i.row(), i.column(), i.row()};
  }
  // Several ranges are merged into the rectangle around them: columns 1 to 2 of row 3 together
  // with column 4 of row 5 give left 1, top 3, right 4, bottom 5.
  GridRect r{sel.first().left(), sel.first().top(), sel.first().right(), sel.first().bottom()};
  for (const QItemSelectionRange& range : sel) {
    r.Left = std::min(r.Left, range.left());
    r.Top = std::min(r.Top, range.top());
    r.Right = std::max(r.Right, range.right());
    r.Bottom = std::max(r.Bottom, range.bottom());
  }
  return r;
}

void TsStringGrid::SetSelection(const GridRect& rect) {
  if (!selectionModel()) return;
  // If either corner lies outside the grid, the selection is cleared instead of being cut to fit.
  if (!model_->has(rect.Left, rect.Top) || !model_->has(rect.Right, rect.Bottom)) {
    selectionModel()->clearSelection();
    return;
  }
  selectionModel()->select(
      QItemSelection(model_->index(rect.Top, rect.Left), model_->index(rect.Bottom, rect.Right)),
      QItemSelectionModel::ClearAndSelect);
}

bool TsStringGrid::CellFixed(int col, int row) const { return row < fixedRows_ || col < fixedCols_; }

bool TsStringGrid::CellSelected(int col, int row) const {
  // Three sources in order of rank: the row flags when rows are selected automatically, then the
  // view's live selection, then the rectangle saved when automatic selection was switched off.
  if (autoRowSel_) return model_->has(col, row) && RowStates(row).Selected;
  const GridRect r = autoSel_ ? Selection() : stored_;
  return col >= r.Left && col <= r.Right && row >= r.Top && row <= r.Bottom;
}

// ----- mouse -----

void TsStringGrid::TitlePress(int col, int row) {
  // The handler's answer is not used, since title cells cannot be selected.
  bool canSelect = true;
  if (OnSelectCell) OnSelectCell(this, col, row, canSelect);
}

void TsStringGrid::mousePressEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  if (!index.isValid()) return;  // outside the cells nothing happens at all
  const int col = index.column();
  const int row = index.row();
  bool canSelect = true;
  // The handler is asked first, but its refusal takes effect only after the check box part, so a
  // box can be toggled in a row that may not be selected.
  if (OnSelectCell) OnSelectCell(this, col, row, canSelect);
  if (row < fixedRows_) return;  // title rows react to nothing else
  if (col == checkBoxCol_) {
    RowState& s = RowStates(row);
    // Both 1 and 2 go to 0, so a press never produces the partly checked state.
    s.CheckState = s.CheckState == 0 ? 1 : 0;
    setFocus();
    model_->rowChanged(row);
    if (OnCheckRow) OnCheckRow(this, row, s.CheckState != 0);
  }
  if (!canSelect) return;
  QTableView::mousePressEvent(event);
  // Checked again because the handlers called above may have changed the grid's shape.
  if (autoRowSel_ && model_->has(col, row)) {
    if (event->modifiers() & Qt::ControlModifier) {
      RowState& s = RowStates(row);
      s.Selected = !s.Selected;
      if (OnSelectRow) OnSelectRow(this, row, s.Selected, true);
    } else {
      // A plain press selects this row alone. Rows that lose their flag are reported first, with
      // false as the last argument; the pressed row follows with true, even if it was selected
      // already.
      for (int r = 0; r < GetRowCount(); ++r) {
        if (r == row || !RowStates(r).Selected) continue;
        RowStates(r).Selected = false;
        if (OnSelectRow) OnSelectRow(this, r, false, false);
      }
      RowStates(row).Selected = true;
      if (OnSelectRow) OnSelectRow(this, row, true, true);
    }
  }
  setFocus();
  RepaintAll();
}

// ----- editing -----

QString TsStringGrid::GetEditText(int col, int row) {
  // The delegate fills an editor after creating it, so editor_ is the one about to show this
  // cell's text.
  if (editor_)
    editor_->SetBackColor(model_->has(col, row) ? CellStyles(col, row).BackColor
                                                : palette().color(QPalette::Base));
  return Cells(col, row);
}

TsInplaceEdit* TsStringGrid::CreateEditor(QWidget* parent) {
  // Remembered so that GetEditText can colour it and the destructor can detach it.
  editor_ = new TsInplaceEdit(this, parent);
  return editor_;
}

void TsStringGrid::EditorFocusLost(TsInplaceEdit*) {
  // Called on each loss of focus, whether or not the text was changed.
  if (OnEndEdit) OnEndEdit(this);
}

// ----- drawing -----

const QPixmap& TsStringGrid::CheckImage(int state) {
  // Built at the first call and then shared by all grids; a QPixmap needs the application object
  // to exist, so these cannot be made at program start.
  static const QPixmap unchecked = makeCheckImage(0);
  static const QPixmap checked = makeCheckImage(1);
  static const QPixmap partly = makeCheckImage(2);
  return state == 0 ? unchecked : state == 1 ? checked : partly;
}

const QPixmap& TsStringGrid::FocusBrush() {
  // A checkerboard of white and grey: pixel 0,0 is white and 1,0 is grey. The even size lets the
  // tiles join without a seam.
  static const QPixmap brush = [] {
    QImage image(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        image.setPixel(x, y, (x + y) % 2 ? qRgb(128, 128, 128) : qRgb(255, 255, 255));
    return QPixmap::fromImage(image);
  }();
  return brush;
}

void TsStringGrid::DrawCell(QPainter& painter, const QRect& rect, int col, int row) {
  if (!model_->has(col, row)) return;
  const bool fixed = CellFixed(col, row);
  const bool selected = !fixed && CellSelected(col, row);
  const bool focused = !fixed && hasFocus() && col == Col() && row == Row();
  const CellStyle& style = CellStyles(col, row);
  QColor back, ink;
  // Fixed colours come before selection colours, and those before the cell's own; an invalid own
  // colour falls back to the palette.
  if (fixed) {
    back = palette().color(QPalette::Button);
    ink = palette().color(QPalette::ButtonText);
  } else if (selected) {
    back = palette().color(QPalette::Highlight);
    ink = palette().color(QPalette::HighlightedText);
  } else {
    back = style.BackColor.isValid() ? style.BackColor : palette().color(QPalette::Base);
    ink = style.TextColor.isValid() ? style.TextColor : palette().color(QPalette::Text);
  }
  // Keeps the clip, pen and font set here from leaking into the next cell drawn with the same
  // painter.
  painter.save();
  painter.setClipRect(rect);
  painter.fillRect(rect, back);

  int textLeft = rect.left();
  if (col == checkBoxCol_ && row >= fixedRows_) {
    const QPixmap& box = CheckImage(RowStates(row).CheckState);
    // Centred in height: in a row of 21 pixels the 13-pixel box starts 4 pixels down. The text
    // then starts 15 pixels further right.
    painter.drawPixmap(rect.left() + 1, rect.top() + (rect.height() - box.height()) / 2, box);
    textLeft += box.width() + 2;
  }
  // A negative index means no image, and one past the end of the list is skipped.
  if (style.ImageIndex >= 0 && style.ImageIndex < images_.size()) {
    const QPixmap& image = images_[style.ImageIndex];
    // An image taller than the cell starts at the top edge and loses its lower part to the clip.
    painter.drawPixmap(textLeft, rect.top() + std::max(0, (rect.height() - image.height()) / 2), image);
    textLeft += image.width();
  }
  painter.setPen(ink);
  painter.setFont(font());
  painter.drawText(QRect(textLeft + 2, rect.top(), rect.right() - textLeft - 2, rect.height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, Cells(col, row));

  if (fixed) {
    // A raised frame.
    painter.setPen(Qt::white);
    painter.drawLine(rect.topLeft(), rect.bottomLeft());
    painter.drawLine(rect.topLeft(), rect.topRight());
    painter.setPen(QColor(128, 128, 128));
    // The grey shade lies one pixel inside the black outer edge drawn next.
    painter.drawLine(rect.right() - 1, rect.top(), rect.right() - 1, rect.bottom() - 1);
    painter.drawLine(rect.left(), rect.bottom() - 1, rect.right() - 1, rect.bottom() - 1);
    painter.setPen(Qt::black);
    painter.drawLine(rect.topRight(), rect.bottomRight());
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
  } else {
    painter.setPen(QColor(128, 128, 128));
    if (vLines_) painter.drawLine(rect.topRight(), rect.bottomRight());
    if (hLines_) painter.drawLine(rect.bottomLeft(), rect.bottomRight());
  }

  // When whole rows are selected, every unfixed cell of the current row gets dots along its top
  // and bottom, which join into two lines across the grid; otherwise only the current cell is
  // framed.
  if (focused || (!fixed && hasFocus() && row == Row() && (autoRowSel_ || rowSelect_))) {
    const QBrush dots(FocusBrush());
    if (autoRowSel_ || rowSelect_) {
      painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), dots);
      // One pixel above the bottom edge, so the horizontal grid line stays visible.
      painter.fillRect(QRect(rect.left(), rect.bottom() - 1, rect.width(), 1), dots);
    } else {
      painter.fillRect(QRect(rect.left(), rect.top(), rect.width() - 1, 1), dots);
      painter.fillRect(QRect(rect.left(), rect.bottom() - 1, rect.width() - 1, 1), dots);
      painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height() - 1), dots);
      painter.fillRect(QRect(rect.right() - 1, rect.top(), 1, rect.height() - 1), dots);
    }
  }
  painter.restore();
  // Runs after the restore, so the handler draws on top of the finished cell with the painter's
  // original settings and without this cell's clip.
  if (OnDrawCell) OnDrawCell(this, col, row, painter, rect);
}

}  // namespace lumbra
