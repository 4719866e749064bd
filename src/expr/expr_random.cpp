#include "expr/expr_random.h"

namespace lumbra {

namespace {

// A 32-bit linear congruential sequence whose bits 16..30 form the result; unsigned arithmetic
// wraps, so every seed is valid.
std::uint32_t gRandState = 1;

}  // namespace

void exprRandSeed(std::uint32_t seed) { gRandState = seed; }

int exprRandNext() {
  gRandState = gRandState * 22695477u + 1u;
  return static_cast<int>((gRandState >> 16) & 0x7fffu);
}

}  // namespace lumbra
