#include "output/segy_header_order.h"

#include <algorithm>

namespace lumbra {

namespace {

// A run of equal fields: the first field's 1-based position in the header, its size and how many
// follow one another.
struct FieldRun {
  int first;
  int size;
  int count;
};

// Binary header positions are counted from the start of the 400-byte header (3201 is 1).
constexpr FieldRun kBinaryRuns[] = {
    {1, 4, 3},    // job, line and reel numbers
    {13, 2, 24},  // traces per ensemble .. vibratory polarity code
    {61, 4, 3},   // extended traces and auxiliary traces per ensemble, extended samples
    {73, 8, 2},   // extended sample intervals (IEEE doubles)
    {89, 4, 3},   // extended original samples, extended fold, byte-order constant
    {303, 2, 2},  // fixed-length flag, extended text headers (301-302: one byte each)
    {307, 4, 1},  // additional trace headers
    {311, 2, 1},  // time basis code
    {313, 8, 2},  // traces in the file, offset of the first trace
    {329, 4, 1},  // trailer stanzas
};

constexpr FieldRun kTraceRuns[] = {
    {1, 4, 7},    // sequence numbers .. trace number in the ensemble
    {29, 2, 4},   // trace identification .. data use
    {37, 4, 8},   // offset .. water depth at the group
    {69, 2, 2},   // elevation and coordinate scalars
    {73, 4, 4},   // source and group coordinates
    {89, 2, 46},  // coordinate units .. overtravel
    {181, 4, 5},  // ensemble coordinates, inline, crossline, shotpoint
    {201, 2, 2},  // shotpoint scalar, measurement unit
    {205, 4, 1},  // transduction constant (mantissa)
    {209, 2, 5},  // its exponent, transduction units, trace identifier, time scalar, source type
    {219, 2, 3},  // source energy direction
    {225, 4, 1},  // source measurement (mantissa)
    {229, 2, 2},  // its exponent, source measurement unit
};

template <size_t N>
void swapRuns(uint8_t* header, const FieldRun (&runs)[N]) {
  for (const FieldRun& run : runs)
    for (int i = 0; i < run.count; ++i) {
      uint8_t* field = header + run.first - 1 + i * run.size;
      std::reverse(field, field + run.size);
    }
}

}  // namespace

void swapBinaryHeaderOrder(uint8_t* header400) { swapRuns(header400, kBinaryRuns); }

void swapTraceHeaderOrder(uint8_t* header240) { swapRuns(header240, kTraceRuns); }

}  // namespace lumbra
