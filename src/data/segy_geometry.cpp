/*
 * Derives the byte order, record size, start of the traces, sample interval and trace count from
 * the binary header, the file size and a few reads through the caller's function.
 * readSegyGeometry() goes step by step, each step resting on earlier ones: the byte order gives
 * the format, the format the record size, and the record size tells which start and which sample
 * count fit. A value that can be ignored or replaced adds a warning; one that cannot goes through
 * fail(), and the reading ends with usable false.
 */
#include "data/segy_geometry.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstring>

#include "codec/byte_order.h"
#include "codec/ebcdic.h"
#include "codec/sample_codec.h"
#include "util/text_util.h"

namespace lumbra {

namespace {

constexpr int64_t kTraceHeaderBytes = 240;
constexpr int64_t kPlainStart = 3600;
constexpr int64_t kFramedStart = 3620;
constexpr int64_t kTextBlock = 3200;
// Extended text blocks searched for the end stanza: enough for any real file, little to read.
constexpr int kMaxStanzaBlocks = 1024;
// A record that cannot be read from the file is still held for a file of no traces; no larger one.
constexpr int64_t kMaxEmptyRecord = int64_t{16} << 20;

// Binary header fields in one byte order; pos is 1-based.
struct Fields {
  const uint8_t* bin;
  bool big;
  int16_t i16(int pos) const { return static_cast<int16_t>(loadUInt16(bin + pos - 1, big)); }
  uint16_t u16(int pos) const { return loadUInt16(bin + pos - 1, big); }
  int32_t i32(int pos) const { return static_cast<int32_t>(loadUInt32(bin + pos - 1, big)); }
  uint64_t u64(int pos) const {
    // The halves follow the byte order: the first four bytes are the high half in a big-endian
    // file and the low half in a little-endian one.
    const uint64_t a = loadUInt32(bin + pos - 1, big), b = loadUInt32(bin + pos + 3, big);
    return big ? (a << 32) | b : (b << 32) | a;
  }
  double f64(int pos) const { return std::bit_cast<double>(u64(pos)); }
};

std::string text(const char* format, long long a) { return formatInt64(format, a); }

bool hasSampleCount(const Fields& f) { return f.u16(21) != 0 || f.i32(69) > 0 || f.i32(63) > 0; }

// The first rule that applies decides: the caller's mode, the byte-order constant, a plausible
// format code together with a sample count, else big-endian. Format bytes 00 05 are 5 big-endian
// but 1280 little-endian; if both orders pass, big-endian wins because it is tried first.
void decideByteOrder(const uint8_t* bin, int mode, SegyGeometry& g) {
  if (mode == 1 || mode == 2) {
    g.bigEndian = mode == 1;
    g.byteOrderReason = mode == 1 ? "big-endian, as asked" : "little-endian, as asked";
    return;
  }
  const uint8_t* c = bin + 96;
  const bool constantBig = c[0] == 1 && c[1] == 2 && c[2] == 3 && c[3] == 4;
  const bool constantLittle = c[0] == 4 && c[1] == 3 && c[2] == 2 && c[3] == 1;
  if (constantBig || constantLittle) {
    g.bigEndian = constantBig;
    g.byteOrderConstant = true;
    g.byteOrderReason = "the byte-order constant at bytes 3297-3300";
    return;
  }
  for (const bool big : {true, false}) {
    const Fields f{bin, big};
    if (isPlausibleFormatCode(f.i16(25)) && hasSampleCount(f)) {
      g.bigEndian = big;
      g.byteOrderReason = "the sample format code reads as a known code only in this order";
      return;
    }
  }
  g.bigEndian = true;
  g.byteOrderReason = "no byte order gives a known sample format code";
}

// Revision 2 or later: byte 301 the major revision, or the whole 16-bit field 0x0200 or above as
// some writers store it.
bool revisionTwo(const Fields& f) {
  // Bytes 02 00 pass the first test in either order. A little-endian writer that stores 0x0200 as
  // one 16-bit number leaves 00 02, where byte 301 is 0 and only the second test succeeds.
  const int major = f.bin[300];
  const int word = f.u16(301);
  return (major >= 2 && major <= 9) || (word >= 0x0200 && word < 0x0A00);
}

// The reason goes to the front so that it is the first warning a caller reads.
void fail(SegyGeometry& g, std::string why) {
  g.usable = false;
  g.warnings.insert(g.warnings.begin(), std::move(why));
}

// Spaces are dropped and letters lowered, so "(( SEG: EndText ))" matches the single spelling
// searched for. block must hold 3200 bytes.
std::string squeezed(const uint8_t* block, bool ebcdic) {
  std::string out;
  out.reserve(kTextBlock);
  uint8_t ascii[kTextBlock];
  if (ebcdic) ebcdicToAscii(ascii, block, kTextBlock);
  const uint8_t* p = ebcdic ? ascii : block;
  for (int64_t i = 0; i < kTextBlock; ++i)
    if (p[i] != ' ') out.push_back(static_cast<char>(std::tolower(p[i])));
  return out;
}

}  // namespace

bool holdsEndTextStanza(const uint8_t* block) {
  for (const bool ebcdic : {false, true})
    if (squeezed(block, ebcdic).find("((seg:endtext))") != std::string::npos) return true;
  return false;
}

SegyGeometry readSegyGeometry(const uint8_t* bin, int64_t size, bool framed, int byteOrderMode,
                              const GeometryReader& read) {
  SegyGeometry g;
  decideByteOrder(bin, byteOrderMode, g);
  const Fields f{bin, g.bigEndian};
  // The byte-order constant is itself a field of revision 2: a writer that sets it knows the others.
  const bool rev2 = (revisionTwo(f) || g.byteOrderConstant) && !framed;
  g.revision = bin[300];
  g.revisionMinor = bin[301];

  g.format = f.i16(25);
  if (!isPlausibleFormatCode(g.format)) {
    fail(g, text("Unknown sample format code %lld (bytes 3225-3226)", g.format));
    return g;
  }
  const int64_t b = bytesPerSample(g.format);

  // Trace header extensions.
  if (rev2) {
    int64_t h = f.i32(307);
    // A 16-bit 1 stored big-endian reads here as 0x00010000, and the shift brings it back to 1. In
    // a little-endian file such a value already lies in the low half.
    if (g.bigEndian && h > 0xFFFF && (h & 0xFFFF) == 0) h >>= 16;  // a 16-bit field at 307-308
    if (h < 0 || h > 0xFFFF)
      g.warnings.push_back(text("Trace header extensions %lld (bytes 3507-3510) cannot be: ignored", h));
    else
      g.headerExtensions = static_cast<int>(h);
  }

  // Samples per trace: the candidates in the order they count.
  struct Count {
    int64_t value;
    const char* field;
    bool extended;
  };
  std::vector<Count> counts;
  // In a revision 2 header a positive 32-bit count at 69 comes first. Otherwise the 16-bit count
  // leads, and the 32-bit fields serve only when it is 0. Equal values at 63 and 69 are not listed
  // twice.
  const int64_t ns16 = f.u16(21), ns69 = f.i32(69), ns63 = f.i32(63);
  if (rev2 && ns69 > 0) counts.push_back({ns69, "bytes 3269-3272", true});
  if (ns16 != 0) counts.push_back({ns16, "bytes 3221-3222", false});
  if (ns16 == 0 && !rev2 && ns69 > 0) counts.push_back({ns69, "bytes 3269-3272", true});
  if (ns16 == 0 && ns63 > 0 && ns63 != ns69) counts.push_back({ns63, "bytes 3263-3266", true});
  if (counts.empty()) {
    fail(g, "Samples per trace are 0 (bytes 3221-3222 and 3269-3272)");
    return g;
  }
  auto recordOf = [&](int64_t ns) { return kTraceHeaderBytes * (1 + g.headerExtensions) + ns * b; };

  // Where the traces start.
  g.traceStart = framed ? kFramedStart : kPlainStart;
  // 0 marks a first count above the limit. whole() then holds for no start, so declared text
  // headers are rejected only if they run past the end of the file.
  int64_t firstRecord = counts[0].value <= kMaxSamplesPerTrace ? recordOf(counts[0].value) : 0;
  if (!framed) {
    const uint64_t offset = rev2 ? f.u64(321) : 0;
    const int ext = f.i16(305);
    // Compared as unsigned, so a value with the top bit set fails here instead of turning negative
    // in the cast. An offset equal to the size is allowed and means no traces.
    if (offset != 0 && offset >= static_cast<uint64_t>(kPlainStart) &&
        offset <= static_cast<uint64_t>(size)) {
      g.traceStart = static_cast<int64_t>(offset);
      if (ext > 0) g.extendedText = ext;
    } else {
      if (offset != 0)
        g.warnings.push_back(text("First-trace offset %lld (bytes 3521-3528) lies outside the file: ignored",
                                  static_cast<long long>(offset)));
      auto whole = [&](int64_t start) {
        return start <= size && firstRecord > 0 && (size - start) % firstRecord == 0;
      };
      int blocks = 0;
      bool found = ext > 0;
      if (ext > 0) {
        blocks = ext;
      } else if (ext == -1) {
        uint8_t block[kTextBlock];
        for (int i = 0; i < kMaxStanzaBlocks; ++i) {
          // The block with the end stanza counts as text too: if it is the second, i is 1, blocks
          // is 2 and the traces start at 3600 + 6400 = 10000.
          const int64_t at = kPlainStart + kTextBlock * i;
          if (at + kTextBlock > size || read(at, block, kTextBlock) != kTextBlock) break;
          if (holdsEndTextStanza(block)) {
            blocks = i + 1;
            found = true;
            break;
          }
        }
      } else if (ext < -1) {
        g.warnings.push_back(
            text("Extended text header count %lld (bytes 3505-3506) is not valid: ignored", ext));
      }
      const int64_t start = kPlainStart + kTextBlock * blocks;
      // The declared start gives way only if it lies past the end, or leaves a partial record
      // where byte 3600 leaves none. When neither start fits, the header is believed.
      if (found && (start > size || (!whole(start) && whole(kPlainStart)))) {
        g.warnings.push_back(
            text("Extended text header count %lld (bytes 3505-3506) does not fit the file: "
                 "the traces are read from byte 3600",
                 ext));
      } else if (ext == -1 && !found) {
        g.warnings.push_back(
            "Extended text header count -1 (bytes 3505-3506), but no end stanza follows: the traces are read "
            "from byte 3600");
      } else if (found) {
        g.traceStart = start;
        g.extendedText = blocks;
      }
    }
  }

  // The first count whose trace fits the file.
  const int64_t available = std::max<int64_t>(0, size - g.traceStart - (framed ? 8 : 0));
  // A count fits when at least one whole record does. A file with no bytes after its headers has
  // nothing to test against, so a record up to kMaxEmptyRecord is accepted there.
  bool fits = false;
  for (const Count& c : counts) {
    const int64_t record = c.value <= kMaxSamplesPerTrace ? recordOf(c.value) : -1;
    const bool ok = record > 0 && (record <= available || (available == 0 && record <= kMaxEmptyRecord));
    if (!ok) {
      const std::string what = text("Samples per trace %lld", c.value) + " (" + c.field + ")";
      if (record < 0)
        g.warnings.push_back(what + text(" are more than the %lld this program reads", kMaxSamplesPerTrace));
      else
        g.warnings.push_back(what + text(" make traces of %lld bytes", record) +
                             text(", more than the %lld bytes after the headers", available));
      continue;
    }
    g.samples = c.value;
    g.extendedCount = c.extended;
    g.recordSize = record;
    fits = true;
    break;
  }
  if (!fits) {
    // Each count that failed added a warning and there was at least one count, so back() exists.
    // The last of these becomes the reason and moves to the front.
    const std::string why = g.warnings.back();
    g.warnings.pop_back();
    fail(g, why);
    return g;
  }
  if (g.samples != counts[0].value) {
    g.warnings.push_back(
        text("The %lld samples per trace the header gives first do not fit: ", counts[0].value) +
        text("%lld are read", g.samples));
  }

  // Sample interval.
  const int16_t interval16 = f.i16(17);
  const double interval73 = rev2 ? f.f64(73) : 0.0;
  // NaN, infinity, zero, negative and huge values of the 64-bit field fall through to the 16-bit
  // one.
  if (std::isfinite(interval73) && interval73 > 0 && interval73 < 1e9) {
    g.intervalUs = interval73;
  } else if (interval16 > 0) {
    g.intervalUs = interval16;
  } else {
    uint8_t header[kTraceHeaderBytes];
    const int64_t at = g.traceStart + (framed ? 4 : 0);
    const int traceInterval =
        read(at, header, kTraceHeaderBytes) == kTraceHeaderBytes ? loadUInt16(header + 116, g.bigEndian) : 0;
    const std::string binary =
        text("Sample interval %lld in the binary header (bytes 3217-3218)", interval16);
    if (traceInterval > 0) {
      g.intervalUs = traceInterval;
      g.intervalFromTrace = true;
      g.warnings.push_back(
          binary + text(": the interval of trace 1 (bytes 117-118), %lld us, is used", traceInterval));
    } else if (interval16 < 0) {
      // The sign bit is taken as part of the number: -25536 becomes 40000.
      g.intervalUs = f.u16(17);
      g.warnings.push_back(binary + text(" and none in trace 1: read as %lld us", f.u16(17)));
    } else {
      fail(g, binary + " and in trace 1 (bytes 117-118)");
      return g;
    }
  }

  // Trace count.
  if (!framed) {
    const int64_t area = std::max<int64_t>(0, size - g.traceStart);
    g.traceCount = area / g.recordSize;
    g.junkBytes = area % g.recordSize;
    const uint64_t declared = rev2 ? f.u64(313) : 0;
    if (declared != 0) {
      g.declaredTraceCount =
          declared > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(declared);
      // A smaller declared count wins and the records beyond it become junk: 10 held and 8
      // declared leave two records of junk, which also makes isSegyCandidate() turn a plain file
      // down.
      if (g.declaredTraceCount < g.traceCount) {
        g.traceCount = g.declaredTraceCount;
        g.junkBytes = area - g.traceCount * g.recordSize;
      } else if (g.declaredTraceCount > g.traceCount) {
        g.warnings.push_back(
            text("Trace count %lld (bytes 3513-3520)", static_cast<long long>(declared)) +
            text(" is more than the %lld traces the file holds: those are read", g.traceCount));
      }
    }
    g.usable = true;
    return g;
  }
  // Framed: the file ends with a negative length word after the trailing word of the last trace.
  int64_t count = size >= 3616 ? (size - 3616) / (g.recordSize + 8) : 0;
  // The eight bytes read are the closing word of the last trace and the negative end word. With 10
  // traces of 4240 bytes the file has 46100 bytes, count starts at 42484 / 4248 = 10 and at is
  // 46092. Bytes after the end word can make the first estimate too high, so up to six lower
  // counts are tried.
  for (int attempt = 1;; ++attempt) {
    uint8_t words[8];
    const int64_t at = 3612 + count * (g.recordSize + 8);
    if (read(at, words, 8) == 8 && static_cast<int32_t>(loadUInt32(words, g.bigEndian)) > 0 &&
        static_cast<int32_t>(loadUInt32(words + 4, g.bigEndian)) < 0) {
      g.traceCount = count;
      g.usable = true;
      return g;
    }
    if (attempt >= 7 || count == 0) {
      fail(g, "The length words of the framed traces do not end the file");
      return g;
    }
    --count;
  }
}

}  // namespace lumbra
