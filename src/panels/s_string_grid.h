#pragma once

#include <QColor>
#include <QPointer>
#include <QLineEdit>
#include <QList>
#include <QPixmap>
#include <QStringList>
#include <QTableView>
#include <QVariant>
#include <functional>
#include <vector>

class QHeaderView;

namespace lumbra {

class TsStringGrid;
class StringGridModel;

// The grid's in-place editor: a line edit that tells its grid when it loses the keyboard focus
// (the grid fires OnEndEdit) before its own handling.
class TsInplaceEdit : public QLineEdit {
  Q_OBJECT

 public:
  TsInplaceEdit(TsStringGrid* grid, QWidget* parent);
  TsStringGrid* Grid() const { return grid_; }
  // Sets the background the editor is drawn on.
  void SetBackColor(const QColor& color);
  // The grid is going: the editor no longer reports to it.
  void DetachGrid() { grid_ = nullptr; }

 protected:
  void focusOutEvent(QFocusEvent* event) override;

 private:
  TsStringGrid* grid_;
};

// A string grid whose rows carry a selection flag, a check-box state and a mark, whose cells carry
// an image index and their own colours, and which sorts its rows through a comparison callback,
// lays out column widths from width requests and keeps a per-row selection independent of its
// rectangular one. Rows and columns are numbered from 0 like the cells, (column, row); the first
// FixedRows rows are title rows that stay at the top while the body scrolls.
class TsStringGrid : public QTableView {
  Q_OBJECT

 public:
  struct RowState {
    bool Selected = false;
    int CheckState = 0;  // 0 unchecked, 1 checked, anything else partly checked
    int Mark = 0;        // rows with a non-zero mark go with DelMarkedRows
  };
  struct CellStyle {
    int ImageIndex = -1;  // into Images; -1 no image
    QColor BackColor;
    QColor TextColor;
  };
  // A cell rectangle, bounds inclusive.
  struct GridRect {
    int Left = -1;
    int Top = -1;
    int Right = -1;
    int Bottom = -1;
    friend bool operator==(const GridRect&, const GridRect&) = default;
  };

  explicit TsStringGrid(QWidget* parent = nullptr);
  ~TsStringGrid() override;

  // ----- events (all optional) -----
  std::function<void(TsStringGrid* sender, int aCol, int aRow, bool& canSelect)> OnSelectCell;
  std::function<void(TsStringGrid* sender, int aRow, bool checked)> OnCheckRow;
  std::function<void(TsStringGrid* sender, int aRow, bool selected, bool last)> OnSelectRow;
  std::function<void(TsStringGrid* sender, int nr1, int nr2, int& rc)> OnSortRows;
  std::function<void(TsStringGrid* sender)> OnEndEdit;
  // The toolkit's draw-cell event: fired last when a cell has been drawn.
  std::function<void(TsStringGrid* sender, int aCol, int aRow, QPainter& painter, const QRect& rect)>
      OnDrawCell;

  // ----- size -----
  void SetRowCount(int n);
  void SetColCount(int n);
  int GetRowCount() const;
  int GetColCount() const;
  void SetFixedRows(int n);
  int FixedRows() const { return fixedRows_; }
  void SetFixedCols(int n);
  int FixedCols() const { return fixedCols_; }
  void SetDefaultRowHeight(int h);
  int DefaultRowHeight() const { return defaultRowHeight_; }
  void SetDefaultColWidth(int w);
  int DefaultColWidth() const { return defaultColWidth_; }

  // ----- cells -----
  QString Cells(int col, int row) const;                 // "" outside the grid
  void SetCells(int col, int row, const QString& text);  // ignored outside the grid
  QVariant Objects(int col, int row) const;
  void SetObjects(int col, int row, const QVariant& object);
  RowState& RowStates(int row);  // row must exist
  const RowState& RowStates(int row) const;
  CellStyle& CellStyles(int col, int row);  // cell must exist
  const CellStyle& CellStyles(int col, int row) const;
  void SetImgIdxs(int col, int row, int index);

  // Between these, cell changes are not reported one by one (filling thousands of rows); the end
  // repaints the whole grid once.
  void BeginUpdate() { ++updating_; }
  void EndUpdate();

  // ----- rows -----
  void ClearRow(int r);
  void DelRow(int r);
  void DelMarkedRows();
  void SwapRows(int r1, int r2);
  void SortRows();
  void ClearSelection();
  void SelectAll();
  void ClearCheck();
  void CheckAll();
  void ClearMark();
  void MarkAll(int v);

  // ----- titles and widths -----
  void setRowTitles(const QStringList* lines);
  void setColTitles(const QStringList* lines);
  void setColWidreq(const QStringList* lines);
  const QStringList& RowTitles() const { return rowTitles_; }
  const QStringList& ColTitles() const { return colTitles_; }
  const QStringList& ColWidreq() const { return colWidreq_; }
  void UpdateRowTitles();
  void UpdateColTitles();
  void UpdateColWidths();
  // The width the column layout shares out: the body's width.
  int ClientWidth() const;

  // ----- options -----
  void setCheckBoxCol(int col);
  int CheckBoxCol() const { return checkBoxCol_; }
  void setAutoRowSel(bool on);
  bool AutoRowSel() const { return autoRowSel_; }
  void setAutoSel(bool on);
  bool AutoSel() const { return autoSel_; }
  void SetImages(const QList<QPixmap>& images);  // an empty list: none
  const QList<QPixmap>& Images() const { return images_; }
  // Whole-row selection (the grid's row-select option) and in-place editing.
  void SetRowSelect(bool on);
  bool RowSelect() const { return rowSelect_; }
  void SetEditing(bool on);
  bool Editing() const { return editing_; }
  void SetGridLines(bool horizontal, bool vertical);

  // ----- current cell and selection -----
  int Col() const;
  int Row() const;
  void SelectCell(int col, int row);
  // The live selection rectangle (the current cell when nothing is selected).
  GridRect Selection() const;
  void SetSelection(const GridRect& rect);
  // The rectangle painted as selected: the live one while AutoSel is on, else the stored one.
  GridRect StoredSelection() const { return stored_; }
  // Whether a body cell is painted as selected, and as fixed.
  bool CellSelected(int col, int row) const;
  bool CellFixed(int col, int row) const;

  // ----- editing -----
  // The text the in-place editor starts with; the editor (when there is one) takes the cell's
  // background colour first.
  QString GetEditText(int col, int row);
  TsInplaceEdit* CreateEditor(QWidget* parent);
  TsInplaceEdit* Editor() const { return editor_; }

  // ----- drawing -----
  // Draws one cell into rect (used for the body and for the title rows).
  void DrawCell(QPainter& painter, const QRect& rect, int col, int row);
  static const QPixmap& CheckImage(int state);
  static const QPixmap& FocusBrush();

  // Called by the in-place editor when it loses the focus.
  void EditorFocusLost(TsInplaceEdit* editor);
  // Called by the title rows on a mouse press: title rows only report the cell.
  void TitlePress(int col, int row);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

 private:
  void Reshape(int rows, int cols);
  void AfterResize();
  void ApplyFixedRows();
  void RepaintAll();

  StringGridModel* model_ = nullptr;
  QHeaderView* titles_ = nullptr;
  QPointer<TsInplaceEdit> editor_;  // Qt deletes the editor when an edit ends
  QList<QPixmap> images_;
  QStringList rowTitles_;
  QStringList colTitles_;
  QStringList colWidreq_;
  GridRect stored_;
  int fixedRows_ = 1;
  int hiddenRows_ = 0;
  int updating_ = 0;  // body rows left out as title rows
  int fixedCols_ = 1;
  int checkBoxCol_ = -1;
  int defaultRowHeight_ = 16;
  int defaultColWidth_ = 64;
  bool autoRowSel_ = false;
  bool autoSel_ = true;
  bool rowSelect_ = false;
  bool editing_ = false;
  bool hLines_ = true;
  bool vLines_ = true;
};

}  // namespace lumbra
