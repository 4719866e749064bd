#pragma once

#include <cstdint>
#include <memory>

namespace lumbra {

// A growable array of untyped pointers. The array never owns what the pointers point to.
//
// The storage grows by 1000 elements at a time; a default array starts with room for one element
// and a cleared one with room for 1000. Copies are deep (the pointers are copied, not the objects).
class ptrArray {
 public:
  ptrArray();
  ptrArray(const ptrArray& other);
  ptrArray& operator=(const ptrArray& other);
  ~ptrArray();

  // Raises "ptrArray: index error" outside 0 .. Count()-1.
  void*& operator[](int i);
  void* const& operator[](int i) const;

  void Add(void* p);
  void Clear();
  // Keeps the first min(Count(), n) pointers, nulls the rest; the capacity becomes max(n, 1).
  void SetLength(int n);

  // First position holding p, or -1.
  int IndexOf(const void* p) const;
  // Removes the element at pos and moves the later ones down; does nothing when pos is not an index.
  void Del(int pos);
  // Removes the first occurrence of p, if any.
  void Del(const void* p);

  int Count() const { return count_; }
  int Capacity() const { return capacity_; }

 private:
  void reallocate(int capacity, int keep);

  std::unique_ptr<void*[]> data_;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
};

}  // namespace lumbra
