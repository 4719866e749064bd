#pragma once

#include <cstdint>

namespace lumbra {

// IBM System/360 single precision: sign (bit 31), 7-bit base-16 exponent in excess 64 (bits 30-24)
// and a 24-bit fraction with the binary point before bit 23;
// value = (-1)^sign * 0.fraction * 16^(exponent - 64).

// One IBM word to an IEEE single. With reverse the four bytes of the word are reversed first (for a
// word copied from memory in the other byte order). The result is the exact value, rounded to
// nearest where it falls below the normal single range; values beyond the single range give the
// largest finite single with the sign; a zero fraction (whatever the exponent) gives +0.0, and so
// does a value too small to represent. Unnormalised fractions convert to their true value.
float ibmToIeee(uint32_t word, bool reverse);

// An IEEE single or a double to an IBM word (sign and exponent in the top byte). The fraction is
// truncated toward zero. Zeros and NaN give 0; infinities and values beyond the IBM range give the
// largest IBM value with the sign; values below the IBM range give 0. IEEE subnormals convert to
// their (normalised) IBM value.
uint32_t ieeeToIbmWord(float value);
uint32_t doubleToIbmWord(double value);

// In place: each single of the array becomes the IBM word of its value, laid out most significant
// byte first in memory.
void ieeeToIbm(float* values, int64_t count);

// Whole arrays. ibmToIeeeArray reads n IBM words stored most significant byte first and gives the
// same results as ibmToIeee for every word. ieeeToIbmArray writes n IBM words, most significant
// byte first, equal to ieeeToIbmWord of each value; src and dst may be the same memory.
void ibmToIeeeArray(const uint8_t* src, float* dst, int64_t n);
void ieeeToIbmArray(const float* src, uint8_t* dst, int64_t n);

// The implementations ibmToIeeeArray chooses from: kBaseline uses only the vector instructions every
// processor the program is built for has; kAvx2 needs a processor with AVX2 (x86). ibmToIeeeArray
// takes the fastest available one, decided once per process; all give identical results. The
// explicit choice is there to check and compare them against each other.
enum class IbmArrayKernel { kBaseline, kAvx2 };
bool ibmArrayKernelAvailable(IbmArrayKernel kernel);
// Converts like ibmToIeeeArray with the given implementation; an unavailable one falls back to
// kBaseline.
void ibmToIeeeArrayWith(IbmArrayKernel kernel, const uint8_t* src, float* dst, int64_t n);

}  // namespace lumbra
