#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace lumbra {

// The trace cache of a file object: a fixed number of equal slots, each holding one trace (its
// header record followed by its decoded, processed samples), keyed by file trace index and
// replaced first in, first out. Slots are found through a small hash table of the cached indexes,
// so the cache's size does not grow with the number of traces of the file.
//
// The slot count is limited to kMaxSlots and the slot memory to kMaxBytes, but a cache for at least
// one trace always gets one slot.
//
// A single long pass (more traces of consecutive indexes missed one after the other than the
// cache has slots, none of the cached ones looked at again meanwhile, as in a decode of the whole
// file) would write every slot in turn, so each trace would land in memory the processor caches
// no longer hold. Once such a run is longer than the slot count, the next kStreamSlots traces
// missed take the next slots as always, and the run's later ones reuse those slots in turn; the
// run's earlier traces stay, and the cursor goes on after the ring, whose traces are the newest.
// A lookup that finds a trace other than the last one missed ends the run. A cache of fewer than
// 4 x kStreamSlots slots has no ring.
class DataStorage {
 public:
  static constexpr int kMaxSlots = 2048;
  static constexpr int64_t kMaxBytes = int64_t{512} << 20;
  static constexpr int kStreamSlots = 32;

  DataStorage() = default;
  DataStorage(const DataStorage& other);
  DataStorage& operator=(const DataStorage& other);
  ~DataStorage() = default;

  // Allocates slotCount slots (after the limits above) of slotSize bytes for the trace indexes
  // 0 .. indexCount-1; every index and slot is free and the cursor is at slot 0. Returns false, with
  // the cache left cleared, when the memory cannot be had or an argument is negative.
  bool Init(int64_t indexCount, int64_t slotSize, int64_t slotCount);
  // Marks every index and slot free; the memory is kept.
  void Reset();
  // Frees all memory; all sizes become 0.
  void Clear();
  // Takes over other's index count, slot size and slot count and allocates fresh tables and slot
  // memory for them, all free, cursor at slot 0 (nothing cached is copied). False, with this cache
  // cleared, when the memory cannot be had.
  bool Assign(const DataStorage& other);

  // The slot of a cached index, or null (also for an index outside 0 .. indexCount-1).
  uint8_t* GetObjectA(int64_t index);
  // The slot of the index, assigning the slot under the cursor first when the index has none (the
  // trace that held it becomes uncached, the cursor moves on and wraps at the slot count); null for
  // an index outside 0 .. indexCount-1 or a cache without slots.
  uint8_t* PutObject(int64_t index);

  int64_t indexCount() const { return indexCount_; }
  int slotCount() const { return slotCount_; }
  int64_t slotSize() const { return slotSize_; }
  // Bytes held: the slot memory and the index tables.
  int64_t heldBytes() const;

  // The number of slots Init gives for a request: min(requested, kMaxSlots, kMaxBytes / slotSize),
  // but at least 1 when requested > 0.
  static int limitSlotCount(int64_t requested, int64_t slotSize);

 private:
  int64_t indexCount_ = 0;
  int slotCount_ = 0;
  int64_t slotSize_ = 0;
  // The slot holding index, or -1.
  int find(int64_t index) const;
  size_t bucketOf(int64_t index) const;
  void unlink(int slot);

  // Buckets of a power-of-two count (at least twice the slots), each the first slot of a chain
  // through nextInBucket_; -1 ends a chain.
  std::vector<int32_t> buckets_;
  std::vector<int32_t> nextInBucket_;
  int bucketShift_ = 64;
  std::vector<int64_t> slotToIndex_;
  std::unique_ptr<uint8_t[]> memory_;
  int next_ = 0;
  // The run of consecutive indexes missed: the last one and the run's length; while it is longer
  // than the slot count, the ring's first slot, how many of its slots it has taken, and which one
  // (counted from the first) it takes again next.
  int64_t lastMissed_ = -2;
  int64_t run_ = 0;
  int ringFirst_ = -1;
  int ringFilled_ = 0;
  int ringNext_ = 0;
};

}  // namespace lumbra
