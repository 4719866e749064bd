/*
 * Keeps a counted list of strings in one heap block, appended to only as numbers turned into text.
 * Add grows the block when it is full, while Clear and SetLength always replace it; all three use
 * reallocate. Both copy operations go through Assign, which duplicates the whole capacity.
 */
#include "util/str_array.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <limits>

#include "util/error.h"

namespace lumbra {

namespace {

constexpr int kGrowth = 1000;

int grownCapacity(int capacity) {
  const int64_t grown = int64_t{capacity} + kGrowth;
  if (grown > std::numeric_limits<int32_t>::max()) throw Error("strArray: too many elements");
  return static_cast<int>(grown);
}

}  // namespace

strArray::strArray() { reallocate(1, 0); }

strArray::strArray(const strArray& other) { Assign(other); }

strArray& strArray::operator=(const strArray& other) {
  Assign(other);
  return *this;
}

strArray::~strArray() = default;

void strArray::Assign(const strArray& other) {
  if (this == &other) return;
  // Filled completely before the members change, so an allocation failure while copying leaves the
  // current contents intact.
  auto data = std::make_unique<std::string[]>(other.capacity_);
  std::copy_n(other.data_.get(), other.capacity_, data.get());
  data_ = std::move(data);
  count_ = other.count_;
  capacity_ = other.capacity_;
}

void strArray::reallocate(int capacity, int keep) {
  auto data = std::make_unique<std::string[]>(capacity);
  if (data_) {
    const int n = std::min(keep, capacity_);
    // The strings are moved rather than copied, since the old block is released right after.
    std::move(data_.get(), data_.get() + n, data.get());
  }
  data_ = std::move(data);
  capacity_ = capacity;
}

std::string& strArray::operator[](int i) {
  if (i < 0 || i >= count_) throw Error("strArray: index error");
  return data_[i];
}

const std::string& strArray::operator[](int i) const {
  if (i < 0 || i >= count_) throw Error("strArray: index error");
  return data_[i];
}

void strArray::Add(double x) {
  // to_chars in general format matches printf's "%.15g" but ignores the C locale.
  char buf[64];
  // Fifteen digits with sign, point and exponent fit well within the 64 characters.
  const auto res = std::to_chars(std::begin(buf), std::end(buf), x, std::chars_format::general, 15);
  std::string text(buf, res.ptr);
  if (count_ >= capacity_) reallocate(grownCapacity(capacity_), count_);
  data_[count_++] = std::move(text);
}

void strArray::Clear() {
  // With data_ null, reallocate has nothing to move and just creates empty strings.
  data_.reset();
  count_ = 0;
  reallocate(kGrowth, 0);
}

void strArray::SetLength(int n) {
  if (n < 0) throw Error("strArray: negative length");
  // SetLength(0) still allocates one slot, so the capacity never falls to 0 here.
  reallocate(std::max(n, 1), std::min(count_, n));
  count_ = n;
}

}  // namespace lumbra
