#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "util/progress.h"

namespace lumbra {

// Settings of the synthetic demo section. The defaults give the standard demo file: 600 traces of
// 1500 samples at 2 ms.
struct DemoSectionParams {
  int traces = 600;
  int samples = 1500;
  int intervalUs = 2000;      // sample interval in microseconds
  double peakHz = 28.0;       // peak frequency of the Ricker wavelet at time 0
  double noiseLevel = 0.025;  // standard deviation of the noise, relative to the strongest event
  uint64_t seed = 20240611;   // noise and fine layering; the same seed gives the same file

  // Limits accepted by DemoSection (the binary header holds the counts in 16 bits).
  static constexpr int kMaxTraces = 1000000;
  static constexpr int kMaxSamples = 32767;
  static constexpr int kMaxIntervalUs = 65535;
};

// A synthetic 2D stacked section that looks like real seismic data: a layered earth with a water
// layer, a folded and dipping series truncated by an erosional unconformity, a normal fault that
// offsets everything below the unconformity, edge diffractions at the fault and a few point
// diffractors, all convolved with a zero-phase Ricker wavelet whose peak frequency drops slowly with
// time, plus mild band-limited noise from a deterministic generator.
//
// The file layout is SEG-Y revision 1, big-endian, IBM floats (format 1): an EBCDIC text header of
// 40 card images, the binary header, then the traces with consistent headers (trace sequence
// numbers, FFID, shot point, CDP, coordinates, sample count and interval).
class DemoSection {
 public:
  // Raises Error when a setting lies outside its limits.
  explicit DemoSection(const DemoSectionParams& params = {});

  const DemoSectionParams& params() const { return params_; }

  // Geometry of the line: CDPs every 12.5 m, shots every 25 m (two CDPs per shot point).
  static constexpr double kCdpSpacing = 12.5;  // metres
  static constexpr int kFirstCdp = 1001;
  static constexpr int kFirstShotPoint = 101;
  static constexpr int kFfidOffset = 1000;       // FFID = shot point + 1000
  static constexpr int kCoordinateScalar = -10;  // coordinates in decimetres

  // Header values of trace k (0-based).
  int32_t cdp(int64_t k) const;
  int32_t shotPoint(int64_t k) const;
  int32_t ffid(int64_t k) const;
  // Scaled (decimetre) X and Y of the CDP, which is also the source and receiver position of a
  // zero-offset trace.
  int32_t coordinateX(int64_t k) const;
  int32_t coordinateY(int64_t k) const;

  // The samples of trace k (params().samples of them); the same k always gives the same values.
  void traceSamples(int64_t k, float* out) const;
  std::vector<float> traceSamples(int64_t k) const;

  // The 40 card images of the text header as ASCII (3200 characters, no line ends), and the same
  // in EBCDIC as stored in the file.
  std::string textHeaderAscii() const;
  std::array<uint8_t, 3200> textHeader() const;
  // The 400-byte binary header and the 240-byte header of trace k, big-endian.
  std::array<uint8_t, 400> binaryHeader() const;
  std::array<uint8_t, 240> traceHeader(int64_t k) const;

  int64_t fileSize() const;

  // Writes the whole file. False with a message in error when the file cannot be created or
  // written, or when progress asked to stop (a partial file is removed).
  bool write(const std::string& path, std::string& error, const Progress& progress = {}) const;

 private:
  struct Event {
    double time;  // seconds
    double amplitude;
    double hz;  // wavelet peak frequency
  };
  // The reflection and diffraction events of trace k, at fractional times.
  void events(int64_t k, std::vector<Event>& out) const;

  DemoSectionParams params_;
  // Fine layering between the major horizons: positions (0..1 between the bounding horizons) and
  // reflection coefficients, drawn once from the seed.
  struct Layer {
    double fraction;
    double rc;
  };
  std::vector<Layer> upperLayers_;    // between the sea floor and the unconformity
  std::vector<Layer> dippingLayers_;  // the dipping series below the unconformity
  std::vector<Layer> deepLayers_;     // the folded series
};

}  // namespace lumbra
