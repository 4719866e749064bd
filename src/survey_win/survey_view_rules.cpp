/*
 * Turns grids, trace headers and amplitudes into the numbers that maps and graphs draw, and turns
 * pixels back into cells and traces. Values per cell come out inline-major, and finiteRange with
 * colourIndex then gives them colours. NaN stands for "no value" throughout: the readers fill with
 * it in advance, and the range, colour, histogram and point functions pass over it. The layout
 * functions pair up with the picking ones, fitMapLayout with cellAt and pixelOfTrace with
 * traceAtPixel, so both sides must get the same geometry.
 */
#include "survey_win/survey_view_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "codec/header_field.h"
#include "data/header_records.h"
#include "data/seis_file.h"
#include "graphics/gfx.h"
#include "graphics/trace_rows.h"
#include "survey/percent_steps.h"

namespace lumbra {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

std::vector<double> cellFolds(const SurveyGrid& grid) {
  std::vector<double> out;
  if (!grid.valid()) return out;
  const SurveyAxis& il = grid.inlineAxis();
  const SurveyAxis& xl = grid.crosslineAxis();
  out.reserve(static_cast<size_t>(grid.cellCount()));
  for (int64_t i = 0; i < il.count; ++i)
    for (int64_t j = 0; j < xl.count; ++j) out.push_back(grid.cellFold(i, j));
  return out;
}

// NaN in a cell means no value has arrived yet, so the first one replaces it and later ones are
// combined with it. For a mean the cell holds the running sum: values 2 and 4 make it 2, then 6,
// and the count of 2 gives 3 at the end.
std::vector<double> cellStatistics(const SurveyGrid& grid, const std::vector<int32_t>& inlines,
                                   const std::vector<int32_t>& crosslines, const std::vector<double>& values,
                                   CellStatistic statistic) {
  if (!grid.valid()) return {};
  const SurveyAxis& il = grid.inlineAxis();
  const SurveyAxis& xl = grid.crosslineAxis();
  const size_t cells = static_cast<size_t>(grid.cellCount());
  std::vector<double> out(cells, kNaN);
  std::vector<int64_t> counts(statistic == CellStatistic::Mean ? cells : 0, 0);
  // The lists run in parallel, one entry per trace; the shortest sets the end so that no index
  // leaves a list.
  const size_t n = std::min({inlines.size(), crosslines.size(), values.size()});
  for (size_t k = 0; k < n; ++k) {
    const int64_t i = il.indexOf(inlines[k]);
    const int64_t j = xl.indexOf(crosslines[k]);
    const double v = values[k];
    // A single NaN added to a mean's sum would spoil the whole cell.
    if (i < 0 || j < 0 || std::isnan(v)) continue;
    double& cell = out[static_cast<size_t>(i * xl.count + j)];
    switch (statistic) {
      case CellStatistic::Minimum: cell = std::isnan(cell) ? v : std::min(cell, v); break;
      case CellStatistic::Maximum: cell = std::isnan(cell) ? v : std::max(cell, v); break;
      case CellStatistic::Mean:
        cell = std::isnan(cell) ? v : cell + v;
        ++counts[static_cast<size_t>(i * xl.count + j)];
        break;
    }
  }
  // Division has to wait until every trace is added; cells with a count of 0 keep their NaN.
  if (statistic == CellStatistic::Mean)
    for (size_t c = 0; c < cells; ++c)
      if (counts[c] > 0) out[c] /= static_cast<double>(counts[c]);
  return out;
}

std::optional<ValueRange> finiteRange(const std::vector<double>& values) {
  std::optional<ValueRange> r;
  for (const double v : values) {
    if (!std::isfinite(v)) continue;
    if (!r)
      r = ValueRange{v, v};
    else {
      r->lo = std::min(r->lo, v);
      r->hi = std::max(r->hi, v);
    }
  }
  return r;
}

// The range is cut into n equal parts. With 0 to 10 and n = 5, the value 4 gives floor(0.4 * 5) =
// 2, while 10 gives 5, which the clamp brings back to 4, the last colour.
int colourIndex(double v, const ValueRange& range, int n) {
  if (!std::isfinite(v) || n <= 0) return -1;
  // Written as a negation so that equal, reversed and NaN bounds all end here, before the division
  // by their difference.
  if (!(range.hi > range.lo)) return n / 2;
  const double t = (v - range.lo) / (range.hi - range.lo);
  const double c = std::floor(t * n);
  // Clamping while still a double keeps a value far outside the range from overflowing the int.
  return static_cast<int>(std::clamp(c, 0.0, static_cast<double>(n - 1)));
}

std::vector<int64_t> axisLabelValues(const SurveyAxis& axis, double pixels, double minSpacing) {
  std::vector<int64_t> out;
  if (axis.count <= 0 || !(pixels > 0)) return out;
  const double perCell = pixels / static_cast<double>(axis.count);
  // The smallest k of 1, 2, 5, 10, ... whose labels are far enough apart.
  int64_t k = 1;
  // Tries 1, 2, 5, then 10, 20, 50 and so on. With 100 cells over 500 pixels a cell takes 5, so a
  // spacing of 40 passes over 1, 2 and 5 (25 pixels) and settles on 10 (50 pixels).
  for (int64_t decade = 1; decade < (int64_t{1} << 40); decade *= 10) {
    bool found = false;
    for (const int64_t m : {1, 2, 5}) {
      if (perCell * static_cast<double>(m * decade) >= minSpacing) {
        k = m * decade;
        found = true;
        break;
      }
    }
    if (found) break;
  }
  // Labels on the values that are multiples of k steps of the axis, counting from value 0 when
  // the lattice passes through it, so that 1, 11, 21 become 10, 20, 30 on an axis of step 1.
  const int64_t stride = k * axis.step;
  int64_t start = axis.first;
  // The remainder in C++ takes the sign of the dividend; adding the stride brings it into 0 to
  // stride - 1 for a negative first value too. First -3 with stride 10 gives 7, and the labels
  // start at 0.
  const int64_t rem = ((axis.first % stride) + stride) % stride;
  // An axis from 1001 in steps of 2 never meets a multiple of 10: the remainder 1 is not a whole
  // number of steps, so labels stay on 1001, 1011 and so on, which are real axis values.
  if (rem != 0 && rem % axis.step == 0) start = axis.first + (stride - rem);
  for (int64_t v = start; v <= axis.last; v += stride) out.push_back(v);
  // Rounding up can pass the end of a short axis: 1 to 3 with stride 10 would start at 10. The
  // first value then stands alone.
  if (out.empty()) out.push_back(axis.first);
  return out;
}

std::vector<double> niceTicks(double lo, double hi, double pixels, double minSpacing) {
  std::vector<double> out;
  if (!(hi >= lo) || !(pixels > 0) || !std::isfinite(lo) || !std::isfinite(hi)) return out;
  if (hi == lo) return {lo};
  const double wanted = (hi - lo) * minSpacing / pixels;  // the smallest step that keeps the spacing
  // The power of ten at or below the wanted step. For 0 to 100 over 500 pixels with spacing 60,
  // wanted is 12 and p is 10; 1 * 10 is too small, so the step becomes 20.
  double p = std::pow(10.0, std::floor(std::log10(wanted)));
  double step = p;
  for (const double m : {1.0, 2.0, 5.0, 10.0})
    if (m * p >= wanted * (1 - 1e-9)) {
      step = m * p;
      break;
    }
  // Each tick as a whole multiple of the step, so that no sum drifts.
  const double first = std::ceil(lo / step - 1e-9);
  // The small slack keeps a tick that falls on hi despite rounding, and the size limit bounds the
  // loop. Zero is written out because ceil can return negative zero, which could be printed as
  // "-0".
  for (double m = first; m * step <= hi + step * 1e-9 && out.size() < 1000; m += 1)
    out.push_back(m == 0 ? 0.0 : m * step);
  return out;
}

MapLayout fitMapLayout(int64_t inlines, int64_t crosslines, double left, double top, double width,
                       double height, bool square) {
  MapLayout l;
  l.left = left;
  l.top = top;
  l.inlines = inlines;
  l.crosslines = crosslines;
  if (inlines <= 0 || crosslines <= 0) return l;
  // The one-pixel minimum wins over the box: 1000 crosslines in 600 pixels make a picture 1000
  // pixels wide that runs past it.
  l.cellWidth = std::max(1.0, width / static_cast<double>(crosslines));
  l.cellHeight = std::max(1.0, height / static_cast<double>(inlines));
  if (square) l.cellWidth = l.cellHeight = std::min(l.cellWidth, l.cellHeight);
  return l;
}

// floor, unlike a cast, sends a pixel just left of the grid to -1 instead of cell 0. The test is
// made on doubles before the casts, and its negated form also turns away NaN.
std::optional<MapCell> cellAt(const MapLayout& layout, double x, double y) {
  const double j = std::floor((x - layout.left) / layout.cellWidth);
  const double i = std::floor((y - layout.top) / layout.cellHeight);
  if (!(i >= 0 && j >= 0 && i < static_cast<double>(layout.inlines) &&
        j < static_cast<double>(layout.crosslines)))
    return std::nullopt;
  return MapCell{static_cast<int64_t>(i), static_cast<int64_t>(j)};
}

double scaledCoordinate(double stored, double scalar) {
  if (scalar > 0) return stored * scalar;
  if (scalar < 0) return stored / -scalar;
  return stored;
}

// Squared distances order the points as true distances do, so no root is needed. The strict
// comparison keeps the lowest index when several traces share a position.
int64_t nearestPoint(const std::vector<MapPoint>& points, double x, double y) {
  int64_t best = -1;
  double bestD = std::numeric_limits<double>::infinity();
  for (size_t k = 0; k < points.size(); ++k) {
    const double dx = points[k].x - x;
    const double dy = points[k].y - y;
    const double d = dx * dx + dy * dy;
    if (std::isfinite(d) && d < bestD) {
      bestD = d;
      best = static_cast<int64_t>(k);
    }
  }
  return best;
}

WorldView fitWorldView(const std::vector<MapPoint>& points, double left, double top, double width,
                       double height) {
  WorldView v;
  // The bounds start inverted, so with no finite point maxX stays below minX and the default scale
  // and ground origin are returned.
  double minX = std::numeric_limits<double>::infinity(), maxX = -minX, minY = minX, maxY = -minX;
  for (const MapPoint& p : points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  if (!(maxX >= minX)) {
    v.left = left;
    v.top = top;
    return v;
  }
  // Points on one vertical or horizontal line have a span of 0 in one direction. The tiny floor
  // avoids dividing by it and leaves the scale to the other direction.
  const double spanX = std::max(maxX - minX, 1e-9);
  const double spanY = std::max(maxY - minY, 1e-9);
  v.scale = std::min(width / spanX, height / spanY);
  // With all points in one place both spans are the floor and the scale would be enormous; 1 keeps
  // the view usable.
  if (maxX == minX && maxY == minY) v.scale = 1;
  // Centred in the box.
  v.left = left + (width - (maxX - minX) * v.scale) / 2;
  v.top = top + (height - (maxY - minY) * v.scale) / 2;
  // The ground's y grows upwards, so the box's top-left corner pairs the smallest x with the
  // largest y.
  v.minX = minX;
  v.maxY = maxY;
  return v;
}

Histogram histogramOf(const std::vector<double>& values, int bins) {
  Histogram h;
  const std::optional<ValueRange> r = finiteRange(values);
  if (!r || bins <= 0) return h;
  h.lo = r->lo;
  h.hi = r->hi;
  h.counts.assign(static_cast<size_t>(h.hi > h.lo ? bins : 1), 0);
  const ValueRange range = *r;
  for (const double v : values) {
    if (!std::isfinite(v)) continue;
    // Equal values share a single bin, where colourIndex would answer bins / 2 and index past the
    // end of counts.
    const int b = h.counts.size() == 1 ? 0 : colourIndex(v, range, bins);
    ++h.counts[static_cast<size_t>(b)];
  }
  return h;
}

// With left 64, width 500 and 100 traces, x = 75 gives floor(2.2) = 2, and pixelOfTrace puts trace
// 2 at 76.5, the middle of its 5 pixels. Positions beside the graph go to the first or last trace.
int64_t traceAtPixel(double x, double left, double width, int64_t count) {
  if (count <= 0 || !(width > 0)) return -1;
  const double k = std::floor((x - left) / width * static_cast<double>(count));
  return static_cast<int64_t>(std::clamp(k, 0.0, static_cast<double>(count - 1)));
}

double pixelOfTrace(int64_t k, double left, double width, int64_t count) {
  if (count <= 0) return left;
  return left + (static_cast<double>(k) + 0.5) * width / static_cast<double>(count);
}

namespace {

// One pass over the header records of every trace in file order: visit(k, record) for each; false
// when progress stopped the pass or a header could not be read.
template <typename Visit>
bool eachHeader(SeisFile& file, const Progress& progress, Visit visit) {
  const int64_t n = file.traceCount();
  HeaderRecords records(file);
  PercentSteps steps(progress, n);
  for (int64_t k = 0; k < n; ++k) {
    // Progress is asked before the record is read, so a stop costs no further read.
    if (!steps.at(k)) return false;
    const uint8_t* rec = records.Record(k);
    if (!rec) return false;
    visit(k, rec);
  }
  return true;
}

}  // namespace

bool readHeaderWords(SeisFile& file, const std::vector<int>& fields, std::vector<std::vector<double>>& values,
                     const Progress& progress) {
  // Filled with NaN first, so that after a stopped pass the traces not reached count as missing,
  // not as zeros.
  values.assign(fields.size(), std::vector<double>(static_cast<size_t>(file.traceCount()), kNaN));
  return eachHeader(file, progress, [&](int64_t k, const uint8_t* rec) {
    for (size_t f = 0; f < fields.size(); ++f)
      values[f][static_cast<size_t>(k)] = file.headerValueOf(k, fields[f], rec);
  });
}

bool readTracePositions(SeisFile& file, int xPos, int yPos, std::vector<MapPoint>& points,
                        const Progress& progress) {
  const int size = file.headerRecordSize();
  const bool big = file.isBigEndian();
  points.assign(static_cast<size_t>(file.traceCount()), MapPoint{kNaN, kNaN});
  return eachHeader(file, progress, [&](int64_t k, const uint8_t* rec) {
    // The one 2-byte scalar of the trace applies to both of its coordinates.
    const double scalar = readField(2, rec, 71, size, big);
    points[static_cast<size_t>(k)] = {scaledCoordinate(readField(4, rec, xPos, size, big), scalar),
                                      scaledCoordinate(readField(4, rec, yPos, size, big), scalar)};
  });
}

// Values that are not finite are drawn as amplitude 0. DensityIndex answers in palette numbers, so
// the ramp's first entry is taken off to count from 0.
int sliceColourEntry(double v, double gain) {
  if (!std::isfinite(v)) v = 0;
  return DensityIndex(v, 119.5 * gain) - Gfx::kRampFirst;
}

std::string plainFieldDescription(const std::string& description) {
  std::string text = description;
  // The mark goes only when a blank follows it, so a text such as "*abc" keeps its star.
  if (text.size() >= 2 && (text[0] == '*' || text[0] == '+') && text[1] == ' ') text.erase(0, 2);
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace lumbra
