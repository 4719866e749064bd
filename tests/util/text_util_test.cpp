/*
 * Checks reading numbers from text, printf-style formatting, trimming, rounding to int and the
 * making of temporary files. Parse failures go through errorOf, which turns a thrown Error into
 * its message so that the exact wording can be compared. The temporary file tests point TMPDIR at
 * a folder of their own and put the old setting back afterwards. The last test changes the numeric
 * locale of the whole process, so it collects its results first, resets the locale and then
 * compares.
 */
#include "util/text_util.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "support/test_paths.h"
#include "util/error.h"

namespace lumbra {
namespace {

// Another exception type passes through and fails the test. A call that returns normally yields a
// text that matches none of the expected messages.
std::string errorOf(auto&& call) {
  try {
    call();
  } catch (const Error& e) {
    return e.what();
  }
  return "(no error)";
}

// Reading stops at the first character that cannot continue the number: "1e" gives 1 because the
// exponent has no digits, and "1,5" stops at the comma. Hexadecimal is accepted, so "0x10" is 16.
TEST(ParseReal, TakesTheLongestNumberAtTheStart) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"1.5", 1.5}, {"  -2.25", -2.25}, {"\t\n+3", 3.0}, {"1e3", 1000.0}, {"2.5E-2", 0.025},
      {".5", 0.5},  {"-.5", -0.5},      {"12abc", 12.0}, {"3.0.1", 3.0},  {"1,5", 1.0},
      {"7 8", 7.0}, {"1e", 1.0},        {"0x10", 16.0},  {"4.", 4.0},     {"-0", -0.0},
  };
  // -0.0 and 0.0 compare equal, so the "-0" case does not check the sign.
  for (const Case& c : cases) EXPECT_EQ(parseReal(c.text), c.value) << c.text;
  // A number too large for a double becomes infinity and raises no error.
  EXPECT_TRUE(std::isinf(parseReal("1e999")));
}

TEST(ParseReal, RaisesTheMessageWithTheText) {
  for (const char* text : {"", " ", "abc", ".", "-", "e5", ",5", "+-1"}) {
    EXPECT_EQ(errorOf([&] { parseReal(text); }), std::string("bad floating point number: ") + text) << text;
  }
}

// Decimal digits alone count, so "0x1F" stops at the x and gives 0, unlike parseReal, and leading
// zeros do not mean octal.
TEST(ParseInt, ReadsLikeScanfD) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {
      {"12abc", 12},
      {"  42", 42},
      {"-17", -17},
      {"+5", 5},
      {"007", 7},
      {"3.9", 3},
      {"0x1F", 0},
      {"\t-0", 0},
      {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(parseInt(c.text), c.value) << c.text;
}

TEST(ParseInt, RaisesTheMessageWithTheText) {
  // Values one past either end of int raise the error and are not clamped; a blank between sign
  // and digits is an error too.
  for (const char* text :
       {"abc", "", "  ", "-", "+", "- 5", ".5", "2147483648", "-2147483649", "99999999999"}) {
    EXPECT_EQ(errorOf([&] { parseInt(text); }), std::string("bad integer: ") + text) << text;
  }
}

TEST(Format, PrintfStyle) {
  EXPECT_EQ(formatInt("%d", -42), "-42");
  EXPECT_EQ(formatInt("Trace %5d.", 7), "Trace     7.");
  // An empty or null format gives an empty string.
  EXPECT_EQ(formatInt("", 7), "");
  EXPECT_EQ(formatInt(nullptr, 7), "");
  EXPECT_EQ(formatInt64("%lld", 9000000000LL), "9000000000");
  EXPECT_EQ(formatInt64("%08llx", 0xABCDEFLL), "00abcdef");
  EXPECT_EQ(formatText("%s=%g (%d)", "dt", 0.004, 3), "dt=0.004 (3)");
  EXPECT_EQ(formatText("%s", ""), "");
  // Longer than any small buffer.
  const std::string longText(5000, 'x');
  EXPECT_EQ(formatText("<%s>", longText.c_str()), "<" + longText + ">");
}

TEST(Trim, BlanksAndControlCharacters) {
  struct Case {
    const char* text;
    const char* trimmed;
  } cases[] = {
      {"  abc  ", "abc"}, {"\tabc\r\n", "abc"}, {"a\tb", "a b"},    {"   ", ""},        {"", ""},
      {"\t\n\r", ""},     {"x", "x"},           {" a  b ", "a  b"}, {"a\r\nb", "a  b"},
  };
  for (const Case& c : cases) {
    char buffer[64];
    // The in-place overload writes into its argument, so the literal is copied to a writable
    // buffer first.
    std::snprintf(buffer, sizeof buffer, "%s", c.text);
    trimText(buffer);
    EXPECT_STREQ(buffer, c.trimmed) << c.text;
    // Both overloads must agree: inner control characters turn into one blank each, so "a\r\nb"
    // keeps two blanks between the letters.
    EXPECT_EQ(trimText(std::string(c.text)), c.trimmed) << c.text;
  }
  std::string longText = "  " + std::string(5000, 'y') + "\t";
  std::string buffer = longText;
  trimText(buffer.data());
  // Trimming through data() leaves the string's own size unchanged, so the result is read up to
  // the terminator with c_str().
  EXPECT_EQ(std::string(buffer.c_str()), std::string(5000, 'y'));
  EXPECT_EQ(trimText(longText), std::string(5000, 'y'));
}

// 0.49999999999999994 is the largest double below 0.5; adding 0.5 and truncating would round the
// sum up to 1. Values beyond int end at its nearest limit, and NaN gives 0.
TEST(RoundHalfAway, NearestWithHalvesAwayFromZero) {
  struct Case {
    double x;
    int expected;
  } cases[] = {
      {0.0, 0},
      {2.5, 3},
      {-2.5, -3},
      {2.4999, 2},
      {-2.4999, -2},
      {0.5, 1},
      {-0.5, -1},
      {1.0, 1},
      {-7.0, -7},
      {0.49999999999999994, 0},
      {-0.49999999999999994, 0},
      {2147483646.5, 2147483647},
      {-2147483647.5, INT_MIN},
      {1e10, INT_MAX},
      {-1e10, INT_MIN},
      {INFINITY, INT_MAX},
      {-INFINITY, INT_MIN},
      {NAN, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(roundHalfAway(c.x), c.expected) << c.x;
}

class TempFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The value is copied before setenv, which may invalidate the pointer from getenv.
    if (const char* old = getenv("TMPDIR")) savedTmp_ = old;
    hadTmp_ = getenv("TMPDIR") != nullptr;
    setenv("TMPDIR", dir_.path().c_str(), 1);
  }
  void TearDown() override {
    if (hadTmp_) {
      setenv("TMPDIR", savedTmp_.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }
  test::TempDir dir_;

 private:
  std::string savedTmp_;
  // Tells an unset TMPDIR from an empty one, so TearDown can unset it again.
  bool hadTmp_ = false;
};

TEST_F(TempFileTest, CreatesAnEmptyPrivateFileInTheTemporaryFolder) {
  const std::filesystem::path name = tempFileName();
  ASSERT_FALSE(name.empty());
  EXPECT_EQ(name.parent_path(), dir_.path());
  // rfind with position 0 matches at the start alone, which makes this a prefix check.
  EXPECT_EQ(name.filename().string().rfind("lumvist", 0), 0u) << name;
  ASSERT_TRUE(std::filesystem::is_regular_file(name));
  EXPECT_EQ(std::filesystem::file_size(name), 0u);
  struct stat st {};
  ASSERT_EQ(stat(name.c_str(), &st), 0);
  // The mask leaves the permission bits: read and write for the owner, nothing for group and
  // others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(TempFileTest, NeverGivesTheSameNameTwice) {
  std::set<std::string> names;
  for (int i = 0; i < 50; ++i) {
    const std::string name = tempFileName();
    ASSERT_FALSE(name.empty());
    EXPECT_TRUE(names.insert(name).second) << name;
    std::filesystem::remove(name);  // a removed file's name is not handed out again either
  }
}

TEST_F(TempFileTest, FallsBackToTmpWhenTheFolderIsMissing) {
  // Replaces the folder chosen in SetUp; TearDown still restores the value saved before that.
  setenv("TMPDIR", (dir_.path() / "missing").c_str(), 1);
  const std::filesystem::path name = tempFileName();
  ASSERT_FALSE(name.empty());
  EXPECT_EQ(name.parent_path(), std::filesystem::path("/tmp"));
  EXPECT_TRUE(std::filesystem::is_regular_file(name));
  // This file lies outside dir_, so it has to be removed here.
  std::filesystem::remove(name);
}

// A process locale with a decimal comma (as a desktop toolkit may set from the user's settings)
// changes nothing in reading and writing numbers.
TEST(NumbersAndLocale, DecimalPointWhateverTheProcessLocale) {
  test::TempDir dir;
  {
    // The inner block closes the stream, so the definition is fully written before localedef reads
    // it.
    std::ofstream src(dir.file("comma.src"));
    src << "LC_CTYPE\ncopy \"POSIX\"\nEND LC_CTYPE\n"
           "LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"\"\ngrouping -1\nEND LC_NUMERIC\n";
  }
  test::runCommand("localedef -c -i '" + dir.file("comma.src") + "' -f ANSI_X3.4-1968 '" + dir.file("comma") +
                   "'");
  // Must come before setlocale, which searches this folder for the compiled locale.
  setenv("LOCPATH", dir.path().c_str(), 1);
  const bool switched = setlocale(LC_NUMERIC, "comma") != nullptr;
  char probe[16];
  std::snprintf(probe, sizeof probe, "%g", 1.5);
  // The probe confirms that printf really writes a comma; otherwise the checks below would prove
  // nothing.
  const bool commaActive = switched && std::string(probe) == "1,5";
  std::string formatted;
  double parsed = 0;
  double parsedComma = 0;
  if (commaActive) {
    formatted = formatText("%g|%.2f", 1.5, 0.25);
    parsed = parseReal("1.5");
    parsedComma = parseReal("1,5");
  }
  // The reset comes before the skip, which leaves the function, so later tests do not inherit the
  // comma.
  setlocale(LC_NUMERIC, "C");
  unsetenv("LOCPATH");
  if (!commaActive) GTEST_SKIP() << "no locale with a decimal comma could be made";
  EXPECT_EQ(formatted, "1.5|0.25");
  EXPECT_EQ(parsed, 1.5);
  // Even with the comma locale active, "1,5" ends at the comma.
  EXPECT_EQ(parsedComma, 1.0);
}

}  // namespace
}  // namespace lumbra
