// libFuzzer target: arbitrary bytes as a trace-header text file imported into a small SEG-Y file.
// The import must finish or fail with a message, never crash; a failed import leaves the seismic
// file byte for byte as it was.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "data/segy_file.h"
#include "fuzz/fuzz_input.h"
#include "output/trace_header_import.h"

using namespace lumbra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<uint8_t> original = fuzz::smallSegy();
  const std::string seismic = fuzz::tempFile("import.sgy");
  const std::string text = fuzz::tempFile("import.txt");
  if (!fuzz::writeFile(seismic, original.data(), original.size())) return 0;
  if (!fuzz::writeFile(text, data, size)) return 0;
  SegyFile file;
  if (file.open(seismic) < 0) std::abort();
  ImportParams params;
  params.path = text;
  const ImportResult result = TraceHeaderImport::Import(file, params);
  if (result.message.empty()) std::abort();
  file.close();
  if (!result.finished() && fuzz::readFile(seismic) != original) std::abort();
  return 0;
}
