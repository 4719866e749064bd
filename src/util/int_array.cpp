/*
 * Stores integers in one heap block, with the count of used elements kept apart from the capacity.
 * Add, SetLength and Clear go through reallocate, which builds a new block, while the pointer form
 * of Set and assignment build their own. Replacing the block invalidates earlier references from
 * operator[] and pointers from Data.
 */
#include "util/int_array.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "util/error.h"

namespace lumbra {

namespace {

constexpr int kGrowth = 1000;

int grownCapacity(int capacity) {
  // Adding in 64 bits lets the limit be tested before narrowing; an int sum could overflow.
  const int64_t grown = int64_t{capacity} + kGrowth;
  if (grown > std::numeric_limits<int32_t>::max()) throw Error("intArray: too many elements");
  return static_cast<int>(grown);
}

}  // namespace

intArray::intArray() { reallocate(1, 0); }

intArray::intArray(const int* values, int n) {
  reallocate(1, 0);
  Set(values, n);
}

intArray::intArray(const intArray& other)
    : data_(std::make_unique<int[]>(other.capacity_)), count_(other.count_), capacity_(other.capacity_) {
  std::copy_n(other.data_.get(), other.capacity_, data_.get());
}

intArray& intArray::operator=(const intArray& other) {
  if (this == &other) return *this;
  auto data = std::make_unique<int[]>(other.capacity_);
  std::copy_n(other.data_.get(), other.capacity_, data.get());
  data_ = std::move(data);
  count_ = other.count_;
  capacity_ = other.capacity_;
  return *this;
}

intArray::~intArray() = default;

// Only the first keep values are carried over, and the caller sets count_ itself. The new capacity
// must be at least the number copied.
void intArray::reallocate(int capacity, int keep) {
  auto data = std::make_unique<int[]>(capacity);  // zero-filled
  if (data_) std::copy_n(data_.get(), std::min(keep, capacity_), data.get());
  data_ = std::move(data);
  capacity_ = capacity;
}

int& intArray::operator[](int i) {
  if (i < 0 || i >= count_) throw Error("intArray: index error");
  return data_[i];
}

const int& intArray::operator[](int i) const {
  if (i < 0 || i >= count_) throw Error("intArray: index error");
  return data_[i];
}

void intArray::Add(int value) {
  if (count_ >= capacity_) reallocate(grownCapacity(capacity_), count_);
  data_[count_++] = value;
}

void intArray::Clear() {
  data_.reset();
  count_ = 0;
  reallocate(kGrowth, 0);
}

void intArray::SetLength(int n) {
  if (n < 0) throw Error("intArray: negative length");
  // At least one element is allocated even for length 0. Shrinking from 5 to 3 keeps three values
  // at capacity 3, so the next Add grows to 1003.
  reallocate(std::max(n, 1), std::min(count_, n));
  count_ = n;
}

void intArray::Set(const int* values, int n) {
  if (n < 0) throw Error("intArray: negative length");
  // Copy before releasing: values may point into this array.
  auto data = std::make_unique<int[]>(std::max(n, 1));
  // With n equal to 0 the pointer is not read.
  if (n > 0) std::copy_n(values, n, data.get());
  data_ = std::move(data);
  count_ = n;
  capacity_ = std::max(n, 1);
}

void intArray::Set(int value, int n) {
  // An n of 0 or less keeps the current length: on three elements, a value of 7 with n = 0 gives
  // 7, 7, 7. Skipping SetLength for an equal n avoids a needless reallocation.
  if (n > 0 && n != count_) SetLength(n);
  std::fill_n(data_.get(), count_, value);
}

int intArray::Find(int value) const {
  return std::find(data_.get(), data_.get() + count_, value) != data_.get() + count_ ? value : -1;
}

}  // namespace lumbra
