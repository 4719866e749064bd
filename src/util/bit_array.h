#pragma once

#include <cstdint>
#include <memory>

namespace lumbra {

// A packed, growable array of bits. Bit i lives in byte i / 8 under the mask 0x80 >> (i % 8).
//
// Reading beyond the last bit answers whether the first storage byte is non-zero, so an array reset
// to 0 bits and filled with 1 stands for "every index is set" and one filled with 0 for "none is".
class bitArray {
 public:
  bitArray();  // 0 bits, one zero storage byte
  explicit bitArray(int n);
  bitArray(const bitArray& other);
  bitArray& operator=(const bitArray& other);
  ~bitArray();

  // Raises "bitArray::operator[]: index error" for a negative index.
  bool operator[](int i) const;
  // Raises "bitArray::Set: index error" when byte i / 8 lies outside the storage; an index past the
  // last bit but inside the storage is accepted.
  void Set(int state, int i);
  void Add(int state);
  // n bits in n / 8 + 1 storage bytes; follow with Fill to give the bits a state.
  void Reset(int n);
  // Every storage byte, spare bits included, becomes all ones (state non-zero) or all zeros.
  void Fill(int state);
  // Smallest i with pos < i < Count() whose bit equals state, or -1. Raises
  // "bitArray::FindNext: index error" when pos + 1 is negative.
  int FindNext(int pos, int state) const;

  int Count() const { return count_; }
  int Bytes() const { return bytes_; }

 private:
  std::unique_ptr<uint8_t[]> data_;
  int32_t count_ = 0;
  int32_t bytes_ = 0;
};

}  // namespace lumbra
