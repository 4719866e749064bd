#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lumbra {

// Where the traces of a SEG-Y file lie and how they are stored, as its 400-byte binary header and
// its size say, checked against each other before anything is allocated.
//
// Fields read (1-based within the binary header, in the byte order found):
//   17-18  sample interval in µs (signed; a value not above 0 is taken from trace 1, bytes 117-118)
//   21-22  samples per trace (unsigned)          25-26  sample format code
//   63-66  older extended samples per trace, used when 21-22 and 69-72 hold 0
//   69-72  extended samples per trace            73-80  extended sample interval (IEEE double, µs)
//   97-100 byte-order constant 0x01020304: decides the byte order when it reads as such in one order
//   301    major revision; the fields below marked (2) count only from revision 2 on (or when the
//          byte-order constant is there)
//   305-306 extended text headers: a count, or -1 for blocks up to the one holding the end stanza
//           "((SEG: EndText))" (blanks and letter case aside, ASCII or EBCDIC)
//   307-310 trace header extensions of 240 bytes after each trace header (2); a count written as a
//           16-bit field at 307-308 of a big-endian file is taken as such
//   313-320 trace count (2, unsigned 64-bit)     321-328 first-trace offset (2, unsigned 64-bit)
// 69-72 and 73-80 override 21-22 and 17-18 from revision 2 on, else only where those hold 0.
struct SegyGeometry {
  bool usable = false;  // false: recovery mode, warnings[0] says why
  bool bigEndian = true;
  std::string byteOrderReason;  // why that order, for the summary
  bool byteOrderConstant = false;
  int revision = 0;       // byte 301
  int revisionMinor = 0;  // byte 302
  int format = 0;
  int64_t samples = 0;
  bool extendedCount = false;  // samples came from 69-72 or 63-66
  double intervalUs = 0;
  bool intervalFromTrace = false;
  int extendedText = 0;       // 3200-byte blocks skipped before the traces
  int headerExtensions = 0;   // 240-byte extensions after each trace header
  int64_t traceStart = 3600;  // byte offset of trace 0's header (its leading length word when framed)
  int64_t recordSize = 0;     // trace header, extensions and samples, without framing
  int64_t traceCount = 0;
  int64_t declaredTraceCount = 0;  // 313-320 as read (0 when not given)
  int64_t junkBytes = 0;           // bytes after the last whole trace (plain files)
  std::vector<std::string> warnings;
};

// Samples per trace beyond which a file is not read: a trace of floats stays within 256 MB.
inline constexpr int64_t kMaxSamplesPerTrace = int64_t{1} << 26;

// Reads up to n bytes at a file offset and returns how many it read.
using GeometryReader = std::function<int64_t(int64_t offset, void* dst, int64_t n)>;

// The geometry of a SEG-Y file of `size` bytes whose binary header is `bin` (400 bytes). framed:
// headers and traces framed by 4-byte length words ("SEG-Y CGG stage"). byteOrderMode: 0 detect,
// 1 big-endian only, 2 little-endian only. read reaches the file for the extended text headers,
// trace 1's interval and the framing words.
SegyGeometry readSegyGeometry(const uint8_t* bin, int64_t size, bool framed, int byteOrderMode,
                              const GeometryReader& read);

// Whether a 3200-byte block holds the end stanza of the extended text headers.
bool holdsEndTextStanza(const uint8_t* block);

}  // namespace lumbra
