#pragma once

namespace lumbra {

// Display processing of decoded traces: polarity inversion, division by the trace weighting factor,
// automatic gain control (or normalisation) and a zero-phase trapezoidal band-pass filter, plus the
// FFT and the amplitude spectrum used by the spectrum window.
//
// The transform and gain routines work in scratch arrays owned by this module and reused from call
// to call, so none of these functions may be called from two threads at once.

// The processing parameters of a file, with their initial values.
struct ProcessingParams {
  float f1 = 5, f2 = 10, f3 = 100, f4 = 200;  // band-pass corners, Hz
  bool bandPassOn = false;
  double agcWindowMs = 0.1;
  bool agcOn = false, normOn = false, inversionOn = false, weightingOn = false;
  bool operator==(const ProcessingParams&) const = default;
};

// The whole chain, in place, over n samples: inversion, weighting (weightExponent is the trace's
// weighting exponent, truncated to an integer; every sample is divided by 2 to that power), AGC or
// normalisation (AGC wins when both are on), band-pass. interval is the sample interval in seconds.
void processSamples(float* x, int n, const ProcessingParams& p, double interval, double weightExponent);

// The AGC half-window in samples for a window in ms: the rounded ratio of window to interval, or n
// when that exceeds n or is negative. 0 means no gain is applied.
int agcWindowSamples(double windowMs, double interval, int n);

// In-place radix-2 complex transform of N points. direction -1 is the forward transform scaled
// by 1/N, direction 1 its unscaled inverse. Returns false, touching nothing, unless N is a power
// of two from 4 to 16384, stages is log2 N, both arrays are given and direction is -1 or 1.
bool fft(float* re, float* im, int N, int stages, int direction);

// Magnitudes of the forward transform (scaled by 1/N) of x, zero-padded to N, the smallest power of
// two not below n: out[k] for k < n, 0 from bin N/2 on. Bin k stands for k / (N * interval) Hz.
// Returns N, or -1 for n <= 0, an interval not above 0 or a transform too large to hold.
int amplitudeSpectrum(const float* x, float* out, double interval, int n);

// Zero-phase band-pass with a cosine-tapered trapezoid through the corner frequencies f1..f4 (Hz).
// x and y may be the same array. Returns 0, or -1 (y untouched) for n <= 0, n > 32768, an interval
// not above 0, or corners that do not fall into strictly increasing frequency bins.
int bandPass(const float* x, float* y, float f1, float f2, float f3, float f4, double interval, int n);

// Sliding root-mean-square gain with a centred window of 2w - 1 samples, shortened at the ends.
// w is limited to 2 .. n/2 - 1; traces of fewer than 4 samples are left alone. Where the window
// holds no energy the output is 0.
void agc(float* x, int w, int n);

// The largest absolute sample value; 0 for an empty trace.
float maxAbs(const float* x, int n);

// Divides every sample by m; when m is 0 every sample becomes 0.
void scaleBy(float* x, float m, int n);

}  // namespace lumbra
