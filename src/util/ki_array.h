#pragma once

#include <cstdint>
#include <memory>

namespace lumbra {

// Integer values under integer keys. Values stay at the position where they were inserted; the key
// entries, each pointing at its value, are sorted by key lazily: Add only marks the index unsorted
// and the next lookup sorts it, which keeps bulk insertion cheap. Keys may repeat.
//
// The stores grow by 1000 entries at a time; a default array starts with room for one entry and a
// cleared one with room for 1000. Copies are deep.
class kiArray {
 public:
  kiArray();
  kiArray(const kiArray& other);
  kiArray& operator=(const kiArray& other);
  ~kiArray();

  // Appends the pair without looking the key up.
  void Add(int key, int value);
  // Sorts the key entries by key when they may be out of order; the values do not move.
  void kSort();
  // Position of the value stored under key, or -1. With repeated keys any one of them is found.
  int kSearch(int key);
  // The i-th key in ascending key order; raises "kiArray: index error" outside 0 .. Count()-1.
  int getKey(int i);
  // The value at insertion position i; raises "kiArray: index error" outside 0 .. Count()-1.
  int& getVal(int i);
  // The value under key; raises "kiArray: Missing key" when key is not present.
  int& operator[](int key);
  int getValK(int key);
  // The key of the first value (in insertion order) equal to value, or 2147483647.
  int FindKeyByVal(int value) const;
  void Clear();

  int Count() const { return count_; }
  int Capacity() const { return capacity_; }

 private:
  struct Entry {
    int32_t key = 0;
    int32_t index = 0;
  };

  void reallocate(int capacity);

  bool needsSort_ = false;
  std::unique_ptr<int32_t[]> values_;
  std::unique_ptr<Entry[]> keys_;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
};

}  // namespace lumbra
