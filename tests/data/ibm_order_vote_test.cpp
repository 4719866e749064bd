// The vote on the byte order of IBM samples in little-endian files, over traces of words made by
// the fixture writer's own IBM encoder.

#include "data/ibm_order_vote.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "support/fixture_writer.h"

namespace lumbra {
namespace {

using Value = std::function<double(int trace, int sample)>;

// traces x samples IBM words of value(k, i), stored least significant byte first (the file's
// order) when fileOrder, else most significant byte first.
std::vector<std::vector<uint8_t>> traces(int count, int samples, bool fileOrder, const Value& value) {
  std::vector<std::vector<uint8_t>> out;
  for (int k = 0; k < count; ++k) {
    std::vector<uint8_t> t(static_cast<size_t>(4 * samples));
    for (int i = 0; i < samples; ++i)
      test::fixtureStore32(t.data() + 4 * i, test::fixtureIbmWord(value(k, i)), !fileOrder);
    out.push_back(t);
  }
  return out;
}

double wave(int k, int i) { return 1000.0 * std::sin(0.05 * i + k) * std::exp(-0.001 * i); }

TEST(IbmOrderVoteTest, OddSamplesConstantTracesAndTinyValuesDoNotFoolIt) {
  struct Case {
    const char* name;
    Value value;
    // Words replaced after encoding: (trace, sample, word as stored).
    std::vector<std::tuple<int, int, uint32_t>> odd;
  };
  const Case cases[] = {
      {"recorded data", wave, {}},
      // One unnormalised word in trace 1, as in the other library's small-lsb.sgy.
      {"one odd sample", wave, {{0, 3, 0x000F1241u}}},
      {"constant traces", [](int, int) { return 111.19; }, {}},
      {"constant traces of small integers", [](int k, int) { return k + 1.0; }, {}},
      {"tiny values", [](int k, int i) { return 1e-20 * (1.5 + std::sin(0.1 * i + k)); }, {}},
      {"large values", [](int k, int i) { return 3e15 * (2.0 + std::cos(0.2 * i * (k + 1))); }, {}},
      {"mostly zeros", [](int k, int i) { return i % 50 == 7 ? 0.25 * (k + 1) : 0.0; }, {}},
      {"three garbage traces of 32",
       wave,
       {{4, 0, 0xFFFFFFFFu}, {4, 1, 0x01020304u}, {9, 5, 0x7F7F7F7Fu}, {20, 8, 0x00000001u}}},
  };
  for (const Case& c : cases) {
    for (const bool fileOrder : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (fileOrder ? ", stored in the file's order" : ", stored MSB first"));
      auto t = traces(32, 256, fileOrder, c.value);
      for (const auto& [k, i, w] : c.odd)
        test::fixtureStore32(t[static_cast<size_t>(k)].data() + 4 * i, w, false);
      for (const bool fallback : {true, false}) {
        const IbmOrderVote vote = voteIbmWordOrder(t, fallback);
        EXPECT_EQ(vote.fileOrder, fileOrder) << vote.reason;
        EXPECT_GT(fileOrder ? vote.tracesFileOrder : vote.tracesMostSignificantFirst, 24) << vote.reason;
      }
    }
  }
}

TEST(IbmOrderVoteTest, WithoutATellingWordTheDefaultDecides) {
  const auto zeros = traces(8, 64, true, [](int, int) { return 0.0; });
  for (const bool fallback : {true, false}) {
    const IbmOrderVote vote = voteIbmWordOrder(zeros, fallback);
    EXPECT_EQ(vote.fileOrder, fallback);
    EXPECT_EQ(vote.tracesUndecided, 8);
    EXPECT_EQ(vote.reason, "the 8 sampled traces do not tell the orders apart");
  }
  EXPECT_EQ(voteIbmWordOrder({}, true).fileOrder, true);
  const IbmOrderVote vote = voteIbmWordOrder(traces(32, 256, true, wave), false);
  EXPECT_EQ(vote.reason, "32 of 32 sampled traces read as plausible IBM values in this order");
}

}  // namespace
}  // namespace lumbra
