/*
 * Writes a double as short decimal text into the caller's buffer; formatG12 picks its branch by
 * the kind of value, and g12Text wraps it with a local buffer.
 */
#include "util/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace lumbra {

size_t formatG12(double value, char* out) {
  char* const end = out + kG12Chars;
  // A whole number of at most twelve digits: "%.12g" writes all its digits and no point.
  if (std::fabs(value) < 1e12 && value == std::trunc(value)) {
    // Negative zero also equals 0, and the integer conversion below would lose its sign, so the
    // sign bit decides.
    if (value == 0) {
      if (!std::signbit(value)) {
        *out = '0';
        return 1;
      }
      std::memcpy(out, "-0", 2);
      return 2;
    }
    // The bound above keeps this cast within int64_t: 1500.0 gives "1500".
    return static_cast<size_t>(std::to_chars(out, end, static_cast<int64_t>(value)).ptr - out);
  }
  if (std::isnan(value)) {
    const char* text = std::signbit(value) ? "-nan" : "nan";
    const size_t n = std::strlen(text);
    std::memcpy(out, text, n);
    return n;
  }
  if (std::isinf(value)) {
    const char* text = value < 0 ? "-inf" : "inf";
    const size_t n = std::strlen(text);
    std::memcpy(out, text, n);
    return n;
  }
  return static_cast<size_t>(std::to_chars(out, end, value, std::chars_format::general, 12).ptr - out);
}

std::string g12Text(double value) {
  char text[kG12Chars];
  return std::string(text, formatG12(value, text));
}

}  // namespace lumbra
