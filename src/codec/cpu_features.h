#pragma once

namespace lumbra {

// Whether this processor runs AVX2 instructions (asked once; false off x86).
bool cpuHasAvx2();

}  // namespace lumbra
