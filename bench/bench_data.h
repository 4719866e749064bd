#pragma once

#include <cstdint>
#include <string>

namespace lumbra::bench {

// The geometry of a generated SEG-Y file: big-endian headers, IBM samples (format 1).
struct SectionGeometry {
  int64_t traces = 0;
  int samples = 0;
  int intervalUs = 2000;

  int64_t recordSize() const { return 240 + int64_t{4} * samples; }
  int64_t fileSize() const { return 3600 + traces * recordSize(); }
};

// The trace-header field the header scans read: the CDP number, 4 bytes at 1-based byte 21.
inline constexpr int kScanFieldPosition = 21;
// The value the generator stores there for file index k.
int32_t scanFieldValue(int64_t k);

// Writes a SEG-Y file of the given geometry: text and binary header, then every trace with a filled
// header and a synthetic section (a few dipping events over noise) as IBM singles. Raises
// std::runtime_error when the file cannot be written.
void writeIbmSection(const std::string& path, const SectionGeometry& g);

// Writes a sparse SEG-Y file of about totalBytes: headers and the first trace, the rest a hole,
// and a valid header for the last trace. Returns the trace count. Raises std::runtime_error when
// the file cannot be written.
int64_t writeSparseSection(const std::string& path, int64_t totalBytes, int samples, int intervalUs);

// The machine's limit for a pass over a file: the file read in order into memory, chunk bytes at a
// time (2 MiB unless said). Returns the bytes read; raises std::runtime_error when it cannot be
// opened.
int64_t plainRead(const std::string& path, size_t chunk = size_t{2} << 20);

// Puts the file's pages into the page cache anew, as right after it was written and read at the
// start of the run: its pages are written out and dropped from the cache (posix_fadvise), then the
// file is read in order. Earlier parts write files of several GB, after which the cache may hold
// the file in small pieces (a mapping of it then costs a fault per 4 KiB page): a header job starts
// from this state for every side.
void freshCache(const std::string& path);

}  // namespace lumbra::bench
