#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace lumbra {

// (id, string) pairs in insertion order, looked up by a linear scan either way. Ids may repeat.
//
// The stores grow by 1000 entries at a time; a default array starts with room for one entry and a
// cleared one with room for 1000. Copies are deep.
class idstrArray {
 public:
  idstrArray();
  idstrArray(const idstrArray& other);
  idstrArray& operator=(const idstrArray& other);
  ~idstrArray();

  void Add(int id, const std::string& str);
  // The id and the string of pair i; raise "idstrArray: index error" outside 0 .. Count()-1.
  int getId(int i) const;
  const std::string& getStr(int i) const;
  // The string of the first pair with this id, or an empty string.
  std::string operator[](int id) const;
  // The id of the first pair with this string, or 0.
  int operator[](const std::string& str) const;
  void Clear();

  int Count() const { return count_; }
  int Capacity() const { return capacity_; }

 private:
  void reallocate(int capacity);

  std::unique_ptr<std::string[]> strings_;
  std::unique_ptr<int32_t[]> ids_;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
};

}  // namespace lumbra
