/*
 * Holds growable text in a heap buffer whose capacity stays above the length, leaving room for a
 * terminating zero. Appending enlarges the buffer by at least kGrowth bytes once the text and its
 * zero would fill it, so a run of short appends seldom reallocates. Clear and SetLength instead
 * replace the buffer with one sized afresh.
 */
#include "util/char_array.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "util/error.h"

namespace lumbra {

namespace {

constexpr int kGrowth = 1000;

// Callers add in 64 bits, so a sum past the int range arrives here intact and is refused before
// narrowing.
int checkedCapacity(int64_t capacity) {
  if (capacity > std::numeric_limits<int32_t>::max()) throw Error("charArray: text too long");
  return static_cast<int>(capacity);
}

}  // namespace

charArray::charArray() { reallocate(kGrowth); }

charArray::charArray(const charArray& other)
    : data_(std::make_unique<char[]>(other.capacity_)), length_(other.length_), capacity_(other.capacity_) {
  std::copy_n(other.data_.get(), other.capacity_, data_.get());
}

charArray& charArray::operator=(const charArray& other) {
  if (this == &other) return *this;
  auto data = std::make_unique<char[]>(other.capacity_);
  std::copy_n(other.data_.get(), other.capacity_, data.get());
  // Nothing in this object changes until the copy is complete, so a failed allocation leaves the
  // old text.
  data_ = std::move(data);
  length_ = other.length_;
  capacity_ = other.capacity_;
  return *this;
}

charArray::~charArray() = default;

// Keeps the text (and its terminating zero) when it fits; the new bytes are zero.
void charArray::reallocate(int capacity) {
  auto data = std::make_unique<char[]>(capacity);
  if (data_) std::copy_n(data_.get(), std::min(capacity_, capacity), data.get());
  data_ = std::move(data);
  capacity_ = capacity;
}

char& charArray::operator[](int i) {
  if (i < 0 || i >= length_) throw Error("charArray: index error");
  return data_[i];
}

const char& charArray::operator[](int i) const {
  if (i < 0 || i >= length_) throw Error("charArray: index error");
  return data_[i];
}

void charArray::Add(const char* s) {
  if (!s) return;
  const int64_t n = static_cast<int64_t>(std::strlen(s));
  // The source may lie inside this text: keep it alive until it has been copied.
  std::unique_ptr<char[]> old;
  // At length 990 and capacity 1000, 9 more characters and the zero make 1000, which already
  // triggers growth, here to 2009.
  if (int64_t{length_} + n + 1 >= capacity_) {
    const int capacity = checkedCapacity(int64_t{capacity_} + n + kGrowth);
    auto data = std::make_unique<char[]>(capacity);
    std::copy_n(data_.get(), length_, data.get());
    old = std::move(data_);
    data_ = std::move(data);
    capacity_ = capacity;
  }
  std::memmove(data_.get() + length_, s, static_cast<size_t>(n));
  length_ += static_cast<int>(n);
  data_[length_] = '\0';
}

void charArray::Add(char c) {
  if (int64_t{length_} + 1 >= capacity_) reallocate(checkedCapacity(int64_t{capacity_} + kGrowth));
  data_[length_++] = c;
  data_[length_] = '\0';
}

void charArray::Add(const std::string& s) { Add(s.c_str()); }

void charArray::Clear() {
  // Dropped first so that reallocate finds nothing to copy and the new buffer is all zeros.
  data_.reset();
  length_ = 0;
  reallocate(kGrowth);
}

void charArray::SetLength(int n) {
  if (n < 0) throw Error("charArray: negative length");
  // Capacity depends on n alone, so this can also shrink the buffer: 10 gives 1000, 5000 gives
  // 5001.
  const int capacity = n >= kGrowth - 1 ? checkedCapacity(int64_t{n} + 1) : kGrowth;
  auto data = std::make_unique<char[]>(capacity);  // zero-filled
  std::copy_n(data_.get(), std::min(length_, n), data.get());
  data_ = std::move(data);
  capacity_ = capacity;
  length_ = n;
  data_[n] = '\0';
}

}  // namespace lumbra
