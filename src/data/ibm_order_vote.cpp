/*
 * Decides for each trace which of two byte orders makes its 4-byte words look more like IBM
 * floats, then lets the majority of the traces settle the order. voteIbmWordOrder drops all-zero
 * words, has scoreOf rate the rest once per order and compares the two scores. No state is kept
 * between calls.
 */
#include "data/ibm_order_vote.h"

#include <algorithm>
#include <cstdlib>

#include "codec/byte_order.h"
#include "util/text_util.h"

namespace lumbra {

namespace {

struct OrderScore {
  int plausible = 0;  // zeros and concentrated valid values
  int median = 64;    // median exponent of the valid values (64 when none)
  // Tells a real median of 64 from the default 64, which the tie-break must not take as evidence.
  bool anyValid = false;
};

// The score of one trace's words read in one order.
OrderScore scoreOf(const uint8_t* bytes, size_t words, bool mostSignificantFirst) {
  OrderScore s;
  std::vector<int> exponents;
  exponents.reserve(words);
  int zeros = 0;
  for (size_t i = 0; i < words; ++i) {
    const uint32_t w = loadUInt32(bytes + 4 * i, mostSignificantFirst);
    const uint32_t fraction = w & 0x00FFFFFFu;
    if (fraction == 0) {
      ++zeros;
      continue;
    }
    // The mask drops the sign bit: 0x41100000 gives exponent 65 and fraction 0x100000, a
    // normalised 1.0.
    const int exponent = static_cast<int>((w >> 24) & 0x7F);
    // Normalised (a non-zero leading hex digit) and within 16^-32 .. 16^32.
    if ((fraction & 0x00F00000u) != 0 && std::abs(exponent - 64) <= 32) exponents.push_back(exponent);
  }
  s.plausible = zeros;
  if (!exponents.empty()) {
    std::vector<int> sorted = exponents;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2),
                     sorted.end());
    // An even count takes the upper middle value: exponents 64, 65, 66, 70 give 66, so the first
    // three count as plausible and 70 does not.
    s.median = sorted[sorted.size() / 2];
    s.anyValid = true;
    for (const int e : exponents) s.plausible += std::abs(e - s.median) <= 2 ? 1 : 0;
  }
  return s;
}

}  // namespace

IbmOrderVote voteIbmWordOrder(const std::vector<std::vector<uint8_t>>& traces, bool defaultFileOrder) {
  IbmOrderVote v;
  for (const auto& t : traces) {
    const size_t words = t.size() / 4;
    // Words that are zero either way tell nothing.
    std::vector<uint8_t> telling;
    telling.reserve(t.size());
    for (size_t i = 0; i < words; ++i) {
      const uint8_t* p = t.data() + 4 * i;
      // One order takes its fraction from bytes 1 to 3, the other from bytes 0 to 2, so both tests
      // pass only for four zero bytes.
      if ((p[1] | p[2] | p[3]) == 0 && (p[0] | p[1] | p[2]) == 0) continue;
      telling.insert(telling.end(), p, p + 4);
    }
    const size_t n = telling.size() / 4;
    if (n == 0) {
      ++v.tracesUndecided;
      continue;
    }
    const OrderScore msb = scoreOf(telling.data(), n, true);
    const OrderScore lsb = scoreOf(telling.data(), n, false);
    int vote = (lsb.plausible > msb.plausible) - (lsb.plausible < msb.plausible);
    if (vote == 0 && msb.anyValid && lsb.anyValid) {
      const int dm = std::abs(msb.median - 64), dl = std::abs(lsb.median - 64);
      // Medians 65 (most significant first) and 70 give dm = 1 and dl = 6, so the vote is -1.
      vote = (dl < dm) - (dl > dm);
    }
    if (vote > 0)
      ++v.tracesFileOrder;
    else if (vote < 0)
      ++v.tracesMostSignificantFirst;
    else
      ++v.tracesUndecided;
  }
  const int voted = v.tracesFileOrder + v.tracesMostSignificantFirst;
  const int total = voted + v.tracesUndecided;
  // Undecided traces have no say here but count in the total: 3 against 1 with 2 undecided reports
  // "3 of 6".
  if (v.tracesFileOrder != v.tracesMostSignificantFirst) {
    v.fileOrder = v.tracesFileOrder > v.tracesMostSignificantFirst;
    const int winners = std::max(v.tracesFileOrder, v.tracesMostSignificantFirst);
    v.reason =
        formatText("%d of %d sampled traces read as plausible IBM values in this order", winners, total);
  } else {
    v.fileOrder = defaultFileOrder;
    v.reason = total == 0 || voted == 0
                   ? formatText("the %d sampled traces do not tell the orders apart", total)
                   : formatText("the %d sampled traces are split evenly", total);
  }
  return v;
}

}  // namespace lumbra
