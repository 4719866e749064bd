#pragma once

#include "headers/seis_hdr_descr.h"

namespace lumbra {

// The catalogue of the 256-byte CGG CST trace header: "CST", 66 built-in fields: the trace
// index, the shot point (2 bytes at byte 5), the CDP (4 bytes at byte 13) and the 63 four-byte
// words "W-01" .. "W-63" at bytes 1, 5, 9, ... 249 (W-02 and W-04 overlap SP and CDP).
class CstHdrDescr : public SeisHdrDescr {
 public:
  static constexpr int kBuiltinCount = 66;
  static constexpr int kHeaderLength = 256;

  CstHdrDescr();

  void initBuiltins() override;
};

}  // namespace lumbra
