#pragma once

namespace lumbra {

// The instruction sets the trace kernels of the canvas draw with: the portable code, AVX2, or
// AVX-512 (BW and VL, with BMI2) for the row writes. Every level draws the same pixels.
enum class GfxKernelLevel { Portable = 0, Avx2 = 1, Avx512 = 2 };

// The level in use: the best the processor runs, or lower when limited.
GfxKernelLevel GfxKernelLevelInUse();

// Draws with at most `level` from now on, so that the kernels of every level can be compared on
// the same processor; returns the limit before.
GfxKernelLevel LimitGfxKernelLevel(GfxKernelLevel level);

}  // namespace lumbra
