/*
 * Shows "key=value" lines as a two-column table in which the value can be edited and the key
 * cannot. Rows are made by InsertRow, and the table items are the sole store: Strings puts the
 * lines together from them. Editing goes through a delegate that asks the grid for its line edit,
 * so the grid knows the open editor and can recolour it.
 */
#include "panels/x_value_list_editor.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QStyledItemDelegate>

namespace lumbra {

namespace {

// Sends the making of the editor back to the grid, which keeps a pointer to it. The grid is also
// the delegate's parent and so outlives it.
class ValueListDelegate : public QStyledItemDelegate {
 public:
  explicit ValueListDelegate(TxValueListEditor* grid) : QStyledItemDelegate(grid), grid_(grid) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    return grid_->CreateEditor(parent);
  }

 private:
  TxValueListEditor* grid_;
};

void paintBackground(QLineEdit* editor, const QColor& color) {
  QPalette pal = editor->palette();
  pal.setColor(QPalette::Base, color);
  editor->setPalette(pal);
  editor->setAutoFillBackground(true);
  editor->update();
}

}  // namespace

TxValueListEditor::TxValueListEditor(QWidget* parent) : QTableWidget(0, 2, parent) {
  editColor_ = palette().color(QPalette::Base);
  setHorizontalHeaderLabels({QStringLiteral("Key"), QStringLiteral("Value")});
  verticalHeader()->hide();
  horizontalHeader()->setStretchLastSection(true);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setItemDelegate(new ValueListDelegate(this));
}

QStringList TxValueListEditor::Strings() const {
  QStringList out;
  for (int r = 0; r < rowCount(); ++r) {
    const QTableWidgetItem* v = item(r, 1);
    out << Keys(r) + QLatin1Char('=') + (v ? v->text() : QString());
  }
  return out;
}

// Splits at the first "=": "a=b=c" gives key "a" and value "b=c"; a line without "=" becomes a key
// with an empty value.
void TxValueListEditor::SetStrings(const QStringList& lines) {
  setRowCount(0);
  for (const QString& line : lines) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    InsertRow(eq < 0 ? line : line.left(eq), eq < 0 ? QString() : line.mid(eq + 1), true);
  }
}

// Case is ignored and the first match wins, so a later row with the same key is not reached by
// key.
int TxValueListEditor::FindRow(const QString& key) const {
  for (int r = 0; r < rowCount(); ++r)
    if (Keys(r).compare(key, Qt::CaseInsensitive) == 0) return r;
  return -1;
}

QString TxValueListEditor::Values(const QString& key) const {
  const int r = FindRow(key);
  const QTableWidgetItem* v = r < 0 ? nullptr : item(r, 1);
  return v ? v->text() : QString();
}

// An existing row keeps its place and the spelling of its key.
void TxValueListEditor::SetValues(const QString& key, const QString& value) {
  const int r = FindRow(key);
  if (r < 0)
    InsertRow(key, value, true);
  else
    item(r, 1)->setText(value);
}

QString TxValueListEditor::Keys(int row) const {
  const QTableWidgetItem* k = row >= 0 && row < rowCount() ? item(row, 0) : nullptr;
  return k ? k->text() : QString();
}

int TxValueListEditor::InsertRow(const QString& key, const QString& value, bool append) {
  const int r = append ? rowCount() : 0;
  insertRow(r);
  auto* k = new QTableWidgetItem(key);
  k->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);  // keys are not edited in place
  setItem(r, 0, k);
  // A plain item keeps the default flags, which allow editing.
  setItem(r, 1, new QTableWidgetItem(value));
  return r;
}

void TxValueListEditor::DeleteRow(int row) {
  if (row >= 0 && row < rowCount()) removeRow(row);
}

void TxValueListEditor::SetEditColor(const QColor& color) {
  editColor_ = color;
  // An open editor changes at once; otherwise the colour is used when the next one is made.
  if (editor_) paintBackground(editor_, color);
}

QLineEdit* TxValueListEditor::CreateEditor(QWidget* parent) {
  editor_ = new QLineEdit(parent);
  editor_->setObjectName(QStringLiteral("InplaceEdit"));
  editor_->setFrame(false);
  paintBackground(editor_, editColor_);
  return editor_;
}

}  // namespace lumbra
