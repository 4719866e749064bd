/*
 * Draws a band of trace header values along a seismic section, one row per chosen header, with
 * ticks and numbers at traces far enough apart for the numbers to fit. SetHeaders prepares the
 * rows and calls Rebuild, which stores the display indices to be labelled in ascending order. Draw
 * finds the visible part of those lists by binary search and gets the numbers from HeaderValue.
 * The stored positions depend on the file, the scales and the font size, so Rebuild must run again
 * when these change; SetFile does not call it.
 */
#include "plot/gfx_file_hdrs_axis.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

#include "data/seis_file.h"
#include "graphics/gfx.h"
#include "headers/seis_hdr_descr.h"
#include "codec/header_field.h"
#include "util/text_util.h"

namespace lumbra {

GfxFileHdrsAxis::GfxFileHdrsAxis() = default;
GfxFileHdrsAxis::~GfxFileHdrsAxis() = default;

void GfxFileHdrsAxis::SetFile(SeisFile* file) {
  // The pointer is kept and used by Rebuild, HeaderValue and Draw, so the file must stay alive
  // until another one or null is set.
  file_ = file;
  startTime_ = 0.0;
  sampleCount_ = file ? file->sampleCount(true) : 0;
  endTime_ = file ? sampleCount_ * file->sampleInterval() : 0.0;
  traceCount_ = file ? file->displayCount() : 0;
}

double GfxFileHdrsAxis::TimeExtent() const {
  // A row is as high as the font plus 1 mm. With a 3 mm font, 4 pixels per mm and 2 rows the band
  // is 32 pixels.
  return (fontSize_ + 1) * (Transposed() ? ppmX_ : ppmY_) * rowCount_;
}

double GfxFileHdrsAxis::TraceExtent() const { return PanelTraceExtent(traceCount_); }

PixelRect GfxFileHdrsAxis::WindowRect(double t0, double t1, double k0, double k1) const {
  const PixelPoint a = DataToPixel(0, k0);
  const PixelPoint b = DataToPixel(0, k1);
  // The band is returned at its full height; t0 and t1 have no influence.
  const int32_t band = TruncToInt32(TimeExtent());
  const int64_t traceExtent = TruncToInt64(TraceExtent());
  if (!Transposed()) {
    // A reversed axis mirrors the start within the trace extent: pixel 100 of 1000 becomes 900.
    // The 1 added to the width counts both end pixels, so 10 to 19 is 10 wide.
    int64_t x = a.x;
    if (TraceReversed()) x = traceExtent - x;
    return PixelRect{ClampToInt32(x), 0, ClampToInt32(std::llabs(int64_t{b.x} - a.x) + 1), band};
  }
  int64_t y = a.y;
  if (TraceReversed()) y = traceExtent - y;
  return PixelRect{0, ClampToInt32(y), band, ClampToInt32(std::llabs(int64_t{b.y} - a.y) + 1)};
}

void GfxFileHdrsAxis::SetHeaders(int count, const int* ids, const bitArray* marks) {
  count = std::clamp(count, 0, kMaxRows);
  // Build the rows apart, so that a bad id leaves the axis as it was.
  std::vector<HeaderRow> rows(static_cast<size_t>(count));
  std::shared_ptr<SeisHdrDescr> catalogue = file_ ? file_->sharedHdrDescr() : nullptr;
  for (int i = 0; i < count; ++i) {
    HeaderRow& row = rows[static_cast<size_t>(i)];
    row.id = ids[i];
    if (marks) row.marks = marks[i];
    // Without a file a row keeps its id and marks but gets no expression.
    if (!catalogue) continue;
    const std::string text = catalogue->expressionText(row.id);
    row.expression.setHeaderNames(catalogue.get());
    row.expression.setExp(text);
    row.hasExpression = !text.empty();
  }
  // The expressions were given a bare pointer to this catalogue; sharing its ownership keeps it
  // alive even if the file takes another one.
  catalogue_ = std::move(catalogue);
  rows_ = std::move(rows);
  rowCount_ = count;
  Rebuild();
}

void GfxFileHdrsAxis::Clear() {
  for (HeaderRow& row : rows_) {
    row.marks.Reset(0);
    row.marks.Fill(0);
    row.positions.Clear();
  }
  // The rows stay allocated; the zero count is what makes Rebuild and Draw return at once.
  rowCount_ = 0;
}

void GfxFileHdrsAxis::Rebuild() {
  if (rowCount_ <= 0) return;
  const double ppm = Transposed() ? ppmY_ : ppmX_;  // along the traces
  double d = fontSize_ * TextAspect("12345678");
  // Text narrower than a pixel still reserves one pixel, so d does not drop to nothing.
  if (TruncToInt64(d * ppm) == 0) d = 1 / ppm;
  const double length = TraceExtent() / ppm;
  const double scale = pixPerTrace_ / ppm;  // millimetres per trace
  // Positions are stored as int, which limits the indices that can be labelled.
  const int64_t count = std::min<int64_t>(file_ ? traceCount_ : 0, INT_MAX);
  for (int i = 0; i < rowCount_; ++i) {
    HeaderRow& row = rows_[static_cast<size_t>(i)];
    row.positions.Clear();
    bool any = false;
    double last = 0;
    for (int64_t j = 0; j < count; ++j) {
      const double p = (static_cast<double>(j) + 1 - traceOrigin_) * scale;
      if (scale > 0 && p + d / 2 >= length) break;  // every later trace lies beyond the end
      const int64_t f = file_->fileTraceIndex(j);
      // Marks are indexed by the trace's place in the file, not by its display index j.
      if (f < 0 || f > INT_MAX || !row.marks[static_cast<int>(f)]) continue;
      // A label must be more than d from the previous one and fit wholly inside the axis. With d
      // 20, scale 5 and origin 0, trace index 1 (p 10) touches the start and is refused, and index
      // 2 (p 15) is the first one kept.
      if (!((!any || p - last > d) && p - d / 2 > 0 && p + d / 2 < length)) continue;
      row.positions.Add(static_cast<int>(j));
      last = p;
      any = true;
      if (scale > 0) {
        // Skip the traces that cannot be a label distance beyond this one.
        int64_t next = TruncToInt64(std::floor((last + d) / scale + traceOrigin_ - 1));
        next = std::min(next, count);
        while (next > j + 1 && (static_cast<double>(next) + 1 - traceOrigin_) * scale - last > d) --next;
        // The loop's own increment brings j to next. In the example above next is 6, whose
        // distance is exactly 20 and so too small; index 7 at p 40 gets the next label.
        if (next > j + 1) j = next - 1;
      }
    }
  }
}

double GfxFileHdrsAxis::HeaderValue(int64_t j, int i) {
  // The one-based display number is the fallback wherever no header value can be obtained.
  if (i < 0 || i >= rowCount_ || !file_) return static_cast<double>(j + 1);
  HeaderRow& row = rows_[static_cast<size_t>(i)];
  SeisHdrDescr& catalogue = file_->hdrDescr();
  // The catalogue may have been replaced since SetHeaders.
  if (row.id < 0 || row.id >= catalogue.fieldCount()) return static_cast<double>(j + 1);
  const int type = catalogue.typeCode(row.id);
  if (type == 0 && !row.hasExpression) return static_cast<double>(file_->fileTraceIndex(j) + 1);
  const uint8_t* header = file_->traceHeaderDir(j, false);
  if (!header) return static_cast<double>(j + 1);
  if (!row.hasExpression)
    return readField(type, header, catalogue.position(row.id), catalogue.headerLength(),
                     file_->isBigEndian());
  // The expression is shared by all traces of the row, so header, trace number and count must be
  // set before Eval.
  row.expression.setHdr(header, catalogue.headerLength(), file_->isBigEndian());
  row.expression.setTraceNumber(file_->fileTraceIndex(j) + 1);
  row.expression.setTraceCount(file_->traceCount());
  return row.expression.Eval();
}

void GfxFileHdrsAxis::Draw(Gfx& canvas) {
  if (!file_ || rowCount_ <= 0 || traceCount_ <= 0 || !canvas.HasPixels()) return;
  const bool tr = Transposed();
  canvas.SetFont(MakeFont(tr ? 900 : 0));
  const double ppmAcross = tr ? ppmX_ : ppmY_;  // across the band
  const double ppmAlong = tr ? ppmY_ : ppmX_;   // along the traces
  const int64_t pitch = TruncToInt64((fontSize_ + 1) * ppmAcross);
  const int64_t labelWidth = TruncToInt64(fontSize_ * TextAspect("123456789") * ppmAlong);
  // When the text would be under 2 pixels in either direction, ticks are drawn without numbers.
  const bool labels = labelWidth >= 2 && pitch >= 2;
  const double band = TimeExtent();
  if ((tr ? TraceExtent() : band) < 2) return;

  // Visible display indices from the viewport's first and last pixel along the traces.
  double c0, c1;
  if (!tr) {
    c0 = PixelToData(canvas.OriginX(), 0).trace;
    c1 = PixelToData(int64_t{canvas.OriginX()} + canvas.Width() - 1, 0).trace;
  } else {
    c0 = PixelToData(0, canvas.OriginY()).trace;
    c1 = PixelToData(0, int64_t{canvas.OriginY()} + canvas.Height() - 1).trace;
  }
  int64_t jLo = TruncToInt64(c0), jHi = TruncToInt64(c1);
  // The first pixel may map to the higher trace, but the search below needs jLo to be the smaller
  // index.
  if (jLo > jHi) std::swap(jLo, jHi);
  // The test for traceCount_ at the top keeps the upper bound from falling below 0.
  jLo = std::clamp<int64_t>(jLo, 0, traceCount_ - 1);
  jHi = std::clamp<int64_t>(jHi, 0, traceCount_ - 1);

  const int32_t tickThickness = tr ? ThicknessY() : ThicknessX();
  const double edge = side_ == 0 ? band : 0;  // the band edge facing the traces
  const int rows = rowCount_;
  for (int i = 0; i < rows; ++i) {
    const intArray& list = rows_[static_cast<size_t>(i)].positions;
    const int* begin = list.Data();
    const int* end = begin + list.Count();
    // In both cases row 0 lies farthest from the traces. With 2 rows, pitch 16, band 32 and 4
    // pixels per mm, side 0 puts the rows at -2 and 14, the other side at 22 and 6.
    const double cell = side_ == 0 ? band + static_cast<double>(pitch) * (i - rows) - 0.5 * ppmAcross
                                   : static_cast<double>(pitch) * (rows - 1 - i) + 1.5 * ppmAcross;
    const int32_t cell32 = TruncToInt32(cell);
    // lower_bound relies on the ascending order in which Rebuild adds positions.
    for (const int* it = std::lower_bound(begin, end, jLo); it != end && *it <= jHi; ++it) {
      const int64_t j = *it;
      // j counts from 0, trace coordinates from 1.
      const PixelPoint at = DataToPixel(0, static_cast<double>(j) + 1);
      if (!tr) {
        canvas.DrawVLine(at.x, TruncToInt32(edge), ClampToInt32(int64_t{cell32} + pitch), tickThickness,
                         kAxisIndex);
      } else {
        canvas.DrawHLine(at.y, TruncToInt32(edge), ClampToInt32(int64_t{cell32} + pitch), tickThickness,
                         kAxisIndex);
      }
      if (!labels) continue;
      const std::string text = formatText("%.15g", HeaderValue(j, i));
      // The measured width centres the number on its tick. Transposed text runs along y, so half
      // the width is added there instead of being taken from x.
      const int64_t w = canvas.GetTextWidth(text);
      if (!tr)
        canvas.DrawText(ClampToInt32(at.x - w / 2), cell32, text);
      else
        canvas.DrawText(cell32, ClampToInt32(at.y + w / 2), text);
    }
  }
}

}  // namespace lumbra
