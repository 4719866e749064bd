#include "data/data_storage.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace lumbra {

DataStorage::DataStorage(const DataStorage& other) { *this = other; }

DataStorage& DataStorage::operator=(const DataStorage& other) {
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
  indexToSlot_ = other.indexToSlot_;
  slotToIndex_ = other.slotToIndex_;
  next_ = other.next_;
  return *this;
}

int DataStorage::limitSlotCount(int64_t requested, int64_t slotSize) {
  if (requested <= 0 || slotSize <= 0) return 0;
  int64_t n = std::min<int64_t>(requested, kMaxSlots);
  n = std::min<int64_t>(n, kMaxBytes / slotSize);
  return static_cast<int>(std::max<int64_t>(n, 1));
}

int64_t DataStorage::heldBytes() const {
  const int64_t slots = memory_ ? int64_t{slotCount_} * slotSize_ : 0;
  return slots + static_cast<int64_t>(indexToSlot_.capacity() * sizeof(int32_t) +
                                      slotToIndex_.capacity() * sizeof(int64_t));
}

bool DataStorage::Init(int64_t indexCount, int64_t slotSize, int64_t slotCount) {
  Clear();
  if (indexCount < 0 || slotSize < 0 || slotCount < 0) return false;
  const int slots = limitSlotCount(slotCount, slotSize);
  try {
    indexToSlot_.assign(static_cast<size_t>(indexCount), -1);
    slotToIndex_.assign(static_cast<size_t>(slots), -1);
    if (slots > 0) {
      memory_.reset(new (std::nothrow) uint8_t[static_cast<size_t>(slots) * static_cast<size_t>(slotSize)]);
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

void DataStorage::Reset() {
  // Only cached indexes can hold a slot, so freeing the slots' indexes frees the whole table.
  for (auto& index : slotToIndex_) {
    if (index >= 0) indexToSlot_[static_cast<size_t>(index)] = -1;
    index = -1;
  }
}

void DataStorage::Clear() {
  indexToSlot_.clear();
  indexToSlot_.shrink_to_fit();
  slotToIndex_.clear();
  slotToIndex_.shrink_to_fit();
  memory_.reset();
  indexCount_ = 0;
  slotCount_ = 0;
  slotSize_ = 0;
  next_ = 0;
}

uint8_t* DataStorage::GetObjectA(int64_t index) {
  if (index < 0 || index >= indexCount_) return nullptr;
  const int slot = indexToSlot_[static_cast<size_t>(index)];
  if (slot < 0) return nullptr;
  return memory_.get() + static_cast<size_t>(slot) * static_cast<size_t>(slotSize_);
}

uint8_t* DataStorage::PutObject(int64_t index) {
  if (index < 0 || index >= indexCount_ || slotCount_ <= 0) return nullptr;
  int slot = indexToSlot_[static_cast<size_t>(index)];
  if (slot < 0) {
    slot = next_;
    const int64_t previous = slotToIndex_[static_cast<size_t>(slot)];
    if (previous >= 0) indexToSlot_[static_cast<size_t>(previous)] = -1;
    slotToIndex_[static_cast<size_t>(slot)] = index;
    indexToSlot_[static_cast<size_t>(index)] = slot;
    next_ = (next_ + 1) % slotCount_;
  }
  return memory_.get() + static_cast<size_t>(slot) * static_cast<size_t>(slotSize_);
}

}  // namespace lumbra
