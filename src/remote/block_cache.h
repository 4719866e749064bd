#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>
#include <vector>

namespace lumbra {

// Blocks of a remote file held in memory, the least recently used given up first.
class BlockCache {
 public:
  // capacity: the most blocks held at once (at least 1).
  explicit BlockCache(size_t capacity);

  // The bytes of block index, marked as the most recently used; null when it is not held.
  const std::vector<uint8_t>* find(int64_t index);
  bool contains(int64_t index) const { return blocks_.count(index) != 0; }
  // Takes the bytes of block index (replacing what was held for it) as the most recently used,
  // giving up the least recently used blocks beyond the capacity.
  void insert(int64_t index, std::vector<uint8_t> bytes);
  // Gives up the least recently used blocks until at most count are held.
  void shrinkTo(size_t count);
  void clear();

  size_t capacity() const { return capacity_; }
  size_t count() const { return blocks_.size(); }
  // The bytes of all blocks held.
  int64_t heldBytes() const { return heldBytes_; }

 private:
  struct Entry {
    std::vector<uint8_t> bytes;
    std::list<int64_t>::iterator use;
  };
  size_t capacity_;
  std::list<int64_t> uses_;  // most recently used first
  std::unordered_map<int64_t, Entry> blocks_;
  int64_t heldBytes_ = 0;
};

// A run of consecutive blocks fetched with one request.
struct BlockRun {
  int64_t first = 0;
  int64_t count = 0;
  bool operator==(const BlockRun&) const = default;
};

// The runs of consecutive indexes among blocks (in increasing order, without repeats), none longer
// than maxBlocks (at least 1).
std::vector<BlockRun> mergeBlockRuns(const std::vector<int64_t>& blocks, int64_t maxBlocks);

}  // namespace lumbra
