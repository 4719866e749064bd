#include "support/fixture_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace lumbra::test {

namespace {

constexpr int kTextSize = 3200;
constexpr int kBinarySize = 400;

uint32_t floatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

uint64_t doubleBits(double d) {
  uint64_t u;
  std::memcpy(&u, &d, 8);
  return u;
}

// The low n bytes of v, most significant first when bigEndian.
void storeBytes(uint8_t* p, uint64_t v, int n, bool bigEndian) {
  for (int i = 0; i < n; ++i) p[bigEndian ? n - 1 - i : i] = static_cast<uint8_t>(v >> (8 * i));
}

int64_t roundClamp(double v, double lo, double hi) {
  if (std::isnan(v)) return 0;
  v = std::nearbyint(v);
  return static_cast<int64_t>(std::clamp(v, lo, hi));
}

// Low-order bits of the rounded value, as the header writers of seismic programs keep them.
int64_t roundWrap(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<int64_t>(std::clamp(std::nearbyint(v), -9.2e18, 9.2e18));
}

// The CST scale 2^p of trace k, from its field list.
int cstExponent(const std::vector<FixtureField>& fields) {
  int p = 0;
  for (const auto& f : fields)
    if (f.pos == 49 && f.type == 4) p = static_cast<int>(roundWrap(f.value));
  return p;
}

// BGN word for a value at exponent p: the finest scale that keeps the mantissa in 12 bits.
uint16_t bgnWord(double v, int p, double* storedOut) {
  for (int n = 15; n >= 0; --n) {
    const double scale = std::ldexp(1.0, p - n + 15);
    const double m = std::nearbyint(v / scale);
    if ((m >= -2048 && m <= 2047) || n == 0) {
      const int64_t mi = static_cast<int64_t>(std::clamp(m, -2048.0, 2047.0));
      if (storedOut) *storedOut = static_cast<double>(mi) * scale;
      return static_cast<uint16_t>((static_cast<uint16_t>(mi) << 4) | n);
    }
  }
  return 0;
}

}  // namespace

double defaultFixtureSample(int64_t trace, int sample) {
  return static_cast<double>((trace * 37 + static_cast<int64_t>(sample) * 11) % 201) - 100.0;
}

// ----- encoders ---------------------------------------------------------------------------------

void fixtureStore16(uint8_t* p, uint16_t v, bool bigEndian) {
  if (bigEndian) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
  } else {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
  }
}

void fixtureStore32(uint8_t* p, uint32_t v, bool bigEndian) {
  for (int i = 0; i < 4; ++i) {
    const int shift = bigEndian ? 24 - 8 * i : 8 * i;
    p[i] = static_cast<uint8_t>(v >> shift);
  }
}

uint16_t fixtureLoad16(const uint8_t* p, bool bigEndian) {
  return bigEndian ? static_cast<uint16_t>((p[0] << 8) | p[1]) : static_cast<uint16_t>((p[1] << 8) | p[0]);
}

uint32_t fixtureLoad32(const uint8_t* p, bool bigEndian) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    const int shift = bigEndian ? 24 - 8 * i : 8 * i;
    v |= static_cast<uint32_t>(p[i]) << shift;
  }
  return v;
}

uint32_t fixtureIbmWord(double value) {
  if (value == 0 || std::isnan(value)) return 0;
  const uint32_t sign = value < 0 ? 0x80000000u : 0;
  const double a = std::fabs(value);
  int x = 0;
  std::frexp(a, &x);  // a in [2^(x-1), 2^x)
  // Base-16 exponent E with 16^(E-1) <= a < 16^E.
  int e = (x >= 0) ? (x + 3) / 4 : -((-x) / 4);
  if (std::ldexp(1.0, 4 * e) <= a) ++e;
  while (e > -64 && std::ldexp(1.0, 4 * (e - 1)) > a) --e;
  if (e + 64 > 127) return sign | 0x7FFFFFFFu;
  if (e + 64 < 0) return 0;
  const double frac = std::floor(std::ldexp(a, 24 - 4 * e));
  const uint32_t mant = static_cast<uint32_t>(std::min(frac, 16777215.0));
  return sign | (static_cast<uint32_t>(e + 64) << 24) | mant;
}

double fixtureIbmValue(uint32_t word) {
  const int exp = static_cast<int>((word >> 24) & 0x7F);
  const double frac = static_cast<double>(word & 0xFFFFFF);
  const double v = std::ldexp(frac, 4 * (exp - 64) - 24);
  return (word & 0x80000000u) ? -v : v;
}

uint8_t fixtureAsciiToEbcdic(uint8_t c) {
  static const uint8_t table[95] = {
      // 0x20 - 0x2F
      0x40, 0x4F, 0x7F, 0x7B, 0x5B, 0x6C, 0x50, 0x7D, 0x4D, 0x5D, 0x5C, 0x4E, 0x6B, 0x60, 0x4B, 0x61,
      // 0x30 - 0x3F
      0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0x7A, 0x5E, 0x4C, 0x7E, 0x6E, 0x6F,
      // 0x40 - 0x4F
      0x7C, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6,
      // 0x50 - 0x5F
      0xD7, 0xD8, 0xD9, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0x4A, 0xE0, 0x5A, 0x5F, 0x6D,
      // 0x60 - 0x6F
      0x79, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96,
      // 0x70 - 0x7E
      0x97, 0x98, 0x99, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xC0, 0x6A, 0xD0, 0xA1};
  if (c < 0x20 || c > 0x7E) return 0x40;
  return table[c - 0x20];
}

void fixturePutField(uint8_t* record, const FixtureField& f, bool bigEndian) {
  uint8_t* p = record + (f.pos - 1);
  switch (f.type) {
    case 1: *p = static_cast<uint8_t>(roundWrap(f.value)); break;
    case 2:
    case 12: fixtureStore16(p, static_cast<uint16_t>(roundWrap(f.value)), bigEndian); break;
    case 4: fixtureStore32(p, static_cast<uint32_t>(roundWrap(f.value)), bigEndian); break;
    case 14:
    case 18: fixtureStore32(p, floatBits(static_cast<float>(f.value)), bigEndian); break;
    case 24: fixtureStore32(p, fixtureIbmWord(f.value), bigEndian); break;
    default: throw std::invalid_argument("fixturePutField: unknown type code");
  }
}

// ----- geometry ---------------------------------------------------------------------------------

int SeismicFixture::bytesPerSample() const {
  if (layout == FixtureLayout::Cst) return (format == 1 || format == 2) ? 2 : 4;
  switch (format) {
    case 3:
    case 11: return 2;
    case 6:
    case 9:
    case 12: return 8;
    case 7:
    case 15: return 3;
    case 8:
    case 16: return 1;
    default: return 4;
  }
}

int SeismicFixture::headerSize() const { return layout == FixtureLayout::Cst ? 256 : 240; }

int64_t SeismicFixture::recordSize() const {
  return headerSize() + static_cast<int64_t>(samples) * bytesPerSample();
}

int64_t SeismicFixture::traceStride() const {
  switch (layout) {
    case FixtureLayout::CggStage: return recordSize() + 8;
    case FixtureLayout::Cst: return (recordSize() + 511) / 512 * 512;
    default: return recordSize();
  }
}

int64_t SeismicFixture::leadSize() const {
  switch (layout) {
    case FixtureLayout::Segy: return kTextSize + kBinarySize;
    case FixtureLayout::CggStage: return 3620;  // includes the leading framing word of trace 0
    default: return 0;
  }
}

int64_t SeismicFixture::traceOffset(int64_t k) const { return leadSize() + k * traceStride(); }

int64_t SeismicFixture::fileSize() const {
  int64_t size = leadSize() + traces * traceStride();
  if (layout == FixtureLayout::CggStage) {
    size -= 4;  // the last trace has no following leading word
    if (cggEndWordPresent) size += 4;
  }
  return size + static_cast<int64_t>(tail.size());
}

// ----- contents ---------------------------------------------------------------------------------

std::vector<FixtureField> SeismicFixture::traceFieldList(int64_t k) const {
  std::vector<FixtureField> f;
  if (layout == FixtureLayout::Cst) {
    const int msPerSample = intervalUs / 1000;
    f.push_back({1, 4, static_cast<double>(k + 1)});
    f.push_back({5, 2, static_cast<double>(1 + k / 10)});
    f.push_back({13, 4, static_cast<double>(100 + k)});
    f.push_back({33, 4, static_cast<double>(intervalUs)});
    f.push_back({37, 4, static_cast<double>(static_cast<int64_t>(samples) * msPerSample)});
    f.push_back({41, 4, static_cast<double>(static_cast<uint32_t>(format) << 20)});
    f.push_back({49, 4, 0.0});
  } else {
    f.push_back({1, 4, static_cast<double>(k + 1)});
    f.push_back({5, 4, static_cast<double>(k + 1)});
    f.push_back({9, 4, static_cast<double>(1 + k / 10)});
    f.push_back({13, 4, static_cast<double>(1 + k % 10)});
    f.push_back({17, 4, static_cast<double>(1000 + k)});
    f.push_back({21, 4, static_cast<double>(100 + k)});
    f.push_back({115, 12, static_cast<double>(samples & 0xFFFF)});
    f.push_back({117, 12, static_cast<double>(intervalUs & 0xFFFF)});
  }
  if (traceFields) traceFields(k, f);
  return f;
}

std::vector<uint8_t> SeismicFixture::traceHeader(int64_t k) const {
  std::vector<uint8_t> h(headerSize(), 0);
  const bool be = layout == FixtureLayout::Cst ? false : bigEndian;
  for (const auto& f : traceFieldList(k)) fixturePutField(h.data(), f, be);
  return h;
}

double SeismicFixture::stored(int64_t k, int i) const {
  const double v = value ? value(k, i) : defaultFixtureSample(k, i);
  if (layout == FixtureLayout::Cst) {
    const int p = cstExponent(traceFieldList(k));
    switch (format) {
      case 1:
        return static_cast<double>(roundClamp(v / std::ldexp(1.0, p), -32768, 32767)) * std::ldexp(1.0, p);
      case 2: {
        double s = 0;
        bgnWord(v, p, &s);
        return s;
      }
      case 3: return fixtureIbmValue(fixtureIbmWord(v / std::ldexp(1.0, p))) * std::ldexp(1.0, p);
      case 8: return static_cast<double>(static_cast<float>(v));
      default: return 0.0;
    }
  }
  switch (format) {
    case 1: return fixtureIbmValue(fixtureIbmWord(v));
    case 2: return static_cast<double>(static_cast<float>(roundClamp(v, -2147483648.0, 2147483647.0)));
    case 3: return static_cast<double>(roundClamp(v, -32768, 32767));
    case 4: return static_cast<double>(roundClamp(v, -32768, 32767));
    case 5:
    case 6: return static_cast<double>(static_cast<float>(v));
    case 7: return static_cast<double>(roundClamp(v, -8388608, 8388607));
    case 8: return static_cast<double>(roundClamp(v, -128, 127));
    case 9: return static_cast<double>(static_cast<float>(roundClamp(v, -9.2e18, 9.2e18)));
    case 10: return static_cast<double>(static_cast<float>(roundClamp(v, 0, 4294967295.0)));
    case 11: return static_cast<double>(roundClamp(v, 0, 65535));
    case 12: return static_cast<double>(static_cast<float>(roundClamp(v, 0, 9.2e18)));
    case 15: return static_cast<double>(roundClamp(v, 0, 16777215));
    case 16: return static_cast<double>(roundClamp(v, 0, 255));
    default: return 0.0;
  }
}

std::vector<uint8_t> SeismicFixture::leadBytes() const {
  std::vector<uint8_t> out;
  if (layout == FixtureLayout::Su || layout == FixtureLayout::Cst) return out;

  std::vector<uint8_t> textBytes(kTextSize, ebcdic ? 0x40 : 0x20);
  for (size_t i = 0; i < text.size() && i < static_cast<size_t>(kTextSize); ++i) {
    const uint8_t c = static_cast<uint8_t>(text[i]);
    textBytes[i] = ebcdic ? fixtureAsciiToEbcdic(c) : c;
  }
  std::vector<uint8_t> bin(kBinarySize, 0);
  fixturePutField(bin.data(), {17, 12, static_cast<double>(intervalUs & 0xFFFF)}, bigEndian);
  fixturePutField(bin.data(), {21, 12, extendedCount ? 0.0 : static_cast<double>(samples & 0xFFFF)},
                  bigEndian);
  fixturePutField(bin.data(), {25, 2, static_cast<double>(format)}, bigEndian);
  if (extendedCount) fixturePutField(bin.data(), {63, 4, static_cast<double>(samples)}, bigEndian);
  for (const auto& f : binaryFields) fixturePutField(bin.data(), f, bigEndian);

  auto word = [&](int32_t v) {
    uint8_t w[4];
    fixtureStore32(w, static_cast<uint32_t>(v), bigEndian);
    out.insert(out.end(), w, w + 4);
  };
  if (layout == FixtureLayout::CggStage) {
    word(kTextSize);
    out.insert(out.end(), textBytes.begin(), textBytes.end());
    word(kTextSize);
    word(kBinarySize);
    out.insert(out.end(), bin.begin(), bin.end());
    word(kBinarySize);
    word(static_cast<int32_t>(recordSize()));
  } else {
    out.insert(out.end(), textBytes.begin(), textBytes.end());
    out.insert(out.end(), bin.begin(), bin.end());
  }
  return out;
}

std::vector<uint8_t> SeismicFixture::traceBytes(int64_t k) const {
  const bool cst = layout == FixtureLayout::Cst;
  const bool be = cst ? false : bigEndian;
  std::vector<uint8_t> out = traceHeader(k);
  const int p = cst ? cstExponent(traceFieldList(k)) : 0;
  const int b = bytesPerSample();
  std::vector<uint8_t> s(static_cast<size_t>(samples) * b, 0);
  for (int i = 0; i < samples; ++i) {
    const double v = value ? value(k, i) : defaultFixtureSample(k, i);
    uint8_t* q = s.data() + static_cast<size_t>(i) * b;
    if (cst) {
      switch (format) {
        case 1:
          fixtureStore16(q, static_cast<uint16_t>(roundClamp(v / std::ldexp(1.0, p), -32768, 32767)), false);
          break;
        case 2: fixtureStore16(q, bgnWord(v, p, nullptr), false); break;
        case 3: fixtureStore32(q, fixtureIbmWord(v / std::ldexp(1.0, p)), false); break;
        default:
          if (b == 4) fixtureStore32(q, floatBits(static_cast<float>(v)), false);
          break;
      }
      continue;
    }
    switch (format) {
      case 1: fixtureStore32(q, fixtureIbmWord(v), true); break;
      case 2: fixtureStore32(q, static_cast<uint32_t>(roundClamp(v, -2147483648.0, 2147483647.0)), be); break;
      case 3: fixtureStore16(q, static_cast<uint16_t>(roundClamp(v, -32768, 32767)), be); break;
      case 4:  // gain 0: the mantissa is the value
        fixtureStore32(q, static_cast<uint16_t>(static_cast<int16_t>(roundClamp(v, -32768, 32767))), be);
        break;
      case 6: storeBytes(q, doubleBits(v), 8, be); break;
      case 7: storeBytes(q, static_cast<uint64_t>(roundClamp(v, -8388608, 8388607)), 3, be); break;
      case 8: *q = static_cast<uint8_t>(roundClamp(v, -128, 127)); break;
      case 9:
        storeBytes(q, static_cast<uint64_t>(static_cast<int64_t>(roundClamp(v, -9.2e18, 9.2e18))), 8, be);
        break;
      case 10: storeBytes(q, static_cast<uint64_t>(roundClamp(v, 0, 4294967295.0)), 4, be); break;
      case 11: storeBytes(q, static_cast<uint64_t>(roundClamp(v, 0, 65535)), 2, be); break;
      case 12: storeBytes(q, static_cast<uint64_t>(roundClamp(v, 0, 9.2e18)), 8, be); break;
      case 15: storeBytes(q, static_cast<uint64_t>(roundClamp(v, 0, 16777215)), 3, be); break;
      case 16: *q = static_cast<uint8_t>(roundClamp(v, 0, 255)); break;
      default: fixtureStore32(q, floatBits(static_cast<float>(v)), be); break;
    }
  }
  out.insert(out.end(), s.begin(), s.end());
  if (layout == FixtureLayout::CggStage) {
    uint8_t w[4];
    fixtureStore32(w, static_cast<uint32_t>(recordSize()), be);
    out.insert(out.end(), w, w + 4);                      // trailing word of this trace
    if (k + 1 < traces) out.insert(out.end(), w, w + 4);  // leading word of the next one
  } else if (cst) {
    out.resize(static_cast<size_t>(traceStride()), 0);
  }
  return out;
}

std::vector<uint8_t> SeismicFixture::endBytes() const {
  std::vector<uint8_t> out;
  if (layout == FixtureLayout::CggStage && cggEndWordPresent) {
    uint8_t w[4];
    fixtureStore32(w, static_cast<uint32_t>(cggEndWord), bigEndian);
    out.insert(out.end(), w, w + 4);
  }
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

std::vector<uint8_t> SeismicFixture::bytes() const {
  std::vector<uint8_t> out = leadBytes();
  if (layout == FixtureLayout::CggStage && traces == 0) out.erase(out.end() - 4, out.end());
  out.reserve(static_cast<size_t>(fileSize()));
  for (int64_t k = 0; k < traces; ++k) {
    const auto t = traceBytes(k);
    out.insert(out.end(), t.begin(), t.end());
  }
  const auto e = endBytes();
  out.insert(out.end(), e.begin(), e.end());
  return out;
}

void SeismicFixture::write(const std::string& path) const { writeFileBytes(path, bytes()); }

void writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<uint8_t> readFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace lumbra::test
