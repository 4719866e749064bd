#include "data/open_option_text.h"

#include <gtest/gtest.h>

namespace lumbra {
namespace {

TEST(OpenOptionTextTest, SuIntervalTextIsANumberOfMillisecondsInTheTraceHeaderRange) {
  struct Case {
    const char* text;
    const char* refused;  // "" when taken
    double ms;
  };
  const Case cases[] = {
      {"1", "", 1.0},
      {" 0.5 ", "", 0.5},
      {"+2.25", "", 2.25},
      {"0.001", "", 0.001},
      {"65.535", "", 65.535},
      {"4e-1", "", 0.4},
      {"0", "must lie in 0.001 .. 65.535 ms", 0},
      {"0.0009", "must lie in 0.001 .. 65.535 ms", 0},
      {"65.536", "must lie in 0.001 .. 65.535 ms", 0},
      {"-1", "must lie in 0.001 .. 65.535 ms", 0},
      {"inf", "must lie in 0.001 .. 65.535 ms", 0},
      {"nan", "must lie in 0.001 .. 65.535 ms", 0},
      {"", "bad number: ", 0},
      {"2ms", "bad number: 2ms", 0},
      {"1,5", "bad number: 1,5", 0},
      {"0x10", "bad number: 0x10", 0},
      {"1 2", "bad number: 1 2", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    double ms = -7;
    EXPECT_EQ(parseSuIntervalMs(c.text, ms), c.refused);
    EXPECT_EQ(ms, *c.refused ? -7 : c.ms);  // a refused text leaves the value alone
  }
}

TEST(OpenOptionTextTest, IbmWordOrderNamesGoBothWays) {
  for (IbmWordOrder order :
       {IbmWordOrder::Detect, IbmWordOrder::MostSignificantFirst, IbmWordOrder::FileOrder}) {
    const auto back = ibmWordOrderFromName(ibmWordOrderName(order));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, order);
  }
  EXPECT_EQ(ibmWordOrderName(IbmWordOrder::MostSignificantFirst), std::string("msb"));
  EXPECT_EQ(ibmWordOrderName(IbmWordOrder::FileOrder), std::string("lsb"));
  for (const char* other : {"", "AUTO", "big", "msb "})
    EXPECT_FALSE(ibmWordOrderFromName(other).has_value()) << other;
}

}  // namespace
}  // namespace lumbra
