/*
 * Lets the user choose which trace headers serve as labels, in what order, and with which step and
 * start. The chosen list lives in entries_; the table and the two number boxes only show it.
 * Buttons change entries_, then call RefillGrid to rebuild the table and, except when all are
 * deleted, SelectEntry to set the current row and the boxes. Typing goes the other way, through
 * ValuesEdited into entries_ and the table cells. The flag filling_ is up while code changes the
 * widgets, so that their signals are not taken for user input.
 */
#include "dialogs/t_label_options.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "data/seis_file.h"
#include "headers/seis_hdr_descr.h"
#include "view/seis_display.h"
#include "view/fixed_font.h"
#include "view/accessible_names.h"

namespace lumbra {

namespace {

QComboBox* numberCombo(QWidget* parent, const char* name, const QStringList& items) {
  auto* c = new QComboBox(parent);
  c->setObjectName(QString::fromLatin1(name));
  c->setEditable(true);
  c->addItems(items);
  c->setEditText(QStringLiteral("0"));
  // Text confirmed with Enter stays in the edit field and is not added to the drop-down list.
  c->setInsertPolicy(QComboBox::NoInsert);
  c->setMinimumContentsLength(8);
  return c;
}

// leftJustified pads but does not cut, so nameWidth must exceed the longest name for the
// descriptions to line up.
QString headerText(const SeisHdrDescr& d, int i, int nameWidth) {
  // name, then the description with its standard marks, as the header lists show them
  return QString::fromStdString(d.fieldName(i)).leftJustified(nameWidth) +
         QString::fromStdString(d.description(i));
}

}  // namespace

TLabelOptions::TLabelOptions(const SeisDisplay& view, QWidget* parent) : QWidget(parent), view_(view) {
  setObjectName(QStringLiteral("LabelOptions"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(6, 6, 6, 6);

  auto* row = new QHBoxLayout;
  column->addLayout(row, 1);

  auto* selected = new QGroupBox(QStringLiteral("&Selected Headers"), this);
  selected->setObjectName(QStringLiteral("SelectedBox"));
  auto* selectedLayout = new QVBoxLayout(selected);
  grid_ = new QTableWidget(1, 3, selected);
  grid_->setObjectName(QStringLiteral("StringGrid1"));
  grid_->setAccessibleName(QStringLiteral("Selected Headers"));
  grid_->setHorizontalHeaderLabels(
      {QStringLiteral("Label"), QStringLiteral("Step"), QStringLiteral("Start")});
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->verticalHeader()->setVisible(false);
  // The row height follows the font but is at least 16: a font 20 high gives 22, one 12 high gives
  // 16.
  grid_->verticalHeader()->setDefaultSectionSize(std::max(16, fontMetrics().height() + 2));
  grid_->setColumnWidth(1, 64);
  grid_->setColumnWidth(2, 64);
  grid_->setMinimumWidth(260);
  selectedLayout->addWidget(grid_);
  row->addWidget(selected, 3);

  auto* buttons = new QVBoxLayout;
  // The captions are mere signs, so the hint also serves as the accessible name.
  auto button = [this](const char* name, const QString& text, const QString& hint) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(hint);
    b->setAccessibleName(hint);
    b->setFixedSize(34, 30);
    return b;
  };
  btnAdd_ = button("BtnAdd", QStringLiteral("<"), QStringLiteral("Add Item"));
  btnDel_ = button("BtnDel", QStringLiteral(">"), QStringLiteral("Delete Item"));
  btnClr_ = button("BtnClr", QStringLiteral(">>"), QStringLiteral("Delete All Items"));
  btnUp_ = button("BtnUp", QStringLiteral("\u25B2"), QStringLiteral("Move Item Up"));
  btnDn_ = button("BtnDn", QStringLiteral("\u25BC"), QStringLiteral("Move Item Down"));
  buttons->addStretch(1);
  for (QToolButton* b : {btnAdd_, btnDel_, btnClr_}) buttons->addWidget(b);
  buttons->addSpacing(16);
  for (QToolButton* b : {btnUp_, btnDn_}) buttons->addWidget(b);
  buttons->addStretch(1);
  row->addLayout(buttons);

  auto* available = new QGroupBox(QStringLiteral("&Available Headers"), this);
  available->setObjectName(QStringLiteral("AvailableBox"));
  auto* availableLayout = new QVBoxLayout(available);
  labList_ = new QListWidget(available);
  labList_->setObjectName(QStringLiteral("LabList"));
  labList_->setAccessibleName(QStringLiteral("Available Headers"));
  labList_->setMinimumWidth(220);
  // Names and descriptions stand in columns: the names are padded to one width in a fixed-pitch font.
  labList_->setFont(FixedPitchFont());
  availableLayout->addWidget(labList_);
  row->addWidget(available, 2);

  panel1_ = new QWidget(this);
  panel1_->setObjectName(QStringLiteral("Panel1"));
  auto* edits = new QHBoxLayout(panel1_);
  edits->setContentsMargins(0, 0, 0, 0);
  const QStringList steps = {"0",  "1",   "2",   "5",   "10",  "20",  "25",
                             "50", "100", "250", "300", "400", "500", "1000"};
  edStp_ = numberCombo(panel1_, "EdStp", steps);
  edBeg_ = numberCombo(panel1_, "EdBeg", QStringList{QStringLiteral("0")} + steps);
  auto* stpLab = new QLabel(QStringLiteral("Ste&p:"), panel1_);
  stpLab->setBuddy(edStp_);
  auto* begLab = new QLabel(QStringLiteral("&Start:"), panel1_);
  begLab->setBuddy(edBeg_);
  edStp_->setAccessibleName(QStringLiteral("Step"));
  edBeg_->setAccessibleName(QStringLiteral("Start"));
  edits->addWidget(stpLab);
  edits->addWidget(edStp_);
  edits->addSpacing(12);
  edits->addWidget(begLab);
  edits->addWidget(edBeg_);
  edits->addStretch(1);
  column->addWidget(panel1_);

  connect(btnAdd_, &QToolButton::clicked, this, [this] { AddSelectedHeader(); });
  connect(labList_, &QListWidget::itemDoubleClicked, this, [this] { AddSelectedHeader(); });
  connect(btnDel_, &QToolButton::clicked, this, [this] { DeleteCurrent(); });
  connect(btnClr_, &QToolButton::clicked, this, [this] { DeleteAll(); });
  connect(btnUp_, &QToolButton::clicked, this, [this] { MoveUp(); });
  connect(btnDn_, &QToolButton::clicked, this, [this] { MoveDown(); });
  // Only the new row is taken from the signal. It can be -1 when no cell is current, or 0 on the
  // blank row of an empty list, and neither is an entry.
  connect(grid_, &QTableWidget::currentCellChanged, this, [this](int r) {
    if (!filling_ && r >= 0 && r < entries_.Count()) SelectEntry(r);
  });
  // This signal comes for typed text, for a choice from the list and for setEditText called by
  // code; ValuesEdited tells the last apart by filling_.
  connect(edStp_, &QComboBox::editTextChanged, this, [this] { ValuesEdited(); });
  connect(edBeg_, &QComboBox::editTextChanged, this, [this] { ValuesEdited(); });

  // Needs grid_ and panel1_, so it stands after both are built.
  RefillGrid();
  nameCompositeParts(this);
}

void TLabelOptions::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The list of available headers is filled here and not in the constructor, so each showing of
  // the page lists the catalogue of the file open at that time.
  FillHeaderList();
  FitFirstColumn();
}

void TLabelOptions::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FitFirstColumn();
}

void TLabelOptions::FitFirstColumn() {
  // The first column takes what the two number columns leave: a viewport 260 wide with columns of
  // 64 gives 260 - 128 - 2 = 130. Below 60 it stops shrinking.
  const int w = grid_->viewport()->width() - grid_->columnWidth(1) - grid_->columnWidth(2) - 2;
  grid_->setColumnWidth(0, std::max(60, w));
}

// Looked up at each use instead of being stored, so the names come from the file the view has at
// that moment.
const SeisHdrDescr& TLabelOptions::Catalogue() const {
  const SeisFile* file = view_.File();
  return file ? file->hdrDescr() : SeisHdrDescr::none();
}

void TLabelOptions::FillHeaderList() {
  // The selection is kept by row number, not by name; after a change of file the same row may be
  // another header.
  const int keep = labList_->currentRow();
  labList_->clear();
  const SeisHdrDescr& d = Catalogue();
  // One more than the longest name and at least 10: a longest name of 12 characters gives 13.
  int nameWidth = 10;
  for (int i = 0; i < d.fieldCount(); ++i)
    nameWidth = std::max(nameWidth, static_cast<int>(d.fieldName(i).size()) + 1);
  // Items are added in catalogue order, without gaps, because AddSelectedHeader uses the row
  // number as the header's index.
  for (int i = 0; i < d.fieldCount(); ++i) labList_->addItem(headerText(d, i, nameWidth));
  if (keep >= 0 && keep < labList_->count()) labList_->setCurrentRow(keep);
}

void TLabelOptions::CopyLabelsFromView(const SeisDisplay& view) {
  std::vector<int> h, from, step;
  for (const HeaderLabel& label : view.Display().labels) {
    h.push_back(label.header);
    from.push_back(label.from);
    step.push_back(label.step);
  }
  // The three lists run in parallel, one element per label. The start values go before the steps
  // here, while the table shows the step first.
  entries_.CopyFrom(static_cast<int>(h.size()), h.data(), from.data(), step.data());
  RefillGrid();
  SelectEntry(0);
}

void TLabelOptions::RefillGrid() {
  // Clearing and resizing the table can move its current cell; without the flag, that signal would
  // call SelectEntry in the middle of the rebuild.
  filling_ = true;
  const SeisHdrDescr& d = Catalogue();
  const int n = entries_.Count();
  grid_->clearContents();
  // One blank row stays when there are no entries, so a current row of the table does not prove
  // that an entry exists.
  grid_->setRowCount(std::max(1, n));
  for (int i = 0; i < n; ++i) {
    const LabelEntry& e = entries_.At(i);
    // An entry whose header index the present catalogue lacks is shown as "?" and stays in
    // entries_ unchanged.
    const QString name = e.header >= 0 && e.header < d.fieldCount()
                             ? QString::fromStdString(d.fieldName(e.header))
                             : QStringLiteral("?");
    grid_->setItem(i, 0, new QTableWidgetItem(name));
    grid_->setItem(i, 1, new QTableWidgetItem(QString::fromStdString(ShortestNumberText(e.step))));
    grid_->setItem(i, 2, new QTableWidgetItem(QString::fromStdString(ShortestNumberText(e.start))));
  }
  panel1_->setEnabled(n > 0);
  filling_ = false;
}

// Gives -1 for no current row and for the blank row of an empty list. DeleteCurrent, MoveUp and
// MoveDown pass this on unchecked and rely on entries_ to refuse it.
int TLabelOptions::CurrentEntry() const {
  const int r = grid_->currentRow();
  return r >= 0 && r < entries_.Count() ? r : -1;
}

void TLabelOptions::SelectEntry(int i) {
  if (i < 0 || i >= entries_.Count()) return;
  // Without the flag, setting the start box would run ValuesEdited at once and store the step
  // box's old text in entry i. With an entry of step 10 and a box still showing 100, the step
  // would be 100 before the next line reads it.
  filling_ = true;
  grid_->setCurrentCell(i, 0);
  grid_->selectRow(i);
  edBeg_->setEditText(QString::fromStdString(ShortestNumberText(entries_.At(i).start)));
  edStp_->setEditText(QString::fromStdString(ShortestNumberText(entries_.At(i).step)));
  filling_ = false;
}

void TLabelOptions::ValuesEdited() {
  if (filling_) return;
  const int i = CurrentEntry();
  // Texts that do not (yet) read as usable numbers are ignored until they do.
  if (i < 0 ||
      !entries_.SetValues(i, edBeg_->currentText().toStdString(), edStp_->currentText().toStdString()))
    return;
  filling_ = true;
  // Only the cells are rewritten, not the boxes, so the text and cursor of someone still typing
  // are left alone. The items exist because RefillGrid makes them for each entry; any change in
  // the number of entries must therefore be followed by it.
  grid_->item(i, 1)->setText(QString::fromStdString(ShortestNumberText(entries_.At(i).step)));
  grid_->item(i, 2)->setText(QString::fromStdString(ShortestNumberText(entries_.At(i).start)));
  filling_ = false;
}

void TLabelOptions::AddSelectedHeader() {
  const int header = labList_->currentRow();
  // Add can refuse the header, and then the table and the selection stay as they are.
  if (header < 0 || !entries_.Add(header)) return;
  RefillGrid();
  SelectEntry(entries_.Count() - 1);
}

void TLabelOptions::DeleteCurrent() {
  const int i = CurrentEntry();
  if (!entries_.Remove(i)) return;
  RefillGrid();
  // The entry after the deleted one moves into its row and becomes current. Deleting row 2 of
  // three leaves two, and min(2, 1) selects the new last one; deleting the only entry gives -1,
  // which SelectEntry ignores.
  SelectEntry(std::min(i, entries_.Count() - 1));
}

void TLabelOptions::DeleteAll() {
  entries_.Clear();
  // With no entries left, this also disables the number boxes, which keep their last texts.
  RefillGrid();
}

void TLabelOptions::MoveUp() {
  const int i = CurrentEntry();
  if (!entries_.MoveUp(i)) return;
  RefillGrid();
  // The selection follows the moved entry, so repeated clicks carry the same one further up.
  SelectEntry(i - 1);
}

void TLabelOptions::MoveDown() {
  const int i = CurrentEntry();
  if (!entries_.MoveDown(i)) return;
  RefillGrid();
  SelectEntry(i + 1);
}

}  // namespace lumbra
