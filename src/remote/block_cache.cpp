/*
 * Keeps blocks in a hash map beside a list of their indexes in order of use, and adds up the bytes
 * held. Each entry stores its place in the list, so that a hit moves to the front without a
 * search. Map, list and sum have to change together.
 */
#include "remote/block_cache.h"

#include <algorithm>
#include <utility>

namespace lumbra {

BlockCache::BlockCache(size_t capacity) : capacity_(std::max<size_t>(capacity, 1)) {}

const std::vector<uint8_t>* BlockCache::find(int64_t index) {
  const auto it = blocks_.find(index);
  if (it == blocks_.end()) return nullptr;
  // splice relinks the node, so the iterator kept in the entry stays valid.
  uses_.splice(uses_.begin(), uses_, it->second.use);
  return &it->second.bytes;
}

void BlockCache::insert(int64_t index, std::vector<uint8_t> bytes) {
  const auto it = blocks_.find(index);
  if (it != blocks_.end()) {
    heldBytes_ -= static_cast<int64_t>(it->second.bytes.size());
    uses_.erase(it->second.use);
    blocks_.erase(it);
  }
  // Makes room for one block; capacity_ is at least 1, so the subtraction cannot wrap.
  shrinkTo(capacity_ - 1);
  uses_.push_front(index);
  heldBytes_ += static_cast<int64_t>(bytes.size());
  blocks_.emplace(index, Entry{std::move(bytes), uses_.begin()});
}

void BlockCache::shrinkTo(size_t count) {
  while (blocks_.size() > count) {
    const int64_t oldest = uses_.back();
    uses_.pop_back();
    const auto it = blocks_.find(oldest);
    heldBytes_ -= static_cast<int64_t>(it->second.bytes.size());
    blocks_.erase(it);
  }
}

void BlockCache::clear() {
  blocks_.clear();
  uses_.clear();
  heldBytes_ = 0;
}

std::vector<BlockRun> mergeBlockRuns(const std::vector<int64_t>& blocks, int64_t maxBlocks) {
  maxBlocks = std::max<int64_t>(maxBlocks, 1);
  std::vector<BlockRun> runs;
  for (const int64_t b : blocks) {
    // Blocks 3, 4, 5 and 9 with a limit of 2 give the runs {3, 2}, {5, 1} and {9, 1}.
    if (!runs.empty() && runs.back().first + runs.back().count == b && runs.back().count < maxBlocks)
      ++runs.back().count;
    else
      runs.push_back({b, 1});
  }
  return runs;
}

}  // namespace lumbra
