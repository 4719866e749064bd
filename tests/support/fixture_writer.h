#pragma once

// Writes small seismic files for tests: SEG-Y (big- or little-endian, plain or framed by 4-byte
// record-length words as in the "SEG-Y CGG stage" layout), CWP/SU and CGG CST files of any
// geometry and sample format, with chosen header values and sample values.
//
// The writer is deliberately self-contained: it has its own byte-order stores, IBM float encoder
// and ASCII-to-EBCDIC table and uses nothing of the program's core, so a test that reads a fixture
// back through the program is a real cross-check.
//
// Typical use:
//
//   lumbra::test::SeismicFixture f;
//   f.layout = lumbra::test::FixtureLayout::Segy;
//   f.bigEndian = false;
//   f.format = 3;                    // 16-bit integers
//   f.traces = 12;
//   f.samples = 300;
//   f.intervalUs = 2000;
//   f.value = [](int64_t k, int i) { return double(k * 10 + i % 7); };
//   f.traceFields = [](int64_t k, std::vector<FixtureField>& h) { h.push_back({109, 2, 4.0 * k}); };
//   f.write(dir.file("a.sgy"));
//   ... f.stored(k, i) is the value the file holds for sample i of trace k ...
//
// Layouts (byte offsets 0-based):
//   Segy      text header (3200) at 0, binary header (400) at 3200, trace k at 3600 + k * R,
//             R = 240 + samples * bytesPerSample().
//   CggStage  length word 3200 at 0, text header at 4, 3200 at 3204, 400 at 3208, binary header at
//             3212, 400 at 3612; each trace is framed by a leading and a trailing length word R, the
//             header of trace k at 3620 + k * (R + 8); after the last trace the word cggEndWord
//             follows (when cggEndWordPresent). Length words are stored in the fixture's byte order.
//   Su        no text or binary header; trace k at k * R. The samples are written with `format`
//             (use 5: IEEE singles in the fixture's byte order, which is what SU files hold).
//   Cst       little-endian whatever bigEndian says; trace k at k * B, B = 256 + samples * b rounded
//             up to a multiple of 512; the 256-byte trace header is followed by the samples and zero
//             padding. `format` is the CST format code (stored in bits 20-31 of the word at offset 40).
//
// Binary header written for Segy and CggStage (1-based positions within the 400 bytes, in the
// fixture's byte order): 17-18 intervalUs, 21-22 samples (0 when extendedCount, else samples modulo
// 65536), 25-26 format, 63-66 samples when extendedCount. `binaryFields` are applied afterwards.
//
// Trace header values written by default (1-based positions):
//   SEG-Y and SU (240 bytes, fixture's byte order): 1-4 and 5-8 the trace number k + 1 (Integer 4),
//   9-12 field record 1 + k / 10, 13-16 channel 1 + k % 10, 17-20 shot point 1000 + k,
//   21-24 CDP 100 + k, 115-116 samples modulo 65536 (Unsigned Integer 2), 117-118 intervalUs.
//   CST (256 bytes, little-endian): 1-4 trace number k + 1, 5-6 shot point 1 + k / 10 (Integer 2),
//   13-16 CDP 100 + k, 33-36 intervalUs, 37-40 trace length in ms = samples * (intervalUs / 1000)
//   (integer division), 41-44 format << 20, 49-52 the exponent p, 0 unless set by traceFields.
// `traceFields` may add fields for trace k; they are applied after the defaults, in order, and
// may override them (a field at 49 with type 4 sets a CST trace's exponent).
//
// Sample encodings (`value(k, i)` is the wanted value; `stored(k, i)` what the bytes hold):
//   SEG-Y/SU code 1  IBM single, most significant byte first whatever bigEndian says, fraction
//                    truncated toward zero
//                 2  signed 32-bit integer (value rounded to nearest and clamped), fixture order
//                 3  signed 16-bit integer (rounded and clamped), fixture order
//                 4  fixed point with gain: a zero byte, gain 0 and the signed 16-bit mantissa
//                 5  IEEE single, fixture order        6  IEEE double, fixture order
//                 7  signed 24-bit integer             8  signed 8-bit integer
//                 9  signed 64-bit integer            10  unsigned 32-bit integer
//                11  unsigned 16-bit integer          12  unsigned 64-bit integer
//                15  unsigned 24-bit integer          16  unsigned 8-bit integer
//                    (integers rounded and clamped, multi-byte ones in the fixture's order)
//                 any other code: four bytes holding the IEEE single in fixture order; the
//                    program reads these as 0, and stored() says 0
//   CST code 1  signed 16-bit integer round(value / 2^p), clamped; stored = integer * 2^p
//            2  BGN word (mantissa m << 4) | n with m a 12-bit signed integer; n is the largest
//               0..15 for which m = round(value / 2^(p - n + 15)) fits; stored = m * 2^(p - n + 15)
//            3  IBM single of value / 2^p, stored little-endian; stored = that IBM value * 2^p
//            8  IEEE single, little-endian, not scaled
//            4, 7 and any other code: IEEE single of the value (4 bytes); stored() says 0
//            (codes 1 and 2 take 2 bytes per sample, every other code 4).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lumbra::test {

enum class FixtureLayout { Segy, CggStage, Su, Cst };

// One header value: 1-based byte position in the record, header value type code (1 signed byte,
// 2 signed 16-bit, 12 unsigned 16-bit, 4 signed 32-bit, 14 or 18 IEEE single, 24 IBM single) and
// the value (integers are rounded to nearest and keep their low-order bits).
struct FixtureField {
  int pos = 1;
  int type = 4;
  double value = 0;
};

// The default sample value: an integer in -100..100 that every format holds exactly.
double defaultFixtureSample(int64_t trace, int sample);

struct SeismicFixture {
  FixtureLayout layout = FixtureLayout::Segy;
  bool bigEndian = true;  // SEG-Y and SU only
  int format = 1;
  int64_t traces = 10;
  int samples = 50;
  int intervalUs = 4000;
  bool extendedCount = false;

  std::string text;    // text header; padded with blanks (or cut) to 3200 characters
  bool ebcdic = true;  // store the text header in EBCDIC (printable ASCII only is converted)

  std::vector<FixtureField> binaryFields;                  // applied after the defaults (SEG-Y layouts)
  std::function<double(int64_t trace, int sample)> value;  // empty: defaultFixtureSample
  std::function<void(int64_t trace, std::vector<FixtureField>& fields)> traceFields;

  bool cggEndWordPresent = true;
  int32_t cggEndWord = -1;
  std::vector<uint8_t> tail;  // bytes appended at the very end (junk)

  // Geometry of the file as written.
  int bytesPerSample() const;
  int headerSize() const;                // 240, or 256 for CST
  int64_t recordSize() const;            // header + samples, without framing or padding
  int64_t traceStride() const;           // distance from one trace header to the next
  int64_t traceOffset(int64_t k) const;  // start of trace k's header
  int64_t leadSize() const;              // bytes before the first trace's header
  int64_t fileSize() const;              // the size of bytes()

  // The value sample i of trace k holds in the file (see the encodings above).
  double stored(int64_t trace, int sample) const;

  // Pieces of the file: everything before the first trace's header (including the first framing
  // word of the CGG layout), the bytes of trace k from its header on (including its trailing
  // framing word, or the CST padding), and everything after the last trace.
  std::vector<uint8_t> leadBytes() const;
  std::vector<uint8_t> traceBytes(int64_t k) const;
  std::vector<uint8_t> endBytes() const;

  // The 240- or 256-byte header of trace k as written.
  std::vector<uint8_t> traceHeader(int64_t k) const;

  std::vector<uint8_t> bytes() const;
  void write(const std::string& path) const;

  // The complete header field list written for trace k (defaults, then traceFields).
  std::vector<FixtureField> traceFieldList(int64_t k) const;
};

// Files as raw bytes.
void writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> readFileBytes(const std::string& path);

// Independent encoders, usable by tests that build records by hand.
uint32_t fixtureIbmWord(double value);  // IBM single, fraction truncated toward zero
double fixtureIbmValue(uint32_t word);  // exact value of an IBM single
void fixtureStore16(uint8_t* p, uint16_t v, bool bigEndian);
void fixtureStore32(uint8_t* p, uint32_t v, bool bigEndian);
uint16_t fixtureLoad16(const uint8_t* p, bool bigEndian);
uint32_t fixtureLoad32(const uint8_t* p, bool bigEndian);
// Stores one field into a record (pos 1-based) in the given byte order; IBM singles (24) too.
void fixturePutField(uint8_t* record, const FixtureField& field, bool bigEndian);
// ASCII to EBCDIC as the program's tables define it, for printable ASCII (0x20-0x7E); any other
// byte becomes the EBCDIC blank 0x40.
uint8_t fixtureAsciiToEbcdic(uint8_t c);

}  // namespace lumbra::test
