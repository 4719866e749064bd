/*
 * Does the arithmetic for printing a section: it validates typed region values, repairs a stored
 * region, counts pages and cuts a picture into bands. The functions share no state and depend only
 * on their arguments. Typed values are refused with a message, while a stored region is silently
 * adjusted.
 */
#include "plot/hardcopy_layout.h"

#include <algorithm>
#include <cmath>

#include "util/error.h"
#include "util/text_util.h"

namespace lumbra {

HardcopyRegionCheck CheckHardcopyRegion(const HardcopyRegionTexts& texts, const HardcopyLimits& limits) {
  HardcopyRegionCheck out;
  // All five texts are parsed before any range test, and the first Error ends the check with ok
  // false and the region at its defaults.
  try {
    const double t0 = parseReal(texts.tmin) / 1000;
    const double t1 = parseReal(texts.tmax) / 1000;
    const double k0 = parseReal(texts.trmin);
    const double k1 = parseReal(texts.trmax);
    const int dpi = parseInt(texts.dpi);
    // With 1000 samples at 0.002 s this allows times up to 2.0 s, while LimitHardcopyRegion ends
    // at the last sample, 1.998 s.
    const double T = limits.samples * limits.interval;
    const auto traces = static_cast<double>(limits.traces);
    if (dpi < 1) throw Error("Value Bitmap Dpi should be > 0");
    // Written as a negation so that NaN is refused too.
    if (!(t1 > t0)) throw Error("Tmax should be greater then Tmin");
    if (t0 < 0 || t0 > T) throw Error("Tmin should be >= 0 and <= " + formatText("%g ms", T * 1000));
    if (t1 < 0 || t1 > T) throw Error("Tmax should be >=  0 and < " + formatText("%g ms", T * 1000));
    if (k1 < k0) throw Error("'To tr.' should be > 'From tr.'");
    if (k0 < 1 || k0 > traces || k1 < 1 || k1 > traces)
      throw Error("'From tr.' should be > 0 and < " +
                  formatText("%lld", static_cast<long long>(limits.traces + 1)));
    // Traces become 0-based: 1 to 10 is stored as 0 to 9.
    out.region = HardcopyRegion{t0, t1, k0 - 1, k1 - 1};
    out.dpi = dpi;
    out.ok = true;
  } catch (const Error& e) {
    out.message = e.what();
  }
  return out;
}

HardcopyRegion LimitHardcopyRegion(const HardcopyRegion& current, const HardcopyLimits& limits) {
  HardcopyRegion r = current;
  const double lastTime = (limits.samples - 1) * limits.interval;
  const auto lastTrace = static_cast<double>(limits.traces - 1);
  // The negated comparisons replace NaN as well as negative values.
  if (!(r.t0 >= 0)) r.t0 = 0;
  if (!(r.k0 >= 0)) r.k0 = 0;
  if (!(r.t1 >= 0) || r.t1 > lastTime) r.t1 = lastTime;
  if (!(r.k1 >= 0) || r.k1 > lastTrace) r.k1 = lastTrace;
  // A first value beyond the new last one (a shorter file) starts the region again.
  if (r.t0 >= r.t1) r.t0 = 0;
  // Equal traces are kept as a one-trace region, whereas equal times restart at 0.
  if (r.k0 > r.k1) r.k0 = 0;
  return r;
}

int64_t PagesNeeded(double size, double area) {
  if (!(size > 0) || !(area > 0) || !std::isfinite(size / area)) return 1;
  // A size of 500 over an area of 210 gives 2.38, hence 3 pages.
  return std::max<int64_t>(1, static_cast<int64_t>(std::ceil(size / area)));
}

std::vector<PictureBand> PictureBands(int32_t width, int32_t height, int32_t maxWidth, int32_t maxHeight) {
  std::vector<PictureBand> bands;
  // A limit of zero would keep the loops below from advancing.
  if (width <= 0 || height <= 0 || maxWidth <= 0 || maxHeight <= 0) return bands;
  // The 64-bit counters cannot overflow when a limit is added near the 32-bit maximum. Width 2500
  // with limit 1000 gives columns of 1000, 1000 and 500.
  for (int64_t y = 0; y < height; y += maxHeight)
    for (int64_t x = 0; x < width; x += maxWidth)
      bands.push_back(PictureBand{static_cast<int32_t>(x), static_cast<int32_t>(y),
                                  static_cast<int32_t>(std::min<int64_t>(maxWidth, width - x)),
                                  static_cast<int32_t>(std::min<int64_t>(maxHeight, height - y))});
  return bands;
}

}  // namespace lumbra
