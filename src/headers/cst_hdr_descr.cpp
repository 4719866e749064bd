/*
 * Fills the CST trace header catalogue: three named rows first, then the generated word rows, all
 * handed to setBuiltins as one list.
 */
#include "headers/cst_hdr_descr.h"

#include <cstdio>
#include <vector>

namespace lumbra {

CstHdrDescr::CstHdrDescr() {
  name_ = "CST";
  headerLength_ = kHeaderLength;
  initBuiltins();
}

void CstHdrDescr::initBuiltins() {
  std::vector<Builtin> fields;
  fields.reserve(kBuiltinCount);
  fields.push_back({0, 0, "TRCIDX", "Trace Index"});
  fields.push_back({2, 5, "SP", "Shot Point Number"});
  fields.push_back({4, 13, "CDP", "CDP number"});
  // The rest of the header as plain 4-byte words.
  for (int i = 3; i < kBuiltinCount; ++i) {
    char word[16];
    std::snprintf(word, sizeof word, "W-%02d", i - 2);
    // With i = 3 this gives W-01 at byte 1, with i = 65 W-63 at byte 249.
    fields.push_back({4, 4 * i - 11, word, word});
  }
  setBuiltins(fields);
}

}  // namespace lumbra
