#pragma once

#include <cstdint>
#include <memory>

namespace lumbra {

// A growable array of 32-bit integers (lists of trace numbers and the like).
//
// The storage grows by 1000 elements at a time; a default array starts with room for one element
// and a cleared one with room for 1000. Copies are deep.
class intArray {
 public:
  intArray();
  intArray(const int* values, int n);  // a copy of n values
  intArray(const intArray& other);
  intArray& operator=(const intArray& other);
  ~intArray();

  // Raises "intArray: index error" outside 0 .. Count()-1.
  int& operator[](int i);
  const int& operator[](int i) const;

  void Add(int value);
  void Clear();
  // Keeps the first min(Count(), n) values, zeroes the rest; the capacity becomes max(n, 1).
  void SetLength(int n);

  // Replaces the contents by a copy of n values.
  void Set(const int* values, int n);
  // Resizes to n when n > 0 and differs from the count, then sets every element to value.
  void Set(int value, int n);
  // value itself when some element equals it, else -1.
  int Find(int value) const;

  int Count() const { return count_; }
  int Capacity() const { return capacity_; }
  const int* Data() const { return data_.get(); }

 private:
  void reallocate(int capacity, int keep);

  std::unique_ptr<int[]> data_;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
};

}  // namespace lumbra
