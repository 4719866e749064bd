/*
 * Computes the amplitude spectrum of N real samples with a complex transform of only M = N/2
 * points. The constructor builds the tables once for a given N; magnitudes then runs load,
 * butterflies and a final split step, in that order. Even samples travel as real parts and odd
 * ones as imaginary parts, and the split separates their transforms again. The work arrays belong
 * to the object and are overwritten by each transform, so two threads must not share one object.
 */
#include "data/real_fft.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

#include "codec/cpu_features.h"

namespace lumbra {

namespace {

// One radix-2 stage of half-length h (h >= 4) over m points: the butterflies of each block in
// runs of consecutive points, which the compiler turns into vector code.
__attribute__((always_inline)) inline void stagesBody(float* re, float* im, int64_t m, const float* twRe,
                                                      const float* twIm) {
  // The first two stages together: butterflies of four points with factors 1 and -i.
  for (int64_t b = 0; b + 4 <= m; b += 4) {
    // The input is already in bit-reversed order, so partners sit next to each other, and neither
    // of these two stages needs a multiplication.
    const float a0r = re[b] + re[b + 1], a0i = im[b] + im[b + 1];
    const float a1r = re[b] - re[b + 1], a1i = im[b] - im[b + 1];
    const float a2r = re[b + 2] + re[b + 3], a2i = im[b + 2] + im[b + 3];
    const float a3r = re[b + 2] - re[b + 3], a3i = im[b + 2] - im[b + 3];
    re[b] = a0r + a2r, im[b] = a0i + a2i;
    re[b + 2] = a0r - a2r, im[b + 2] = a0i - a2i;
    // a3 x (-i) = (a3i, -a3r)
    re[b + 1] = a1r + a3i, im[b + 1] = a1i - a3r;
    re[b + 3] = a1r - a3i, im[b + 3] = a1i + a3r;
  }
  for (int64_t h = 4; h < m; h *= 2) {
    // The factors of stage h occupy entries h to 2h - 1, so h = 4 reads 4..7 and h = 8 reads
    // 8..15.
    const float* wr = twRe + h;
    const float* wi = twIm + h;
    for (int64_t b = 0; b < m; b += 2 * h) {
      // The four runs must not overlap, as __restrict promises the compiler; the halves of a block
      // are h points apart and re and im are separate arrays.
      float* __restrict ar = re + b;
      float* __restrict ai = im + b;
      float* __restrict br = re + b + h;
      float* __restrict bi = im + b + h;
      for (int64_t j = 0; j < h; ++j) {
        const float tr = br[j] * wr[j] - bi[j] * wi[j];
        const float ti = br[j] * wi[j] + bi[j] * wr[j];
        // The lower half is written first because both results need the old value of the upper
        // half.
        br[j] = ar[j] - tr;
        bi[j] = ai[j] - ti;
        ar[j] = ar[j] + tr;
        ai[j] = ai[j] + ti;
      }
    }
  }
}

// Without fused multiply-adds in either version, both give the same results.
void stagesPlain(float* re, float* im, int64_t m, const float* twRe, const float* twIm) {
  stagesBody(re, im, m, twRe, twIm);
}

#if defined(__x86_64__)
// The body is inlined here and so compiled for AVX2; running this on a processor without it would
// fault, hence the check in butterflies.
__attribute__((target("avx2"))) void stagesAvx2(float* re, float* im, int64_t m, const float* twRe,
                                                const float* twIm) {
  stagesBody(re, im, m, twRe, twIm);
}
#endif

}  // namespace

RealSpectrum::RealSpectrum(int64_t N) : N_(N) {
  // A length that is not a power of two, or is out of range, returns before valid_ is set, and
  // magnitudes then leaves its output untouched.
  if (N < 1 || N > (int64_t{1} << kMaxStages) || (N & (N - 1)) != 0) return;
  M_ = N / 2;
  try {
    if (M_ >= 1) {
      int bits = 0;
      while ((int64_t{1} << bits) < M_) ++bits;
      reversed_.resize(static_cast<size_t>(M_));
      for (int64_t j = 0; j < M_; ++j) {
        uint32_t r = 0;
        // Mirrors the low bits of j: for M = 8, index 1 (001) becomes 4 (100) and 3 (011) becomes
        // 6 (110).
        for (int b = 0; b < bits; ++b) r |= ((static_cast<uint32_t>(j) >> b) & 1u) << (bits - 1 - b);
        reversed_[static_cast<size_t>(j)] = r;
      }
      twRe_.assign(static_cast<size_t>(std::max<int64_t>(M_, 4)), 0.0f);
      twIm_.assign(twRe_.size(), 0.0f);
      for (int64_t h = 4; h < M_; h *= 2)
        for (int64_t j = 0; j < h; ++j) {
          // Each angle is computed afresh in double, so rounding errors do not build up along the
          // table.
          const double a = -std::numbers::pi * static_cast<double>(j) / static_cast<double>(h);
          twRe_[static_cast<size_t>(h + j)] = static_cast<float>(std::cos(a));
          twIm_[static_cast<size_t>(h + j)] = static_cast<float>(std::sin(a));
        }
      splitRe_.resize(static_cast<size_t>(M_));
      splitIm_.resize(static_cast<size_t>(M_));
      for (int64_t k = 0; k < M_; ++k) {
        const double a = -2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(N);
        splitRe_[static_cast<size_t>(k)] = static_cast<float>(std::cos(a));
        splitIm_[static_cast<size_t>(k)] = static_cast<float>(std::sin(a));
      }
      re_.resize(static_cast<size_t>(M_));
      im_.resize(static_cast<size_t>(M_));
    }
  } catch (const std::bad_alloc&) {
    return;
  }
  // Set last, so that a failed allocation cannot leave a half-built object marked as usable.
  valid_ = true;
}

void RealSpectrum::load(const float* x, int n) {
  const uint32_t* rev = reversed_.data();
  float* re = re_.data();
  float* im = im_.data();
  const int64_t pairs = std::min<int64_t>(M_, n / 2);
  for (int64_t j = 0; j < pairs; ++j) {
    re[rev[j]] = x[2 * j];
    im[rev[j]] = x[2 * j + 1];
  }
  // An odd last sample goes in with a zero partner and the rest is padding. With n = 5 and N = 8,
  // slot 2 gets x[4] and slot 3 gets zero, and x is not read past its end.
  for (int64_t j = pairs; j < M_; ++j) {
    re[rev[j]] = 2 * j < n ? x[2 * j] : 0.0f;
    im[rev[j]] = 0.0f;
  }
}

void RealSpectrum::butterflies() {
  float* re = re_.data();
  float* im = im_.data();
  if (M_ == 2) {
    const float r0 = re[0], i0 = im[0];
    re[0] = r0 + re[1], im[0] = i0 + im[1];
    re[1] = r0 - re[1], im[1] = i0 - im[1];
    return;
  }
  // A single point is its own transform.
  if (M_ < 4) return;
#if defined(__x86_64__)
  if (cpuHasAvx2()) return stagesAvx2(re, im, M_, twRe_.data(), twIm_.data());
#endif
  stagesPlain(re, im, M_, twRe_.data(), twIm_.data());
}

void RealSpectrum::magnitudes(const float* x, int n, float* out) {
  if (!valid_ || n <= 0) return;
  const float scale = 1.0f / static_cast<float>(N_);
  if (N_ == 1) {
    out[0] = std::fabs(x[0]);
    return;
  }
  load(x, n);
  butterflies();
  const float* re = re_.data();
  const float* im = im_.data();
  const int64_t bins = std::min<int64_t>(n, M_);
  // Masking with M - 1 makes bin 0 its own partner. For x = (3, 1), N = 2, Z_0 is 3 + i, so E = 3,
  // O = 1 and the output is (3 + 1) / 2 = 2.
  for (int64_t k = 0; k < bins; ++k) {
    // Z_k and conj(Z_{M-k}) give the transforms of the even (E) and odd (O) samples.
    const int64_t c = (M_ - k) & (M_ - 1);
    const float zr = re[k], zi = im[k], cr = re[c], ci = -im[c];
    const float er = 0.5f * (zr + cr), ei = 0.5f * (zi + ci);
    const float orr = 0.5f * (zi - ci), oi = -0.5f * (zr - cr);
    const float wr = splitRe_[static_cast<size_t>(k)], wi = splitIm_[static_cast<size_t>(k)];
    const float xr = er + (wr * orr - wi * oi);
    const float xi = ei + (wr * oi + wi * orr);
    out[k] = std::sqrt(xr * xr + xi * xi) * scale;
  }
  // Bins from N/2 on, the Nyquist bin included, are not computed and read as zero.
  for (int64_t k = bins; k < n; ++k) out[k] = 0.0f;
}

}  // namespace lumbra
