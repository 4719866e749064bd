#pragma once

#include "headers/seis_hdr_descr.h"

namespace lumbra {

// The catalogue of the 240-byte SEG-Y (and SU) trace header: "SEG-Y", 77 built-in fields.
//
// The first two characters of each built-in description are a mark: "* " for the fields the
// revision-0 standard asks writers to fill, "+ " for those revision 1 added in bytes 181-204,
// two blanks for all others. Bytes 145-148 and 205-240 have no field.
class SegyHdrDescr : public SeisHdrDescr {
 public:
  static constexpr int kBuiltinCount = 77;
  static constexpr int kHeaderLength = 240;

  SegyHdrDescr();

  void initBuiltins() override;
};

}  // namespace lumbra
