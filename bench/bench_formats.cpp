/*
 * Times the sample decoders and the opening of a little-endian IBM file, and prints the results
 * beside their targets. For each byte order measureFormats first decodes generated bytes as IEEE
 * singles, and that median is the yardstick for the other formats in the same order. It then
 * writes a temporary file, opens it repeatedly and removes it.
 */
#include "bench_formats.h"

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_clock.h"
#include "bench_report.h"
#include "codec/byte_order.h"
#include "codec/ibm_float.h"
#include "codec/sample_codec.h"
#include "data/segy_file.h"

namespace lumbra::bench {

namespace {

// 16 M samples: 64 MB of singles out, 48 to 128 MB in.
constexpr int64_t kSamples = int64_t{1} << 24;

// Bytes of n samples of a format holding small varied integers (0x01 .. 0x7F in every byte so that
// no decoder meets a special value).
std::vector<uint8_t> samplesOf(int format) {
  std::vector<uint8_t> b(static_cast<size_t>(kSamples * bytesPerSample(format)));
  uint32_t x = 12345;
  for (auto& v : b) {
    x = x * 1103515245u + 12345u;
    // The remainder is 0 to 126, so adding 1 gives 1 to 127: no byte is zero and none has its top
    // bit set. The higher bits of x are used because the low bits of such a generator repeat after
    // short periods.
    v = static_cast<uint8_t>(1 + (x >> 16) % 127);
  }
  return b;
}

double medianDecodeMs(int format, bool big, const std::vector<uint8_t>& src, std::vector<float>& dst,
                      int reps, double& checksum) {
  // The decoder is looked up before the clock starts, so the runs time the decoding alone.
  const SampleDecoder decode = sampleDecoder(format, big);
  Timings t;
  for (int r = 0; r < reps; ++r) t.add(timeRun([&] { decode(src.data(), dst.data(), kSamples); }));
  // Reads about one output in 4099 after the timed runs, so that the decoded values are used. The
  // caller's checksum is overwritten, not added to.
  checksum = 0;
  for (int64_t i = 0; i < kSamples; i += 4099) checksum += dst[static_cast<size_t>(i)];
  return t.median();
}

// A little-endian file of traces x samples IBM words in the file's order.
void writeLittleIbmFile(const std::string& path, int64_t traces, int samples) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + path);
  std::vector<uint8_t> head(3600, 0);
  std::memset(head.data(), ' ', 3200);
  // These offsets count from 0 in the file: 3216, 3220 and 3224 are bytes 17, 21 and 25 of the
  // binary header, holding the interval, the sample count and the format code.
  storeUInt16(head.data() + 3216, 2000, false);
  storeUInt16(head.data() + 3220, static_cast<uint16_t>(samples), false);
  storeUInt16(head.data() + 3224, 1, false);
  std::fwrite(head.data(), 1, head.size(), f);
  std::vector<uint8_t> record(static_cast<size_t>(240 + 4 * samples), 0);
  for (int64_t k = 0; k < traces; ++k) {
    storeUInt16(record.data() + 114, static_cast<uint16_t>(samples), false);
    for (int i = 0; i < samples; ++i)
      storeUInt32(record.data() + 240 + 4 * i,
                  ieeeToIbmWord(static_cast<float>(1000 * std::sin(0.01 * i + k))), false);
    std::fwrite(record.data(), 1, record.size(), f);
  }
  std::fclose(f);
}

}  // namespace

void measureFormats(const std::string& dir, int reps) {
  std::printf(
      "\n[F] Sample formats: decode time per sample over %lld samples, against the IEEE single decoder\n",
      static_cast<long long>(kSamples));
  std::vector<float> dst(static_cast<size_t>(kSamples));
  double sum = 0;
  for (const bool big : {true, false}) {
    const std::vector<uint8_t> ieee = samplesOf(5);
    const double ieeeMs = medianDecodeMs(5, big, ieee, dst, reps, sum);
    // Milliseconds times 1e6 are nanoseconds: a median of 16.777 ms over the 16777216 samples is
    // 1.000 ns per sample.
    line(std::string("format 5 (IEEE single), ") + (big ? "big-endian" : "little-endian"),
         fmt("%7.3f ns/sample", ieeeMs * 1e6 / kSamples));
    for (const int format : {4, 6, 7, 9, 10, 11, 12, 15, 16}) {
      const std::vector<uint8_t> src = samplesOf(format);
      const double ms = medianDecodeMs(format, big, src, dst, reps, sum);
      const double ratio = ms / ieeeMs;
      line(fmt("format %.0f, ", format) + (big ? "big-endian" : "little-endian"),
           fmt("%7.3f ns/sample  %.2fx the IEEE decode   target <= 1.5x: ", ms * 1e6 / kSamples, ratio) +
               (ratio <= 1.5 ? "met" : "MISSED"));
    }
  }
  if (!std::isfinite(sum)) line("WARNING", "a decoder gave no finite values");

  // Opening a little-endian IBM file: detection, the vote over its traces, the first and last header.
  const std::string path = dir + "/little-ibm.sgy";
  writeLittleIbmFile(path, 20000, 1000);
  Timings open;
  bool fileOrder = false;
  // A fixed 21 runs, whatever reps says, with the eleventh smallest time as the median. Each run
  // has a new SegyFile, built and destroyed outside the timed call.
  for (int r = 0; r < 21; ++r) {
    SegyFile file;
    open.add(timeRun([&] { file.open(path); }));
    fileOrder = !file.samplesBigEndian();
  }
  line("open of a little-endian IBM file (80 MB), vote included",
       fmt("%7.3f ms   target < 5 ms: ", open.median()) + (open.median() < 5 ? "met" : "MISSED"));
  if (!fileOrder) line("WARNING", "the vote chose the wrong IBM byte order");
  ::unlink(path.c_str());
}

}  // namespace lumbra::bench
