// libFuzzer target: arbitrary bytes as the settings file holding custom header definitions. Both
// catalogues load them (whatever their names, types, positions and expressions), and every field
// is then described and evaluated over a header record without crashing or reading outside it.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "headers/cst_hdr_descr.h"
#include "headers/segy_hdr_descr.h"
#include "platform/settings_store.h"

using namespace lumbra;

namespace {

void exercise(SeisHdrDescr& descr, const std::shared_ptr<SettingsStore>& store) {
  const int builtins = descr.fieldCount();
  const int loaded = descr.loadCustomHeaders(store);
  if (loaded != 0 && loaded != 1) std::abort();
  if (descr.fieldCount() < builtins) std::abort();
  // Exactly the record length: anything read beyond it is caught by AddressSanitizer.
  std::vector<uint8_t> header(static_cast<size_t>(descr.headerLength()));
  for (size_t i = 0; i < header.size(); ++i) header[i] = static_cast<uint8_t>(i * 7 + 3);
  for (int i = 0; i < descr.fieldCount(); ++i) {
    (void)descr.typeName(i);
    (void)descr.expressionText(i);
    (void)descr.fieldValue(i, header.data(), 1, 10, true);
    std::vector<uint8_t> copy = header;
    (void)descr.storeValue(i, copy.data(), 12345.0, true);
    if (descr.findByName(descr.fieldName(i)) < 0) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::emptyTempFolder();
  const std::string path = fuzz::tempFile("settings.json");
  if (!fuzz::writeFile(path, data, size)) return 0;
  auto store = std::make_shared<SettingsStore>(path);
  SegyHdrDescr segy;
  exercise(segy, store);
  CstHdrDescr cst;
  exercise(cst, store);
  return 0;
}
