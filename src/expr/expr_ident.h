#pragma once

#include <cstddef>
#include <string_view>

namespace lumbra {

// Longest name the language accepts.
inline constexpr std::size_t kExprMaxIdentLength = 255;

// Character classes of names, ASCII only and independent of the locale.
inline bool exprIsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool exprIsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool exprIsIdentStart(char c) { return exprIsLetter(c) || c == '_'; }
inline bool exprIsIdentChar(char c) { return exprIsIdentStart(c) || exprIsDigit(c); }

// A letter or "_" followed by letters, digits and "_", at most kExprMaxIdentLength characters.
inline bool exprValidIdent(std::string_view name) {
  if (name.empty() || name.size() > kExprMaxIdentLength || !exprIsIdentStart(name[0])) return false;
  for (char c : name)
    if (!exprIsIdentChar(c)) return false;
  return true;
}

}  // namespace lumbra
