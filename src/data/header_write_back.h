#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumbra {

class SeisFile;

// The write-back of edited headers into the open file: the text header (3200 characters) and/or
// the binary header (400 bytes, in the file's byte order), null for the one not to write. Each is
// copied into the file object and written in place; a header that cannot be written (read-only or
// SU file, file no longer at its path, write error) gets its message, "Cannot Save Text Header" or
// "Cannot Save Bin Header", and the file object gets its previous bytes back (written again, so
// that a partly written header is restored where the file allows it). Returns the messages of
// the failures, in that order; empty when everything was written.
std::vector<std::string> writeHeadersBack(SeisFile& file, const uint8_t* text3200, const uint8_t* binary400);

}  // namespace lumbra
