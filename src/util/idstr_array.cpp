/*
 * Keeps the pairs in two parallel arrays, one of strings and one of ids, where the same position
 * in both belongs to one pair. Add appends to both under a shared count and has reallocate swap in
 * larger ones when they are full. The lookups scan upward from position 0, so the earliest match
 * wins. Growing and clearing replace the storage, so a reference from getStr does not survive
 * them.
 */
#include "util/idstr_array.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "util/error.h"

namespace lumbra {

namespace {

constexpr int kGrowth = 1000;

}  // namespace

idstrArray::idstrArray() { reallocate(1); }

idstrArray::idstrArray(const idstrArray& other) : count_(0), capacity_(0) { *this = other; }

idstrArray& idstrArray::operator=(const idstrArray& other) {
  if (this == &other) return *this;
  // Both new arrays are complete before any member changes, so an exception while allocating or
  // copying leaves the target as it was.
  auto strings = std::make_unique<std::string[]>(other.capacity_);
  auto ids = std::make_unique<int32_t[]>(other.capacity_);
  std::copy_n(other.strings_.get(), other.capacity_, strings.get());
  std::copy_n(other.ids_.get(), other.capacity_, ids.get());
  strings_ = std::move(strings);
  ids_ = std::move(ids);
  count_ = other.count_;
  capacity_ = other.capacity_;
  return *this;
}

idstrArray::~idstrArray() = default;

// The capacity must be at least count_, because that many pairs are carried over.
void idstrArray::reallocate(int capacity) {
  auto strings = std::make_unique<std::string[]>(capacity);
  auto ids = std::make_unique<int32_t[]>(capacity);
  if (strings_) {
    std::move(strings_.get(), strings_.get() + count_, strings.get());
    std::copy_n(ids_.get(), count_, ids.get());
  }
  strings_ = std::move(strings);
  ids_ = std::move(ids);
  capacity_ = capacity;
}

void idstrArray::Add(int id, const std::string& str) {
  if (count_ >= capacity_) {
    // The sum is formed in 64 bits because it could overflow an int; 2147482647 is the largest
    // capacity that can still grow.
    const int64_t grown = int64_t{capacity_} + kGrowth;
    if (grown > std::numeric_limits<int32_t>::max()) throw Error("idstrArray: too many elements");
    // str may be one of our own strings: copy it before the old storage goes.
    std::string copy = str;
    reallocate(static_cast<int>(grown));
    ids_[count_] = id;
    strings_[count_] = std::move(copy);
    ++count_;
    return;
  }
  ids_[count_] = id;
  strings_[count_] = str;
  ++count_;
}

int idstrArray::getId(int i) const {
  if (i < 0 || i >= count_) throw Error("idstrArray: index error");
  return ids_[i];
}

const std::string& idstrArray::getStr(int i) const {
  if (i < 0 || i >= count_) throw Error("idstrArray: index error");
  return strings_[i];
}

std::string idstrArray::operator[](int id) const {
  for (int i = 0; i < count_; ++i)
    if (ids_[i] == id) return strings_[i];
  return std::string();
}

int idstrArray::operator[](const std::string& str) const {
  for (int i = 0; i < count_; ++i)
    if (strings_[i] == str) return ids_[i];
  return 0;
}

// Dropping the stores first leaves reallocate nothing to carry over.
void idstrArray::Clear() {
  strings_.reset();
  ids_.reset();
  count_ = 0;
  reallocate(kGrowth);
}

}  // namespace lumbra
