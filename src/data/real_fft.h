#pragma once

#include <cstdint>
#include <vector>

namespace lumbra {

// The amplitude spectrum of real samples by a real-input FFT: a complex transform of N / 2 points
// over the even and odd samples, then the split into the N / 2 bins of the real transform.
// Twiddle factors are tabled once per length (computed in double precision); the butterflies
// run on eight floats at a time where the processor has AVX2. One object is one length and its
// scratch arrays: use one per thread.
class RealSpectrum {
 public:
  // The longest transform tabled: 2^24 points.
  static constexpr int kMaxStages = 24;

  // For N a power of two from 1 to 2^kMaxStages; valid() tells whether the tables could be made.
  explicit RealSpectrum(int64_t N);
  bool valid() const { return valid_; }
  int64_t length() const { return N_; }

  // out[k] = |X_k| / N, X the forward transform of x[0 .. n-1] zero-padded to N points, for
  // k < min(n, N / 2) (for N = 1: k < 1); every other out[k], k < n, is 0. n <= N.
  void magnitudes(const float* x, int n, float* out);

 private:
  void load(const float* x, int n);
  void butterflies();

  int64_t N_ = 0;
  int64_t M_ = 0;  // complex points, N / 2
  bool valid_ = false;
  std::vector<uint32_t> reversed_;        // bit reversal over log2 M bits
  std::vector<float> twRe_, twIm_;        // stage of half-length h at offset h: exp(-2 pi i j / 2h), j < h
  std::vector<float> splitRe_, splitIm_;  // exp(-2 pi i k / N), k < M
  std::vector<float> re_, im_;
};

}  // namespace lumbra
