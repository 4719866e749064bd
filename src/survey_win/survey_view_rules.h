#pragma once

// The rules of the survey windows that are worth testing on their own, without Qt: what a map cell
// shows (fold or a header word's minimum, maximum or mean over the cell), how a value becomes a
// colour, where the axis labels go, which cell or trace lies under a pixel, the coordinate scalar and
// histograms.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "survey/survey_grid.h"
#include "util/progress.h"

namespace lumbra {

class SeisFile;

// ----- cell values -----------------------------------------------------------------------------

enum class CellStatistic { Minimum, Maximum, Mean };

// The fold of every cell (inline-major, crossline fastest), 0 for a hole.
std::vector<double> cellFolds(const SurveyGrid& grid);

// A statistic of one value per trace over the traces of each cell (inline-major, crossline
// fastest): every trace whose keys fall in the cell counts, duplicates included. Cells without a
// trace hold NaN; traces whose keys are off the grid are left out.
std::vector<double> cellStatistics(const SurveyGrid& grid, const std::vector<int32_t>& inlines,
                                   const std::vector<int32_t>& crosslines, const std::vector<double>& values,
                                   CellStatistic statistic);

// The smallest and largest finite value (lo == hi for one distinct value); nullopt when none is
// finite.
struct ValueRange {
  double lo = 0;
  double hi = 0;
};
std::optional<ValueRange> finiteRange(const std::vector<double>& values);

// The colour of value v among n colours spread evenly from range.lo (colour 0) to range.hi
// (colour n - 1), values outside clamped; -1 for a value that is not finite. A range of one value
// gives the middle colour.
int colourIndex(double v, const ValueRange& range, int n);

// ----- axes ------------------------------------------------------------------------------------

// The axis values that carry a label when count cells of the axis span the given pixels: every
// k-th value from the first, k the smallest of 1, 2, 5, 10, 20, 50, ... steps whose labels lie at
// least minSpacing pixels apart, and the first value rounded so that labels fall on multiples of
// k steps of the axis (first + m * k * step). Empty for an empty axis or no room.
std::vector<int64_t> axisLabelValues(const SurveyAxis& axis, double pixels, double minSpacing);

// Round numbers between lo and hi for the labels of a coordinate axis spanning pixels: the step
// is 1, 2 or 5 times a power of ten and at least minSpacing pixels long. Empty when hi < lo or no
// room.
std::vector<double> niceTicks(double lo, double hi, double pixels, double minSpacing);

// ----- map layout and picking ------------------------------------------------------------------

// Where the grid lies in the picture: crosslines run across (x), inlines down (y), cell (i, j)
// covering [left + j * cellWidth, left + (j + 1) * cellWidth) by the same rule down from top.
struct MapLayout {
  double left = 0;
  double top = 0;
  double cellWidth = 1;
  double cellHeight = 1;
  int64_t inlines = 0;
  int64_t crosslines = 0;
};

// The layout that fits the grid into a box of width x height pixels at (left, top), the cells as
// large as fit, square when square is true, and at least one pixel.
MapLayout fitMapLayout(int64_t inlines, int64_t crosslines, double left, double top, double width,
                       double height, bool square);

// The cell (inline index, crossline index) under pixel (x, y); nullopt outside the grid.
struct MapCell {
  int64_t inlineIndex = 0;
  int64_t crosslineIndex = 0;
  bool operator==(const MapCell&) const = default;
};
std::optional<MapCell> cellAt(const MapLayout& layout, double x, double y);

// A trace position in real coordinates.
struct MapPoint {
  double x = 0;
  double y = 0;
};

// A header coordinate with the SEG-Y coordinate scalar applied: a positive scalar multiplies, a
// negative one divides by its size, 0 leaves the value as stored.
double scaledCoordinate(double stored, double scalar);

// The index of the point nearest to (x, y) among points whose coordinates are finite; -1 when
// there is none.
int64_t nearestPoint(const std::vector<MapPoint>& points, double x, double y);

// The linear map of world coordinates into a box of pixels, one scale for both directions (a
// square on the ground stays square), y growing upwards on the ground and downwards on the screen.
struct WorldView {
  double left = 0, top = 0;   // pixel of the box's top-left corner
  double scale = 1;           // pixels per ground unit
  double minX = 0, maxY = 0;  // the ground point at the top-left corner
  double PixelX(double x) const { return left + (x - minX) * scale; }
  double PixelY(double y) const { return top + (maxY - y) * scale; }
  double WorldX(double px) const { return minX + (px - left) / scale; }
  double WorldY(double py) const { return maxY - (py - top) / scale; }
};
// The view that fits every finite point into width x height pixels at (left, top), centred.
WorldView fitWorldView(const std::vector<MapPoint>& points, double left, double top, double width,
                       double height);

// ----- graphs of header words --------------------------------------------------------------------

// Counts of the finite values in bins equal parts between the smallest and the largest value (the
// largest value falls in the last bin); one bin holds everything when all values are equal.
struct Histogram {
  double lo = 0;
  double hi = 0;
  std::vector<int64_t> counts;
};
Histogram histogramOf(const std::vector<double>& values, int bins);

// The trace (0-based) drawn at pixel x of a graph whose count traces span [left, left + width):
// the trace of the nearest position, clamped to the traces; -1 without traces.
int64_t traceAtPixel(double x, double left, double width, int64_t count);
// The pixel of trace k on the same graph (the centre of its share of the width).
double pixelOfTrace(int64_t k, double left, double width, int64_t count);

// Header word values of every trace in one pass over the headers: for each catalogue field f of
// fields, values[n][k] is headerValueOf(k, fields[n]). False when progress stopped the pass or a
// header could not be read (the values are then incomplete).
bool readHeaderWords(SeisFile& file, const std::vector<int>& fields, std::vector<std::vector<double>>& values,
                     const Progress& progress = {});

// The real positions of every trace from the coordinate pair at 1-based byte positions xPos and
// yPos (4-byte integers) with the scalar at byte 71 applied; one pass. False when progress stopped
// it or a header could not be read.
bool readTracePositions(SeisFile& file, int xPos, int yPos, std::vector<MapPoint>& points,
                        const Progress& progress = {});

// ----- time slices ------------------------------------------------------------------------------

// The entry (0 ... 238) of the section's density colours for amplitude v at colour gain g, as the
// section's density columns pick it: full colour at an amplitude of 1 / g, the middle entry for 0.
int sliceColourEntry(double v, double gain);

// ----- key fields -------------------------------------------------------------------------------

// A catalogue field's description as one plain phrase: without the two-character mark it starts
// with ("* ", "+ ") and without the blanks round it ("+ Inline Number" -> "Inline Number").
std::string plainFieldDescription(const std::string& description);

// ----- the line on the map ----------------------------------------------------------------------

// Which kind of line a map draws and a click on it opens.
enum class MapLine { None, Inline, Crossline };

}  // namespace lumbra
