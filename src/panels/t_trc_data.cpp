/*
 * Reads the current trace's record, decodes its samples and lists them in a read-only grid.
 * ShowTrace takes the file and the trace number from the context, reads into record_ and hands the
 * decoded samples, delay and interval to the model. The model keeps the numbers and makes the text
 * when the view asks for a cell. SelectSample relies on the delay of the trace last shown.
 */
#include "panels/t_trc_data.h"

#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

#include "data/seis_file.h"
#include "data/trace_dump.h"

namespace lumbra {

// With no samples one row is still reported, for which data() gives blank text; SampleCount()
// gives the real number.
int TraceDataModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return std::max(1, static_cast<int>(samples_.size()));
}

int TraceDataModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant TraceDataModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)) return {};
  const int j = index.row();
  if (j < 0 || j >= static_cast<int>(samples_.size())) return QString();
  switch (index.column()) {
    case 0: return QString::number(j);
    case 1: return QString::fromStdString(sampleTimeText(j, delay_, interval_));
    case 2: return QString::fromStdString(sampleValueText(samples_[static_cast<size_t>(j)]));
    default: return {};
  }
}

QVariant TraceDataModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const char* const titles[3] = {"Index", "Time (ms)", "Sample"};
  return section >= 0 && section < 3 ? QString::fromLatin1(titles[section]) : QVariant();
}

// The fields change between the begin and end of the reset, so the view drops its old indexes and
// asks for the row count and cells anew.
void TraceDataModel::SetTrace(std::vector<float> samples, int delay, double interval) {
  beginResetModel();
  samples_ = std::move(samples);
  delay_ = delay;
  interval_ = interval;
  endResetModel();
}

void TraceDataModel::ClearTrace() {
  beginResetModel();
  samples_.clear();
  samples_.shrink_to_fit();
  delay_ = 0;
  endResetModel();
}

TTrcData::TTrcData(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TrcData"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  model_ = new TraceDataModel(this);
  grid_ = new QTableView(this);
  grid_->setObjectName(QStringLiteral("Grid"));
  grid_->setAccessibleName(QStringLiteral("Trace samples"));
  grid_->setModel(model_);
  grid_->verticalHeader()->setVisible(false);
  grid_->verticalHeader()->setDefaultSectionSize(18);
  // Every row has the same height: no row is measured, whatever the number of samples.
  grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setColumnWidth(0, 80);
  grid_->setColumnWidth(1, 80);
  grid_->setColumnWidth(2, 100);
  grid_->horizontalHeader()->setStretchLastSection(true);
  QFont mono = grid_->font();
  mono.setFamily(QStringLiteral("Monospace"));
  mono.setStyleHint(QFont::Monospace);
  grid_->setFont(mono);
  column->addWidget(grid_);
}

void TTrcData::ShowTrace() {
  SeisFile* file = ctx_.File();
  const int n = ctx_.CurrentTrace();
  if (!file || n < 1) return;
  const int count = file->sampleCount(false);
  const double dt = file->sampleInterval();
  // The buffer fits the larger of the two record sizes and starts zeroed.
  record_.assign(static_cast<size_t>(std::max<int64_t>(file->recordSize(), file->headerRecordSize())), 0);
  // The trace number counts from 1, the file's index from 0. After a failed read the buffer is
  // zeroed again, so no half-read bytes are decoded.
  if (!file->readTrace(file->fileTraceIndex(n - 1), record_.data()))
    std::fill(record_.begin(), record_.end(), 0);
  const int delay = traceDelaySamples(*file, record_.data());
  std::vector<float> samples(static_cast<size_t>(std::max(0, count)));
  for (int j = 0; j < count; ++j) samples[static_cast<size_t>(j)] = file->decodeSample(j, record_.data());
  model_->SetTrace(std::move(samples), delay, dt);
}

void TTrcData::SelectSample(int j) {
  // With a delay of 100, sample 103 is row 3; sample 99 gives -1 and leaves the selection as it
  // was.
  const int row = j - model_->Delay();
  if (row < 0 || row >= model_->SampleCount()) return;
  grid_->selectRow(row);
}

void TTrcData::ClearTrace() {
  model_->ClearTrace();
  record_.clear();
  record_.shrink_to_fit();
  // The emptied model still reports one row, so row 0 can be selected.
  grid_->selectRow(0);
}

}  // namespace lumbra
