/*
 * Keeps doubles in one heap block, with a count of elements in use and a capacity of at least one.
 * Growing, clearing and resizing swap in a new block, which ends earlier Data() pointers and
 * element references.
 */
#include "util/double_array.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "util/error.h"

namespace lumbra {

namespace {

constexpr int kGrowth = 1000;

int grownCapacity(int capacity) {
  // Summed in 64 bits, so 2147483000 + 1000 is seen to pass the int32_t limit instead of
  // overflowing.
  const int64_t grown = int64_t{capacity} + kGrowth;
  if (grown > std::numeric_limits<int32_t>::max()) throw Error("doubleArray: too many elements");
  return static_cast<int>(grown);
}

}  // namespace

doubleArray::doubleArray() { reallocate(1, 0); }

doubleArray::doubleArray(const doubleArray& other)
    : data_(std::make_unique<double[]>(other.capacity_)), count_(other.count_), capacity_(other.capacity_) {
  std::copy_n(other.data_.get(), other.capacity_, data_.get());
}

doubleArray& doubleArray::operator=(const doubleArray& other) {
  if (this == &other) return *this;
  // Allocated before any member changes, so a failed allocation leaves this array as it was.
  auto data = std::make_unique<double[]>(other.capacity_);
  std::copy_n(other.data_.get(), other.capacity_, data.get());
  data_ = std::move(data);
  count_ = other.count_;
  capacity_ = other.capacity_;
  return *this;
}

doubleArray::~doubleArray() = default;

void doubleArray::reallocate(int capacity, int keep) {
  auto data = std::make_unique<double[]>(capacity);  // zero-filled
  // The block is null during construction and after Clear; otherwise callers pass a keep no larger
  // than the new capacity.
  if (data_) std::copy_n(data_.get(), std::min(keep, capacity_), data.get());
  data_ = std::move(data);
  capacity_ = capacity;
}

double& doubleArray::operator[](int i) {
  if (i < 0 || i >= count_) throw Error("doubleArray: index error");
  return data_[i];
}

const double& doubleArray::operator[](int i) const {
  if (i < 0 || i >= count_) throw Error("doubleArray: index error");
  return data_[i];
}

void doubleArray::Add(double value) {
  // A default array grows to 1001 at the second Add and to 2001 at the 1002nd.
  if (count_ >= capacity_) reallocate(grownCapacity(capacity_), count_);
  data_[count_++] = value;
}

void doubleArray::Clear() {
  data_.reset();
  count_ = 0;
  reallocate(kGrowth, 0);
}

void doubleArray::SetLength(int n) {
  if (n < 0) throw Error("doubleArray: negative length");
  reallocate(std::max(n, 1), std::min(count_, n));
  count_ = n;
}

void doubleArray::Set(const double* values, int n) {
  if (n < 0) throw Error("doubleArray: negative length");
  // Copy before releasing: values may point into this array.
  auto data = std::make_unique<double[]>(std::max(n, 1));
  if (n > 0) std::copy_n(values, n, data.get());
  data_ = std::move(data);
  count_ = n;
  capacity_ = std::max(n, 1);
}

void doubleArray::Set(double value, int n) {
  // With n zero or negative the count stays: Set(7.0, 0) on three elements makes all three 7.0.
  if (n > 0 && n != count_) SetLength(n);
  std::fill_n(data_.get(), count_, value);
}

}  // namespace lumbra
