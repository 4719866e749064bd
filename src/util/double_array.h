#pragma once

#include <cstdint>
#include <memory>

namespace lumbra {

// A growable array of doubles (pick times and the like).
//
// The storage grows by 1000 elements at a time; a default array starts with room for one element
// and a cleared one with room for 1000. Copies are deep.
class doubleArray {
 public:
  doubleArray();
  doubleArray(const doubleArray& other);
  doubleArray& operator=(const doubleArray& other);
  ~doubleArray();

  // Raises "doubleArray: index error" outside 0 .. Count()-1.
  double& operator[](int i);
  const double& operator[](int i) const;

  void Add(double value);
  void Clear();
  // Keeps the first min(Count(), n) values, zeroes the rest; the capacity becomes max(n, 1).
  void SetLength(int n);

  // Replaces the contents by a copy of n values.
  void Set(const double* values, int n);
  // Resizes to n when n > 0 and differs from the count, then sets every element to value.
  void Set(double value, int n);
  // Same as Set(double, n); lets Set(0, n) name the fill rather than a null pointer.
  void Set(int value, int n) { Set(static_cast<double>(value), n); }

  int Count() const { return count_; }
  int Capacity() const { return capacity_; }
  const double* Data() const { return data_.get(); }

 private:
  void reallocate(int capacity, int keep);

  std::unique_ptr<double[]> data_;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
};

}  // namespace lumbra
