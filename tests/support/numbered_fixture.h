#pragma once

// A small file of either kind whose trace k holds base + k in one 4-byte header field: the fixture
// of tests that open files of both kinds side by side and tell them apart by that field.

#include <cstdint>
#include <string>
#include <vector>

#include "support/fixture_writer.h"
#include "support/test_paths.h"

namespace lumbra::test {

inline std::string writeNumberedFile(const TempDir& dir, FixtureLayout layout, double base, int position,
                                     int64_t traces, const std::string& name) {
  SeismicFixture f;
  f.layout = layout;
  f.traces = traces;
  if (layout == FixtureLayout::Cst) {
    f.samples = 250;
    f.intervalUs = 2000;
  }
  f.traceFields = [base, position](int64_t k, std::vector<FixtureField>& h) {
    h.push_back({position, 4, base + static_cast<double>(k)});
  };
  const std::string path = dir.file(name);
  f.write(path);
  return path;
}

}  // namespace lumbra::test
