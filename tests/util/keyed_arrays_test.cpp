/*
 * Checks four growable arrays that pair a key with a value. In ksArray, kpArray and kiArray,
 * getKey counts in key order while values keep the order they were added in, and kSearch returns a
 * value position or -1, so its result indexes values and not keys. They differ on repeated keys,
 * which kpArray replaces and the other two keep, and on missing ones, for which ksArray and
 * kpArray insert an entry in getVal while kiArray raises an error. idstrArray keeps plain pairs
 * and looks them up from either side. Longer random runs are compared with standard maps.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "util/error.h"
#include "util/idstr_array.h"
#include "util/ki_array.h"
#include "util/kp_array.h"
#include "util/ks_array.h"

namespace lumbra {
namespace {

// Runs f and checks that it raises lumbra::Error with exactly this message.
void expectError(const std::function<void()>& f, const std::string& message) {
  // Only Error is caught, so an exception of another type leaves this helper and fails the whole
  // test. A missing error or a different message is a non-fatal failure, and the checks after it
  // still run.
  try {
    f();
    ADD_FAILURE() << "no error raised, expected \"" << message << "\"";
  } catch (const Error& e) {
    EXPECT_EQ(e.what(), message);
  }
}

// Makes a pointer from a bare number. Nothing is stored at such an address, so it may be kept and
// compared but not dereferenced.
void* ptr(uintptr_t address) { return reinterpret_cast<void*>(address); }

// ---- ksArray ----

TEST(KsArray, KeysSortedValuesInInsertionOrder) {
  ksArray a;
  EXPECT_EQ(a.Capacity(), 1);
  a.Add("delta", "four");
  a.Add("charlie", "three");
  // The single place of a new array was taken by "delta", so the second Add grew it by 1000.
  EXPECT_EQ(a.Capacity(), 1001);
  a.Add("bravo", "two");
  a.Add("alpha", "one");
  ASSERT_EQ(a.Count(), 4);
  // The same index names different pairs in the two lists: getKey(0) is "alpha", but a[0] is
  // "four", the value of "delta", which was added first.
  const char* keys[] = {"alpha", "bravo", "charlie", "delta"};
  const char* values[] = {"four", "three", "two", "one"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(a.getKey(i), keys[i]);
    EXPECT_EQ(a[i], values[i]);
  }
  // "alpha" comes first among the keys but was added fourth, so its value position is 3.
  EXPECT_EQ(a.kSearch("alpha"), 3);
  EXPECT_EQ(a.kSearch("delta"), 0);
  EXPECT_EQ(a.kSearch("echo"), -1);
  EXPECT_EQ(a.kSearch(""), -1);
  a.kSort();  // already in order: nothing moves
  EXPECT_EQ(a.getKey(0), "alpha");
  EXPECT_EQ(a[0], "four");
}

TEST(KsArray, KeysCompareAsCaseSensitiveBytes) {
  ksArray a;
  // The key \xc3\xa9 is a two-byte UTF-8 letter. Its first byte must compare as unsigned 195 to
  // sort after "z"; as a signed char it would be -61 and come before "A".
  for (const char* k : {"b", "a", "B", "\xc3\xa9", "z", "A", "ab"}) a.Add(k, std::string("v") + k);
  const std::vector<std::string> expected = {"A", "B", "a", "ab", "b", "z", "\xc3\xa9"};
  for (int i = 0; i < a.Count(); ++i) EXPECT_EQ(a.getKey(i), expected[i]) << i;
  EXPECT_EQ(a[a.kSearch("B")], "vB");
  EXPECT_EQ(a[a.kSearch("b")], "vb");
  EXPECT_EQ(a.kSearch("AB"), -1);
}

TEST(KsArray, AddNeverReplacesARepeatedKey) {
  ksArray a;
  a.Add("k", "first");
  a.Add("k", "second");
  EXPECT_EQ(a.Count(), 2);
  // Which of two equal keys the search meets is left open, so either position is accepted.
  const int i = a.kSearch("k");
  ASSERT_TRUE(i == 0 || i == 1);
  EXPECT_EQ(a.getKey(0), "k");
  EXPECT_EQ(a.getKey(1), "k");
  EXPECT_EQ(a[0], "first");
  EXPECT_EQ(a[1], "second");
}

TEST(KsArray, FindOrInsertByKey) {
  ksArray a;
  // Reading a missing key through operator[] already adds it, with an empty value.
  EXPECT_EQ(a["x"], "");
  EXPECT_EQ(a.Count(), 1);
  EXPECT_EQ(a.getKey(0), "x");
  a["x"] = "ten";  // the same entry, now with a value
  EXPECT_EQ(a.Count(), 1);
  EXPECT_EQ(a.getVal("x"), "ten");
  // getVal also inserts, and returns a reference that can be assigned. "m" then sorts before "x"
  // as a key, yet its value goes to position 1.
  a.getVal("m") = "mid";
  EXPECT_EQ(a.Count(), 2);
  EXPECT_EQ(a.getKey(0), "m");
  EXPECT_EQ(a[1], "mid");
  EXPECT_EQ(a["m"], "mid");
  EXPECT_EQ(a.Count(), 2);
}

TEST(KsArray, FindKeyByValueTakesTheFirstInInsertionOrder) {
  ksArray a;
  a.Add("zz", "same");
  a.Add("aa", "same");
  a.Add("mm", "other");
  // "aa" sorts before "zz", but values are searched in the order they were added, so "zz" wins.
  EXPECT_EQ(a.FindKeyByVal("same"), "zz");
  EXPECT_EQ(a.FindKeyByVal("other"), "mm");
  EXPECT_EQ(a.FindKeyByVal("none"), "");
  EXPECT_EQ(ksArray().FindKeyByVal(""), "");
}

TEST(KsArray, IndexErrorsCopiesAndClear) {
  ksArray a;
  expectError([&] { a.getKey(0); }, "ksArray: index error");
  expectError([&] { a[0]; }, "ksArray: index error");
  a.Add("one", "1");
  expectError([&] { a.getKey(1); }, "ksArray: index error");
  expectError([&] { a.getKey(-1); }, "ksArray: index error");
  expectError([&] { a[1]; }, "ksArray: index error");
  expectError([&] { a[-1]; }, "ksArray: index error");

  ksArray b(a);
  ksArray c;
  c = a;
  // Changing each copy in its own way shows that neither shares storage with a.
  b.Add("two", "2");
  c[0] = "changed";
  EXPECT_EQ(a.Count(), 1);
  EXPECT_EQ(a[0], "1");
  EXPECT_EQ(b.Count(), 2);
  EXPECT_EQ(b.kSearch("two"), 1);
  EXPECT_EQ(c[c.kSearch("one")], "changed");
  // Self-assignment must keep the contents; releasing the old storage before copying would lose
  // them.
  c = c;
  EXPECT_EQ(c[0], "changed");

  a.Clear();
  EXPECT_EQ(a.Count(), 0);
  // A cleared array keeps room for 1000 entries, unlike a new one, which starts with 1.
  EXPECT_EQ(a.Capacity(), 1000);
  EXPECT_EQ(a.kSearch("one"), -1);
  a.Add("again", "x");
  EXPECT_EQ(a.kSearch("again"), 0);
}

TEST(KsArray, AddingItsOwnStringsWhileGrowing) {
  ksArray a;
  a.Add("key", "value");  // full: capacity 1
  // The array is full, so this Add has to grow while its value argument may still refer to an
  // element of the old storage. The text must be copied before that storage is given up.
  a.Add(a.getKey(0) + "2", a[0]);
  a.Add(a[0], a[1]);
  EXPECT_EQ(a.Count(), 3);
  EXPECT_EQ(a[1], "value");
  EXPECT_EQ(a[a.kSearch("key2")], "value");
  EXPECT_EQ(a[a.kSearch("value")], "value");
}

TEST(KsArray, AgreesWithAMultimapOnRandomKeys) {
  std::mt19937 rng(3);
  ksArray a;
  std::multimap<std::string, int> ref;
  for (int i = 0; i < 2500; ++i) {
    // 2500 draws from 1500 possible keys must repeat at least 1000 times, and the count also takes
    // the array past two growth steps, at 1001 and 2001.
    const std::string key = "k" + std::to_string(rng() % 1500);  // some repeat
    a.Add(key, std::to_string(i));
    ref.emplace(key, i);
  }
  ASSERT_EQ(a.Count(), 2500);
  int k = 0;
  // Only keys are compared here, since the order among equal keys is not fixed.
  for (const auto& [key, value] : ref) ASSERT_EQ(a.getKey(k++), key);
  for (int i = 0; i < 2500; ++i) ASSERT_EQ(a[i], std::to_string(i));
  for (const auto& [key, value] : ref) {
    const int found = a.kSearch(key);
    ASSERT_GE(found, 0) << key;
    const auto range = ref.equal_range(key);
    // Each reference value is the position its key was added at, so a found position is right if
    // it belongs to any entry with that key.
    EXPECT_TRUE(std::any_of(range.first, range.second, [&](const auto& e) { return e.second == found; }))
        << key;
  }
}

// ---- kpArray ----

TEST(KpArray, AddReplacesTheValueOfAPresentKey) {
  int k = 0, va = 0, vb = 0;
  kpArray a;
  a.Add(&k, &va);
  // Unlike ksArray, a second Add with the same key overwrites the value in place and the count
  // stays 1.
  a.Add(&k, &vb);
  EXPECT_EQ(a.Count(), 1);
  EXPECT_EQ(a[0], &vb);
  EXPECT_EQ(a.getVal(&k), &vb);
  EXPECT_EQ(a.kSearch(&k), 0);
}

TEST(KpArray, KeysSortedByAddressValuesInInsertionOrder) {
  kpArray a;
  const uintptr_t keys[] = {0x5000, 0x1000, 0x3000, 0x2000};
  for (int i = 0; i < 4; ++i) a.Add(ptr(keys[i]), ptr(100 + i));
  const uintptr_t sorted[] = {0x1000, 0x2000, 0x3000, 0x5000};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(a.getKey(i), ptr(sorted[i]));
    // With an int, getVal goes by insertion position; with a pointer it looks up a key.
    EXPECT_EQ(a.getVal(i), ptr(100 + i));
    EXPECT_EQ(a[i], ptr(100 + i));
  }
  EXPECT_EQ(a.kSearch(ptr(0x3000)), 2);
  EXPECT_EQ(a.kSearch(ptr(0x4000)), -1);
  EXPECT_EQ(a.kSearch(nullptr), -1);
  EXPECT_EQ(a.FindKeyByVal(ptr(101)), ptr(0x1000));
  EXPECT_EQ(a.FindKeyByVal(ptr(999)), nullptr);
}

TEST(KpArray, KeysDifferingOnlyAboveThirtyTwoBitsStayApart) {
  if (sizeof(void*) < 8) GTEST_SKIP() << "32-bit pointers";
  // The three keys share their low 32 bits. Comparing only those would make them one key, and Add
  // would replace the value instead of reaching a count of 3.
  const uintptr_t low = 0x1234;
  const uintptr_t high1 = (uintptr_t{1} << 32) | low;
  const uintptr_t high2 = (uintptr_t{2} << 32) | low;
  kpArray a;
  a.Add(ptr(high2), ptr(2));
  a.Add(ptr(low), ptr(0));
  a.Add(ptr(high1), ptr(1));
  ASSERT_EQ(a.Count(), 3);
  EXPECT_EQ(a.getKey(0), ptr(low));
  EXPECT_EQ(a.getKey(1), ptr(high1));
  EXPECT_EQ(a.getKey(2), ptr(high2));
  EXPECT_EQ(a.getVal(ptr(high1)), ptr(1));
  EXPECT_EQ(a.getVal(ptr(high2)), ptr(2));
  EXPECT_EQ(a.getVal(ptr(low)), ptr(0));
  // Above the sign bit too: the order is unsigned.
  const uintptr_t top = ~uintptr_t{0} - 15;
  // With 64-bit pointers this key is 0xFFFFFFFFFFFFFFF0. Read as signed it would be -16 and sort
  // to index 0 instead of 3.
  a.Add(ptr(top), ptr(3));
  EXPECT_EQ(a.getKey(3), ptr(top));
}

TEST(KpArray, FindOrInsertWithNull) {
  int k1 = 0, k2 = 0, v = 0;
  kpArray a;
  EXPECT_EQ(a[&k1], nullptr);
  EXPECT_EQ(a.Count(), 1);
  a[&k1] = &v;
  EXPECT_EQ(a.Count(), 1);
  EXPECT_EQ(a.getVal(&k1), &v);
  // Here the address of k1 serves as a value, so the search by value below must return &k2 and not
  // treat it as a key.
  a.getVal(&k2) = &k1;
  EXPECT_EQ(a.Count(), 2);
  EXPECT_EQ(a.FindKeyByVal(&k1), &k2);
  EXPECT_EQ(a.FindKeyByVal(&v), &k1);
}

TEST(KpArray, IndexErrorsCopiesAndClear) {
  kpArray a;
  expectError([&] { a.getKey(0); }, "kpArray: index error");
  // A literal 0 matches the int overload exactly, so this tests an index and not a null key.
  expectError([&] { a.getVal(0); }, "kpArray: index error");
  expectError([&] { a[0]; }, "kpArray: index error");
  a.Add(ptr(16), ptr(32));
  for (int i : {-1, 1}) {
    expectError([&] { a.getKey(i); }, "kpArray: index error");
    expectError([&] { a.getVal(i); }, "kpArray: index error");
    expectError([&] { a[i]; }, "kpArray: index error");
  }
  // The const operator[] is an overload of its own and has to check its index too.
  const kpArray& constant = a;
  expectError([&] { constant[1]; }, "kpArray: index error");
  EXPECT_EQ(constant[0], ptr(32));

  kpArray b(a);
  // Replacing the value for key 16 in the copy must leave 32 in the original.
  b.Add(ptr(16), ptr(64));
  EXPECT_EQ(a[0], ptr(32));
  EXPECT_EQ(b[0], ptr(64));
  kpArray c;
  c = b;
  b = b;
  EXPECT_EQ(c[0], ptr(64));
  EXPECT_EQ(b[0], ptr(64));

  a.Clear();
  EXPECT_EQ(a.Count(), 0);
  EXPECT_EQ(a.Capacity(), 1000);
  EXPECT_EQ(a.kSearch(ptr(16)), -1);
}

TEST(KpArray, AgreesWithAMapOnRandomKeys) {
  std::mt19937_64 rng(11);
  kpArray a;
  std::map<uintptr_t, uintptr_t> ref;
  for (uintptr_t i = 1; i <= 2500; ++i) {
    // Keys are multiples of 16 from 16 to 28800, so none is null. Repeats overwrite in both
    // containers, and the last value wins.
    const uintptr_t key = (rng() % 1800 + 1) << 4;
    a.Add(ptr(key), ptr(i));
    ref[key] = i;
  }
  ASSERT_EQ(a.Count(), static_cast<int>(ref.size()));
  int k = 0;
  for (const auto& [key, value] : ref) {
    ASSERT_EQ(a.getKey(k++), ptr(key));
    ASSERT_EQ(a.getVal(ptr(key)), ptr(value));
  }
  // getVal with a pointer would add a missing key, so an unchanged count shows that every lookup
  // hit.
  EXPECT_EQ(a.Count(), static_cast<int>(ref.size()));  // lookups inserted nothing
}

// ---- kiArray ----

TEST(KiArray, SortsOnLookupSignedOrder) {
  kiArray a;
  // The smallest int is written as a subtraction because 2147483648 does not fit an int. Having
  // both extremes in the list would expose a comparison by subtraction, which overflows.
  const int keys[] = {5, -3, 100, 0, -2147483647 - 1, 2147483647};
  for (int i = 0; i < 6; ++i) a.Add(keys[i], i * 10);
  EXPECT_EQ(a.Capacity(), 1001);
  const int sorted[] = {-2147483647 - 1, -3, 0, 5, 100, 2147483647};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(a.getKey(i), sorted[i]);
    EXPECT_EQ(a.getVal(i), i * 10);
  }
  EXPECT_EQ(a.kSearch(100), 2);
  EXPECT_EQ(a.kSearch(-3), 1);
  EXPECT_EQ(a.kSearch(4), -1);
  // In kiArray operator[] takes a key, not a position: the smallest int was added fifth, so its
  // value is 40.
  EXPECT_EQ(a[-2147483647 - 1], 40);
  EXPECT_EQ(a.getValK(2147483647), 50);
}

TEST(KiArray, GetKeyIsInKeyOrderRightAfterAdd) {
  kiArray a;
  a.Add(9, 0);
  a.Add(1, 1);
  EXPECT_EQ(a.getKey(0), 1);  // no lookup in between
  // The getKey above has already put the keys in order; an Add after it must make the next getKey
  // sort again.
  a.Add(0, 2);
  EXPECT_EQ(a.getKey(0), 0);
  EXPECT_EQ(a.getKey(2), 9);
}

TEST(KiArray, LookupsNeverInsert) {
  kiArray a;
  expectError([&] { a.getValK(1); }, "kiArray: Missing key");
  expectError([&] { a[1]; }, "kiArray: Missing key");
  a.Add(7, 70);
  expectError([&] { a.getValK(8); }, "kiArray: Missing key");
  expectError([&] { a[6]; }, "kiArray: Missing key");
  // None of the failed lookups may have left an entry behind.
  EXPECT_EQ(a.Count(), 1);
  a[7] = 71;
  EXPECT_EQ(a.getValK(7), 71);
  EXPECT_EQ(a.getVal(0), 71);
  a.getVal(0) = 72;
  EXPECT_EQ(a[7], 72);
}

TEST(KiArray, FindKeyByValue) {
  kiArray a;
  // The largest int stands for no match. Add accepts that number as a key as well.
  EXPECT_EQ(a.FindKeyByVal(0), 2147483647);
  a.Add(30, 5);
  a.Add(10, 5);
  a.Add(20, 6);
  EXPECT_EQ(a.FindKeyByVal(5), 30);  // first in insertion order
  EXPECT_EQ(a.FindKeyByVal(6), 20);
  EXPECT_EQ(a.FindKeyByVal(7), 2147483647);
  // Sorting reorders the keys only. Values keep their positions, so 5 still leads to 30 and not to
  // 10.
  a.kSort();
  EXPECT_EQ(a.FindKeyByVal(5), 30);
  EXPECT_EQ(a.FindKeyByVal(6), 20);
}

TEST(KiArray, IndexErrorsCopiesAndClear) {
  kiArray a;
  expectError([&] { a.getKey(0); }, "kiArray: index error");
  expectError([&] { a.getVal(0); }, "kiArray: index error");
  a.Add(3, 33);
  a.Add(1, 11);
  for (int i : {-1, 2}) {
    expectError([&] { a.getKey(i); }, "kiArray: index error");
    expectError([&] { a.getVal(i); }, "kiArray: index error");
  }

  kiArray b(a);  // copied before sorting
  // The copy was taken with keys 3 and 1 still in the order they were added, so it has to know
  // that it is unsorted.
  EXPECT_EQ(b.getKey(0), 1);
  EXPECT_EQ(b[3], 33);
  b.Add(2, 22);
  EXPECT_EQ(b.getValK(2), 22);
  EXPECT_EQ(a.kSearch(2), -1);

  // This time the source is sorted before it is assigned, the other state a copy has to carry
  // over.
  a.kSort();
  kiArray c;
  c = a;
  c[1] = 12;
  EXPECT_EQ(a[1], 11);
  EXPECT_EQ(c[1], 12);
  c = c;
  EXPECT_EQ(c[3], 33);

  a.Clear();
  EXPECT_EQ(a.Count(), 0);
  EXPECT_EQ(a.Capacity(), 1000);
  EXPECT_EQ(a.kSearch(3), -1);
  a.Add(5, 55);
  EXPECT_EQ(a.getValK(5), 55);
}

TEST(KiArray, BulkInsertAgreesWithAMultimap) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> keyDist(-2000, 2000);
  kiArray a;
  std::multimap<int, int> ref;
  for (int i = 0; i < 3000; ++i) {
    const int key = keyDist(rng);
    a.Add(key, i);
    ref.emplace(key, i);
    // Sorts at i = 0, 700, 1400, 2100 and 2800, so new keys are repeatedly appended behind a
    // sorted part, the last 199 of them after the final search.
    if (i % 700 == 0) a.kSearch(key);  // sorted now and then, then more appended
  }
  int k = 0;
  for (const auto& [key, value] : ref) ASSERT_EQ(a.getKey(k++), key);
  for (int i = 0; i < 3000; ++i) ASSERT_EQ(a.getVal(i), i);
  // -2001 and 2001 lie just outside the drawn range, which tests a miss at both ends.
  for (int key = -2001; key <= 2001; ++key) {
    const auto range = ref.equal_range(key);
    const int found = a.kSearch(key);
    if (range.first == range.second) {
      ASSERT_EQ(found, -1) << key;
    } else {
      ASSERT_TRUE(std::any_of(range.first, range.second, [&](const auto& e) { return e.second == found; }))
          << key;
      // For a repeated key, operator[] and kSearch must settle on the same entry.
      ASSERT_EQ(a[key], found);  // the values here are their own positions
    }
  }
}

// ---- idstrArray ----

class IdstrArrayTest : public ::testing::Test {
 protected:
  // Id 5 and the string "five" each occur twice, so lookups from both sides have a first match to
  // choose.
  void SetUp() override {
    a.Add(5, "five");
    a.Add(-1, "minus");
    a.Add(5, "cinq");
    a.Add(7, "five");
  }
  idstrArray a;
};

TEST_F(IdstrArrayTest, PairsStayInInsertionOrder) {
  ASSERT_EQ(a.Count(), 4);
  const int ids[] = {5, -1, 5, 7};
  const char* strs[] = {"five", "minus", "cinq", "five"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(a.getId(i), ids[i]);
    EXPECT_EQ(a.getStr(i), strs[i]);
  }
}

TEST_F(IdstrArrayTest, LookupsTakeTheFirstMatch) {
  EXPECT_EQ(a[5], "five");
  EXPECT_EQ(a[-1], "minus");
  EXPECT_EQ(a[7], "five");
  // Unknown ids and strings raise no error: the answer is an empty string or 0. Only getId and
  // getStr check an index.
  EXPECT_EQ(a[0], "");
  EXPECT_EQ(a["five"], 5);
  EXPECT_EQ(a["cinq"], 5);
  EXPECT_EQ(a[std::string("minus")], -1);
  EXPECT_EQ(a["none"], 0);
  EXPECT_EQ(a[""], 0);
}

TEST_F(IdstrArrayTest, IndexErrorsCopiesAndClear) {
  for (int i : {-1, 4}) {
    expectError([&] { a.getId(i); }, "idstrArray: index error");
    expectError([&] { a.getStr(i); }, "idstrArray: index error");
  }
  idstrArray b(a);
  idstrArray c;
  c = a;
  a.Add(9, "nine");
  b.Add(10, "ten");
  EXPECT_EQ(a.Count(), 5);
  EXPECT_EQ(b.Count(), 5);
  // The assigned copy was taken before either Add and must still hold four pairs.
  EXPECT_EQ(c.Count(), 4);
  EXPECT_EQ(a[10], "");
  EXPECT_EQ(b[9], "");
  c = c;
  EXPECT_EQ(c.getStr(3), "five");

  a.Clear();
  EXPECT_EQ(a.Count(), 0);
  EXPECT_EQ(a.Capacity(), 1000);
  EXPECT_EQ(a[5], "");
  expectError([&] { a.getId(0); }, "idstrArray: index error");
}

TEST(IdstrArray, GrowsKeepingEveryPair) {
  idstrArray a;
  EXPECT_EQ(a.Capacity(), 1);
  for (int i = 0; i < 2100; ++i) a.Add(i, "s" + std::to_string(i));
  // Growth goes 1, 1001, 2001, 3001, and 2100 pairs need the last step.
  EXPECT_EQ(a.Capacity(), 3001);
  for (int i = 0; i < 2100; ++i) {
    ASSERT_EQ(a.getId(i), i);
    ASSERT_EQ(a.getStr(i), "s" + std::to_string(i));
  }
  a.Add(5000, a.getStr(0));  // its own string
  EXPECT_EQ(a[5000], "s0");
}

}  // namespace
}  // namespace lumbra
