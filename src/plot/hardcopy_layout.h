#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumbra {

// The arithmetic of the hardcopy page: the checked print region, the tiling of a picture into
// printer pages and the bands in which pages and bitmaps are rendered.

// What the region is checked against: the file's shown trace count, sample count (with delay room)
// and sample interval in seconds.
struct HardcopyLimits {
  int64_t traces = 0;
  int samples = 0;
  double interval = 0;
};

// First and last time (seconds), first and last trace (0-based display indices).
struct HardcopyRegion {
  double t0 = 0;
  double t1 = 0;
  double k0 = 0;
  double k1 = 0;
};

// The texts of the region edits: times in milliseconds, traces 1-based, and the bitmap resolution.
struct HardcopyRegionTexts {
  std::string tmin;
  std::string tmax;
  std::string trmin;
  std::string trmax;
  std::string dpi;
};

struct HardcopyRegionCheck {
  bool ok = false;
  std::string message;  // the failure, without the "Parameter error : " prefix
  HardcopyRegion region;
  int dpi = 0;
};

// Reads and checks the region edits, in this order: resolution, times, traces. A number that
// cannot be read fails with the parser's message. A first trace below 1 is refused (it would make
// the stored first trace negative).
HardcopyRegionCheck CheckHardcopyRegion(const HardcopyRegionTexts& texts, const HardcopyLimits& limits);

// The whole file as a region: times 0 ... (samples - 1) x interval, every trace. Unset (negative)
// or out-of-range values of the current region are replaced, the others kept.
HardcopyRegion LimitHardcopyRegion(const HardcopyRegion& current, const HardcopyLimits& limits);

// Pages needed to cover size with pieces of area (any unit; both above 0, else 1 page).
int64_t PagesNeeded(double size, double area);

// One rectangle of a picture, in pixels.
struct PictureBand {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// The bands of at most maxWidth x maxHeight pixels covering width x height, rows outer, columns
// inner (empty for an empty picture).
std::vector<PictureBand> PictureBands(int32_t width, int32_t height, int32_t maxWidth, int32_t maxHeight);

// Pixels per millimetre of a resolution in dots per inch.
inline double DotsPerMm(double dpi) { return dpi * 0.03937007874015748; }

}  // namespace lumbra
