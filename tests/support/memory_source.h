#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "util/byte_source.h"

namespace lumbra::test {

// Bytes held in memory as a source that only reads: the base class refuses writes and the lock.
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  int64_t size() override { return static_cast<int64_t>(bytes_.size()); }
  int64_t readAt(void* dst, size_t n, int64_t offset) override {
    if (offset < 0 || offset >= size()) return 0;
    const size_t got = std::min(n, bytes_.size() - static_cast<size_t>(offset));
    std::copy_n(bytes_.begin() + offset, got, static_cast<uint8_t*>(dst));
    return static_cast<int64_t>(got);
  }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace lumbra::test
