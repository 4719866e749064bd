/*
 * Asks the processor through compiler builtins which instruction sets it has. Each answer sits in
 * a function-local static, so the query runs once even with concurrent first callers.
 */
#include "codec/cpu_features.h"

namespace lumbra {

bool cpuHasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
  static const bool available = [] {
    // Needed in case the first call comes from a static initialiser, before the runtime has filled
    // its CPU data.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return available;
#else
  return false;
#endif
}

bool cpuHasAvx512Vbmi() {
#if defined(__x86_64__) || defined(__i386__)
  static const bool available = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512vbmi") != 0 && __builtin_cpu_supports("avx512bw") != 0;
  }();
  return available;
#else
  return false;
#endif
}

bool cpuHasAvx512BwVl() {
#if defined(__x86_64__) || defined(__i386__)
  static const bool available = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512bw") != 0 && __builtin_cpu_supports("avx512vl") != 0 &&
           __builtin_cpu_supports("bmi2") != 0 && __builtin_cpu_supports("avx2") != 0;
  }();
  return available;
#else
  return false;
#endif
}

}  // namespace lumbra
