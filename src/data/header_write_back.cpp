#include "data/header_write_back.h"

#include <sys/stat.h>

#include <cstring>

#include "data/seis_file.h"

namespace lumbra {

namespace {

// Whether the file object's headers can be written at all: open for writing, a SEG-Y file with
// text and binary headers, still at the path it was opened from (writing into a file that was
// removed meanwhile would report success and reach no file a user can see).
bool headersWritable(const SeisFile& file) {
  if (!file.isOpen() || file.isReadOnly() || file.isSu() || file.typeName() != "SEG-Y") return false;
  struct stat st {};
  return ::stat(file.fullPath().c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Copies wanted into the file object's header and writes it; on failure the previous bytes come
// back into the object and are written again where they may have been overwritten in part.
template <typename Write>
bool replaceHeader(uint8_t* held, const uint8_t* wanted, size_t size, bool writable, Write write) {
  if (!writable) return false;
  std::vector<uint8_t> previous(held, held + size);
  std::memcpy(held, wanted, size);
  if (write()) return true;
  std::memcpy(held, previous.data(), size);
  write();
  return false;
}

}  // namespace

std::vector<std::string> writeHeadersBack(SeisFile& file, const uint8_t* text3200, const uint8_t* binary400) {
  std::vector<std::string> failures;
  const bool writable = headersWritable(file);
  if (text3200 && !replaceHeader(file.textHeader(), text3200, SeisFile::kTextHeaderSize, writable,
                                 [&] { return file.writeTextHeader(); }))
    failures.emplace_back("Cannot Save Text Header");
  if (binary400 && !replaceHeader(file.binaryHeader(), binary400, SeisFile::kBinaryHeaderSize, writable,
                                  [&] { return file.writeBinaryHeader(); }))
    failures.emplace_back("Cannot Save Bin Header");
  return failures;
}

}  // namespace lumbra
