#include "data/demo_section.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "codec/byte_order.h"
#include "codec/ebcdic.h"
#include "util/error.h"
#include "codec/sample_codec.h"
#include "util/text_util.h"

namespace lumbra {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Line geometry: start and azimuth of the line in projected metres.
constexpr double kLineStartX = 452000.0;
constexpr double kLineStartY = 6781000.0;
constexpr double kLineAzimuthDeg = 63.0;

// Strength of the events relative to each other: the sea floor, the strongest, gives about 1.0.
constexpr double kSeaFloorRc = 0.22;
constexpr double kOutputScale = 1.0 / kSeaFloorRc;

// The fault: a normal fault dipping towards the end of the line. Its position along the line (0..1)
// at time t, and the throw in seconds of the hanging wall (the side beyond the plane).
double faultPosition(double t) { return 0.60 + 0.10 * (t - 1.0); }
constexpr double kFaultThrow = 0.09;

// Major horizons, as times in seconds at line position u (0 at the first trace, 1 at the last).
double seaFloor(double u) { return 0.28 + 0.06 * u + 0.012 * std::sin(5.0 * u); }
double unconformity(double u) {
  return 0.95 + 0.10 * u + 0.05 * std::sin(2 * kPi * (1.6 * u + 0.1)) + 0.015 * std::sin(2 * kPi * 4.3 * u);
}
// Unfaulted time of the dipping series member at base offset b.
double dipping(double u, double b) { return 0.80 + b + 0.45 * u + 0.03 * std::sin(2 * kPi * 0.8 * u); }
// The folded series: an anticline whose crest lies near the first third of the line.
double anticline(double u) { return -0.22 * std::exp(-std::pow((u - 0.32) / 0.13, 2.0)); }
double foldTop(double u) { return 2.05 + 0.10 * u + anticline(u); }
double folded(double u, double c) { return foldTop(u) + c * (1.0 + 0.25 * anticline(u)); }
// A flat spot (fluid contact) under the anticline crest.
constexpr double kFlatSpot = 1.93;

// Stacking velocity (m/s) at time t, for the shape of diffraction hyperbolas.
double velocity(double t) { return 1750.0 + 650.0 * t; }

// Deterministic generator (splitmix64): the same seed gives the same numbers on every machine.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1).
  double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
  double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }
  // Standard normal (Box-Muller).
  double normal() {
    const double u1 = 1.0 - uniform();  // (0, 1]
    const double u2 = uniform();
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2 * kPi * u2);
  }
  // A reflection coefficient of random sign with magnitude in [lo, hi).
  double coefficient(double lo, double hi) {
    const double m = uniform(lo, hi);
    return (next() & 1) ? m : -m;
  }

 private:
  uint64_t state_;
};

double ricker(double tau, double hz) {
  const double a = kPi * kPi * hz * hz * tau * tau;
  return (1.0 - 2.0 * a) * std::exp(-a);
}

void put16(uint8_t* rec, int pos, int v) { storeUInt16(rec + pos - 1, static_cast<uint16_t>(v), true); }
void put32(uint8_t* rec, int pos, int32_t v) { storeUInt32(rec + pos - 1, static_cast<uint32_t>(v), true); }

}  // namespace

DemoSection::DemoSection(const DemoSectionParams& params) : params_(params) {
  if (params_.traces < 1 || params_.traces > DemoSectionParams::kMaxTraces)
    throw Error("demo section: the trace count must lie between 1 and " +
                std::to_string(DemoSectionParams::kMaxTraces));
  if (params_.samples < 1 || params_.samples > DemoSectionParams::kMaxSamples)
    throw Error("demo section: the sample count must lie between 1 and " +
                std::to_string(DemoSectionParams::kMaxSamples));
  if (params_.intervalUs < 1 || params_.intervalUs > DemoSectionParams::kMaxIntervalUs)
    throw Error("demo section: the sample interval must lie between 1 and " +
                std::to_string(DemoSectionParams::kMaxIntervalUs) + " microseconds");
  if (!(params_.peakHz > 0 && params_.peakHz < 1000))
    throw Error("demo section: the peak frequency must lie above 0 and below 1000 Hz");
  if (!(params_.noiseLevel >= 0 && params_.noiseLevel <= 10))
    throw Error("demo section: the noise level must lie between 0 and 10");

  // The fine layering is drawn once; its coefficients are small beside the major horizons.
  Random random(params_.seed ^ 0x6C756D627261ull);
  auto fill = [&random](std::vector<Layer>& layers, int count, double lo, double hi) {
    layers.clear();
    for (int i = 0; i < count; ++i) layers.push_back({random.uniform(), random.coefficient(lo, hi)});
    std::sort(layers.begin(), layers.end(),
              [](const Layer& a, const Layer& b) { return a.fraction < b.fraction; });
  };
  fill(upperLayers_, 16, 0.015, 0.06);
  fill(dippingLayers_, 34, 0.02, 0.085);
  fill(deepLayers_, 22, 0.03, 0.10);
}

int32_t DemoSection::cdp(int64_t k) const { return static_cast<int32_t>(kFirstCdp + k); }
int32_t DemoSection::shotPoint(int64_t k) const { return static_cast<int32_t>(kFirstShotPoint + k / 2); }
int32_t DemoSection::ffid(int64_t k) const { return shotPoint(k) + kFfidOffset; }

int32_t DemoSection::coordinateX(int64_t k) const {
  const double d = static_cast<double>(k) * kCdpSpacing;
  const double x = kLineStartX + d * std::sin(kLineAzimuthDeg * kPi / 180.0);
  return static_cast<int32_t>(std::lround(x * -kCoordinateScalar));
}

int32_t DemoSection::coordinateY(int64_t k) const {
  const double d = static_cast<double>(k) * kCdpSpacing;
  const double y = kLineStartY + d * std::cos(kLineAzimuthDeg * kPi / 180.0);
  return static_cast<int32_t>(std::lround(y * -kCoordinateScalar));
}

void DemoSection::events(int64_t k, std::vector<Event>& out) const {
  out.clear();
  const int n = params_.traces;
  const double u = n > 1 ? static_cast<double>(k) / (n - 1) : 0.5;
  const double lineLength = std::max(1, n - 1) * kCdpSpacing;
  const double x = static_cast<double>(k) * kCdpSpacing;
  auto add = [&](double t, double a) {
    if (t > 0) out.push_back({t, a, params_.peakHz * std::max(0.5, 1.0 - 0.06 * t)});
  };

  // A horizon below the unconformity, cut by the fault: unfaulted time t0 at position u.
  auto addFaulted = [&](double t0, double rc) {
    if (u < faultPosition(t0))
      add(t0, rc);
    else if (u > faultPosition(t0 + kFaultThrow))
      add(t0 + kFaultThrow, rc);
    // between the two the horizon is cut out by the fault
  };

  // Water column, sea floor and its first multiple.
  const double sf = seaFloor(u);
  add(sf, kSeaFloorRc);
  add(2 * sf, -0.35 * kSeaFloorRc);

  // Layers between the sea floor and the unconformity, thinning conformably.
  const double tu = unconformity(u);
  for (const auto& layer : upperLayers_) add(sf + 0.04 + layer.fraction * (tu - sf - 0.06), layer.rc);
  add(sf + 0.45 * (tu - sf), 0.07);  // a continuous marker inside the upper series
  add(tu, 0.12);

  // The dipping series, truncated above by the unconformity and below by the folded series.
  auto dippingMember = [&](double b, double rc) {
    const double t0 = dipping(u, b);
    if (t0 > tu + 0.01 && t0 < foldTop(u) - 0.015) addFaulted(t0, rc);
  };
  for (const auto& layer : dippingLayers_) dippingMember(layer.fraction * 1.25, layer.rc);
  dippingMember(0.35, 0.11);
  dippingMember(0.72, -0.10);

  // The folded series, with a bright spot on the crest and the flat spot beneath it.
  const double top = foldTop(u);
  const double reservoir = top + 0.02;
  const bool closed = reservoir < kFlatSpot;
  addFaulted(top, 0.10);
  if (closed) {
    addFaulted(reservoir, -0.16);
    addFaulted(kFlatSpot, 0.09);
  } else {
    addFaulted(reservoir, -0.04);
  }
  for (const auto& layer : deepLayers_) addFaulted(folded(u, 0.06 + layer.fraction * 0.85), layer.rc);
  addFaulted(folded(u, 0.55), 0.12);

  // Diffractions: hyperbolas t = sqrt(t0^2 + (2 (x - x0) / v)^2) with the amplitude falling off
  // away from the apex.
  auto diffraction = [&](double x0, double t0, double a) {
    if (t0 <= 0) return;
    const double dx = x - x0;
    const double v = velocity(t0);
    const double t = std::sqrt(t0 * t0 + 4.0 * dx * dx / (v * v));
    const double fade = (t0 / t) / (1.0 + std::fabs(dx) / 900.0);
    if (fade > 0.02) add(t, a * fade);
  };
  // Fault edges of the strongest horizons below the unconformity: where each horizon meets the
  // fault plane on the footwall and on the hanging wall. The position along the line is found by
  // bisection on u - faultPosition(time(u)).
  auto edgeOf = [&](auto&& time, double shift) {
    double lo = 0.0, hi = 1.0;
    auto g = [&](double v) { return v - faultPosition(time(v) + shift); };
    if (g(lo) * g(hi) > 0) return -1.0;
    for (int i = 0; i < 40; ++i) {
      const double mid = 0.5 * (lo + hi);
      if (g(lo) * g(mid) <= 0)
        hi = mid;
      else
        lo = mid;
    }
    return 0.5 * (lo + hi);
  };
  auto edges = [&](auto&& time, double rc) {
    for (double shift : {0.0, kFaultThrow}) {
      const double ue = edgeOf(time, shift);
      if (ue < 0) continue;
      const double te = time(ue) + shift;
      if (te <= unconformity(ue) + 0.01) continue;
      // The edge diffraction has the horizon's polarity on the horizon's side and the opposite
      // one on the other side.
      const bool horizonSide = shift == 0.0 ? u < ue : u > ue;
      diffraction(ue * lineLength, te, (horizonSide ? 0.5 : -0.5) * rc);
    }
  };
  edges([](double v) { return dipping(v, 0.35); }, 0.11);
  edges([](double v) { return dipping(v, 0.72); }, -0.10);
  edges([](double v) { return foldTop(v); }, 0.10);
  edges([](double v) { return folded(v, 0.55); }, 0.12);

  // Point diffractors (boulders, small bodies).
  diffraction(0.18 * lineLength, 1.62, 0.10);
  diffraction(0.84 * lineLength, 0.72, 0.08);
  diffraction(0.47 * lineLength, 2.55, 0.12);
}

void DemoSection::traceSamples(int64_t k, float* out) const {
  const int ns = params_.samples;
  const double dt = params_.intervalUs * 1e-6;
  std::vector<double> sum(static_cast<size_t>(ns), 0.0);

  std::vector<Event> list;
  events(k, list);
  for (const auto& e : list) {
    const double half = 1.2 / e.hz;  // the wavelet is negligible beyond this
    const long long first = std::max(0LL, static_cast<long long>(std::ceil((e.time - half) / dt)));
    const long long last =
        std::min(static_cast<long long>(ns) - 1, static_cast<long long>(std::floor((e.time + half) / dt)));
    for (long long i = first; i <= last; ++i)
      sum[static_cast<size_t>(i)] += e.amplitude * ricker(i * dt - e.time, e.hz);
  }

  // Mild noise, smoothed over three samples so that it is band-limited like recorded noise.
  Random random(params_.seed * 0x2545F4914F6CDD1Dull + static_cast<uint64_t>(k) + 1);
  const double sigma = params_.noiseLevel / std::sqrt(0.375);  // keeps the smoothed level
  double prev2 = random.normal(), prev1 = random.normal();
  for (int i = 0; i < ns; ++i) {
    const double cur = random.normal();
    const double noise = 0.25 * prev2 + 0.5 * prev1 + 0.25 * cur;
    prev2 = prev1;
    prev1 = cur;
    out[i] = static_cast<float>(sum[static_cast<size_t>(i)] * kOutputScale + sigma * noise);
  }
}

std::vector<float> DemoSection::traceSamples(int64_t k) const {
  std::vector<float> out(static_cast<size_t>(params_.samples));
  traceSamples(k, out.data());
  return out;
}

std::string DemoSection::textHeaderAscii() const {
  const int n = params_.traces;
  const double ms = params_.intervalUs / 1000.0;
  std::vector<std::string> lines;
#define line(...) lines.push_back(formatText(__VA_ARGS__))
  line("CLIENT: LUMBRA DEMO      SYNTHETIC DATA - NOT A REAL SURVEY");
  line("LINE: DEMO-01   AREA: SYNTHETIC BASIN   2D STACKED SECTION, ZERO OFFSET");
  line("CREATED BY: LUMBRA-CLI DEMO (DETERMINISTIC, SEED %llu)",
       static_cast<unsigned long long>(params_.seed));
  line("TRACES: %d  SAMPLES/TRACE: %d  SAMPLE INTERVAL: %g MS  LENGTH: %g MS", n, params_.samples, ms,
       params_.samples * ms);
  line("FORMAT: SEG-Y REV 1, BIG-ENDIAN, SAMPLES IN IBM FLOATING POINT (CODE 1)");
  line("WAVELET: ZERO-PHASE RICKER, PEAK %g HZ AT 0 S, 6 PCT LOWER PER SECOND", params_.peakHz);
  line("NOISE: GAUSSIAN, 3-POINT SMOOTHED, RMS %g (SEA FLOOR ABOUT 1.0)", params_.noiseLevel);
  line("MODEL: WATER LAYER, SEA FLOOR AND ITS FIRST MULTIPLE");
  line("       CONFORMABLE UPPER SERIES OVER AN EROSIONAL UNCONFORMITY (1.0 S)");
  line("       DIPPING SERIES TRUNCATED BY THE UNCONFORMITY");
  line("       FOLDED SERIES: ANTICLINE, BRIGHT SPOT AND FLAT SPOT (1.9 S)");
  line("       NORMAL FAULT UNDER THE UNCONFORMITY, THROW 90 MS, EDGE DIFFRACTIONS");
  line("       POINT DIFFRACTORS: CDP %d AT 1620 MS, %d AT 720, %d AT 2550", cdp(std::lround(0.18 * (n - 1))),
       cdp(std::lround(0.84 * (n - 1))), cdp(std::lround(0.47 * (n - 1))));
  line("GEOMETRY: CDP INTERVAL %.1f M, SHOT INTERVAL %.1f M, AZIMUTH %.0f DEG", kCdpSpacing, 2 * kCdpSpacing,
       kLineAzimuthDeg);
  line("CDP %d TO %d  SHOT POINTS %d TO %d  FFID = SHOT POINT + %d", cdp(0), cdp(n - 1), shotPoint(0),
       shotPoint(n - 1), kFfidOffset);
  line("COORDINATES: PROJECTED METRES, HEADERS IN DECIMETRES (SCALAR %d)", kCoordinateScalar);
  line("FIRST CDP X %.1f Y %.1f", coordinateX(0) / 10.0, coordinateY(0) / 10.0);
  line("LAST CDP  X %.1f Y %.1f", coordinateX(n - 1) / 10.0, coordinateY(n - 1) / 10.0);
  line("%s", "");
  line("BINARY HEADER: INTERVAL %d US (3217-18), SAMPLES %d (3221-22)", params_.intervalUs, params_.samples);
  line("               FORMAT 1 (3225-26), SORT 4 (3229-30), METRES (3255-56)");
  line("TRACE HEADER BYTES (BIG-ENDIAN INTEGERS):");
  line("  1-4   SEQUENCE NUMBER IN LINE        5-8   SEQUENCE NUMBER IN FILE");
  line("  9-12  FFID (FIELD RECORD NUMBER)     13-16 CHANNEL (1)");
  line("  17-20 SHOT POINT                     21-24 CDP");
  line("  25-28 TRACE NUMBER IN CDP (1)        29-30 TRACE ID (1 = SEISMIC)");
  line("  33-34 FOLD (30)                      37-40 OFFSET (0)");
  line("  61-64 WATER DEPTH AT SOURCE (M)      65-68 WATER DEPTH AT GROUP (M)");
  line("  71-72 COORDINATE SCALAR (-10)        73-80 SOURCE X, Y");
  line("  81-88 RECEIVER X, Y                  89-90 COORDINATE UNITS (1)");
  line("  115-116 SAMPLES IN TRACE             117-118 SAMPLE INTERVAL (US)");
  line("  181-188 CDP X, Y                     189-192 INLINE (1)");
  line("  193-196 CROSSLINE (= CDP)            197-202 SHOT POINT, SCALAR (1)");
  line("%s", "");
  line("PROCESSING: NONE - THE TRACES ARE MODELLED, NOT RECORDED");
  line("USE: DEMONSTRATION AND TESTING OF SEISMIC DISPLAY SOFTWARE");
  line("%s", "");
  line("%s", "");
  line("SEG Y REV1");
  line("END TEXTUAL HEADER");
#undef line

  std::string text;
  text.reserve(3200);
  for (int i = 0; i < 40; ++i) {
    char card[96];
    std::snprintf(card, sizeof card, "C%2d %s", i + 1,
                  i < static_cast<int>(lines.size()) ? lines[i].c_str() : "");
    std::string c(card);
    c.resize(80, ' ');
    text += c;
  }
  return text;
}

std::array<uint8_t, 3200> DemoSection::textHeader() const {
  const std::string ascii = textHeaderAscii();
  std::array<uint8_t, 3200> out{};
  asciiToEbcdic(out.data(), reinterpret_cast<const uint8_t*>(ascii.data()), 3200);
  return out;
}

std::array<uint8_t, 400> DemoSection::binaryHeader() const {
  std::array<uint8_t, 400> h{};
  // Positions are those of the whole file, 3201 ... 3600.
  auto put16 = [&h](int pos, int v) { storeUInt16(h.data() + pos - 3201, static_cast<uint16_t>(v), true); };
  auto put32 = [&h](int pos, int32_t v) {
    storeUInt32(h.data() + pos - 3201, static_cast<uint32_t>(v), true);
  };
  put32(3201, 1);  // job
  put32(3205, 1);  // line
  put32(3209, 1);  // reel
  put16(3213, 1);  // traces per ensemble
  put16(3215, 0);  // auxiliary traces
  put16(3217, params_.intervalUs);
  put16(3219, params_.intervalUs);
  put16(3221, params_.samples);
  put16(3223, params_.samples);
  put16(3225, 1);       // IBM floats
  put16(3227, 1);       // ensemble fold
  put16(3229, 4);       // horizontally stacked
  put16(3231, 1);       // vertical sum
  put16(3255, 1);       // metres
  put16(3257, 1);       // impulse polarity
  put16(3501, 0x0100);  // revision 1.0
  put16(3503, 1);       // fixed trace length
  put16(3505, 0);       // no extended text headers
  return h;
}

std::array<uint8_t, 240> DemoSection::traceHeader(int64_t k) const {
  std::array<uint8_t, 240> h{};
  uint8_t* r = h.data();
  const int32_t seq = static_cast<int32_t>(k + 1);
  const int n = params_.traces;
  const double u = n > 1 ? static_cast<double>(k) / (n - 1) : 0.5;
  const int32_t waterDepth = static_cast<int32_t>(std::lround(seaFloor(u) * 1500.0 / 2.0));
  put32(r, 1, seq);
  put32(r, 5, seq);
  put32(r, 9, ffid(k));
  put32(r, 13, 1);
  put32(r, 17, shotPoint(k));
  put32(r, 21, cdp(k));
  put32(r, 25, 1);
  put16(r, 29, 1);
  put16(r, 31, 1);
  put16(r, 33, 30);
  put16(r, 35, 1);
  put32(r, 37, 0);
  put32(r, 61, waterDepth);
  put32(r, 65, waterDepth);
  put16(r, 69, 1);
  put16(r, 71, kCoordinateScalar);
  put32(r, 73, coordinateX(k));
  put32(r, 77, coordinateY(k));
  put32(r, 81, coordinateX(k));
  put32(r, 85, coordinateY(k));
  put16(r, 89, 1);
  put16(r, 115, params_.samples);
  put16(r, 117, params_.intervalUs);
  put16(r, 157, 2024);
  put16(r, 159, 163);
  put16(r, 161, 12);
  put16(r, 167, 1);
  put32(r, 181, coordinateX(k));
  put32(r, 185, coordinateY(k));
  put32(r, 189, 1);
  put32(r, 193, cdp(k));
  put32(r, 197, shotPoint(k));
  put16(r, 201, 1);
  return h;
}

int64_t DemoSection::fileSize() const {
  return 3600 + static_cast<int64_t>(params_.traces) * (240 + 4 * static_cast<int64_t>(params_.samples));
}

bool DemoSection::write(const std::string& path, std::string& error, const Progress& progress) const {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    error = "Cannot create file: " + path + " (" + std::strerror(errno) + ")";
    return false;
  }
  auto fail = [&](const std::string& message) {
    std::fclose(f);
    std::remove(path.c_str());
    error = message;
    return false;
  };
  const auto text = textHeader();
  const auto binary = binaryHeader();
  if (std::fwrite(text.data(), 1, text.size(), f) != text.size() ||
      std::fwrite(binary.data(), 1, binary.size(), f) != binary.size())
    return fail("Cannot write to file: " + path);

  const size_t ns = static_cast<size_t>(params_.samples);
  std::vector<float> samples(ns);
  std::vector<uint8_t> record(240 + 4 * ns);
  for (int64_t k = 0; k < params_.traces; ++k) {
    if (!progress(static_cast<int>(k * 100 / params_.traces)))
      return fail("Writing the demo section was aborted");
    const auto header = traceHeader(k);
    std::memcpy(record.data(), header.data(), header.size());
    traceSamples(k, samples.data());
    encodeIbmSamples(samples.data(), record.data() + 240, static_cast<int64_t>(ns), false);
    if (std::fwrite(record.data(), 1, record.size(), f) != record.size())
      return fail("Cannot write to file: " + path);
  }
  if (std::fclose(f) != 0) {
    std::remove(path.c_str());
    error = "Cannot write to file: " + path;
    return false;
  }
  return true;
}

}  // namespace lumbra
