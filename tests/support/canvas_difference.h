#pragma once

// The first pixel where two canvases differ, as text for a test message; empty when they match.

#include <cstring>
#include <string>

#include "graphics/gfx.h"

namespace lumbra::test {

// With padding, the bytes beyond the width of each row are compared too (a kernel must never
// write there).
inline std::string firstDifference(const Gfx& got, const Gfx& want, bool withPadding = false) {
  if (got.Width() != want.Width() || got.Height() != want.Height() || got.Stride() != want.Stride())
    return "canvas sizes differ";
  const int32_t columns = withPadding ? got.Stride() : got.Width();
  for (int32_t y = 0; y < got.Height(); ++y) {
    if (std::memcmp(got.Row(y), want.Row(y), static_cast<size_t>(columns)) == 0) continue;
    for (int32_t x = 0; x < columns; ++x)
      if (got.Row(y)[x] != want.Row(y)[x])
        return "first difference at (" + std::to_string(x) + ", " + std::to_string(y) +
               "): " + std::to_string(got.Row(y)[x]) + " instead of " + std::to_string(want.Row(y)[x]);
  }
  return "";
}

}  // namespace lumbra::test
