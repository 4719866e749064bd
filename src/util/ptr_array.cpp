/*
 * Keeps a counted list of raw pointers in one heap block. Growing, clearing and resizing all go
 * through reallocate, which puts a null-filled block in place of the old one, so the slots from
 * count_ up to capacity_ stay null. Indexing is checked against the count, not the capacity.
 */
#include "util/ptr_array.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "util/error.h"

namespace lumbra {

namespace {

constexpr int kGrowth = 1000;

int grownCapacity(int capacity) {
  // Added in 64 bits, so a capacity near the int limit raises an error instead of overflowing. A
  // default array grows from 1 to 1001, then to 2001.
  const int64_t grown = int64_t{capacity} + kGrowth;
  if (grown > std::numeric_limits<int32_t>::max()) throw Error("ptrArray: too many elements");
  return static_cast<int>(grown);
}

}  // namespace

ptrArray::ptrArray() { reallocate(1, 0); }

ptrArray::ptrArray(const ptrArray& other)
    : data_(std::make_unique<void*[]>(other.capacity_)), count_(other.count_), capacity_(other.capacity_) {
  std::copy_n(other.data_.get(), other.capacity_, data_.get());
}

ptrArray& ptrArray::operator=(const ptrArray& other) {
  if (this == &other) return *this;
  // The new block is allocated and filled before any member changes, so a failed allocation leaves
  // this array as it was.
  auto data = std::make_unique<void*[]>(other.capacity_);
  std::copy_n(other.data_.get(), other.capacity_, data.get());
  data_ = std::move(data);
  count_ = other.count_;
  capacity_ = other.capacity_;
  return *this;
}

ptrArray::~ptrArray() = default;

void ptrArray::reallocate(int capacity, int keep) {
  auto data = std::make_unique<void*[]>(capacity);  // null-filled
  if (data_) std::copy_n(data_.get(), std::min(keep, capacity_), data.get());
  data_ = std::move(data);
  capacity_ = capacity;
}

void*& ptrArray::operator[](int i) {
  if (i < 0 || i >= count_) throw Error("ptrArray: index error");
  return data_[i];
}

void* const& ptrArray::operator[](int i) const {
  if (i < 0 || i >= count_) throw Error("ptrArray: index error");
  return data_[i];
}

void ptrArray::Add(void* p) {
  if (count_ >= capacity_) reallocate(grownCapacity(capacity_), count_);
  data_[count_++] = p;
}

void ptrArray::Clear() {
  data_.reset();
  count_ = 0;
  reallocate(kGrowth, 0);
}

void ptrArray::SetLength(int n) {
  if (n < 0) throw Error("ptrArray: negative length");
  reallocate(std::max(n, 1), std::min(count_, n));
  count_ = n;
}

int ptrArray::IndexOf(const void* p) const {
  for (int i = 0; i < count_; ++i)
    if (data_[i] == p) return i;
  return -1;
}

void ptrArray::Del(int pos) {
  if (pos < 0 || pos >= count_) return;
  // Deleting position 0 of three moves elements 1 and 2 down; the vacated last slot is then
  // nulled.
  std::copy(data_.get() + pos + 1, data_.get() + count_, data_.get() + pos);
  --count_;
  data_[count_] = nullptr;
}

void ptrArray::Del(const void* p) {
  const int pos = IndexOf(p);
  if (pos >= 0) Del(pos);
}

}  // namespace lumbra
