/*
 * Manages a pool of equal memory slots and the hash chains that lead from a trace index to its
 * slot. Init allocates the pool, PutObject finds or assigns a slot, and GetObjectA only looks one
 * up. Both lookups update the same miss-run state, which decides whether the next miss takes the
 * slot under the cursor or reuses one of the ring. Slot pointers become invalid when Clear, Init,
 * Assign or an assignment frees the memory.
 */
#include "data/data_storage.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace lumbra {

// Assignment can be reused here because the member initialisers already make this a valid empty
// cache.
DataStorage::DataStorage(const DataStorage& other) { *this = other; }

DataStorage& DataStorage::operator=(const DataStorage& other) {
  // Without this test Clear would free the very data about to be copied.
  if (this == &other) return *this;
  Clear();
  if (other.slotCount_ > 0 && other.memory_) {
    const size_t bytes = static_cast<size_t>(other.slotCount_) * static_cast<size_t>(other.slotSize_);
    memory_.reset(new uint8_t[bytes]);
    std::memcpy(memory_.get(), other.memory_.get(), bytes);
  }
  indexCount_ = other.indexCount_;
  slotCount_ = other.slotCount_;
  slotSize_ = other.slotSize_;
  buckets_ = other.buckets_;
  nextInBucket_ = other.nextInBucket_;
  bucketShift_ = other.bucketShift_;
  slotToIndex_ = other.slotToIndex_;
  next_ = other.next_;
  lastMissed_ = other.lastMissed_;
  run_ = other.run_;
  ringFirst_ = other.ringFirst_;
  ringFilled_ = other.ringFilled_;
  ringNext_ = other.ringNext_;
  return *this;
}

int DataStorage::limitSlotCount(int64_t requested, int64_t slotSize) {
  if (requested <= 0 || slotSize <= 0) return 0;
  int64_t n = std::min<int64_t>(requested, kMaxSlots);
  // With slots of 1 MiB, a request for 1000 is cut to 512. A slot larger than kMaxBytes gives 0
  // here, which the next line raises to 1.
  n = std::min<int64_t>(n, kMaxBytes / slotSize);
  return static_cast<int>(std::max<int64_t>(n, 1));
}

int64_t DataStorage::heldBytes() const {
  const int64_t slots = memory_ ? int64_t{slotCount_} * slotSize_ : 0;
  // Counts capacity rather than size, as that is what the tables really occupy.
  return slots + static_cast<int64_t>(buckets_.capacity() * sizeof(int32_t) +
                                      nextInBucket_.capacity() * sizeof(int32_t) +
                                      slotToIndex_.capacity() * sizeof(int64_t));
}

bool DataStorage::Init(int64_t indexCount, int64_t slotSize, int64_t slotCount) {
  Clear();
  if (indexCount < 0 || slotSize < 0 || slotCount < 0) return false;
  const int slots = limitSlotCount(slotCount, slotSize);
  try {
    // Finds the smallest power of two that is at least twice the slot count: 3 slots give 8
    // buckets and a shift of 61. Starting at 1 bit keeps the shift at 63 or less even without
    // slots, as shifting a 64-bit value by 64 is undefined.
    int bits = 1;
    while ((int64_t{1} << bits) < 2 * int64_t{slots}) ++bits;
    buckets_.assign(size_t{1} << bits, -1);
    bucketShift_ = 64 - bits;
    nextInBucket_.assign(static_cast<size_t>(slots), -1);
    slotToIndex_.assign(static_cast<size_t>(slots), -1);
    if (slots > 0) {
      memory_.reset(new (std::nothrow) uint8_t[static_cast<size_t>(slots) * static_cast<size_t>(slotSize)]);
      // Joins the failure path of the vectors, so one handler frees whatever was already
      // allocated.
      if (!memory_) throw std::bad_alloc();
    }
  } catch (const std::bad_alloc&) {
    Clear();
    return false;
  }
  indexCount_ = indexCount;
  slotCount_ = slots;
  slotSize_ = slotSize;
  next_ = 0;
  return true;
}

bool DataStorage::Assign(const DataStorage& other) {
  // Read the sizes first: other may be this cache.
  const int64_t indexCount = other.indexCount_;
  const int64_t slotSize = other.slotSize_;
  const int64_t slotCount = other.slotCount_;
  return Init(indexCount, slotSize, slotCount);
}

// The cursor keeps its place. ringFilled_ and ringNext_ need no reset, because PutObject sets them
// when it starts a ring.
void DataStorage::Reset() {
  std::fill(buckets_.begin(), buckets_.end(), -1);
  std::fill(nextInBucket_.begin(), nextInBucket_.end(), -1);
  std::fill(slotToIndex_.begin(), slotToIndex_.end(), -1);
  lastMissed_ = -2;
  run_ = 0;
  ringFirst_ = -1;
}

size_t DataStorage::bucketOf(int64_t index) const {
  // Fibonacci hashing: neighbouring indexes land in different buckets.
  return static_cast<size_t>((static_cast<uint64_t>(index) * 0x9E3779B97F4A7C15ULL) >> bucketShift_);
}

int DataStorage::find(int64_t index) const {
  // A cleared cache has no buckets and a shift of 64, so bucketOf must not be called for it.
  if (buckets_.empty()) return -1;
  for (int32_t slot = buckets_[bucketOf(index)]; slot >= 0; slot = nextInBucket_[static_cast<size_t>(slot)])
    if (slotToIndex_[static_cast<size_t>(slot)] == index) return slot;
  return -1;
}

void DataStorage::unlink(int slot) {
  const int64_t index = slotToIndex_[static_cast<size_t>(slot)];
  if (index < 0) return;
  // Walking pointers to the links, not the slots, lets the first entry of a chain be removed just
  // like a later one.
  int32_t* link = &buckets_[bucketOf(index)];
  while (*link >= 0 && *link != slot) link = &nextInBucket_[static_cast<size_t>(*link)];
  if (*link == slot) *link = nextInBucket_[static_cast<size_t>(slot)];
  nextInBucket_[static_cast<size_t>(slot)] = -1;
  slotToIndex_[static_cast<size_t>(slot)] = -1;
}

void DataStorage::Clear() {
  buckets_.clear();
  buckets_.shrink_to_fit();
  nextInBucket_.clear();
  nextInBucket_.shrink_to_fit();
  bucketShift_ = 64;
  slotToIndex_.clear();
  slotToIndex_.shrink_to_fit();
  memory_.reset();
  indexCount_ = 0;
  slotCount_ = 0;
  slotSize_ = 0;
  next_ = 0;
  lastMissed_ = -2;
  run_ = 0;
  ringFirst_ = -1;
}

uint8_t* DataStorage::GetObjectA(int64_t index) {
  if (index < 0 || index >= indexCount_) return nullptr;
  const int slot = find(index);
  if (slot < 0) return nullptr;
  // The last missed index is exempt so that reading back a trace just put does not break the run.
  if (index != lastMissed_) run_ = 0;  // a trace looked at again: not a single pass
  return memory_.get() + static_cast<size_t>(slot) * static_cast<size_t>(slotSize_);
}

// On a miss the slot is registered at once but still holds old or uninitialised bytes, so the
// caller must fill it before anyone reads it.
uint8_t* DataStorage::PutObject(int64_t index) {
  if (index < 0 || index >= indexCount_ || slotCount_ <= 0) return nullptr;
  int slot = find(index);
  if (slot >= 0 && index != lastMissed_) run_ = 0;
  if (slot < 0) {
    // Only ascending neighbours extend a run: misses of 10, 11, 12 count 1, 2, 3, while a backward
    // pass stays at 1.
    run_ = index == lastMissed_ + 1 ? run_ + 1 : 1;
    lastMissed_ = index;
    // With 128 slots, the 129th consecutive miss starts the ring, misses 129 to 160 take 32 slots
    // at the cursor, and the 161st reuses the first of these.
    if (run_ > slotCount_ && slotCount_ >= 4 * kStreamSlots) {
      // The ring: the next kStreamSlots slots the cursor takes, then those again in turn.
      if (ringFirst_ < 0) {
        ringFirst_ = next_;
        ringFilled_ = 0;
        ringNext_ = 0;
      }
      if (ringFilled_ < kStreamSlots) {
        ++ringFilled_;
        slot = next_;
        next_ = (next_ + 1) % slotCount_;
      } else {
        slot = (ringFirst_ + ringNext_) % slotCount_;
        ringNext_ = (ringNext_ + 1) % kStreamSlots;
      }
    } else {
      ringFirst_ = -1;
      slot = next_;
      next_ = (next_ + 1) % slotCount_;
    }
    // Must come before the table writes below, since unlink finds the old chain through the index
    // still stored for the slot.
    unlink(slot);  // the trace that held it becomes uncached
    const size_t bucket = bucketOf(index);
    slotToIndex_[static_cast<size_t>(slot)] = index;
    nextInBucket_[static_cast<size_t>(slot)] = buckets_[bucket];
    buckets_[bucket] = slot;
  }
  return memory_.get() + static_cast<size_t>(slot) * static_cast<size_t>(slotSize_);
}

}  // namespace lumbra
