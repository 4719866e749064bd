#pragma once

#include <QAbstractTableModel>
#include <QWidget>
#include <vector>

#include "panels/header_panel_context.h"

class QTableView;

namespace lumbra {

// The rows of the trace data grid: index, time and sample value, formatted when shown, so that a
// trace of any length is listed at once.
class TraceDataModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  using QAbstractTableModel::QAbstractTableModel;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // A trace's samples with its delay (in samples) and interval (seconds); no samples leaves one
  // empty row.
  void SetTrace(std::vector<float> samples, int delay, double interval);
  void ClearTrace();
  int Delay() const { return delay_; }
  int SampleCount() const { return static_cast<int>(samples_.size()); }

 private:
  std::vector<float> samples_;
  int delay_ = 0;
  double interval_ = 0;
};

// The trace data panel: the samples of the current trace with index, time (ms) and value.
class TTrcData : public QWidget {
  Q_OBJECT

 public:
  explicit TTrcData(QWidget* parent = nullptr);
  void SetContext(HeaderPanelContext context) { ctx_ = std::move(context); }

  // Fills the grid from the current trace's record, read from the file.
  void ShowTrace();
  // Selects the row of sample j (j counts the delay), when it lies in the list.
  void SelectSample(int j);
  // One empty row, selected; the trace is released.
  void ClearTrace();

  QTableView* Grid() const { return grid_; }
  TraceDataModel* Model() const { return model_; }

 private:
  HeaderPanelContext ctx_;
  QTableView* grid_ = nullptr;
  TraceDataModel* model_ = nullptr;
  std::vector<uint8_t> record_;
};

}  // namespace lumbra
