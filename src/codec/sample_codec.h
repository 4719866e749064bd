#pragma once

#include <cstdint>

namespace lumbra {

// Trace sample format codes (binary header bytes 3225-3226):
//   1 IBM single, always most significant byte first
//   2 signed 32-bit integer, file byte order
//   3 signed 16-bit integer, file byte order
//   4 IEEE single, always least significant byte first
//   5 IEEE single, file byte order
//   6, 8 signed 8-bit integer
//   7 and any other code: four bytes per sample that decode to 0.0

// Bytes per sample: 2 for code 3, 1 for codes 6 and 8, 4 for every other code.
int bytesPerSample(int formatCode);

// Whether a format code read from a binary header is plausible (0 < code < 9).
bool isPlausibleFormatCode(int formatCode);

// IBM samples (code 1) are read and written most significant byte first, unless a little-endian
// file's own samples show that its writer stored them in the file's byte order: opening a file
// decides this (SeisFile::ibmSamplesLittleEndian()), and ibmLittle passes it on below.

// Sample i (0-based) of a sample block, in the given byte order.
float decodeSample(int formatCode, const uint8_t* samples, int64_t i, bool bigEndian, bool ibmLittle);

// Whole traces: the function for a format and byte order is picked once and then decodes n samples
// in one call. src holds n * bytesPerSample(formatCode) bytes; it need not be aligned. The results
// equal decodeSample for every sample.
using SampleDecoder = void (*)(const uint8_t* src, float* dst, int64_t n);
SampleDecoder sampleDecoder(int formatCode, bool bigEndian, bool ibmLittle);
void decodeSamples(int formatCode, bool bigEndian, bool ibmLittle, const uint8_t* src, float* dst, int64_t n);

// The implementations sampleDecoder chooses from: kBaseline uses only the vector instructions every
// processor the program is built for has; kAvx2 needs a processor with AVX2 (x86). sampleDecoder
// takes the fastest available one, decided once per process; all give identical results. The
// explicit choice is there to check and compare them against each other; an unavailable one gives
// the kBaseline decoder.
enum class SampleKernel { kBaseline, kAvx2 };
bool sampleKernelAvailable(SampleKernel kernel);
SampleDecoder sampleDecoderWith(SampleKernel kernel, int formatCode, bool bigEndian, bool ibmLittle);

// Writing samples: IEEE singles in the given byte order (format 5), or IBM singles (format 1),
// most significant byte first unless ibmLittle, with the fraction truncated as ieeeToIbm does.
// dst receives 4 * n bytes; src and dst may be the same memory.
void encodeIeeeSamples(const float* src, uint8_t* dst, int64_t n, bool bigEndian);
void encodeIbmSamples(const float* src, uint8_t* dst, int64_t n, bool ibmLittle);

}  // namespace lumbra
