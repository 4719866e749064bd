#include "util/number_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace lumbra {
namespace {

std::string printfG12(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.12g", v);
  return text;
}

// The cases where a fast path could part from printf: zero of both signs, the whole-number limit
// at 1e12, rounding at the twelfth digit (ties included), the exponent form's boundaries, the
// ends of the double range, and the values that are no numbers.
TEST(NumberTextTest, EdgeCasesReadAsPrintfWritesThem) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double value;
    const char* text;  // what "%.12g" writes
  } cases[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {1.0, "1"},
      {-1.0, "-1"},
      {2147483647.0, "2147483647"},
      {-2147483648.0, "-2147483648"},
      {999999999999.0, "999999999999"},
      {-999999999999.0, "-999999999999"},
      {1e12, "1e+12"},
      {-1e12, "-1e+12"},
      {1e12 + 1, "1e+12"},
      {1000000000005.0, "1e+12"},  // tie at the twelfth digit: to even
      {1000000000015.0, "1.00000000002e+12"},
      {999999999999.5, "1e+12"},
      {999999999999.4, "999999999999"},
      {123456789012.5, "123456789012"},
      {123456789013.5, "123456789014"},
      {4503599627370496.0, "4.50359962737e+15"},
      {9007199254740993.0, "9.00719925474e+15"},
      {1e15, "1e+15"},
      {0.5, "0.5"},
      {-0.25, "-0.25"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3.0, "0.333333333333"},
      {2.0 / 3.0, "0.666666666667"},
      {0.0001, "0.0001"},
      {0.00001, "1e-05"},
      {123.456, "123.456"},
      {-4.0e-7, "-4e-07"},
      {1.5e-300, "1.5e-300"},
      {DBL_MAX, "1.79769313486e+308"},
      {-DBL_MAX, "-1.79769313486e+308"},
      {DBL_MIN, "2.22507385851e-308"},
      {std::numeric_limits<double>::denorm_min(), "4.94065645841e-324"},
      {static_cast<double>(INT64_MAX), "9.22337203685e+18"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {nan, "nan"},
      {-nan, "-nan"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(printfG12(c.value), c.text);  // the table itself is what printf writes
    EXPECT_EQ(g12Text(c.value), c.text);
  }
}

// Random doubles over every magnitude, whole numbers of every length, and values a step from
// the rounding points of twelve digits: every one as printf writes it.
TEST(NumberTextTest, EveryKindOfValueReadsAsPrintfWritesIt) {
  std::mt19937_64 random(20261219);
  int checked = 0;
  auto same = [&](double v) {
    char text[kG12Chars];
    const size_t n = formatG12(v, text);
    ASSERT_LE(n, kG12Chars);
    ASSERT_EQ(std::string(text, n), printfG12(v)) << "bits " << std::hex << [&] {
      uint64_t b = 0;
      std::memcpy(&b, &v, sizeof b);
      return b;
    }();
    ++checked;
  };
  for (int i = 0; i < 200000; ++i) {
    uint64_t bits = random();
    double v = 0;
    std::memcpy(&v, &bits, sizeof v);
    same(v);
  }
  for (int digits = 1; digits <= 18; ++digits) {
    const double top = std::pow(10.0, digits);
    for (int i = 0; i < 2000; ++i) {
      const double v = std::trunc(std::uniform_real_distribution<double>(0, top)(random));
      same(v);
      same(-v);
      same(v + 0.5);
      same(std::nextafter(v, 0.0));
      same(std::nextafter(v, top));
    }
  }
  for (int e = -20; e <= 20; ++e) {
    const double scale = std::pow(10.0, e);
    for (int i = 0; i < 2000; ++i) {
      // A twelve-digit number and a half in the last digit, scaled: the ties and their neighbours.
      const double d = (std::trunc(std::uniform_real_distribution<double>(1e11, 1e12)(random)) + 0.5) * scale;
      same(d);
      same(std::nextafter(d, 0.0));
      same(std::nextafter(d, HUGE_VAL));
    }
  }
  for (int32_t v : {INT32_MIN, INT32_MIN + 1, -32768, -1, 1, 32767, 65535, INT32_MAX}) same(v);
  EXPECT_GT(checked, 500000);
}

}  // namespace
}  // namespace lumbra
