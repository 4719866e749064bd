// libFuzzer target: arbitrary bytes as a seismic file. Every detection test runs on it, then it is
// opened as SEG-Y (or SU) and as CST, and every trace (up to a bound) is read, decoded, processed,
// reordered and delayed. Nothing may crash, leak or read out of bounds.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/cst_file.h"
#include "data/segy_file.h"
#include "codec/byte_order.h"
#include "util/int_array.h"

namespace {

constexpr int64_t kMaxTraces = 256;
constexpr int kMaxSamplesDecoded = 64;

const std::string& tempPath() {
  // Never destroyed: the exit handler that removes the file runs after static objects are gone.
  static const std::string& path = *new std::string([] {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/lumbra-fuzz-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) std::abort();
    ::close(fd);
    std::atexit([] { ::unlink(tempPath().c_str()); });
    return pattern;
  }());
  return path;
}

bool writeInput(const uint8_t* data, size_t size) {
  const int fd = ::open(tempPath().c_str(), O_WRONLY | O_TRUNC);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < size) {
    const ssize_t put = ::write(fd, data + done, size - done);
    if (put <= 0) break;
    done += static_cast<size_t>(put);
  }
  ::close(fd);
  return done == size;
}

void readAll(lumbra::SeisFile& file, int64_t count) {
  for (int64_t k = 0; k < count; ++k) {
    file.traceSamples(k);
    file.traceHeader(k);
  }
}

void exercise(lumbra::SeisFile& file, const std::string& path) {
  const int result = file.open(path);
  uint8_t header[256];
  file.readTraceHeader(0, header);
  if (result < 0 || file.traceCount() == 0) return;
  // With traces in the file a record is no larger than the file.
  std::vector<uint8_t> record(static_cast<size_t>(std::max(file.recordSize(), 256)));

  const int64_t count = std::min<int64_t>(file.traceCount(), kMaxTraces);
  const int decoded = std::min(file.sampleCount(false), kMaxSamplesDecoded);
  for (int64_t k = 0; k < count; ++k) {
    if (file.readTrace(k, record.data()))
      for (int i = 0; i < decoded; ++i) file.decodeSample(i, record.data());
    file.readTraceHeader(k, record.data(), true);
  }
  readAll(file, count);
  file.traceSamples(-1);
  file.traceHeader(-1);

  // Reverse order and a selection that reaches beyond the file.
  file.setReverseOrder(true);
  readAll(file, count);
  const int picks[] = {0, static_cast<int>(count / 2), static_cast<int>(count + 3)};
  file.setSelection(lumbra::intArray(picks, 3));
  for (int64_t d = 0; d < file.displayCount(); ++d) {
    file.traceSamples(d);
    file.traceSamples(d, true);
    file.traceHeaderDir(d, true);
    file.fileTraceIndex(d);
  }
  file.setReverseOrder(false);
  file.setSelection(lumbra::intArray());

  // The header delay, then the processing chain.
  file.setHeaderDelay(-10, 100);
  readAll(file, std::min<int64_t>(count, 8));
  file.clearHeaderDelay();
  file.setAgcWindow(100);
  file.setAgcOn(true);
  file.setBandPassOn(true);
  file.setInversionOn(true);
  file.setWeightingOn(true);
  readAll(file, std::min<int64_t>(count, 8));
  file.setAgcOn(false);
  file.setNormOn(true);
  readAll(file, std::min<int64_t>(count, 8));
  file.close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!writeInput(data, size)) return 0;
  const std::string& path = tempPath();
  lumbra::isSegyCandidate(path);
  lumbra::isSuCandidate(path);
  lumbra::isCstFile(path);
  lumbra::SegyFile segy;
  exercise(segy, path);
  lumbra::CstFile cst;
  exercise(cst, path);
  return 0;
}
