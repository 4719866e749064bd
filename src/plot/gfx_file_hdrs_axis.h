#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "expr/expr_eval.h"
#include "plot/gfx_seis_obj.h"
#include "util/bit_array.h"
#include "util/int_array.h"

namespace lumbra {

class SeisHdrDescr;

// Rows of trace-header values (shot points, CDP numbers ...) in a band above or below the traces
// (left or right of them when transposed), each value centred on its trace with a tick towards the
// traces. Each row names a field of the file's header catalogue and marks the traces that may
// carry a label; Rebuild picks the marked traces that are far enough apart for their labels.
class GfxFileHdrsAxis : public GfxSeisObj {
 public:
  static constexpr int kMaxRows = 200;

  struct HeaderRow {
    int id = 0;           // field index in the file's header catalogue
    ExprEval expression;  // the field's expression; empty for a plain header
    bool hasExpression = false;
    bitArray marks;      // by file trace index: traces that may carry a label
    intArray positions;  // display indices that carry a label, increasing
  };

  GfxFileHdrsAxis();
  ~GfxFileHdrsAxis() override;

  // Start time 0, end time, sample count and trace count from the file.
  void SetFile(SeisFile* file) override;
  // The band: (font size + 1) mm per row.
  double TimeExtent() const override;
  double TraceExtent() const override;  // as the trace panel
  PixelRect WindowRect(double t0, double t1, double k0, double k1) const override;
  // Chooses the label positions of every row.
  void Rebuild() override;
  void Draw(Gfx& canvas) override;

  // Rows 0 ... count - 1 (at most kMaxRows) get the header ids, copies of the marks and the
  // expression of each header in the file's catalogue; then Rebuild. Raises the catalogue's index
  // error for an id it does not hold, leaving the rows as they were. Without a file the rows keep
  // only their ids and marks (nothing is labelled until a file is set and SetHeaders is called).
  void SetHeaders(int count, const int* ids, const bitArray* marks);
  // Every row's marks and positions are reset and the row count becomes 0.
  void Clear();
  // The value labelling display index j in row i.
  double HeaderValue(int64_t j, int i);

  // 0: above the traces (left of them when transposed); 1: below them (right when transposed).
  void SetSide(int32_t side) { side_ = side; }
  int32_t Side() const { return side_; }
  int RowCount() const { return rowCount_; }
  const HeaderRow& Row(int i) const { return rows_.at(static_cast<size_t>(i)); }
  double StartTime() const { return startTime_; }
  double EndTime() const { return endTime_; }
  int64_t TraceCount() const { return traceCount_; }
  int32_t SampleCount() const { return sampleCount_; }

 private:
  int32_t side_ = 0;
  double startTime_ = 0;
  double endTime_ = 0;
  int32_t sampleCount_ = 0;
  int64_t traceCount_ = 0;
  std::vector<HeaderRow> rows_;
  int rowCount_ = 0;
  // The catalogue the rows' expressions name (the file's at SetHeaders), held while they live.
  std::shared_ptr<SeisHdrDescr> catalogue_;
};

}  // namespace lumbra
