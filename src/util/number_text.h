#pragma once

#include <cstddef>
#include <string>

namespace lumbra {

// The text that printf's "%.12g" writes for value in the C locale, without printf: whole numbers
// below 1e12 in magnitude (header fields nearly always are) through the integer conversion, any
// other value through std::to_chars with the same format and precision. "-0" for negative zero,
// "nan", "-nan", "inf" and "-inf" as glibc writes them.
//
// Writes at most kG12Chars characters at out (no terminating zero) and returns how many.
inline constexpr size_t kG12Chars = 32;
size_t formatG12(double value, char* out);
std::string g12Text(double value);

}  // namespace lumbra
