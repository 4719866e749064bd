/*
 * Holds values in insertion order beside an index of (key, position) entries that is sorted only
 * on demand. Add appends to both and sets needsSort_; kSearch and getKey call kSort before they
 * read the index, and the keyed accessors go through kSearch. Positions therefore mean two things:
 * getVal counts by insertion, getKey by key order. After adding (7, 70) and (3, 30), getKey(0) is
 * 3 but getVal(0) is 70.
 */
#include "util/ki_array.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "util/error.h"

namespace lumbra {

namespace {

constexpr int kGrowth = 1000;

}  // namespace

kiArray::kiArray() { reallocate(1); }

kiArray::kiArray(const kiArray& other) : count_(0), capacity_(0) { *this = other; }

// A copy always sorts again before its first lookup.
kiArray& kiArray::operator=(const kiArray& other) {
  if (this == &other) return *this;
  auto values = std::make_unique<int32_t[]>(other.capacity_);
  auto keys = std::make_unique<Entry[]>(other.capacity_);
  std::copy_n(other.values_.get(), other.capacity_, values.get());
  std::copy_n(other.keys_.get(), other.capacity_, keys.get());
  values_ = std::move(values);
  keys_ = std::move(keys);
  count_ = other.count_;
  capacity_ = other.capacity_;
  needsSort_ = true;
  return *this;
}

kiArray::~kiArray() = default;

// Entries are copied in their current order with their positions unchanged, so needsSort_ stays
// valid across a growth.
void kiArray::reallocate(int capacity) {
  auto values = std::make_unique<int32_t[]>(capacity);
  auto keys = std::make_unique<Entry[]>(capacity);
  if (values_) {
    std::copy_n(values_.get(), count_, values.get());
    std::copy_n(keys_.get(), count_, keys.get());
  }
  values_ = std::move(values);
  keys_ = std::move(keys);
  capacity_ = capacity;
}

void kiArray::Add(int key, int value) {
  if (count_ >= capacity_) {
    const int64_t grown = int64_t{capacity_} + kGrowth;
    if (grown > std::numeric_limits<int32_t>::max()) throw Error("kiArray: too many elements");
    reallocate(static_cast<int>(grown));
  }
  // The entry records where its value lands, and this link is what lets the index be reordered
  // without touching the values.
  keys_[count_] = Entry{key, count_};
  values_[count_] = value;
  ++count_;
  needsSort_ = true;
}

void kiArray::kSort() {
  if (!needsSort_) return;
  // A stable sort keeps entries with equal keys in insertion order, so kSearch lands on the
  // earliest of them.
  std::stable_sort(keys_.get(), keys_.get() + count_,
                   [](const Entry& a, const Entry& b) { return a.key < b.key; });
  needsSort_ = false;
}

int kiArray::kSearch(int key) {
  kSort();
  const Entry* first = keys_.get();
  const Entry* last = first + count_;
  const Entry* it = std::lower_bound(first, last, key, [](const Entry& e, int k) { return e.key < k; });
  // lower_bound yields the first key not less than the one sought, which may be a larger key or
  // the end, hence both tests.
  return it != last && it->key == key ? it->index : -1;
}

int kiArray::getKey(int i) {
  if (i < 0 || i >= count_) throw Error("kiArray: index error");
  kSort();
  return keys_[i].key;
}

int& kiArray::getVal(int i) {
  if (i < 0 || i >= count_) throw Error("kiArray: index error");
  return values_[i];
}

int& kiArray::operator[](int key) {
  const int i = kSearch(key);
  if (i < 0) throw Error("kiArray: Missing key");
  return values_[i];
}

int kiArray::getValK(int key) { return (*this)[key]; }

int kiArray::FindKeyByVal(int value) const {
  for (int i = 0; i < count_; ++i) {
    if (values_[i] != value) continue;
    // Each position occurs in exactly one entry, so this scan finds its key whether or not the
    // index is sorted.
    for (int k = 0; k < count_; ++k)
      if (keys_[k].index == i) return keys_[k].key;
  }
  return std::numeric_limits<int32_t>::max();
}

void kiArray::Clear() {
  values_.reset();
  keys_.reset();
  count_ = 0;
  // An empty index counts as sorted.
  needsSort_ = false;
  reallocate(kGrowth);
}

}  // namespace lumbra
