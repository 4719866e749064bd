#pragma once

#include <cstdint>
#include <memory>

namespace lumbra {

// Pointer values under pointer keys, one value per key. Values stay at the position where they were
// inserted; the key entries are kept in ascending order of the key addresses, each pointing at its
// value, so a key is found by binary search. The array never owns what the pointers point to.
//
// The stores grow by 1000 entries at a time; a default array starts with room for one entry and a
// cleared one with room for 1000. Copies are deep (the pointers are copied, not the objects).
class kpArray {
 public:
  kpArray();
  kpArray(const kpArray& other);
  kpArray& operator=(const kpArray& other);
  ~kpArray();

  // Replaces the value when key is present, else appends the pair.
  void Add(void* key, void* value);
  // Sorts the key entries by key; the values do not move.
  void kSort();
  // Position of the value stored under key, or -1.
  int kSearch(const void* key) const;
  // The i-th key in ascending key order; raises "kpArray: index error" outside 0 .. Count()-1.
  void* getKey(int i) const;
  // The value at insertion position i; raises "kpArray: index error" outside 0 .. Count()-1.
  void*& getVal(int i);
  void*& operator[](int i);
  void* const& operator[](int i) const;
  // The value under key; a missing key is first added with a null value.
  void*& getVal(void* key);
  void*& operator[](void* key);
  // The key of the first value (in insertion order) identical to value, or null.
  void* FindKeyByVal(const void* value) const;
  void Clear();

  int Count() const { return count_; }
  int Capacity() const { return capacity_; }

 private:
  struct Entry {
    void* key = nullptr;
    int32_t index = 0;
  };

  void reallocate(int capacity);

  std::unique_ptr<void*[]> values_;
  std::unique_ptr<Entry[]> keys_;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
};

}  // namespace lumbra
