/*
 * Checks the project's growable arrays of ints, doubles, pointers, strings, characters and bits
 * against exact contents, counts and storage sizes. Most cases build an array, change it, then
 * read it back through its public calls; errors go through one helper that compares the full
 * message text, so rewording a message breaks these tests. The capacities are part of what is
 * tested: appending, setting a length and clearing follow different sizing rules. The bit array is
 * also run against a plain vector as a reference model. The tests share no array objects, and the
 * one that changes the process locale puts it back.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "util/bit_array.h"
#include "util/char_array.h"
#include "util/double_array.h"
#include "util/error.h"
#include "util/int_array.h"
#include "util/ptr_array.h"
#include "util/str_array.h"

namespace lumbra {
namespace {

// Runs f and checks that it raises lumbra::Error with exactly this message.
void expectError(const std::function<void()>& f, const std::string& message) {
  // Only lumbra::Error is caught; an exception of another type leaves this function and is
  // reported by GoogleTest as a failure of the test.
  try {
    f();
    // Reached only when f returns normally. The failure is non-fatal, so the rest of the test
    // still runs.
    ADD_FAILURE() << "no error raised, expected \"" << message << "\"";
  } catch (const Error& e) {
    EXPECT_EQ(e.what(), message);
  }
}

// Copies the elements up to Count() through the const operator[], so spare capacity does not show
// up in comparisons.
std::vector<int> contents(const intArray& a) {
  std::vector<int> v;
  for (int i = 0; i < a.Count(); ++i) v.push_back(a[i]);
  return v;
}

// ---- intArray ----

TEST(IntArray, GrowsByThousandAndKeepsEveryValue) {
  // A full array grows by 1000 slots. Starting at 1, the capacity goes 1, 1001, 2001, 3001, so
  // 2500 values end in 3001 slots.
  intArray a;
  EXPECT_EQ(a.Count(), 0);
  EXPECT_EQ(a.Capacity(), 1);
  a.Add(10);
  EXPECT_EQ(a.Count(), 1);
  EXPECT_EQ(a.Capacity(), 1);
  a.Add(11);
  EXPECT_EQ(a.Capacity(), 1001);
  for (int i = 2; i < 2500; ++i) a.Add(10 + i);
  EXPECT_EQ(a.Count(), 2500);
  EXPECT_EQ(a.Capacity(), 3001);
  for (int i = 0; i < 2500; ++i) ASSERT_EQ(a[i], 10 + i) << i;
}

TEST(IntArray, IndexOutsideCountRaises) {
  intArray a;
  // The empty array already has one slot of storage, yet index 0 must be refused because the check
  // is against the count.
  expectError([&] { a[0]; }, "intArray: index error");
  a.Add(1);
  a.Add(2);
  expectError([&] { a[-1]; }, "intArray: index error");
  expectError([&] { a[2]; }, "intArray: index error");  // inside the capacity, past the count
  // A const reference selects the const overload of operator[], which needs its own range check.
  // It refers to the same object, so it sees the later write through a.
  const intArray& c = a;
  expectError([&] { c[2]; }, "intArray: index error");
  a[1] = 5;
  EXPECT_EQ(c[1], 5);
}

TEST(IntArray, SetFillsOrResizes) {
  struct Case {
    std::vector<int> before;
    int value, n;
    std::vector<int> after;
  };
  // A positive n becomes the new count, whether that grows the array (0 to 5) or cuts it (5 to 2).
  // The value then fills the whole array, old elements included.
  const Case cases[] = {
      {{}, 7, 5, {7, 7, 7, 7, 7}},     {{1, 2, 3}, 7, 0, {7, 7, 7}},  // n = 0 keeps the count
      {{1, 2, 3}, 7, -4, {7, 7, 7}},                                  // so does a negative n
      {{1, 2, 3, 4, 5}, 9, 2, {9, 9}}, {{1, 2}, 4, 2, {4, 4}},
  };
  for (const Case& c : cases) {
    // data() of an empty vector may be null, so the first row also covers building from such a
    // pointer with length 0.
    intArray a(c.before.data(), static_cast<int>(c.before.size()));
    a.Set(c.value, c.n);
    EXPECT_EQ(contents(a), c.after) << "value " << c.value << " n " << c.n;
  }
}

TEST(IntArray, SetFromPointerCopiesAndSizesCapacity) {
  const int src[] = {4, 5, 6, 7};
  intArray a;
  for (int i = 0; i < 10; ++i) a.Add(i);
  // Replaces all ten elements and sizes the storage to the new length, dropping the capacity from
  // 1001 to 3. With length 0 the capacity is still 1, as in a new array.
  a.Set(src, 3);
  EXPECT_EQ(contents(a), (std::vector<int>{4, 5, 6}));
  EXPECT_EQ(a.Capacity(), 3);
  a.Set(nullptr, 0);
  EXPECT_EQ(a.Count(), 0);
  EXPECT_EQ(a.Capacity(), 1);

  // From its own storage.
  intArray b(src, 4);
  // The source lies inside the array being replaced, so the values must be taken before the old
  // storage is released or overwritten.
  b.Set(b.Data() + 1, 3);
  EXPECT_EQ(contents(b), (std::vector<int>{5, 6, 7}));

  expectError([&] { a.Set(src, -1); }, "intArray: negative length");
}

TEST(IntArray, SetLengthKeepsPrefixAndZeroesTheRest) {
  const int src[] = {1, 2, 3, 4, 5};
  intArray a(src, 5);
  // SetLength fits the capacity to the length, with a minimum of 1. The values 4 and 5 cut here
  // must not return when the length later goes to 8: those slots read as zero.
  a.SetLength(3);
  EXPECT_EQ(contents(a), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(a.Capacity(), 3);
  a.SetLength(8);
  EXPECT_EQ(contents(a), (std::vector<int>{1, 2, 3, 0, 0, 0, 0, 0}));
  EXPECT_EQ(a.Capacity(), 8);
  a.SetLength(0);
  EXPECT_EQ(a.Count(), 0);
  EXPECT_EQ(a.Capacity(), 1);
  a.Add(9);  // room for one
  a.Add(8);
  EXPECT_EQ(contents(a), (std::vector<int>{9, 8}));
  // The length is checked before anything changes, so the refused call leaves 9 and 8 in place.
  expectError([&] { a.SetLength(-1); }, "intArray: negative length");
  EXPECT_EQ(contents(a), (std::vector<int>{9, 8}));
}

// Find gives back the value itself, not its position: 42 sits at index 1 and the result is 42. A
// stored -1 therefore cannot be told from a missing value.
TEST(IntArray, FindReturnsTheValueOrMinusOne) {
  const int src[] = {3, 42, -7};
  intArray a(src, 3);
  EXPECT_EQ(a.Find(42), 42);
  EXPECT_EQ(a.Find(-7), -7);
  EXPECT_EQ(a.Find(41), -1);
  a.SetLength(2);
  EXPECT_EQ(a.Find(-7), -1);  // beyond the count, though still in storage
  EXPECT_EQ(intArray().Find(0), -1);
}

TEST(IntArray, CopiesAreDeepAndClearGivesRoomForThousand) {
  intArray a;
  for (int i = 0; i < 5; ++i) a.Add(i * i);
  intArray b(a);
  EXPECT_EQ(contents(b), contents(a));
  // The copy takes over the capacity as well as the values, here 1001 after five appends.
  EXPECT_EQ(b.Capacity(), a.Capacity());
  b[0] = 100;
  EXPECT_EQ(a[0], 0);

  intArray c;
  c = a;
  c.Add(99);
  EXPECT_EQ(a.Count(), 5);
  EXPECT_EQ(c.Count(), 6);

  intArray& self = a;
  // Self-assignment through a reference: freeing the target's storage before copying would lose
  // the source.
  a = self;
  EXPECT_EQ(contents(a), (std::vector<int>{0, 1, 4, 9, 16}));

  // Clear leaves 1000 slots, unlike SetLength(0), which leaves one. The copy b keeps its own
  // values.
  a.Clear();
  EXPECT_EQ(a.Count(), 0);
  EXPECT_EQ(a.Capacity(), 1000);
  expectError([&] { a[0]; }, "intArray: index error");
  EXPECT_EQ(contents(b), (std::vector<int>{100, 1, 4, 9, 16}));
}

// ---- doubleArray ----

TEST(DoubleArray, AddSetAndSetLength) {
  // The same sizing rules as for intArray: one slot at first, 1000 more when full, an exact fit
  // after SetLength or a pointer Set, and 1000 after Clear.
  doubleArray a;
  EXPECT_EQ(a.Capacity(), 1);
  a.Add(0.25);
  a.Add(-1.5);
  EXPECT_EQ(a.Capacity(), 1001);
  EXPECT_EQ(a[0], 0.25);
  EXPECT_EQ(a[1], -1.5);
  expectError([&] { a[2]; }, "doubleArray: index error");
  expectError([&] { a[-1]; }, "doubleArray: index error");

  a.SetLength(4);
  EXPECT_EQ(a[1], -1.5);
  EXPECT_EQ(a[3], 0.0);
  // A count of 0 keeps the present length, so all four elements are filled.
  a.Set(2.5, 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(a[i], 2.5);
  a.Set(0, 2);  // an integer fill value, not a null pointer
  EXPECT_EQ(a.Count(), 2);
  EXPECT_EQ(a[0], 0.0);
  EXPECT_EQ(a[1], 0.0);

  const double src[] = {1.0, 2.0, 3.0};
  a.Set(src, 3);
  doubleArray b = a;
  b[2] = 7.0;
  EXPECT_EQ(a[2], 3.0);
  EXPECT_EQ(b.Capacity(), 3);
  a.Clear();
  EXPECT_EQ(a.Count(), 0);
  EXPECT_EQ(a.Capacity(), 1000);
  expectError([&] { a.SetLength(-2); }, "doubleArray: negative length");
}

// ---- ptrArray ----

class PtrArrayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The loop variable must be a reference: a copy would give the address of a temporary variable
    // instead of the element's. With the extra entry the order is 0, 1, 2, 3, 1.
    for (int& x : objects) a.Add(&x);
    a.Add(&objects[1]);  // a second occurrence
  }
  std::vector<void*> contents() const {
    std::vector<void*> v;
    for (int i = 0; i < a.Count(); ++i) v.push_back(a[i]);
    return v;
  }
  // All four ints are zero, so a search that compared the pointed-to values instead of the
  // addresses would give wrong positions. The array holds addresses of these members and the
  // fixture owns them.
  int objects[4] = {};
  ptrArray a;
};

TEST_F(PtrArrayTest, IndexOfFindsTheFirstOccurrence) {
  EXPECT_EQ(a.IndexOf(&objects[0]), 0);
  EXPECT_EQ(a.IndexOf(&objects[1]), 1);
  EXPECT_EQ(a.IndexOf(&objects[3]), 3);
  // Also zero, like the stored objects, but at another address, so it must not be found.
  int other = 0;
  EXPECT_EQ(a.IndexOf(&other), -1);
  EXPECT_EQ(a.IndexOf(nullptr), -1);
  expectError([&] { a[5]; }, "ptrArray: index error");
  expectError([&] { a[-1]; }, "ptrArray: index error");
}

TEST_F(PtrArrayTest, DelByPositionMovesTheRestDown) {
  // An int argument selects deletion by position. Removing index 1 from 0, 1, 2, 3, 1 leaves 0, 2,
  // 3, 1. Unlike operator[], Del ignores a position out of range instead of raising an error.
  a.Del(1);
  EXPECT_EQ(contents(), (std::vector<void*>{&objects[0], &objects[2], &objects[3], &objects[1]}));
  a.Del(3);  // the last one
  EXPECT_EQ(contents(), (std::vector<void*>{&objects[0], &objects[2], &objects[3]}));
  for (int pos : {-1, 3, 1000}) a.Del(pos);  // no such position: nothing happens
  EXPECT_EQ(contents(), (std::vector<void*>{&objects[0], &objects[2], &objects[3]}));
}

TEST_F(PtrArrayTest, DelByPointerRemovesOnlyTheFirstOccurrence) {
  // A pointer argument selects deletion by address. The second entry for objects[1] must survive,
  // now at index 3.
  a.Del(static_cast<const void*>(&objects[1]));
  EXPECT_EQ(contents(), (std::vector<void*>{&objects[0], &objects[2], &objects[3], &objects[1]}));
  int other = 0;
  a.Del(&other);
  // nullptr does not convert to int, so this is the pointer overload and not a deletion of
  // position 0.
  a.Del(nullptr);
  EXPECT_EQ(a.Count(), 4);
  EXPECT_EQ(contents(), (std::vector<void*>{&objects[0], &objects[2], &objects[3], &objects[1]}));
}

TEST_F(PtrArrayTest, CopyAndSetLength) {
  ptrArray b(a);
  b.Del(0);
  EXPECT_EQ(a.Count(), 5);
  EXPECT_EQ(b.Count(), 4);
  // Growing keeps the five entries and fills the new slots with null pointers.
  a.SetLength(7);
  EXPECT_EQ(a[4], &objects[1]);
  EXPECT_EQ(a[6], nullptr);
  a.Clear();
  EXPECT_EQ(a.Count(), 0);
  EXPECT_EQ(a.Capacity(), 1000);
}

// ---- strArray ----

TEST(StrArray, AddWritesGeneralFormatWithFifteenDigits) {
  struct Case {
    double x;
    const char* text;
  };
  // Expected text is that of %.15g: trailing zeros go, and exponent form is used below 1e-4 or
  // from 1e15 up. 0.1 + 0.2 is 0.30000000000000004 in a double, which fifteen digits round to 0.3.
  // Negative zero keeps its sign.
  const Case cases[] = {
      {0.5, "0.5"},
      {100, "100"},
      {-2.25, "-2.25"},
      {1.0 / 3.0, "0.333333333333333"},
      {1e20, "1e+20"},
      {1e-5, "1e-05"},
      {123456789012345678.0, "1.23456789012346e+17"},
      {0.1 + 0.2, "0.3"},
      {-0.0, "-0"},
  };
  strArray a;
  for (const Case& c : cases) a.Add(c.x);
  ASSERT_EQ(a.Count(), static_cast<int>(std::size(cases)));
  for (int i = 0; i < a.Count(); ++i) EXPECT_EQ(a[i], cases[i].text) << cases[i].x;
}

TEST(StrArray, AddMatchesPrintfOverManyValues) {
  // The fixed seed makes a failure repeatable. Magnitudes stay below 1e301, inside the range of a
  // double, and cover both the plain and the exponent form.
  std::mt19937_64 rng(12345);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  std::uniform_int_distribution<int> exponent(-300, 300);
  strArray a;
  std::vector<std::string> expected;
  for (int i = 0; i < 3000; ++i) {
    const double x = mantissa(rng) * std::pow(10.0, exponent(rng));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", x);
    expected.push_back(buf);
    a.Add(x);
  }
  ASSERT_EQ(a.Count(), 3000);
  for (int i = 0; i < 3000; ++i) ASSERT_EQ(a[i], expected[i]) << i;
}

TEST(StrArray, DecimalPointWhateverTheLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // A later setlocale call may overwrite the string returned by the first, so the name is copied.
  // If both attempts below fail the locale is unchanged, and skipping needs no restore.
  const std::string saved = previous ? previous : "C";
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
    GTEST_SKIP() << "no locale with a decimal comma installed";
  strArray a;
  a.Add(0.5);
  // The locale belongs to the whole process, so it is restored before the check and before other
  // tests format numbers.
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(a[0], "0.5");
}

TEST(StrArray, IndexErrorsSetLengthAndDeepCopies) {
  strArray a;
  expectError([&] { a[0]; }, "strArray: index error");
  a.Add(1);
  a.Add(2);
  a[1] = "changed";
  expectError([&] { a[2]; }, "strArray: index error");
  expectError([&] { a[-1]; }, "strArray: index error");

  strArray b(a);
  strArray c;
  // Assign must copy as deeply as the copy constructor: the later change to a[0] reaches neither b
  // nor c.
  c.Assign(a);
  a[0] = "x";
  EXPECT_EQ(b[0], "1");
  EXPECT_EQ(c[0], "1");
  EXPECT_EQ(c[1], "changed");
  c = c;
  EXPECT_EQ(c[1], "changed");

  b.SetLength(4);
  EXPECT_EQ(b[1], "changed");
  EXPECT_EQ(b[3], "");
  b.SetLength(1);
  EXPECT_EQ(b.Count(), 1);
  b.SetLength(2);
  EXPECT_EQ(b[1], "");  // dropped strings do not come back
  b.Clear();
  EXPECT_EQ(b.Capacity(), 1000);
  expectError([&] { b.SetLength(-1); }, "strArray: negative length");
}

// ---- charArray ----

TEST(CharArray, AppendsTextCharactersAndStrings) {
  charArray a;
  EXPECT_EQ(a.Length(), 0);
  EXPECT_EQ(a.Capacity(), 1000);
  EXPECT_STREQ(a.c_str(), "");
  a.Add("Seis");
  a.Add('m');
  a.Add(std::string("ic"));
  // A null text adds nothing, so the length is 4 + 1 + 2 = 7.
  a.Add(static_cast<const char*>(nullptr));
  EXPECT_STREQ(a.c_str(), "Seismic");
  EXPECT_EQ(a.Length(), 7);
  EXPECT_EQ(a[0], 'S');
  EXPECT_EQ(a[6], 'c');
  a[0] = 's';
  EXPECT_STREQ(a.c_str(), "seismic");
  expectError([&] { a[7]; }, "charArray: index error");  // the terminating zero is not an element
  expectError([&] { a[-1]; }, "charArray: index error");
}

TEST(CharArray, GrowthFollowsTheAppendedLength) {
  struct Case {
    int first, second;  // lengths of two appended texts
    int capacity;       // capacity afterwards
  };
  // A text append grows the storage when length + appended + 1 reaches the capacity, and the new
  // capacity is old + appended + 1000. In the third row only the second text counts: 1000 + 499 +
  // 1000 = 2499.
  const Case cases[] = {
      {998, 0, 1000},    // 998 + 1 < 1000: fits
      {999, 0, 2999},    // 999 + 1 reaches 1000: grows by 999 + 1000
      {500, 499, 2499},  // the second append reaches the capacity
      {3000, 0, 5000},   // 1000 + 3000 + 1000
  };
  for (const Case& c : cases) {
    charArray a;
    a.Add(std::string(c.first, 'a'));
    a.Add(std::string(c.second, 'b'));
    EXPECT_EQ(a.Capacity(), c.capacity) << c.first << "+" << c.second;
    EXPECT_EQ(a.Length(), c.first + c.second);
    EXPECT_EQ(std::string(a.c_str()), std::string(c.first, 'a') + std::string(c.second, 'b'));
  }

  // Appending one character follows a looser rule: it compares the length before the append, so
  // 999 characters and the terminator fill the 1000 bytes exactly. It then grows by a flat 1000.
  charArray b;
  for (int i = 0; i < 998; ++i) b.Add('x');
  EXPECT_EQ(b.Capacity(), 1000);
  b.Add('y');  // 998 + 1 < 1000 still fits
  EXPECT_EQ(b.Capacity(), 1000);
  b.Add('z');  // 999 + 1 reaches it
  EXPECT_EQ(b.Capacity(), 2000);
  EXPECT_EQ(b.Length(), 1000);
  EXPECT_EQ(std::strlen(b.c_str()), 1000u);
  EXPECT_EQ(b[998], 'y');
  EXPECT_EQ(b[999], 'z');
}

TEST(CharArray, AppendingItsOwnTextWhileGrowing) {
  charArray a;
  a.Add(std::string(600, 'q'));
  // 600 + 600 + 1 exceeds 1000, so the storage is replaced during the call. The old block must
  // stay alive until its text has been copied.
  a.Add(a.c_str());  // needs to grow; the source is the old storage
  EXPECT_EQ(a.Length(), 1200);
  EXPECT_EQ(std::string(a.c_str()), std::string(1200, 'q'));
}

TEST(CharArray, SetLengthCutsPadsAndSizes) {
  charArray a;
  a.Add("hello world");
  a.SetLength(5);
  EXPECT_STREQ(a.c_str(), "hello");
  EXPECT_EQ(a.Capacity(), 1000);
  // The length counts the three zero bytes added here, while c_str() readers stop at the first of
  // them. The cut " world" does not come back.
  a.SetLength(8);
  EXPECT_EQ(a.Length(), 8);
  EXPECT_STREQ(a.c_str(), "hello");  // the new bytes are zero
  EXPECT_EQ(a[7], '\0');
  expectError([&] { a[8]; }, "charArray: index error");

  struct Case {
    int n, capacity;
  };
  // The capacity is n + 1, for the terminator, but at least 1000: 999 still gives 1000, and 1000
  // gives 1001.
  for (const Case& c :
       {Case{0, 1000}, Case{998, 1000}, Case{999, 1000}, Case{1000, 1001}, Case{5000, 5001}}) {
    a.SetLength(c.n);
    EXPECT_EQ(a.Capacity(), c.capacity) << c.n;
    EXPECT_EQ(a.Length(), c.n);
  }
  a.SetLength(0);
  a.Add("abc");
  EXPECT_STREQ(a.c_str(), "abc");
  expectError([&] { a.SetLength(-1); }, "charArray: negative length");
  // The terminating zero would not fit a 32-bit capacity: refused before allocating.
  expectError([&] { a.SetLength(std::numeric_limits<int>::max()); }, "charArray: text too long");
  EXPECT_STREQ(a.c_str(), "abc");
}

TEST(CharArray, CopiesAreDeepAndClearEmpties) {
  charArray a;
  a.Add("abc");
  charArray b(a);
  charArray c;
  c = a;
  a.Add("def");
  b[0] = 'X';
  EXPECT_STREQ(a.c_str(), "abcdef");
  EXPECT_STREQ(b.c_str(), "Xbc");
  EXPECT_STREQ(c.c_str(), "abc");
  c = c;
  EXPECT_STREQ(c.c_str(), "abc");
  a.Clear();
  EXPECT_EQ(a.Length(), 0);
  EXPECT_EQ(a.Capacity(), 1000);
  EXPECT_STREQ(a.c_str(), "");
}

// ---- bitArray ----

TEST(BitArray, DefaultHasNoBitsAndOneZeroByte) {
  bitArray a;
  EXPECT_EQ(a.Count(), 0);
  EXPECT_EQ(a.Bytes(), 1);
  // Reading at or past the count raises no error; the first storage byte gives the answer, and it
  // is zero here.
  EXPECT_FALSE(a[0]);
  EXPECT_FALSE(a[12345]);
  EXPECT_EQ(a.FindNext(-1, 0), -1);
}

TEST(BitArray, EmptyFilledArrayAnswersForEveryIndex) {
  bitArray a;
  a.Reset(0);
  // Fill writes the storage byte even though there are no bits, so each index read below answers
  // 1. A negative index still raises an error.
  a.Fill(1);
  EXPECT_TRUE(a[0]);
  EXPECT_TRUE(a[1000000]);
  EXPECT_TRUE(a[std::numeric_limits<int>::max()]);
  a.Fill(0);
  EXPECT_FALSE(a[0]);
  EXPECT_FALSE(a[1000000]);
  expectError([&] { a[-1]; }, "bitArray::operator[]: index error");
}

TEST(BitArray, BeyondTheCountAnswersByTheFirstByte) {
  // Storage is n / 8 + 1 bytes, so 10 bits take 2 and 16 bits take 3. Bits run from the highest of
  // each byte to the lowest: bit 0 is the top of byte 0 and bit 7 its bottom.
  bitArray a(10);
  EXPECT_EQ(a.Bytes(), 2);
  a.Fill(0);
  a.Set(1, 12);         // a spare bit in byte 1
  EXPECT_FALSE(a[12]);  // past the count: the first byte decides, and it is zero
  EXPECT_FALSE(a[20]);
  a.Set(1, 7);  // the lowest bit of byte 0
  EXPECT_TRUE(a[7]);
  EXPECT_FALSE(a[6]);
  EXPECT_FALSE(a[8]);
  // Past the count the answer is whether byte 0 is non-zero as a whole, so one set bit anywhere in
  // it is enough.
  EXPECT_TRUE(a[20]);
  a.Set(0, 7);
  a.Set(1, 0);  // the highest bit of byte 0
  EXPECT_TRUE(a[0]);
  EXPECT_TRUE(a[20]);
}

TEST(BitArray, FindNextFindsTheNextBitOfTheState) {
  bitArray a(10);
  a.Fill(0);
  a.Set(1, 3);
  struct Case {
    int pos, state, result;
  };
  // The search starts just after pos, so -1 includes bit 0, and from 2 the next zero is 4 because
  // bit 3 is set. The largest int must give -1, without pos + 1 overflowing.
  const Case cases[] = {
      {-1, 1, 3}, {2, 1, 3}, {3, 1, -1}, {-1, 0, 0},  {2, 0, 4},
      {3, 0, 4},  {8, 0, 9}, {9, 0, -1}, {10, 0, -1}, {std::numeric_limits<int>::max(), 1, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(a.FindNext(c.pos, c.state), c.result) << c.pos << "/" << c.state;
  expectError([&] { a.FindNext(-2, 1); }, "bitArray::FindNext: index error");
  expectError([&] { a.FindNext(std::numeric_limits<int>::min(), 0); }, "bitArray::FindNext: index error");

  a.Fill(1);  // the spare bits are set too, but they lie past the count
  EXPECT_EQ(a.FindNext(-1, 0), -1);
  EXPECT_EQ(a.FindNext(8, 1), 9);
}

TEST(BitArray, SetChecksTheStorageNotTheCount) {
  bitArray a(10);  // 2 storage bytes
  a.Fill(0);
  // The limit is Bytes() * 8 = 16, not the count of 10, so 15 is accepted and 16 refused. FindNext
  // still stops at the count and does not report this bit.
  a.Set(1, 15);
  EXPECT_EQ(a.Count(), 10);
  // A spare bit past the count shares byte 1 with bits 8 and 9 and leaves them alone.
  EXPECT_FALSE(a[8]);
  EXPECT_FALSE(a[9]);
  EXPECT_EQ(a.FindNext(-1, 1), -1);
  a.Set(1, 8);
  EXPECT_TRUE(a[8]);
  EXPECT_FALSE(a[9]);
  expectError([&] { a.Set(1, 16); }, "bitArray::Set: index error");
  expectError([&] { a.Set(1, -1); }, "bitArray::Set: index error");
  expectError([&] { a.Set(0, std::numeric_limits<int>::max()); }, "bitArray::Set: index error");
}

TEST(BitArray, AddKeepsEveryBitAndGrowsByTwoBytes) {
  bitArray a;
  for (int i = 0; i < 20; ++i) a.Add(i % 2 == 0);
  EXPECT_EQ(a.Count(), 20);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(a[i], i % 2 == 0) << i;

  bitArray b;
  std::vector<int> bytes;
  for (int i = 0; i < 40; ++i) {
    b.Add(1);
    bytes.push_back(b.Bytes());
  }
  // The storage grows when the receiving byte is the last one: at bits 0, 16 and 32.
  for (int i = 0; i < 40; ++i) EXPECT_EQ(bytes[i], i < 16 ? 3 : i < 32 ? 5 : 7) << i;
}

TEST(BitArray, AgreesWithAPlainVectorOnRandomBits) {
  std::mt19937 rng(7);
  std::vector<bool> ref;
  bitArray a;
  for (int i = 0; i < 3000; ++i) {
    const bool bit = (rng() % 5) == 0;  // sparse, so that whole bytes are skipped
    ref.push_back(bit);
    a.Add(bit);
  }
  // The same position may be drawn twice and flip back. The reference is changed first and its new
  // value is stored in the array, so both stay in step.
  for (int i = 0; i < 400; ++i) {  // flip some bits in place
    const int k = static_cast<int>(rng() % ref.size());
    ref[k] = !ref[k];
    a.Set(ref[k], k);
  }
  ASSERT_EQ(a.Count(), 3000);
  for (int i = 0; i < 3000; ++i) ASSERT_EQ(a[i], ref[i]) << i;
  for (int state = 0; state <= 1; ++state) {
    // Runs one past the last valid position as well: from 2999 and 3000 the plain scan finds
    // nothing and expects -1.
    for (int pos = -1; pos <= 3000; ++pos) {
      int expected = -1;
      for (int i = pos + 1; i < 3000; ++i)
        if (ref[i] == (state != 0)) {
          expected = i;
          break;
        }
      ASSERT_EQ(a.FindNext(pos, state), expected) << "pos " << pos << " state " << state;
    }
  }
}

TEST(BitArray, ResetCopiesAndErrors) {
  bitArray a(100);
  EXPECT_EQ(a.Count(), 100);
  EXPECT_EQ(a.Bytes(), 13);
  a.Fill(0);
  a.Set(1, 99);
  bitArray b(a);
  bitArray c;
  c = a;
  // Changes the source after both copies were made, so a shared buffer would show up as a cleared
  // bit 99 in b or c.
  a.Set(0, 99);
  EXPECT_TRUE(b[99]);
  EXPECT_TRUE(c[99]);
  EXPECT_FALSE(a[99]);
  c = c;
  EXPECT_TRUE(c[99]);

  a.Reset(16);
  EXPECT_EQ(a.Count(), 16);
  EXPECT_EQ(a.Bytes(), 3);
  a.Fill(1);
  EXPECT_EQ(a.FindNext(-1, 0), -1);
  // Fill(1) also set the spare bits of the third byte, bit 16 among them. Add must therefore clear
  // the bit when it appends a 0, not assume that unused storage is zero.
  a.Add(0);
  EXPECT_EQ(a.FindNext(-1, 0), 16);
  expectError([&] { a.Reset(-1); }, "bitArray: negative size");
  expectError([] { bitArray bad(-9); }, "bitArray: negative size");
}

}  // namespace
}  // namespace lumbra
