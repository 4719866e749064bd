#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace lumbra {

// One entry of the key index of a ksArray: a key and the position of its value.
struct ksKey {
  std::string key;
  int32_t index = 0;
};

// String values under string keys. Values stay at the position where they were inserted; the key
// entries are kept in ascending byte order of the keys, each pointing at its value, so a key is found
// by binary search. Keys may repeat: Add does not look for an existing key.
//
// The stores grow by 1000 entries at a time; a default array starts with room for one entry and a
// cleared one with room for 1000. Copies are deep.
class ksArray {
 public:
  ksArray();
  ksArray(const ksArray& other);
  ksArray& operator=(const ksArray& other);
  ~ksArray();

  void Add(const std::string& key, const std::string& value);
  // Sorts the key entries by key; the values do not move.
  void kSort();
  // Position of the value stored under key, or -1. With repeated keys any one of them is found.
  int kSearch(const std::string& key) const;
  // The i-th key in ascending key order; raises "ksArray: index error" outside 0 .. Count()-1.
  std::string getKey(int i) const;
  // The value at insertion position i; raises "ksArray: index error" outside 0 .. Count()-1.
  std::string& operator[](int i);
  const std::string& operator[](int i) const;
  // The value under key; a missing key is first added with an empty value.
  std::string& operator[](const std::string& key);
  std::string& getVal(const std::string& key);
  // The key of the first value (in insertion order) equal to value, or an empty string.
  std::string FindKeyByVal(const std::string& value) const;
  void Clear();

  int Count() const { return count_; }
  int Capacity() const { return capacity_; }

 private:
  void reallocate(int capacity);

  std::unique_ptr<std::string[]> values_;
  std::unique_ptr<ksKey[]> keys_;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
};

}  // namespace lumbra
