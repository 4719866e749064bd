#pragma once

#include <cstdint>

namespace lumbra {

// Trace sample format codes of SEG-Y revision 2.1 (binary header bytes 3225-3226), each in the
// byte order of its file (see sampleDecoder for the IBM words):
//    1 IBM single (4 bytes)                      9 signed 64-bit integer (8)
//    2 signed 32-bit integer (4)                10 unsigned 32-bit integer (4)
//    3 signed 16-bit integer (2)                11 unsigned 16-bit integer (2)
//    4 fixed point with gain (4): a zero byte,  12 unsigned 64-bit integer (8)
//      a gain byte g and a signed 16-bit        15 unsigned 24-bit integer (3)
//      mantissa m; the value is m * 2^-g        16 unsigned 8-bit integer (1)
//    5 IEEE single (4)
//    6 IEEE double (8)
//    7 signed 24-bit integer (3)
//    8 signed 8-bit integer (1)
// Any other code takes four bytes per sample that decode to 0.0. Every value becomes the nearest
// single; 64-bit integers go through the nearest double first.

// Bytes per sample of a format code (4 for an unknown code).
int bytesPerSample(int formatCode);

// Whether a format code read from a binary header is one of the codes above.
bool isPlausibleFormatCode(int formatCode);

// Sample i (0-based) of a sample block stored in the given byte order; for IBM singles (code 1) the
// order is that of the IBM words, which a file decides apart from its other values (they are most
// significant byte first unless a little-endian file's own samples show that its writer stored
// them in the file's order: SeisFile::samplesBigEndian()).
float decodeSample(int formatCode, bool bigEndian, const uint8_t* samples, int64_t i);

// Whole traces: the function for a format and byte order is picked once and then decodes n samples
// in one call. src holds n * bytesPerSample(formatCode) bytes; it need not be aligned. The results
// equal decodeSample(formatCode, bigEndian, ...) for every sample.
using SampleDecoder = void (*)(const uint8_t* src, float* dst, int64_t n);
SampleDecoder sampleDecoder(int formatCode, bool bigEndian);
void decodeSamples(int formatCode, bool bigEndian, const uint8_t* src, float* dst, int64_t n);

// The implementations sampleDecoder chooses from: kBaseline uses only the vector instructions every
// processor the program is built for has; kAvx2 needs a processor with AVX2 (x86). sampleDecoder
// takes the fastest available one, decided once per process; all give identical results. The
// explicit choice is there to check and compare them against each other; an unavailable one gives
// the kBaseline decoder.
enum class SampleKernel { kBaseline, kAvx2 };
bool sampleKernelAvailable(SampleKernel kernel);
SampleDecoder sampleDecoderWith(SampleKernel kernel, int formatCode, bool bigEndian);

// Writing samples in the given byte order: IEEE singles (format 5), or IBM singles (format 1) with
// the fraction truncated as ieeeToIbm does. dst receives 4 * n bytes; src and dst may be the same
// memory.
void encodeIeeeSamples(const float* src, uint8_t* dst, int64_t n, bool bigEndian);
void encodeIbmSamples(const float* src, uint8_t* dst, int64_t n, bool bigEndian);

}  // namespace lumbra
