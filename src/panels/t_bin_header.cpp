/*
 * Shows the binary header of the open file in a table and takes edits into a working copy held by
 * edit_. Show loads that copy and fills the Value column, CellEdited passes typed text back to it,
 * and Repaint derives flags and colours from it afterwards. filling_ ties these paths together: it
 * is raised while code writes to the table, so that cellChanged counts as an edit when the user
 * caused it and not otherwise. Picking a byte order makes the file read its header again and then
 * runs Show, which loads the working copy anew.
 */
#include "panels/t_bin_header.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "data/seis_file.h"
#include "panels/recovery_box.h"

namespace lumbra {

TBinHeader::TBinHeader(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("BinHeader"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);

  const RecoveryBox recovery = makeRecoveryBox(this, QStringLiteral("&Big Endian"), "BigRb",
                                               QStringLiteral("&Little Endian"), "LitRb");
  recBox_ = recovery.box;
  bigRb_ = recovery.first;
  litRb_ = recovery.second;
  column->addWidget(recBox_);

  allowEditPanel_ = new QWidget(this);
  allowEditPanel_->setObjectName(QStringLiteral("AllowEditPanel"));
  auto* allowRow = new QHBoxLayout(allowEditPanel_);
  allowRow->setContentsMargins(4, 2, 4, 2);
  ckAll_ = new QCheckBox(QStringLiteral("Allow to edit &all items (Can be dangerous)"), allowEditPanel_);
  ckAll_->setObjectName(QStringLiteral("CkAll"));
  ckAll_->setAccessibleName(QStringLiteral("Allow to edit all items (Can be dangerous)"));
  allowRow->addWidget(ckAll_);
  allowRow->addStretch(1);
  column->addWidget(allowEditPanel_);

  grid_ = new QTableWidget(kBinHeaderFieldCount, 3, this);
  grid_->setObjectName(QStringLiteral("Grid"));
  grid_->setAccessibleName(QStringLiteral("Binary header"));
  grid_->setHorizontalHeaderLabels(
      {QStringLiteral("Value"), QStringLiteral("Description"), QStringLiteral("Bytes")});
  grid_->verticalHeader()->setVisible(false);
  grid_->verticalHeader()->setDefaultSectionSize(18);
  grid_->setShowGrid(true);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
  QFont mono = grid_->font();
  mono.setFamily(QStringLiteral("Monospace"));
  mono.setStyleHint(QFont::Monospace);
  const QFontMetrics fm(mono);
  int descWidth = 0, bytesWidth = 0;
  // Rows are created before cellChanged is connected, so filling them here does not reach
  // CellEdited. The widest text of each fixed column is measured in the same font the items use; a
  // longest description of 200 pixels gives a column of 213.
  for (int row = 0; row < kBinHeaderFieldCount; ++row) {
    auto* value = new QTableWidgetItem();
    auto* desc =
        new QTableWidgetItem(QString::fromLatin1(kBinHeaderFields[static_cast<size_t>(row)].description));
    auto* bytes = new QTableWidgetItem(QString::fromStdString(binHeaderBytesText(row)));
    desc->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    bytes->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    desc->setFont(mono);
    bytes->setFont(mono);
    grid_->setItem(row, 0, value);
    grid_->setItem(row, 1, desc);
    grid_->setItem(row, 2, bytes);
    descWidth = std::max(descWidth, fm.horizontalAdvance(desc->text()));
    bytesWidth = std::max(bytesWidth, fm.horizontalAdvance(bytes->text()));
  }
  grid_->setColumnWidth(0, 80);
  grid_->setColumnWidth(1, descWidth + 5 + 8);
  grid_->setColumnWidth(2, bytesWidth + 8);
  grid_->horizontalHeader()->setStretchLastSection(true);
  grid_->setEnabled(false);
  column->addWidget(grid_, 1);

  connect(grid_, &QTableWidget::cellChanged, this, [this](int row, int col) { CellEdited(row, col); });
  connect(ckAll_, &QCheckBox::toggled, this, [this] { Repaint(); });
  // The state is followed, not the click: the keyboard and assistive technologies switch it too.
  for (QRadioButton* rb : {bigRb_, litRb_})
    connect(rb, &QRadioButton::toggled, this, [this](bool on) {
      // When the choice moves, both buttons emit toggled. Acting on the one that went on keeps the
      // header from being read twice.
      if (on) ByteOrderClick();
    });
  Repaint();
}

// Without an open file the panel stays as it was. For a CST file it returns before the edit state
// is loaded, so the code below can rely on a header that fits the table.
void TBinHeader::Show(bool recovery) {
  SeisFile* file = ctx_.File();
  if (!file) return;
  if (file->typeName() == "CST") {
    grid_->setVisible(false);
    allowEditPanel_->setVisible(false);
    return;
  }
  grid_->setVisible(true);
  allowEditPanel_->setVisible(true);
  recBox_->setVisible(recovery);
  recovery_ = recovery;
  edit_.load(file->binaryHeader(), file->isBigEndian());
  // setText emits cellChanged, and without this flag each loaded value would come back through
  // CellEdited as a user edit. Repaint lowers the flag when it ends, so it has to follow the loop
  // rather than run inside it.
  filling_ = true;
  for (int row = 0; row < kBinHeaderFieldCount; ++row)
    grid_->item(row, 0)->setText(QString::fromStdString(edit_.text(row)));
  filling_ = false;
  Repaint();
}

void TBinHeader::Clear() {
  filling_ = true;
  for (int row = 0; row < kBinHeaderFieldCount; ++row) grid_->item(row, 0)->setText(QString());
  filling_ = false;
  edit_ = BinHeaderEdit();
  Repaint();
}

std::array<uint8_t, 400> TBinHeader::EditedBinaryHeader() const {
  std::array<uint8_t, 400> out{};
  std::copy(edit_.workingCopy(), edit_.workingCopy() + 400, out.begin());
  return out;
}

// Drops changes made by code, those outside the Value column and those on a read-only file. The
// edit state is updated before Repaint, which reads it, and Changed goes out last so that
// listeners find Modified and HasErrors up to date.
void TBinHeader::CellEdited(int row, int column) {
  if (filling_ || column != 0 || ctx_.ReadOnly()) return;
  edit_.setText(row, grid_->item(row, 0)->text().toStdString());
  Repaint();
  emit Changed();
}

void TBinHeader::ByteOrderClick() {
  SeisFile* file = ctx_.File();
  if (!file) return;
  // The argument is 1 for big endian and 2 for little endian. Passing the stored recovery_ to Show
  // leaves the byte order box visible or hidden as before.
  file->readBinaryHeader(bigRb_->isChecked() ? 1 : 2);
  Show(recovery_);
}

void TBinHeader::Repaint() {
  const bool all = ckAll_->isChecked();
  const bool writable = !ctx_.ReadOnly();
  const QColor black(0, 0, 0), grey(128, 128, 128), red(255, 0, 0), blue(0, 0, 255);
  // Changing an item's flags or brushes also emits cellChanged, so the guard is needed here even
  // though no text changes.
  filling_ = true;
  for (int row = 0; row < kBinHeaderFieldCount; ++row) {
    QTableWidgetItem* value = grid_->item(row, 0);
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // A value can be typed over when the file is writable and the field is open to editing;
    // ticking ckAll_ feeds into the second test and into the colours.
    if (writable && binHeaderEditable(row, all)) flags |= Qt::ItemIsEditable;
    value->setFlags(flags);
    QColor ink = black;
    switch (edit_.valueTone(row, all)) {
      case BinCellTone::Grey: ink = grey; break;
      case BinCellTone::Error: ink = red; break;
      case BinCellTone::Changed: ink = blue; break;
      case BinCellTone::Plain: break;
    }
    value->setForeground(ink);
    const bool alarm = edit_.descriptionAlarm(row, all);
    for (int c = 1; c < 3; ++c) {
      // An alarm turns both the description and the bytes cell red; an empty brush brings back the
      // default background once the alarm is over.
      grid_->item(row, c)->setBackground(alarm ? QBrush(red) : QBrush());
    }
  }
  filling_ = false;
}

}  // namespace lumbra
