// Replays the seed corpus of every fuzz target (fuzz/corpus/<target>/) through the target's entry
// point, as libFuzzer would call it, inside the ordinary sanitizer build. A target signals a broken
// property by aborting, which fails the run; AddressSanitizer and UndefinedBehaviorSanitizer catch
// the rest. Inputs that once crashed are added to the corpus when fixed, so they stay fixed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#define LUMBRA_FUZZ_TARGET(name) extern "C" int name##_one_input(const uint8_t* data, size_t size);
#include "fuzz_targets.inc"
#undef LUMBRA_FUZZ_TARGET

namespace {

namespace fs = std::filesystem;

struct Target {
  const char* name;
  int (*run)(const uint8_t*, size_t);
};

const std::vector<Target>& targets() {
  static const std::vector<Target> list = {
#define LUMBRA_FUZZ_TARGET(name) {#name, &name##_one_input},
#include "fuzz_targets.inc"
#undef LUMBRA_FUZZ_TARGET
  };
  return list;
}

std::vector<uint8_t> bytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FuzzReplay, EveryTargetHasSeedsAndEverySeedRunsClean) {
  const fs::path corpus = LUMBRA_FUZZ_CORPUS;
  ASSERT_FALSE(targets().empty());
  for (const Target& target : targets()) {
    SCOPED_TRACE(target.name);
    const fs::path folder = corpus / target.name;
    ASSERT_TRUE(fs::is_directory(folder)) << "no seed corpus in " << folder;
    std::vector<fs::path> seeds;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.is_regular_file()) seeds.push_back(entry.path());
    std::sort(seeds.begin(), seeds.end());
    EXPECT_GE(seeds.size(), 1u);
    for (const fs::path& seed : seeds) {
      SCOPED_TRACE(seed.filename().string());
      const std::vector<uint8_t> bytes = bytesOf(seed);
      EXPECT_EQ(target.run(bytes.data(), bytes.size()), 0);
    }
    // The empty input and a single byte reach every target's shortest paths.
    const uint8_t one = 0xff;
    EXPECT_EQ(target.run(&one, 0), 0);
    EXPECT_EQ(target.run(&one, 1), 0);
  }
}

}  // namespace
