#pragma once

#include <QAbstractTableModel>
#include <QTableView>
#include <functional>
#include <memory>
#include <vector>

#include "data/header_search.h"

namespace lumbra {

class ExprEval;
class SeisFile;
class SeisHdrDescr;

// Where the list models find the open file, the header catalogue they name the columns by and the
// view's trace order, asked at every read so that a file object replaced by an open is never used
// after it went.
struct HdrListSource {
  std::function<SeisFile*()> file;           // the open file, or null
  std::function<SeisHdrDescr*()> catalogue;  // the shown file's header catalogue, or null
  std::function<bool()> reversed;            // the view shows the traces in reverse order

  SeisFile* File() const { return file ? file() : nullptr; }
  SeisHdrDescr* Catalogue() const { return catalogue ? catalogue() : nullptr; }
  bool Reversed() const { return reversed && reversed(); }
  // The rows over the file as it is now.
  HeaderListRows Rows() const { return HeaderListRows(File(), Reversed()); }
};

// The table of the "View" page: one row per trace of the selection, in the view's order (model row
// i is list row i + 1), column 0 the trace number in the file, column j the j-th checked header.
// Nothing is kept: every cell is read from the file when it is painted; a value that breaks the
// column's linear progression is red.
class THdrListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit THdrListModel(HdrListSource source, QObject* parent = nullptr);

  // New columns (catalogue indices of the checked headers) and row count.
  void Reset(std::vector<int> headers);
  // Every visible cell is read again.
  void Repaint();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  // The catalogue index shown in column c (0 for "Trace#", the trace-number pseudo-field).
  int ColumnHeader(int column) const;
  const std::vector<int>& Headers() const { return headers_; }
  // The column title: "Trace#" or the header's name.
  QString ColumnTitle(int column) const;
  // The text of a cell as painted, and whether it is red (list row = model row + 1).
  QString CellText(int row, int column) const;
  bool CellMarked(int row, int column) const;

  // While the table paints model rows first .. last, their headers are read once for all cells.
  void BeginPaint(int first, int last);
  void EndPaint() { screen_.reset(); }

 private:
  HdrListSource source_;
  std::unique_ptr<HeaderListScreen> screen_;
  std::vector<int> headers_;
  int rows_ = 0;
};

// The preview of the "Change" page: column 0 the trace number, then per changed header its present
// value and the value its expression gives (empty while the expression is empty or wrong).
class THdrChangeModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit THdrChangeModel(HdrListSource source, QObject* parent = nullptr);

  // The changed headers and their expressions (one per header, not owned), and the current one.
  void Reset(std::vector<int> headers, std::vector<ExprEval*> expressions);
  void SetCurrentColumn(int current);
  void Repaint();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  QString CellText(int row, int column) const;
  QString ColumnTitle(int column) const;

 private:
  HdrListSource source_;
  std::vector<int> headers_;
  std::vector<ExprEval*> expressions_;
  int current_ = -1;
  int rows_ = 0;
};

// The list's table: tells its model which rows one painting shows.
class THdrGrid : public QTableView {
 public:
  using QTableView::QTableView;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// "%.12g", the list's number form.
QString ListNumber(double value);
// The shortest general form with up to 15 significant digits, the preview's number form.
QString PreviewNumber(double value);

}  // namespace lumbra
