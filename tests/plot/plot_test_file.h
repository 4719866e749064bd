#pragma once

// A seismic file for plot tests: a real SEG-Y file written by the fixture writer and opened through
// the program's reader, which records which traces were asked for and can refuse chosen traces.

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "data/segy_file.h"
#include "graphics/gfx.h"
#include "support/fixture_writer.h"
#include "support/test_paths.h"

namespace lumbra::test {

class CountingFile : public SegyFile {
 public:
  float* traceSamples(int64_t d, bool reverse = false) override {
    reads.push_back({d, reverse});
    if (refused.count(d)) return nullptr;
    return SegyFile::traceSamples(d, reverse);
  }
  uint8_t* traceHeaderDir(int64_t d, bool reverse) override {
    if (refusedHeaders.count(d)) return nullptr;
    return SegyFile::traceHeaderDir(d, reverse);
  }

  std::set<int64_t> distinctReads() const {
    std::set<int64_t> s;
    for (const auto& r : reads) s.insert(r.first);
    return s;
  }

  std::vector<std::pair<int64_t, bool>> reads;
  std::set<int64_t> refused;         // traceSamples gives none for these display indices
  std::set<int64_t> refusedHeaders;  // traceHeaderDir gives none for these
};

// Writes a big-endian SEG-Y file with IEEE samples value(k, i) and opens it.
inline void openFixture(CountingFile& file, const TempDir& dir, int64_t traces, int samples, int intervalUs,
                        std::function<double(int64_t, int)> value, const std::string& name = "plot.sgy") {
  SeismicFixture f;
  f.format = 5;
  f.traces = traces;
  f.samples = samples;
  f.intervalUs = intervalUs;
  f.value = std::move(value);
  const std::string path = dir.file(name);
  f.write(path);
  file.open(path);
}

// The canvas as rows of palette indices, for comparisons that print readably.
inline std::vector<std::vector<int>> canvasRows(const Gfx& g) {
  std::vector<std::vector<int>> rows(static_cast<size_t>(g.Height()));
  for (int y = 0; y < g.Height(); ++y)
    for (int x = 0; x < g.Width(); ++x) rows[static_cast<size_t>(y)].push_back(g.PixelAt(x, y));
  return rows;
}

}  // namespace lumbra::test
