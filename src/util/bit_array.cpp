/*
 * Packs bits eight to a byte, highest bit first, and keeps the bit count apart from the number of
 * storage bytes. Storage never drops below one byte, because a read past the last bit is answered
 * from the first byte. Add grows the storage and writes through Set, while Reset replaces it and
 * discards the old bits.
 */
#include "util/bit_array.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "util/error.h"

namespace lumbra {

namespace {

constexpr uint8_t mask(int i) { return static_cast<uint8_t>(0x80u >> (i % 8)); }

}  // namespace

bitArray::bitArray() : data_(std::make_unique<uint8_t[]>(1)), count_(0), bytes_(1) {}

bitArray::bitArray(int n) { Reset(n); }

bitArray::bitArray(const bitArray& other)
    : data_(std::make_unique<uint8_t[]>(other.bytes_)), count_(other.count_), bytes_(other.bytes_) {
  std::copy_n(other.data_.get(), other.bytes_, data_.get());
}

bitArray& bitArray::operator=(const bitArray& other) {
  if (this == &other) return *this;
  auto data = std::make_unique<uint8_t[]>(other.bytes_);
  std::copy_n(other.data_.get(), other.bytes_, data.get());
  data_ = std::move(data);
  count_ = other.count_;
  bytes_ = other.bytes_;
  return *this;
}

bitArray::~bitArray() = default;

bool bitArray::operator[](int i) const {
  if (i < 0) throw Error("bitArray::operator[]: index error");
  if (i >= count_) return data_[0] != 0;
  return (data_[i / 8] & mask(i)) != 0;
}

void bitArray::Set(int state, int i) {
  if (i < 0 || i / 8 >= bytes_) throw Error("bitArray::Set: index error");
  if (state)
    data_[i / 8] |= mask(i);
  else
    data_[i / 8] &= static_cast<uint8_t>(~mask(i));
}

void bitArray::Add(int state) {
  if (count_ == std::numeric_limits<int32_t>::max()) throw Error("bitArray: too many bits");
  // Keeps a spare byte past the one about to be written: with 16 bits in 3 bytes, 16 / 8 = 2
  // reaches 3 - 1, so the storage grows to 5.
  if (count_ / 8 >= bytes_ - 1) {
    const int bytes = bytes_ + 2;                    // cannot overflow: bytes_ <= INT32_MAX / 8 + 1
    auto data = std::make_unique<uint8_t[]>(bytes);  // new bytes start at zero
    std::copy_n(data_.get(), bytes_, data.get());
    data_ = std::move(data);
    bytes_ = bytes;
  }
  const int i = count_++;
  // Zeros are written too, since an earlier Fill may have left ones in the spare bits.
  Set(state, i);
}

void bitArray::Reset(int n) {
  if (n < 0) throw Error("bitArray: negative size");
  const int bytes = n / 8 + 1;
  data_ = std::make_unique<uint8_t[]>(bytes);
  count_ = n;
  bytes_ = bytes;
}

void bitArray::Fill(int state) { std::fill_n(data_.get(), bytes_, state ? uint8_t{0xFF} : uint8_t{0}); }

int bitArray::FindNext(int pos, int state) const {
  const int64_t start = int64_t{pos} + 1;
  if (start < 0) throw Error("bitArray::FindNext: index error");
  if (start >= count_) return -1;
  // Whole bytes that cannot hold a match are skipped.
  const uint8_t skip = state ? 0x00 : 0xFF;
  int64_t i = start;  // 64-bit: skipping a byte near the largest count must not overflow
  while (i < count_) {
    // A whole byte can be passed over only from its first bit. Looking for 1 when only bit 17 of
    // 20 is set, i goes 0, 8, 16, then matches at 17.
    if (i % 8 == 0 && data_[i / 8] == skip) {
      i += 8;
      continue;
    }
    if (((data_[i / 8] & mask(static_cast<int>(i))) != 0) == (state != 0)) return static_cast<int>(i);
    ++i;
  }
  return -1;
}

}  // namespace lumbra
