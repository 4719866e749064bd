#include "data/processing.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>
#include <numbers>
#include <stdexcept>
#include <utility>
#include <vector>

#include "data/real_fft.h"
#include "util/text_util.h"

namespace lumbra {

namespace {

// Longest transform the spectrum routine attempts: 2^30 points (two arrays of 4 GB).
constexpr int kMaxStages = 30;
// Stages that fft itself accepts: 4 .. 16384 points.
constexpr int kFftMinStages = 2;
constexpr int kFftMaxStages = 14;
// Longest trace the band-pass filter accepts.
constexpr int kBandPassMaxSamples = 32768;

// Rotation steps of the transform: cos(pi / 2^k) and -sin(pi / 2^k) as 32-bit floats. The first two
// are exact so that the half- and quarter-turns carry no rounding residue.
struct Rotations {
  float cosine[kMaxStages + 1];
  float negSine[kMaxStages + 1];
};

Rotations makeRotations() {
  Rotations r{};
  r.cosine[0] = -1.0f;
  r.negSine[0] = 0.0f;
  r.cosine[1] = 0.0f;
  r.negSine[1] = -1.0f;
  for (int k = 2; k <= kMaxStages; ++k) {
    const double angle = std::numbers::pi / std::ldexp(1.0, k);
    r.cosine[k] = static_cast<float>(std::cos(angle));
    r.negSine[k] = static_cast<float>(-std::sin(angle));
  }
  return r;
}

// Built on first use so that no other static initialiser can see it empty.
const Rotations& rotations() {
  static const Rotations r = makeRotations();
  return r;
}

// Scratch arrays of the transforms and the gain, kept between calls so that processing a trace
// allocates nothing once they have grown to the trace length.
std::vector<float> gRe;
std::vector<float> gIm;
std::vector<float> gGain;

bool ensureSize(std::vector<float>& v, std::int64_t n) {
  if (static_cast<std::int64_t>(v.size()) >= n) return true;
  try {
    v.resize(static_cast<std::size_t>(n));
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

// The smallest power of two not below n (n > 0) and its exponent.
void nextPowerOfTwo(int n, std::int64_t& size, int& stages) {
  size = 1;
  stages = 0;
  while (size < n) {
    size <<= 1;
    ++stages;
  }
}

// Radix-2 decimation in frequency over size = 2^stages points, then bit-reversed reordering and,
// forward, the 1/size scaling. All arithmetic in 32-bit floats; the twiddle factor of each stage is
// advanced by repeated rotation from 1.
void transform(float* re, float* im, std::int64_t size, int stages, int direction) {
  for (int s = 1; s <= stages; ++s) {
    const std::int64_t h = size >> s;
    const int k = stages - s;  // h = 2^k, rotation angle pi / h
    const float rc = rotations().cosine[k];
    const float rs = direction < 0 ? rotations().negSine[k] : -rotations().negSine[k];
    float wr = 1.0f;
    float wi = 0.0f;
    for (std::int64_t j = 0; j < h; ++j) {
      for (std::int64_t b = 0; b < size; b += 2 * h) {
        const std::int64_t p = b + j;
        const std::int64_t q = p + h;
        const float ar = re[p], ai = im[p];
        const float cr = re[q], ci = im[q];
        re[p] = ar + cr;
        im[p] = ai + ci;
        const float dr = ar - cr, di = ai - ci;
        re[q] = dr * wr - di * wi;
        im[q] = dr * wi + di * wr;
      }
      const float t = wr * rc - wi * rs;
      wi = wr * rs + wi * rc;
      wr = t;
    }
  }

  for (std::int64_t i = 0, j = 0; i < size; ++i) {
    if (i < j) {
      std::swap(re[i], re[j]);
      std::swap(im[i], im[j]);
    }
    std::int64_t m = size >> 1;
    while (m >= 1 && (j & m) != 0) {
      j ^= m;
      m >>= 1;
    }
    j |= m;
  }

  if (direction < 0) {
    const float scale = 1.0f / static_cast<float>(size);
    for (std::int64_t i = 0; i < size; ++i) {
      re[i] *= scale;
      im[i] *= scale;
    }
  }
}

// Loads x[0 .. n-1] into the scratch arrays, zero-padded to size, and transforms it forward.
bool forwardIntoScratch(const float* x, int n, std::int64_t size, int stages) {
  if (!ensureSize(gRe, size) || !ensureSize(gIm, size)) return false;
  for (std::int64_t i = 0; i < size; ++i) {
    gRe[i] = i < n ? x[i] : 0.0f;
    gIm[i] = 0.0f;
  }
  transform(gRe.data(), gIm.data(), size, stages, -1);
  return true;
}

// Corner frequency times bins-per-Hz, truncated toward zero; false for NaN. Values beyond +-2^62
// bins are clamped, which changes no weight of a transform that fits in memory.
bool cornerBin(float f, float binsPerHz, std::int64_t& bin) {
  const float v = f * binsPerHz;
  if (std::isnan(v)) return false;
  constexpr float kLimit = 4.611686e18f;  // 2^62
  bin = static_cast<std::int64_t>(v > kLimit ? kLimit : v < -kLimit ? -kLimit : v);
  return true;
}

float rmsGain(float x, double sum, int count) {
  const double meanSquare = sum / count;
  return meanSquare > 0 ? static_cast<float>(x / std::sqrt(meanSquare)) : 0.0f;
}

void invert(float* x, int n) {
  for (int i = 0; i < n; ++i) x[i] = -x[i];
}

// Divides by 2^e; a quotient that is not a finite float becomes 0.
void applyWeighting(float* x, int n, double weightExponent) {
  if (std::isnan(weightExponent)) return;
  // the exponent comes from a 16-bit header field; clamping keeps the conversion defined
  const double clamped = std::fmax(-1.0e6, std::fmin(1.0e6, weightExponent));
  const int e = static_cast<int>(clamped);
  if (e == 0) return;
  const double a = std::ldexp(1.0, e);
  if (a == 0) {
    for (int i = 0; i < n; ++i) x[i] = 0.0f;
    return;
  }
  for (int i = 0; i < n; ++i) {
    const float q = static_cast<float>(x[i] / a);
    x[i] = std::isfinite(q) ? q : 0.0f;
  }
}

}  // namespace

int agcWindowSamples(double windowMs, double interval, int n) {
  const double ratio = windowMs * 0.001 / interval;
  // outside this range the rounded value is certainly above n or negative (or not a number)
  if (!(ratio > -1.0 && ratio < static_cast<double>(n) + 1.0)) return n;
  const int w = roundHalfAway(ratio);
  return (w > n || w < 0) ? n : w;
}

void processSamples(float* x, int n, const ProcessingParams& p, double interval, double weightExponent) {
  if (x == nullptr || n <= 0) return;

  if (p.inversionOn) invert(x, n);

  if (p.weightingOn) applyWeighting(x, n, weightExponent);

  if (p.agcOn) {
    const int w = agcWindowSamples(p.agcWindowMs, interval, n);
    if (w > 0) {
      scaleBy(x, maxAbs(x, n), n);
      agc(x, w, n);
    }
  } else if (p.normOn) {
    // normalisation is the gain over the longest window the gain allows
    scaleBy(x, maxAbs(x, n), n);
    agc(x, n / 2 - 1, n);
  }

  if (p.bandPassOn) bandPass(x, x, p.f1, p.f2, p.f3, p.f4, interval, n);
}

bool fft(float* re, float* im, int N, int stages, int direction) {
  if (re == nullptr || im == nullptr) return false;
  if (direction != -1 && direction != 1) return false;
  if (stages < kFftMinStages || stages > kFftMaxStages) return false;
  if (N != (1 << stages)) return false;
  transform(re, im, N, stages, direction);
  return true;
}

int amplitudeSpectrum(const float* x, float* out, double interval, int n) {
  if (n <= 0 || !(interval > 0)) return -1;
  std::int64_t size = 0;
  int stages = 0;
  nextPowerOfTwo(n, size, stages);
  if (stages > kMaxStages) return -1;
  if (stages <= RealSpectrum::kMaxStages) {
    RealSpectrum transform(size);
    if (!transform.valid()) return -1;
    transform.magnitudes(x, n, out);
    return static_cast<int>(size);
  }
  if (!forwardIntoScratch(x, n, size, stages)) return -1;
  // bins from N/2 on mirror the lower half and are left out; a single sample is its own DC bin
  const std::int64_t half = size == 1 ? 1 : size / 2;
  for (int k = 0; k < n; ++k) {
    if (k < half) {
      const double r = gRe[k], i = gIm[k];
      out[k] = static_cast<float>(std::sqrt(r * r + i * i));
    } else {
      out[k] = 0.0f;
    }
  }
  return static_cast<int>(size);
}

int bandPass(const float* x, float* y, float f1, float f2, float f3, float f4, double interval, int n) {
  if (n <= 0 || !(interval > 0)) return -1;
  if (n > kBandPassMaxSamples) return -1;
  std::int64_t size = 0;
  int stages = 0;
  nextPowerOfTwo(n, size, stages);

  const float binsPerHz = static_cast<float>(interval * static_cast<double>(size));
  std::int64_t b1 = 0, b2 = 0, b3 = 0, b4 = 0;
  if (!cornerBin(f1, binsPerHz, b1) || !cornerBin(f2, binsPerHz, b2) || !cornerBin(f3, binsPerHz, b3) ||
      !cornerBin(f4, binsPerHz, b4)) {
    return -1;
  }
  if (!(b1 < b2 && b2 < b3 && b3 < b4)) return -1;

  if (!forwardIntoScratch(x, n, size, stages)) return -1;

  const std::int64_t half = size / 2;
  for (std::int64_t k = 0; k <= half; ++k) {
    double w;
    if (k < b1) {
      w = 0.0;
    } else if (k < b2) {
      w = (1.0 - std::cos(static_cast<double>(k - b1) * std::numbers::pi / static_cast<double>(b2 - b1))) /
          2.0;
    } else if (k < b3) {
      w = 1.0;
    } else if (k < b4) {
      w = (1.0 + std::cos(static_cast<double>(k - b3) * std::numbers::pi / static_cast<double>(b4 - b3))) /
          2.0;
    } else {
      w = 0.0;
    }
    // bin 0 and the Nyquist bin are weighted once, every other bin together with its mirror
    if (k != half || size == 1) {
      gRe[k] = static_cast<float>(gRe[k] * w);
      gIm[k] = static_cast<float>(gIm[k] * w);
    }
    if (k != 0) {
      gRe[size - k] = static_cast<float>(gRe[size - k] * w);
      gIm[size - k] = static_cast<float>(gIm[size - k] * w);
    }
  }

  transform(gRe.data(), gIm.data(), size, stages, 1);
  for (int j = 0; j < n; ++j) y[j] = gRe[j];
  return 0;
}

void agc(float* x, int w, int n) {
  if (n < 4) return;
  if (w >= n / 2) w = n / 2 - 1;
  if (w < 2) w = 2;
  if (!ensureSize(gGain, n)) return;
  float* out = gGain.data();

  auto sq = [](float v) { return static_cast<double>(v) * static_cast<double>(v); };
  double sum = 0.0;
  for (int j = 0; j < w; ++j) sum += sq(x[j]);
  int count = w;
  out[0] = rmsGain(x[0], sum, count);
  for (int k = 1; k < w; ++k) {
    sum += sq(x[k + w - 1]);
    ++count;
    out[k] = rmsGain(x[k], sum, count);
  }
  for (int k = w; k < n - w; ++k) {
    sum += sq(x[k + w - 1]);
    sum -= sq(x[k - w]);
    out[k] = rmsGain(x[k], sum, count);
  }
  for (int k = n - w; k < n; ++k) {
    sum -= sq(x[k - w]);
    --count;
    out[k] = rmsGain(x[k], sum, count);
  }
  for (int k = 0; k < n; ++k) x[k] = out[k];
}

float maxAbs(const float* x, int n) {
  float m = 0.0f;
  for (int i = 0; i < n; ++i) {
    const float a = std::fabs(x[i]);
    if (a > m) m = a;
  }
  return m;
}

void scaleBy(float* x, float m, int n) {
  if (m == 0) {
    for (int i = 0; i < n; ++i) x[i] = 0.0f;
    return;
  }
  for (int i = 0; i < n; ++i) x[i] /= m;
}

}  // namespace lumbra
