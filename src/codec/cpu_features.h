#pragma once

namespace lumbra {

// Whether this processor runs AVX2 instructions (asked once; false off x86).
bool cpuHasAvx2();
// Whether it runs the AVX-512 byte permutations (VBMI with BW; asked once; false off x86).
bool cpuHasAvx512Vbmi();
// Whether it runs AVX-512 byte and word operations on 128- to 512-bit registers (BW and VL) and
// BMI2 (asked once; false off x86).
bool cpuHasAvx512BwVl();

}  // namespace lumbra
