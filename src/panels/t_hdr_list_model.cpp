/*
 * Supplies the cells and titles of the view table and of the change page's preview. Reset fixes
 * the columns and the row count, while cell values are read through HdrListSource whenever a cell
 * is asked for. Model row r is list row r + 1 in each read. For the view table, THdrGrid wraps a
 * painting in BeginPaint and EndPaint, so the cells painted share one HeaderListScreen; outside a
 * painting each cell goes to the source by itself.
 */
#include "panels/t_hdr_list_model.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPalette>
#include <QApplication>
#include <algorithm>
#include <climits>

#include "data/seis_file.h"
#include "expr/expr_eval.h"
#include "headers/seis_hdr_descr.h"
#include "util/number_text.h"
#include "util/text_util.h"

namespace lumbra {

namespace {

// Without a file there are no rows. The clamp is done in 64 bits before the cast: 3,000,000,000
// traces give 2,147,483,647 rows.
int rowsOf(const HdrListSource& source) {
  SeisFile* file = source.File();
  const int64_t n = file ? file->displayCount() : 0;
  // The table's rows are ints; more traces than that are not listed.
  return static_cast<int>(std::clamp<int64_t>(n, 0, INT_MAX));
}

// The field of the source's catalogue, or null when there is none or it holds no field f.
const SeisHdrDescr* catalogueOf(const HdrListSource& source, int f) {
  const SeisHdrDescr* catalogue = source.Catalogue();
  // Hands back the whole catalogue, with f checked against its field count, so the callers can
  // index with f directly.
  return catalogue && f >= 0 && f < catalogue->fieldCount() ? catalogue : nullptr;
}

QString fieldName(const HdrListSource& source, int f) {
  const SeisHdrDescr* catalogue = catalogueOf(source, f);
  return catalogue ? QString::fromStdString(catalogue->fieldName(f)) : QString();
}

// An invalid variant, given when there is no such field, means no tool tip.
QVariant fieldDescription(const HdrListSource& source, int f) {
  const SeisHdrDescr* catalogue = catalogueOf(source, f);
  return catalogue ? QVariant(QString::fromStdString(catalogue->description(f))) : QVariant();
}

}  // namespace

// The length returned by formatG12 bounds the string, so no terminating zero is looked for.
QString ListNumber(double value) {
  char text[kG12Chars];
  return QString::fromLatin1(text, static_cast<qsizetype>(formatG12(value, text)));
}

QString PreviewNumber(double value) { return QString::fromStdString(formatText("%.15g", value)); }

// ----- the View page's table -----

THdrListModel::THdrListModel(HdrListSource source, QObject* parent)
    : QAbstractTableModel(parent), source_(std::move(source)) {}

// The rows are counted first because the choice of columns depends on them. The count then stands
// until the next Reset, even though values are read live.
void THdrListModel::Reset(std::vector<int> headers) {
  beginResetModel();
  rows_ = rowsOf(source_);
  // Without traces the table has its "Trace#" column only.
  headers_ = rows_ > 0 ? std::move(headers) : std::vector<int>{};
  endResetModel();
}

// With no rows the cell range would have no valid corners, so only the titles are announced. The
// rows are not counted again here.
void THdrListModel::Repaint() {
  if (rows_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
  emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

// The table is flat: a valid parent is a cell, and cells have no children.
int THdrListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int THdrListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : 1 + static_cast<int>(headers_.size());
}

// Column 1 is headers_[0]. A column out of range gives 0, the same as the trace-number column.
int THdrListModel::ColumnHeader(int column) const {
  if (column <= 0 || column > static_cast<int>(headers_.size())) return 0;
  return headers_[static_cast<size_t>(column - 1)];
}

QString THdrListModel::ColumnTitle(int column) const {
  return column == 0 ? QStringLiteral("Trace#") : fieldName(source_, ColumnHeader(column));
}

// Uses the rows read for the present painting when they hold this one, else reads the file for
// this single cell. Both ways must give the same text.
QString THdrListModel::CellText(int row, int column) const {
  if (screen_ && screen_->holds(row + 1)) {
    if (column == 0) return QString::number(static_cast<qlonglong>(screen_->traceNumber(row + 1)));
    return ListNumber(screen_->value(row + 1, ColumnHeader(column)));
  }
  const HeaderListRows rows = source_.Rows();
  if (column == 0) return QString::number(static_cast<qlonglong>(rows.traceNumber(row + 1)));
  return ListNumber(rows.value(row + 1, ColumnHeader(column)));
}

// Chooses between screen and file as CellText does. Trace numbers are never marked.
bool THdrListModel::CellMarked(int row, int column) const {
  if (column == 0) return false;
  if (screen_ && screen_->holds(row + 1)) return screen_->marked(row + 1, ColumnHeader(column));
  return source_.Rows().marked(row + 1, ColumnHeader(column));
}

// The old screen is dropped before the range is tested, so an empty range leaves none and cells
// are read singly. Model rows 0 to 24 become list rows 1 to 25.
void THdrListModel::BeginPaint(int first, int last) {
  screen_.reset();
  if (first < 0 || last < first || rows_ <= 0) return;
  screen_ = std::make_unique<HeaderListScreen>(source_.File(), source_.Reversed(), first + 1, last + 1);
}

// A model of another type, or none, is painted the plain way.
void THdrGrid::paintEvent(QPaintEvent* event) {
  auto* list = qobject_cast<THdrListModel*>(model());
  if (!list) {
    QTableView::paintEvent(event);
    return;
  }
  const int first = rowAt(0);
  int last = rowAt(viewport()->height() - 1);
  // rowAt gives -1 below the last row: with 10 rows in a window that has room for 30, last becomes
  // 9.
  if (last < 0) last = model()->rowCount() - 1;
  list->BeginPaint(first, last);
  QTableView::paintEvent(event);
  // Dropped at once, so that a later request for a cell reads the file as it is then.
  list->EndPaint();
}

QVariant THdrListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  switch (role) {
    case Qt::DisplayRole: return CellText(index.row(), index.column());
    case Qt::ForegroundRole:
      if (CellMarked(index.row(), index.column())) return QBrush(QColor(Qt::red));
      // An invalid variant leaves the view's normal text colour.
      return {};
    case Qt::TextAlignmentRole: return int(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::ToolTipRole:
      if (index.column() == 0) return QStringLiteral("Trace number in file");
      return fieldDescription(source_, ColumnHeader(index.column()));
    default: return {};
  }
}

QVariant THdrListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // The base class numbers the rows from 1, which matches the list rows.
  if (orientation != Qt::Horizontal) return QAbstractTableModel::headerData(section, orientation, role);
  if (role == Qt::DisplayRole) return ColumnTitle(section);
  if (role == Qt::ToolTipRole) {
    if (section == 0) return QStringLiteral("Trace number in file");
    const int f = ColumnHeader(section);
    return fieldDescription(source_, f);
  }
  return {};
}

// ----- the Change page's preview -----

THdrChangeModel::THdrChangeModel(HdrListSource source, QObject* parent)
    : QAbstractTableModel(parent), source_(std::move(source)) {}

// The expressions are only pointed to, so they must outlive their use here or be replaced by
// another Reset.
void THdrChangeModel::Reset(std::vector<int> headers, std::vector<ExprEval*> expressions) {
  beginResetModel();
  rows_ = rowsOf(source_);
  headers_ = std::move(headers);
  expressions_ = std::move(expressions);
  // Makes both lists equally long, so an index valid for headers_ is valid for expressions_; a
  // header without an expression gets null.
  expressions_.resize(headers_.size(), nullptr);
  endResetModel();
}

// Only the titles show which header is current, so no cells are announced.
void THdrChangeModel::SetCurrentColumn(int current) {
  current_ = current;
  emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void THdrChangeModel::Repaint() {
  if (rows_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
  emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

int THdrChangeModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

// Three headers give 7 columns: the trace number and three pairs.
int THdrChangeModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : 1 + 2 * static_cast<int>(headers_.size());
}

// Header j has its present value in column 2j + 1 and its new one in 2j + 2. Column 3 is thus
// headers_[1] with " =" and column 4 shows that header's expression.
QString THdrChangeModel::ColumnTitle(int column) const {
  if (column <= 0) return QStringLiteral("Trace#");
  const size_t j = static_cast<size_t>((column - 1) / 2);
  if (j >= headers_.size()) return {};
  if (column % 2 == 1) return fieldName(source_, headers_[j]) + QStringLiteral(" =");
  const ExprEval* e = expressions_[j];
  return e ? QString::fromStdString(e->getExp()) : QString();
}

// Odd columns read the present value; even ones evaluate the expression for the same trace. The
// list row is first turned into a file index, because the view may show the traces reversed.
QString THdrChangeModel::CellText(int row, int column) const {
  const HeaderListRows rows = source_.Rows();
  if (column == 0) return QString::number(static_cast<qlonglong>(rows.traceNumber(row + 1)));
  const size_t j = static_cast<size_t>((column - 1) / 2);
  if (j >= headers_.size()) return {};
  if (column % 2 == 1) return PreviewNumber(rows.value(row + 1, headers_[j]));
  ExprEval* e = expressions_[j];
  SeisFile* file = source_.File();
  const int64_t k = rows.fileIndex(row + 1);
  if (!e || !file || k < 0 || e->getExp().empty() || !e->getErr().empty()) return {};
  const double v = file->evalFromFile(k, *e);
  // An evaluation error shows nothing, like a parse error.
  if (!e->getErr().empty()) return {};
  return PreviewNumber(v);
}

QVariant THdrChangeModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (role == Qt::DisplayRole) return CellText(index.row(), index.column());
  if (role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
  if (role == Qt::ToolTipRole) return QStringLiteral("Header Value");
  return {};
}

QVariant THdrChangeModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return QAbstractTableModel::headerData(section, orientation, role);
  if (role == Qt::DisplayRole) return ColumnTitle(section);
  // The test for section 1 and up is needed because integer division rounds toward zero: (0 - 1) /
  // 2 is 0, so the trace-number title would pass as header 0.
  const bool current = current_ >= 0 && section >= 1 && (section - 1) / 2 == current_;
  if (current && role == Qt::BackgroundRole) return QApplication::palette().brush(QPalette::Highlight);
  if (current && role == Qt::ForegroundRole) return QApplication::palette().brush(QPalette::HighlightedText);
  if (current && role == Qt::FontRole) {
    QFont bold;
    bold.setBold(true);
    return bold;
  }
  return {};
}

}  // namespace lumbra
