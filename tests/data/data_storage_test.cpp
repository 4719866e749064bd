// The trace cache: first-in-first-out slots keyed by trace index, within fixed limits, and the
// ring long sequential runs reuse.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "data/data_storage.h"

namespace lumbra {
namespace {

TEST(DataStorageTest, SlotsAreAssignedFirstInFirstOut) {
  DataStorage cache;
  ASSERT_TRUE(cache.Init(10, 16, 3));
  EXPECT_EQ(cache.indexCount(), 10);
  EXPECT_EQ(cache.slotCount(), 3);
  EXPECT_EQ(cache.slotSize(), 16);
  for (int64_t i = 0; i < 10; ++i) EXPECT_EQ(cache.GetObjectA(i), nullptr);

  uint8_t* a = cache.PutObject(4);
  uint8_t* b = cache.PutObject(7);
  uint8_t* c = cache.PutObject(1);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(b - a, 16);
  EXPECT_EQ(c - b, 16);
  std::memset(a, 0x44, 16);
  EXPECT_EQ(cache.GetObjectA(4), a);
  EXPECT_EQ(cache.PutObject(4), a);  // an index keeps its slot
  EXPECT_EQ(cache.GetObjectA(4)[15], 0x44);

  // A fourth index takes the oldest slot (that of 4), then 7's, then 1's.
  EXPECT_EQ(cache.PutObject(9), a);
  EXPECT_EQ(cache.GetObjectA(4), nullptr);
  EXPECT_EQ(cache.PutObject(4), b);
  EXPECT_EQ(cache.GetObjectA(7), nullptr);
  EXPECT_EQ(cache.GetObjectA(1), c);
  EXPECT_EQ(cache.PutObject(0), c);
  EXPECT_EQ(cache.GetObjectA(1), nullptr);
  EXPECT_EQ(cache.GetObjectA(9), a);

  // Indexes outside 0 .. indexCount-1 have no slot.
  EXPECT_EQ(cache.PutObject(10), nullptr);
  EXPECT_EQ(cache.PutObject(-1), nullptr);
  EXPECT_EQ(cache.GetObjectA(-1), nullptr);
  EXPECT_EQ(cache.GetObjectA(int64_t{1} << 40), nullptr);
}

// Against a plain model of the rule (a ring of slots, each remembering its index), over a long mix
// of indexes that share hash buckets, repeat and lie far apart in a file of 2^40 traces.
TEST(DataStorageTest, LongMixedAccessMatchesTheFirstInFirstOutModel) {
  for (const int slots : {1, 7, 64}) {
    DataStorage cache;
    const int64_t count = int64_t{1} << 40;
    ASSERT_TRUE(cache.Init(count, 8, slots));
    std::vector<int64_t> model(static_cast<size_t>(slots), -1);
    size_t next = 0;
    uint64_t seed = 99;
    for (int step = 0; step < 20000; ++step) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      const uint64_t r = seed >> 20;
      // Mostly a small neighbourhood, sometimes far away, sometimes a multiple of a power of two.
      const int64_t index = r % 4 == 0   ? static_cast<int64_t>(r % static_cast<uint64_t>(count))
                            : r % 4 == 1 ? static_cast<int64_t>((r >> 8) % 16) << 30
                                         : static_cast<int64_t>((r >> 8) % 200);
      const auto held = std::find(model.begin(), model.end(), index);
      uint8_t* got = step % 3 == 0 ? cache.GetObjectA(index) : cache.PutObject(index);
      if (held != model.end()) {
        ASSERT_NE(got, nullptr) << step;
        ASSERT_EQ(got[0], static_cast<uint8_t>(index)) << step;
      } else if (step % 3 == 0) {
        ASSERT_EQ(got, nullptr) << step;
      } else {
        ASSERT_NE(got, nullptr) << step;
        model[next] = index;
        next = (next + 1) % model.size();
        got[0] = static_cast<uint8_t>(index);
      }
    }
    cache.Reset();
    for (const int64_t index : model) EXPECT_EQ(cache.GetObjectA(index), nullptr);
  }
}

// A single pass longer than the cache: its first traces stay, its later ones take the next 32
// slots and then those again in turn; a miss out of sequence ends the ring and the cursor goes on
// after it. Looking at the trace just read again keeps the run, looking at another one ends it. A
// small cache has no ring and stays first in, first out.
TEST(DataStorageTest, LongSinglePassesReuseARingOfSlots) {
  const int slots = 4 * DataStorage::kStreamSlots;
  const int ring = DataStorage::kStreamSlots;
  DataStorage cache;
  ASSERT_TRUE(cache.Init(100000, 8, slots));
  std::vector<uint8_t*> slotOf(static_cast<size_t>(slots));
  for (int64_t i = 0; i < slots; ++i) {
    slotOf[static_cast<size_t>(i)] = cache.PutObject(i);
    ASSERT_EQ(cache.GetObjectA(i), slotOf[static_cast<size_t>(i)]);
  }
  const int64_t end = 5000;
  for (int64_t i = slots; i < end; ++i) {
    uint8_t* got = cache.PutObject(i);
    ASSERT_EQ(got, slotOf[static_cast<size_t>((i - slots) % ring)]) << i;
    std::memset(got, static_cast<int>(i & 0xff), 8);
  }
  for (int64_t i = 0; i < end; ++i) {
    const bool kept = (i >= ring && i < slots) || i >= end - ring;
    EXPECT_EQ(cache.GetObjectA(i) != nullptr, kept) << i;
  }
  for (int64_t i = end - ring; i < end; ++i)
    EXPECT_EQ(cache.GetObjectA(i)[7], static_cast<uint8_t>(i & 0xff));
  // Out of sequence: first in, first out again from the slot after the ring, which holds the
  // oldest trace (32); the ring's traces are the newest.
  EXPECT_EQ(cache.PutObject(90000), slotOf[static_cast<size_t>(ring)]);
  EXPECT_EQ(cache.GetObjectA(ring), nullptr);
  for (int64_t i = 1; i < slots - ring; ++i) cache.PutObject(90000 + 2 * i);
  for (int64_t i = end - ring; i < end; ++i) EXPECT_NE(cache.GetObjectA(i), nullptr) << i;
  EXPECT_EQ(cache.PutObject(95000), slotOf[0]);

  // Another trace looked at in the middle: the run starts again, so the pass goes on first in,
  // first out.
  DataStorage revisited;
  ASSERT_TRUE(revisited.Init(100000, 8, slots));
  uint8_t* first = revisited.PutObject(0);
  for (int64_t i = 1; i < slots + 3 * ring; ++i) {
    if (i == slots) {
      ASSERT_NE(revisited.GetObjectA(5), nullptr);
    }
    revisited.PutObject(i);
  }
  EXPECT_EQ(revisited.GetObjectA(slots + 2 * ring), first + 8 * (2 * ring));

  // Below four rings' worth of slots, passes cycle through the whole cache.
  DataStorage small;
  ASSERT_TRUE(small.Init(100000, 8, slots - 1));
  first = small.PutObject(0);
  for (int64_t i = 1; i < 1000; ++i) small.PutObject(i);
  EXPECT_EQ(small.PutObject(1000), first + 8 * (1000 % (slots - 1)));
  for (int64_t i = 1001 - (slots - 1); i <= 1000; ++i) EXPECT_NE(small.GetObjectA(i), nullptr) << i;
}

TEST(DataStorageTest, ResetFreesEverySlotAndClearFreesTheMemory) {
  DataStorage cache;
  ASSERT_TRUE(cache.Init(5, 8, 5));
  for (int64_t i = 0; i < 5; ++i) cache.PutObject(i);
  cache.Reset();
  for (int64_t i = 0; i < 5; ++i) EXPECT_EQ(cache.GetObjectA(i), nullptr);
  EXPECT_EQ(cache.slotCount(), 5);
  EXPECT_NE(cache.PutObject(2), nullptr);
  EXPECT_NE(cache.GetObjectA(2), nullptr);

  cache.Clear();
  EXPECT_EQ(cache.indexCount(), 0);
  EXPECT_EQ(cache.slotCount(), 0);
  EXPECT_EQ(cache.slotSize(), 0);
  EXPECT_EQ(cache.PutObject(0), nullptr);
  EXPECT_EQ(cache.GetObjectA(0), nullptr);
}

TEST(DataStorageTest, CopiesAreDeep) {
  DataStorage cache;
  ASSERT_TRUE(cache.Init(4, 4, 2));
  cache.PutObject(3)[0] = 9;
  DataStorage copy(cache);
  copy.PutObject(3)[0] = 1;
  EXPECT_EQ(cache.GetObjectA(3)[0], 9);
  EXPECT_EQ(copy.GetObjectA(3)[0], 1);
  copy.PutObject(0);
  copy.PutObject(1);  // evicts 3 in the copy only
  EXPECT_EQ(copy.GetObjectA(3), nullptr);
  EXPECT_NE(cache.GetObjectA(3), nullptr);
  cache = copy;
  EXPECT_EQ(cache.GetObjectA(3), nullptr);
  EXPECT_NE(cache.GetObjectA(1), nullptr);
}

TEST(DataStorageTest, SlotCountStaysWithinItsLimits) {
  struct Case {
    int64_t requested, slotSize;
    int slots;
  } cases[] = {
      {0, 100, 0},
      {5, 100, 5},
      {2048, 100, 2048},
      {100000, 100, DataStorage::kMaxSlots},
      {4000, int64_t{1} << 20, 512},  // 512 MiB of 1 MiB slots
      {4000, (int64_t{1} << 20) + 1, 511},
      {3, int64_t{600} << 20, 1},  // one slot even when it alone exceeds the limit
      {1, int64_t{2} << 30, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DataStorage::limitSlotCount(c.requested, c.slotSize), c.slots)
        << c.requested << " x " << c.slotSize;

  DataStorage cache;
  ASSERT_TRUE(cache.Init(4000, int64_t{1} << 20, 4000));  // reserved, never touched
  EXPECT_EQ(cache.slotCount(), 512);
  uint8_t* first = cache.PutObject(0);
  for (int64_t i = 1; i < 512; ++i) cache.PutObject(i);
  EXPECT_EQ(cache.PutObject(3999), first);
  EXPECT_EQ(cache.GetObjectA(0), nullptr);
}

TEST(DataStorageTest, ImpossibleRequestsLeaveAnEmptyCache) {
  DataStorage cache;
  EXPECT_FALSE(cache.Init(-1, 10, 1));
  EXPECT_FALSE(cache.Init(10, -1, 1));
  EXPECT_EQ(cache.slotCount(), 0);
  EXPECT_EQ(cache.PutObject(0), nullptr);
  ASSERT_TRUE(cache.Init(10, 10, 0));  // no traces to hold
  EXPECT_EQ(cache.PutObject(0), nullptr);
}

}  // namespace
}  // namespace lumbra
