#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace lumbra {

// A growable byte text, always followed by a terminating zero.
//
// A new or cleared text is empty with room for 1000 bytes. Copies are deep.
class charArray {
 public:
  charArray();
  charArray(const charArray& other);
  charArray& operator=(const charArray& other);
  ~charArray();

  // The byte at i; raises "charArray: index error" outside 0 .. Length()-1.
  char& operator[](int i);
  const char& operator[](int i) const;

  // Append; a null pointer appends nothing. A std::string is appended up to its first zero byte.
  void Add(const char* s);
  void Add(char c);
  void Add(const std::string& s);
  void Clear();
  // Keeps the first min(Length(), n) bytes, zeroes the rest and ends the text at n.
  void SetLength(int n);

  int Length() const { return length_; }
  int Capacity() const { return capacity_; }
  const char* c_str() const { return data_.get(); }

 private:
  void reallocate(int capacity);

  std::unique_ptr<char[]> data_;
  int32_t length_ = 0;
  int32_t capacity_ = 0;
};

}  // namespace lumbra
