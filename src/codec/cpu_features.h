#pragma once

namespace lumbra {

// Whether this processor runs AVX2 instructions (asked once; false off x86).
bool cpuHasAvx2();
// Whether it runs the AVX-512 byte permutations (VBMI with BW; asked once; false off x86).
bool cpuHasAvx512Vbmi();

}  // namespace lumbra
