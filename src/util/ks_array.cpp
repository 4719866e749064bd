/*
 * Maps strings to strings with two arrays: values in insertion order, and ksKey entries sorted by
 * key that hold the position of their value. Add inserts each entry at its sorted place, so
 * kSearch can use binary search directly. Changing a value through a returned reference leaves the
 * index valid, since only keys determine its order. Such references end when growth, assignment or
 * Clear replaces the storage.
 */
#include "util/ks_array.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "util/error.h"

namespace lumbra {

namespace {

constexpr int kGrowth = 1000;

// Byte order, case-sensitive.
bool keyLess(const ksKey& a, const ksKey& b) { return a.key < b.key; }

}  // namespace

ksArray::ksArray() { reallocate(1); }

ksArray::ksArray(const ksArray& other) : count_(0), capacity_(0) { *this = other; }

ksArray& ksArray::operator=(const ksArray& other) {
  if (this == &other) return *this;
  // Both copies are finished before the members are replaced, so an exception while copying
  // strings leaves the target unchanged.
  auto values = std::make_unique<std::string[]>(other.capacity_);
  auto keys = std::make_unique<ksKey[]>(other.capacity_);
  std::copy_n(other.values_.get(), other.capacity_, values.get());
  std::copy_n(other.keys_.get(), other.capacity_, keys.get());
  values_ = std::move(values);
  keys_ = std::move(keys);
  count_ = other.count_;
  capacity_ = other.capacity_;
  return *this;
}

ksArray::~ksArray() = default;

// The capacity must be at least count_. Strings are moved, not copied, which leaves the old arrays
// with unspecified contents just before they are released.
void ksArray::reallocate(int capacity) {
  auto values = std::make_unique<std::string[]>(capacity);
  auto keys = std::make_unique<ksKey[]>(capacity);
  if (values_) {
    std::move(values_.get(), values_.get() + count_, values.get());
    std::move(keys_.get(), keys_.get() + count_, keys.get());
  }
  values_ = std::move(values);
  keys_ = std::move(keys);
  capacity_ = capacity;
}

void ksArray::Add(const std::string& key, const std::string& value) {
  // Copy first: key or value may be one of our own strings, which growing moves away.
  ksKey entry{key, count_};
  std::string copy = value;
  if (count_ >= capacity_) {
    // Widening to 64 bits keeps the sum from overflowing before the limit is tested.
    const int64_t grown = int64_t{capacity_} + kGrowth;
    if (grown > std::numeric_limits<int32_t>::max()) throw Error("ksArray: too many elements");
    reallocate(static_cast<int>(grown));
  }
  keys_[count_] = std::move(entry);
  values_[count_] = std::move(copy);
  ++count_;
  // The entries before the new one are sorted: moving it into place sorts the whole index.
  ksKey* first = keys_.get();
  ksKey* last = first + count_;
  // upper_bound places a repeated key after its equals. With "a" at position 0 and "b" at 1,
  // another "a" at 2 gives the order a, a, b with positions 0, 2, 1, and kSearch("a") returns 0,
  // the earliest.
  ksKey* at = std::upper_bound(first, last - 1, *(last - 1), keyLess);
  std::rotate(at, last - 1, last);
}

// Stability matters for repeated keys: their entries stay in insertion order, which decides the
// one kSearch finds.
void ksArray::kSort() { std::stable_sort(keys_.get(), keys_.get() + count_, keyLess); }

int ksArray::kSearch(const std::string& key) const {
  const ksKey* first = keys_.get();
  const ksKey* last = first + count_;
  const ksKey* it =
      std::lower_bound(first, last, key, [](const ksKey& e, const std::string& k) { return e.key < k; });
  // The first entry not less than key may hold a different key, or there may be none, so both
  // cases give -1.
  return it != last && it->key == key ? it->index : -1;
}

std::string ksArray::getKey(int i) const {
  if (i < 0 || i >= count_) throw Error("ksArray: index error");
  return keys_[i].key;
}

std::string& ksArray::operator[](int i) {
  if (i < 0 || i >= count_) throw Error("ksArray: index error");
  return values_[i];
}

const std::string& ksArray::operator[](int i) const {
  if (i < 0 || i >= count_) throw Error("ksArray: index error");
  return values_[i];
}

std::string& ksArray::operator[](const std::string& key) { return getVal(key); }

std::string& ksArray::getVal(const std::string& key) {
  int i = kSearch(key);
  if (i < 0) {
    Add(key, std::string());
    i = kSearch(key);
  }
  return values_[i];
}

std::string ksArray::FindKeyByVal(const std::string& value) const {
  for (int i = 0; i < count_; ++i) {
    if (values_[i] != value) continue;
    // The outer loop fixes the earliest matching value; this one finds the single entry that
    // refers to it, wherever its key sorted.
    for (int k = 0; k < count_; ++k)
      if (keys_[k].index == i) return keys_[k].key;
  }
  return std::string();
}

void ksArray::Clear() {
  values_.reset();
  keys_.reset();
  // A zero count with empty stores means reallocate only allocates and moves no strings.
  count_ = 0;
  reallocate(kGrowth);
}

}  // namespace lumbra
