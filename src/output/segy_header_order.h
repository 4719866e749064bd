#pragma once

#include <cstdint>

namespace lumbra {

// Turning the standard SEG-Y headers from one byte order into the other: every 2-, 4- and 8-byte
// field of the layout the SEG-Y standard (revision 2) defines has its bytes reversed; single bytes
// and unassigned ranges stay as they are. The same call turns them back.
void swapBinaryHeaderOrder(uint8_t* header400);
void swapTraceHeaderOrder(uint8_t* header240);

// The revision 2 byte-order constant (binary header bytes 3297-3300): 0x01020304 written in the
// file's byte order.
inline constexpr uint32_t kSegyByteOrderConstant = 0x01020304u;

}  // namespace lumbra
