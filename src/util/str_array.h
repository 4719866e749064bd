#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace lumbra {

// A growable array of text strings whose one way of appending is a number written as text.
//
// The storage grows by 1000 elements at a time; a default array starts with room for one element
// and a cleared one with room for 1000. Copies are deep.
class strArray {
 public:
  strArray();
  strArray(const strArray& other);
  strArray& operator=(const strArray& other);
  ~strArray();

  // Raises "strArray: index error" outside 0 .. Count()-1.
  std::string& operator[](int i);
  const std::string& operator[](int i) const;

  // Appends x in general format with up to 15 significant digits ("0.5", "1e+20"), always with
  // a decimal point whatever the process locale.
  void Add(double x);
  void Clear();
  // Keeps the first min(Count(), n) strings, empties the rest; the capacity becomes max(n, 1).
  void SetLength(int n);
  // Makes this array a deep copy of other.
  void Assign(const strArray& other);

  int Count() const { return count_; }
  int Capacity() const { return capacity_; }

 private:
  void reallocate(int capacity, int keep);

  std::unique_ptr<std::string[]> data_;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
};

}  // namespace lumbra
