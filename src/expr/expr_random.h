#pragma once

#include <cstdint>

namespace lumbra {

// The pseudo-random generator of the expression language: one process-wide sequence of integers
// in 0 .. kExprRandMax, the same on every platform. Its state starts as if seeded with 1.
inline constexpr int kExprRandMax = 32767;

// Restarts the sequence from a seed.
void exprRandSeed(std::uint32_t seed);

// The next integer of the sequence, 0 .. kExprRandMax.
int exprRandNext();

}  // namespace lumbra
