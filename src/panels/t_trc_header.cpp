/*
 * Shows the header of one trace in two grids: the fields of a catalogue, and the raw bytes as
 * integers from a chosen first byte. Rebuild lays out the rows, labels and widths with blank value
 * cells, and ShowValues then fills the values in, so a change of trace needs just ShowValues while
 * a change of file or catalogue needs Rebuild. Both size the dump from HeaderLength and the two
 * combo boxes. The rebuilding_ flag keeps the combo boxes' own signals from starting a rebuild
 * while their items are replaced.
 */
#include "panels/t_trc_header.h"

#include <algorithm>
#include <vector>

#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "data/seis_file.h"
#include "data/trace_dump.h"
#include "headers/seis_hdr_descr.h"

namespace lumbra {

namespace {

// The grid starts with no rows; Rebuild adds them. The parent owns it.
QTableWidget* makeGrid(QWidget* parent, const char* name, const QString& accessible,
                       const QStringList& titles) {
  auto* g = new QTableWidget(0, static_cast<int>(titles.size()), parent);
  g->setObjectName(QString::fromLatin1(name));
  g->setAccessibleName(accessible);
  g->setHorizontalHeaderLabels(titles);
  g->verticalHeader()->setVisible(false);
  g->verticalHeader()->setDefaultSectionSize(18);
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->horizontalHeader()->setStretchLastSection(true);
  return g;
}

// The flags leave out editing; the table owns the item once it is set.
QTableWidgetItem* cell(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return item;
}

}  // namespace

TTrcHeader::TTrcHeader(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TrcHeader"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  pages_ = new QTabWidget(this);
  pages_->setObjectName(QStringLiteral("PageControl1"));
  column->addWidget(pages_);

  auto* items = new QWidget(pages_);
  items->setObjectName(QStringLiteral("ItemsTab"));
  auto* itemsLayout = new QVBoxLayout(items);
  itemsLayout->setContentsMargins(0, 0, 0, 0);
  grid_ = makeGrid(items, "Grid", QStringLiteral("Trace header items"),
                   {QStringLiteral("Value"), QStringLiteral("Description"), QStringLiteral("Bytes")});
  grid_->setColumnWidth(0, 80);
  itemsLayout->addWidget(grid_);
  pages_->addTab(items, QStringLiteral("&Items"));

  auto* dump = new QWidget(pages_);
  dump->setObjectName(QStringLiteral("DumpTab"));
  auto* dumpLayout = new QVBoxLayout(dump);
  dumpLayout->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QWidget(dump);
  bar->setObjectName(QStringLiteral("DumpBar"));
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(4, 2, 4, 2);
  fmtCb_ = new QComboBox(bar);
  fmtCb_->setObjectName(QStringLiteral("FmtCb"));
  fmtCb_->setAccessibleName(QStringLiteral("Format"));
  fmtCb_->addItems({QStringLiteral("Integer 2"), QStringLiteral("Integer 4")});
  // Index 1 is "Integer 4", which Width() reads as 4 bytes.
  fmtCb_->setCurrentIndex(1);
  posCb_ = new QComboBox(bar);
  posCb_->setObjectName(QStringLiteral("PosCb"));
  posCb_->setAccessibleName(QStringLiteral("1st byte"));
  posCb_->setMaxVisibleItems(20);
  auto* fmtLabel = new QLabel(QStringLiteral("&Format"), bar);
  fmtLabel->setBuddy(fmtCb_);
  auto* posLabel = new QLabel(QStringLiteral("&1st byte"), bar);
  posLabel->setBuddy(posCb_);
  barRow->addWidget(fmtLabel);
  barRow->addWidget(fmtCb_);
  barRow->addSpacing(8);
  barRow->addWidget(posLabel);
  barRow->addWidget(posCb_);
  barRow->addStretch(1);
  dumpLayout->addWidget(bar);
  dumpGrid_ = makeGrid(dump, "DumpGrid", QStringLiteral("Trace header dump"),
                       {QStringLiteral("Bytes"), QStringLiteral("Value")});
  dumpGrid_->setColumnWidth(0, 70);
  dumpGrid_->setColumnWidth(1, 150);
  dumpLayout->addWidget(dumpGrid_);
  pages_->addTab(dump, QStringLiteral("&Dump"));

  // The positions are filled before the signals are connected, so the panel is laid out once, by
  // the Rebuild at the end.
  FillPositions();
  posCb_->setCurrentIndex(0);
  // A new width changes how many first bytes fit, so the positions are refilled before the grids
  // are laid out.
  connect(fmtCb_, &QComboBox::currentIndexChanged, this, [this] {
    if (rebuilding_) return;
    FillPositions();
    Rebuild();
  });
  connect(posCb_, &QComboBox::currentIndexChanged, this, [this] {
    if (!rebuilding_) Rebuild();
  });
  Rebuild();
}

int TTrcHeader::Width() const { return fmtCb_->currentIndex() == 0 ? 2 : 4; }
int TTrcHeader::FirstByte() const { return posCb_->currentIndex() + 1; }
// The context's own catalogue goes before the one of the file; with neither, the shared empty
// catalogue gives a grid without rows.
const SeisHdrDescr& TTrcHeader::Catalogue() const {
  const SeisHdrDescr* c = ctx_.catalogue ? ctx_.catalogue() : nullptr;
  if (!c && ctx_.File()) c = &ctx_.File()->hdrDescr();
  return c ? *c : SeisHdrDescr::none();
}

int TTrcHeader::HeaderLength() const {
  // The dump reaches over the trace header extensions of a file that has them.
  const SeisFile* file = ctx_.File();
  // With a catalogue length of 240 and samples starting at byte 480 of the record, the dump covers
  // 480 bytes; without an open file it covers 240.
  const int catalogue = Catalogue().headerLength();
  return file && file->isOpen() ? std::max(catalogue, file->sampleOffset()) : catalogue;
}

// For 240 bytes the list runs to 239 at width 2 and to 237 at width 4, so a chosen 239 becomes 237
// when the width grows, while a chosen 100 stays.
void TTrcHeader::FillPositions() {
  const int n = dumpPositionCount(HeaderLength(), Width());
  const int old = posCb_->count() > 0 ? FirstByte() : 1;
  // Clearing, filling and selecting emit index changes; the flag makes the connected handlers
  // ignore them.
  rebuilding_ = true;
  posCb_->clear();
  for (int i = 1; i <= n; ++i) posCb_->addItem(QString::number(i));
  posCb_->setCurrentIndex(std::max(0, std::min(old, n) - 1));
  rebuilding_ = false;
}

void TTrcHeader::Rebuild() {
  // The header length may have changed with the file since the positions were filled.
  if (posCb_->count() != dumpPositionCount(HeaderLength(), Width())) FillPositions();
  const SeisHdrDescr& descr = Catalogue();
  // Going through zero rows deletes the old items, so no value or font of the previous layout is
  // left.
  grid_->setRowCount(0);
  grid_->setRowCount(descr.fieldCount());
  // Byte ranges and values line up in a fixed-pitch font.
  QFont mono = grid_->font();
  mono.setFamily(QStringLiteral("Monospace"));
  mono.setStyleHint(QFont::Monospace);
  const QFontMetrics fm(grid_->font());
  const QFontMetrics monoFm(mono);
  // The widest text of each column, measured in the font it is drawn with, sets the column's
  // width, plus 12 pixels.
  int descWidth = 0, bytesWidth = 0;
  for (int i = 0; i < descr.fieldCount(); ++i) {
    const QString desc = QString::fromStdString(descr.description(i));
    const QString bytes = QString::fromStdString(traceFieldBytesText(descr.typeCode(i), descr.position(i)));
    grid_->setItem(i, 0, cell(QString()));
    grid_->setItem(i, 1, cell(desc));
    grid_->setItem(i, 2, cell(bytes));
    grid_->item(i, 2)->setFont(mono);
    descWidth = std::max(descWidth, fm.horizontalAdvance(desc));
    bytesWidth = std::max(bytesWidth, monoFm.horizontalAdvance(bytes));
  }
  grid_->setColumnWidth(1, descWidth + 12);
  grid_->setColumnWidth(2, bytesWidth + 12);

  const int b = FirstByte(), w = Width();
  const int rows = dumpRowCount(HeaderLength(), b, w);
  dumpGrid_->setRowCount(0);
  dumpGrid_->setRowCount(rows);
  for (int r = 0; r < rows; ++r) {
    dumpGrid_->setItem(r, 0, cell(QString::fromStdString(dumpBytesText(b, w, r))));
    dumpGrid_->item(r, 0)->setFont(mono);
    dumpGrid_->setItem(r, 1, cell(QString()));
  }
  // The value cells were made blank above; the current trace's values go in last, when the rows
  // they need exist.
  ShowValues(false);
}

// Without a file, or with a negative trace number, the cells stay as they are. Trace number 0 or a
// header that cannot be read blanks them.
void TTrcHeader::ShowValues(bool recovery) {
  SeisFile* file = ctx_.File();
  if (!file) return;
  const uint8_t* header = nullptr;
  int64_t k = 0;
  if (recovery) {
    // Zeroed first, so nothing of an earlier read remains in the buffer.
    recoveryHeader_.fill(0);
    if (file->readTraceHeader(0, recoveryHeader_.data())) header = recoveryHeader_.data();
  } else {
    const int n = ctx_.CurrentTrace();
    if (n < 0) return;
    if (n >= 1) {
      header = file->traceHeader(n - 1);
      // The position of the trace in the file, which can differ from its number in the shown
      // order; it also goes to the field decoder and the extension read.
      k = file->fileTraceIndex(n - 1);
    }
  }
  if (!header) {
    ClearValues();
    return;
  }
  const SeisHdrDescr& descr = Catalogue();
  // The grid may have been built from another catalogue, so the loop stops at the shorter of the
  // two.
  const int count = std::min(descr.fieldCount(), grid_->rowCount());
  for (int i = 0; i < count; ++i)
    grid_->item(i, 0)->setText(
        QString::fromStdString(traceFieldValueText(file->headerValueOf(k, i, header))));
  const int b = FirstByte(), w = Width();
  // With header extensions the dump shows their bytes too, read from the file.
  std::vector<uint8_t> extended;
  // The dump must not read past the header bytes held for a trace, even when the catalogue is
  // longer.
  int length = std::min(HeaderLength(), file->headerRecordSize());
  if (!recovery && file->sampleOffset() > file->headerRecordSize()) {
    // The pointer is moved to this vector's bytes, so the vector has to live until the dump loop
    // ends. If nothing could be read, the plain header is dumped.
    extended = traceHeaderBytes(*file, k);
    if (!extended.empty()) {
      header = extended.data();
      length = std::min(HeaderLength(), static_cast<int>(extended.size()));
    }
  }
  const int rows = std::min(dumpGrid_->rowCount(), dumpRowCount(length, b, w));
  for (int r = 0; r < rows; ++r)
    dumpGrid_->item(r, 1)->setText(QString::number(dumpValue(header, b, w, r, file->isBigEndian())));
}

// Rebuild gives each row its items, so they can be used here without a check. Values are in column
// 0 of the field grid but in column 1 of the dump.
void TTrcHeader::ClearValues() {
  for (int i = 0; i < grid_->rowCount(); ++i) grid_->item(i, 0)->setText(QString());
  for (int r = 0; r < dumpGrid_->rowCount(); ++r) dumpGrid_->item(r, 1)->setText(QString());
}

}  // namespace lumbra
