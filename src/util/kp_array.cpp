/*
 * Maps pointers to pointers through an index of (key, position) entries that Add keeps sorted at
 * every insertion, so searching needs no sorting step and can be const. Values stay in a separate
 * array at their insertion positions. Integer arguments to getVal and operator[] select a
 * position, pointer arguments a key, and the pointer forms can insert. References to values last
 * until the storage is replaced by growth, assignment or Clear.
 */
#include "util/kp_array.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "util/error.h"

namespace lumbra {

namespace {

constexpr int kGrowth = 1000;

// Keys are ordered as unsigned addresses of the full pointer width, so that no two distinct
// pointers ever compare equal.
uintptr_t address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

}  // namespace

kpArray::kpArray() { reallocate(1); }

kpArray::kpArray(const kpArray& other) : count_(0), capacity_(0) { *this = other; }

kpArray& kpArray::operator=(const kpArray& other) {
  if (this == &other) return *this;
  auto values = std::make_unique<void*[]>(other.capacity_);
  auto keys = std::make_unique<Entry[]>(other.capacity_);
  std::copy_n(other.values_.get(), other.capacity_, values.get());
  std::copy_n(other.keys_.get(), other.capacity_, keys.get());
  values_ = std::move(values);
  keys_ = std::move(keys);
  count_ = other.count_;
  capacity_ = other.capacity_;
  return *this;
}

kpArray::~kpArray() = default;

// The capacity must be at least count_. Entries keep their order, so the index remains sorted in
// the new storage.
void kpArray::reallocate(int capacity) {
  auto values = std::make_unique<void*[]>(capacity);
  auto keys = std::make_unique<Entry[]>(capacity);
  if (values_) {
    std::copy_n(values_.get(), count_, values.get());
    std::copy_n(keys_.get(), count_, keys.get());
  }
  values_ = std::move(values);
  keys_ = std::move(keys);
  capacity_ = capacity;
}

void kpArray::Add(void* key, void* value) {
  // Searching first is what keeps keys unique; replacing a value leaves both the index and the
  // count alone.
  const int found = kSearch(key);
  if (found >= 0) {
    values_[found] = value;
    return;
  }
  if (count_ >= capacity_) {
    const int64_t grown = int64_t{capacity_} + kGrowth;
    if (grown > std::numeric_limits<int32_t>::max()) throw Error("kpArray: too many elements");
    reallocate(static_cast<int>(grown));
  }
  keys_[count_] = Entry{key, count_};
  values_[count_] = value;
  ++count_;
  // The entries before the new one are sorted: moving it into place sorts the whole index.
  Entry* first = keys_.get();
  // The search range stops before the new last entry. With keys at addresses 16 and 48 and a new
  // key at 32, at points to 48 and the rotation gives 16, 32, 48, while the new entry still refers
  // to position 2.
  Entry* last = first + count_;
  Entry* at = std::upper_bound(first, last - 1, address(key),
                               [](uintptr_t k, const Entry& e) { return k < address(e.key); });
  std::rotate(at, last - 1, last);
}

// Add already leaves the index in this order, so sorting again changes nothing.
void kpArray::kSort() {
  std::stable_sort(keys_.get(), keys_.get() + count_,
                   [](const Entry& a, const Entry& b) { return address(a.key) < address(b.key); });
}

int kpArray::kSearch(const void* key) const {
  const Entry* first = keys_.get();
  const Entry* last = first + count_;
  const Entry* it = std::lower_bound(first, last, address(key),
                                     [](const Entry& e, uintptr_t k) { return address(e.key) < k; });
  // The search may stop at a larger address or at the end, so the key itself is compared before
  // its position is returned.
  return it != last && it->key == key ? it->index : -1;
}

void* kpArray::getKey(int i) const {
  if (i < 0 || i >= count_) throw Error("kpArray: index error");
  return keys_[i].key;
}

void*& kpArray::getVal(int i) {
  if (i < 0 || i >= count_) throw Error("kpArray: index error");
  return values_[i];
}

void*& kpArray::operator[](int i) { return getVal(i); }

void* const& kpArray::operator[](int i) const {
  if (i < 0 || i >= count_) throw Error("kpArray: index error");
  return values_[i];
}

void*& kpArray::getVal(void* key) {
  int i = kSearch(key);
  if (i < 0) {
    Add(key, nullptr);
    // The new value sits at count_ - 1, and the second search reads that position from the updated
    // index.
    i = kSearch(key);
  }
  return values_[i];
}

void*& kpArray::operator[](void* key) { return getVal(key); }

void* kpArray::FindKeyByVal(const void* value) const {
  for (int i = 0; i < count_; ++i) {
    if (values_[i] != value) continue;
    // The index is ordered by address, not by position, so the entry pointing at value i has to be
    // looked for; exactly one does.
    for (int k = 0; k < count_; ++k)
      if (keys_[k].index == i) return keys_[k].key;
  }
  return nullptr;
}

void kpArray::Clear() {
  values_.reset();
  keys_.reset();
  count_ = 0;
  reallocate(kGrowth);
}

}  // namespace lumbra
