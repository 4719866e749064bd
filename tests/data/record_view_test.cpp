// SeisFile::recordAt hands out a trace record without copying it when the read-ahead buffer holds
// it. Read forwards, backwards and by jumps, on a whole file and on one whose last record is cut
// short, every record must equal the file's bytes, short records padded with zeros, and a
// negative offset gives a record of zeros.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "data/segy_file.h"
#include "support/fixture_writer.h"
#include "support/test_paths.h"

namespace lumbra {
namespace {

// Opens up the protected file access of the SEG-Y reader.
class RecordReader : public SegyFile {
 public:
  using SeisFile::recordAt;
};

constexpr int kSamples = 301;
constexpr int kRecord = 240 + 4 * kSamples;

std::string writeSection(const test::TempDir& dir, int64_t traces, int64_t cutBytes) {
  test::SeismicFixture f;
  f.layout = test::FixtureLayout::Segy;
  f.format = 1;
  f.traces = traces;
  f.samples = kSamples;
  f.value = [](int64_t k, int i) { return double(k * 1000 + i) - 5000.5; };
  const std::string path = dir.file("section.sgy");
  f.write(path);
  if (cutBytes > 0) std::filesystem::resize_file(path, std::filesystem::file_size(path) - cutBytes);
  return path;
}

TEST(RecordView, RecordsEqualTheCopiedBytesInEveryOrder) {
  const test::TempDir dir;
  // A file of about 3 MiB: the read-ahead buffer is refilled on the way.
  const int64_t traces = 2600;
  for (const int64_t cut : {int64_t{0}, int64_t{100}}) {
    const std::string path = writeSection(dir, traces, cut);
    RecordReader file;
    ASSERT_GE(file.open(path), 0);
    ASSERT_EQ(file.recordSize(), kRecord);
    const int64_t count = file.traceCount();
    std::vector<int64_t> order;
    for (int64_t k = 0; k < count; ++k) order.push_back(k);                     // forwards
    for (int64_t k = count - 1; k >= 0; --k) order.push_back(k);                // backwards
    for (int64_t k = 0; k < count; k += 97) order.push_back((k * 31) % count);  // jumps
    order.push_back(count);  // beyond the end: nothing to read
    const std::vector<uint8_t> bytes = test::readFileBytes(path);
    std::vector<uint8_t> want(kRecord);
    for (const int64_t k : order) {
      const int64_t offset = 3600 + k * kRecord;
      std::fill(want.begin(), want.end(), 0);
      for (int64_t i = 0; i < kRecord && offset + i < static_cast<int64_t>(bytes.size()); ++i)
        want[static_cast<size_t>(i)] = bytes[static_cast<size_t>(offset + i)];
      const uint8_t* got = file.recordAt(offset);
      ASSERT_NE(got, nullptr);
      ASSERT_EQ(std::memcmp(got, want.data(), kRecord), 0) << "record " << k << ", cut " << cut;
    }
    // A short last record, then a negative offset: zeros after what could be read, and all zeros.
    if (cut > 0) {
      const uint8_t* last = file.recordAt(3600 + (traces - 1) * kRecord);
      for (int i = kRecord - static_cast<int>(cut); i < kRecord; ++i) ASSERT_EQ(last[i], 0) << i;
    }
    const uint8_t* none = file.recordAt(-kRecord);
    ASSERT_NE(none, nullptr);
    for (int i = 0; i < kRecord; ++i) ASSERT_EQ(none[i], 0) << i;
  }
}

}  // namespace
}  // namespace lumbra
