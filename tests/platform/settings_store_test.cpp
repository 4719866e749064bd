/*
 * Exercises SettingsStore, a tree of keys and typed values that ignores the case of names and
 * lives in a JSON file, against real files in a temporary folder. The fixture directs the default
 * store there, a test changes settings through one store, and a second store under another
 * spelling of the path checks what reached the disk. Hand-made files test the reader and its
 * handling of damage, while forked children test the lock and the noticing of foreign changes. The
 * environment variables involved belong to the whole process, so they are set before a default
 * store is built and put back afterwards.
 */
#include "platform/settings_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>

#include "support/test_paths.h"

namespace lumbra {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Points LUMBRA_SETTINGS at a file in a folder that does not exist yet and restores it afterwards.
class SettingsStoreTest : public ::testing::Test {
 protected:
  // Leaves the folder uncreated, so that the first write has to make it; the check of the folder's
  // mode depends on that. saved_ stays empty if the variable was unset, which lets TearDown tell
  // unset from set to an empty text.
  void SetUp() override {
    // The text is copied at once because the setenv below may invalidate the pointer that getenv
    // returned.
    if (const char* old = getenv("LUMBRA_SETTINGS")) saved_ = old;
    folder_ = tmp_.path() / "config" / "lumbra";
    file_ = (folder_ / "settings.json").string();
    setenv("LUMBRA_SETTINGS", file_.c_str(), 1);
  }
  void TearDown() override {
    if (saved_)
      setenv("LUMBRA_SETTINGS", saved_->c_str(), 1);
    else
      unsetenv("LUMBRA_SETTINGS");
  }

  // Reads in binary mode through the stream buffer, so NUL and invalid UTF-8 bytes compare
  // exactly. A file that cannot be opened gives an empty string, the same as an empty file.
  static std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void putFile(const std::string& bytes) const {
    fs::create_directories(folder_);
    // Replaces earlier contents. The unnamed stream closes at the end of the statement, so the
    // bytes are in the file before a store looks at it.
    std::ofstream(file_, std::ios::binary) << bytes;
  }
  // A store that reads the file itself: stores of one path share what they read and wrote in this
  // process, so this one names the file with another spelling.
  SettingsStore reread() const { return SettingsStore((folder_ / "." / "settings.json").string()); }
  // The folder must exist, or the iterator throws. Directory order is unspecified, so a caller
  // expecting several copies has to sort what it gets.
  std::vector<fs::path> damagedCopies() const {
    std::vector<fs::path> r;
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test; settings.json and settings.json.lock are passed over.
    for (const auto& e : fs::directory_iterator(folder_))
      if (e.path().filename().string().rfind("settings.json.damaged-", 0) == 0) r.push_back(e.path());
    return r;
  }

  test::TempDir tmp_;
  fs::path folder_;
  std::string file_;
  std::optional<std::string> saved_;
};

// Runs the body in a child process; returns its pid. The body's result is the exit status.
pid_t startChild(const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    // Remains if the body throws, so an exception in the child shows up as a status distinct from
    // the 0 and 1 that the bodies return.
    int status = 99;
    try {
      status = body();
    } catch (...) {
    }
    // Leaves without unwinding or exit handlers. Otherwise the child would go on into the rest of
    // the test and run the fixture's cleanup on a folder the parent still uses.
    _exit(status);
  }
  return pid;
}

// Returns the exit status, or -1 if the fork failed, the wait failed or a signal ended the child.
// Testing the pid first matters: waitpid takes -1 and 0 as requests to wait for other children.
int waitChild(pid_t pid) {
  int status = 0;
  if (pid <= 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Returns once the child has ended, so its effects are complete. Tests that need processes to
// overlap use startChild and waitChild separately.
int inChild(const std::function<int()>& body) { return waitChild(startChild(body)); }

// Comparing bits tells 0.0 from -0.0, which == treats as equal.
uint64_t bitsOf(double d) {
  uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  return u;
}

TEST_F(SettingsStoreTest, NamesMatchWithoutCaseAndKeepTheCaseFirstWritten) {
  SettingsStore store;
  // A store built without a path takes it from LUMBRA_SETTINGS.
  EXPECT_EQ(store.path(), file_);
  store.writeFloat("\\Software\\VEK\\", "Gain", 1.5);
  // Doubled, leading and trailing backslashes do not create empty key names. This write lands on
  // the existing value: the number becomes 2.5 while the name stays "Gain".
  store.writeFloat("software\\\\vek", "GAIN", 2.5);  // same key and value, other spelling
  store.createKey("\\SOFTWARE\\vek\\Lumbra");

  SettingsStore later = reread();
  EXPECT_DOUBLE_EQ(later.readFloat("\\SOFTWARE\\VeK", "gain"), 2.5);
  EXPECT_TRUE(later.keyExists("software\\vek\\LUMBRA"));
  EXPECT_TRUE(later.valueExists("\\software\\vek", "gAiN"));
  // An empty path is the root, whose one child keeps the spelling of the first write.
  EXPECT_THAT(later.subKeyNames(""), ElementsAre("Software"));
  EXPECT_THAT(later.subKeyNames("\\software"), ElementsAre("VEK"));
  EXPECT_THAT(later.subKeyNames("\\software\\vek"), ElementsAre("Lumbra"));
  EXPECT_THAT(later.valueNames("\\software\\vek"), ElementsAre("Gain"));
  // Names must match in full: the beginning of an existing name finds nothing.
  EXPECT_FALSE(later.keyExists("\\software\\ve"));
  EXPECT_FALSE(later.valueExists("\\software\\vek", "Gai"));
}

TEST_F(SettingsStoreTest, ValueNamesListInWriteOrderAndSubKeysSortedWithoutCase) {
  SettingsStore store;
  const std::string k = "\\software\\VEK\\lumbra\\1\\RecentFiles";
  // The fourth name differs from the first only in case, so it updates that value: three names
  // remain, and the first keeps the spelling File2 but now holds "FILE2".
  for (const char* name : {"File2", "file10", "File1", "FILE2"}) store.writeString(k, name, name);
  EXPECT_THAT(store.valueNames(k), ElementsAre("File2", "file10", "File1"));
  EXPECT_EQ(store.readString(k, "file2"), "FILE2");  // replaced in its place

  ASSERT_TRUE(store.deleteValue(k, "FILE2"));
  EXPECT_FALSE(store.deleteValue(k, "File2"));
  store.writeString(k, "File2", "again");
  // Deleting gives up the place in the list, so the value written again goes to the end, unlike
  // one that is overwritten.
  EXPECT_THAT(reread().valueNames(k), ElementsAre("file10", "File1", "File2"));

  // Sorting goes character by character, not by number: Header10 comes before Header2 because '1'
  // is less than '2'. Ignoring case puts beta between Alpha and header1.
  for (const char* key : {"Header2", "beta", "Header10", "Alpha", "header1"})
    store.createKey(std::string("\\labels\\") + key);
  EXPECT_THAT(reread().subKeyNames("\\labels"),
              ElementsAre("Alpha", "beta", "header1", "Header10", "Header2"));
  // Listing a missing key gives an empty list and does not raise.
  EXPECT_TRUE(store.subKeyNames("\\no\\such\\key").empty());
  EXPECT_TRUE(store.valueNames("\\no\\such\\key").empty());
}

TEST_F(SettingsStoreTest, EachKindReadsBackAndOtherKindsRaise) {
  SettingsStore store;
  const std::string k = "\\kinds";
  store.writeInt(k, "int", -123456789);
  store.writeBool(k, "bool", true);
  store.writeFloat(k, "float", -0.25);
  store.writeString(k, "text", "caf\xc3\xa9 \"quoted\" \\ back\nslash");
  store.writeInt(k, "five", 5);

  SettingsStore s = reread();
  EXPECT_EQ(s.valueKind(k, "int"), SettingsKind::Int);
  EXPECT_EQ(s.valueKind(k, "bool"), SettingsKind::Bool);
  EXPECT_EQ(s.valueKind(k, "float"), SettingsKind::Float);
  EXPECT_EQ(s.valueKind(k, "text"), SettingsKind::Text);
  EXPECT_THROW(s.valueKind(k, "none"), SettingsError);

  EXPECT_EQ(s.readInt(k, "int"), -123456789);
  EXPECT_EQ(s.readBool(k, "bool"), true);
  EXPECT_EQ(s.readFloat(k, "float"), -0.25);
  EXPECT_EQ(s.readString(k, "text"), "caf\xc3\xa9 \"quoted\" \\ back\nslash");
  // Booleans are integers: each reads as the other.
  EXPECT_EQ(s.readInt(k, "bool"), 1);
  // A nonzero integer reads as true, here 5 and the negative number below.
  EXPECT_TRUE(s.readBool(k, "five"));
  EXPECT_TRUE(s.readBool(k, "int"));

  struct Wrong {
    const char* name;
    std::function<void()> read;
  };
  // Pairs each kind with readers that must refuse it, plus a missing value and a missing key.
  // Nothing is converted between integers, floats and texts, not even a whole number to a float.
  const Wrong wrong[] = {
      {"float as int", [&] { s.readInt(k, "float"); }},
      {"text as int", [&] { s.readInt(k, "text"); }},
      {"float as bool", [&] { s.readBool(k, "float"); }},
      {"text as bool", [&] { s.readBool(k, "text"); }},
      {"int as float", [&] { s.readFloat(k, "int"); }},
      {"bool as float", [&] { s.readFloat(k, "bool"); }},
      {"text as float", [&] { s.readFloat(k, "text"); }},
      {"int as text", [&] { s.readString(k, "int"); }},
      {"float as text", [&] { s.readString(k, "float"); }},
      {"missing int", [&] { s.readInt(k, "none"); }},
      {"missing text", [&] { s.readString("\\nokey", "text"); }},
  };
  for (const Wrong& w : wrong) {
    SCOPED_TRACE(w.name);
    EXPECT_THROW(w.read(), SettingsError);
  }
  try {
    // Asks with another spelling; the message must still contain "text" in lower case, along with
    // the key's path.
    s.readInt(k, "TEXT");
    FAIL() << "no error";
  } catch (const Error& e) {  // callers catch the general error
    EXPECT_THAT(e.what(), HasSubstr("\"text\""));
    EXPECT_THAT(e.what(), HasSubstr("\\kinds"));
  }

  // A write replaces a value of another kind.
  store.writeString(k, "INT", "now text");
  EXPECT_EQ(reread().readString(k, "int"), "now text");
  EXPECT_THROW(reread().readInt(k, "int"), SettingsError);
  // The find functions return nothing for a missing value, but a value of the wrong kind still
  // raises; "int" holds text by now.
  EXPECT_EQ(store.findInt(k, "missing"), std::nullopt);
  EXPECT_THROW(store.findFloat(k, "int"), SettingsError);
}

// Doubles must survive the trip through JSON text with their exact bits, including the sign of
// zero, subnormal numbers and infinities.
TEST_F(SettingsStoreTest, IntegerLimitsAndDoublesRoundTripBitForBit) {
  std::vector<double> values = {0.0,
                                -0.0,
                                0.1,
                                1.0 / 3.0,
                                -2.5e-300,
                                std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::lowest(),
                                std::numeric_limits<double>::min(),
                                std::numeric_limits<double>::denorm_min(),
                                std::numeric_limits<double>::epsilon(),
                                9007199254740993.0,
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity()};
  // The fixed seed gives the same doubles on each run. The 13 listed values are topped up to 150
  // with random bit patterns, which reach exponents that hand-picked numbers would miss.
  std::mt19937_64 random(12345);
  while (values.size() < 150) {
    const uint64_t bits = random();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    // NaN has many bit patterns, and the store is not held to keeping them, so NaN is left out
    // here and tested separately with isnan.
    if (!std::isnan(d)) values.push_back(d);
  }
  SettingsStore store;
  for (size_t i = 0; i < values.size(); ++i) store.writeFloat("\\d", "v" + std::to_string(i), values[i]);
  store.writeFloat("\\d", "nan", std::numeric_limits<double>::quiet_NaN());
  store.writeInt("\\d", "max", std::numeric_limits<int32_t>::max());
  store.writeInt("\\d", "min", std::numeric_limits<int32_t>::min());

  SettingsStore fresh = reread();
  for (size_t i = 0; i < values.size(); ++i)
    EXPECT_EQ(bitsOf(fresh.readFloat("\\d", "v" + std::to_string(i))), bitsOf(values[i]))
        << "value " << values[i];
  EXPECT_TRUE(std::isnan(fresh.readFloat("\\d", "nan")));
  EXPECT_EQ(fresh.readInt("\\d", "max"), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(fresh.readInt("\\d", "min"), std::numeric_limits<int32_t>::min());
}

TEST_F(SettingsStoreTest, DeleteKeyRemovesItsSubtreeOnly) {
  SettingsStore store;
  store.writeInt("\\a\\b\\c", "x", 1);
  store.writeInt("\\a\\b", "y", 2);
  // "bb" begins with the name of the key to be deleted, so a deletion that compared paths as plain
  // text prefixes would wrongly take it too.
  store.writeInt("\\a\\bb", "z", 3);
  store.writeInt("\\a", "w", 4);

  // Without a leading backslash and in other case this still names \a\b; its value y and the
  // subkey c with x go with it.
  EXPECT_TRUE(store.deleteKey("A\\B"));
  SettingsStore s = reread();
  EXPECT_FALSE(s.keyExists("\\a\\b"));
  EXPECT_FALSE(s.keyExists("\\a\\b\\c"));
  EXPECT_FALSE(s.valueExists("\\a\\b\\c", "x"));
  EXPECT_EQ(s.readInt("\\a\\bb", "z"), 3);
  EXPECT_EQ(s.readInt("\\a", "w"), 4);
  EXPECT_THAT(s.subKeyNames("\\a"), ElementsAre("bb"));

  EXPECT_FALSE(store.deleteKey("\\a\\b"));  // already gone
  EXPECT_FALSE(store.deleteKey("\\"));      // the root stays
  EXPECT_TRUE(s.keyExists("\\a\\bb"));

  // A deleted key comes back empty when written again.
  store.writeInt("\\a\\b", "fresh", 5);
  EXPECT_THAT(reread().valueNames("\\a\\b"), ElementsAre("fresh"));
  EXPECT_TRUE(reread().subKeyNames("\\a\\b").empty());
}

TEST_F(SettingsStoreTest, FileHasTheDocumentedLayoutAndPrivateModes) {
  SettingsStore store;
  store.writeInt("\\software\\VEK", "MNleft", 80);
  store.writeBool("\\software\\VEK", "UseAgc", true);
  store.writeFloat("\\software\\VEK", "Gain", 1.5);
  store.writeString("\\software\\VEK", "Palette", "Sea");
  store.writeFloat("\\software\\VEK", "Inf", -std::numeric_limits<double>::infinity());

  // Parsing with ordered_json keeps object members in file order, and comparing parsed trees
  // leaves whitespace out of the test.
  const auto j = nlohmann::ordered_json::parse(slurp(file_));
  // The expected text fixes the format: a bool is stored as 1, an infinity as a string because
  // JSON has no number for it, and a key without values or subkeys omits that member. "software"
  // has no "values", and "VEK" has no "keys".
  const auto expected = nlohmann::ordered_json::parse(R"({"keys": {"software": {"keys": {"VEK": {
      "values": [{"name": "MNleft", "kind": "int", "value": 80},
                 {"name": "UseAgc", "kind": "bool", "value": 1},
                 {"name": "Gain", "kind": "float", "value": 1.5},
                 {"name": "Palette", "kind": "text", "value": "Sea"},
                 {"name": "Inf", "kind": "float", "value": "-Infinity"}]}}}}})");
  EXPECT_EQ(j, expected) << j.dump(2);

  struct stat st {};
  ASSERT_EQ(::stat(folder_.c_str(), &st), 0);
  // The mask drops the file type bits from st_mode. What remains must grant access to the owner
  // alone: 0700 for the folder, 0600 for the file.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(file_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Nothing but the file and its lock remains beside it.
  std::vector<std::string> names;
  // Listing the whole folder also catches a temporary file left behind by a write; sorting is
  // needed because directory order is unspecified.
  for (const auto& e : fs::directory_iterator(folder_)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_THAT(names, ElementsAre("settings.json", "settings.json.lock"));
}

TEST_F(SettingsStoreTest, HandWrittenFilesInTheLayoutAreRead) {
  // Uses forms the store itself need not write: a bool of 3, which reads as true, and a float
  // given as the JSON integer 2.
  putFile(R"({"keys": {"Software": {"values": [
      {"name": "Count", "kind": "int", "value": -7},
      {"name": "On", "kind": "bool", "value": 3},
      {"name": "Whole", "kind": "float", "value": 2},
      {"name": "Nan", "kind": "float", "value": "NaN"},
      {"name": "Empty", "kind": "text", "value": ""}]}}})");
  // Capture begins before the first store exists and ends after the last read, so a warning from
  // any of these files would be seen.
  testing::internal::CaptureStderr();
  SettingsStore s;
  EXPECT_EQ(s.readInt("\\software", "count"), -7);
  EXPECT_TRUE(s.readBool("\\software", "on"));
  EXPECT_EQ(s.readFloat("\\software", "whole"), 2.0);
  EXPECT_TRUE(std::isnan(s.readFloat("\\software", "nan")));
  EXPECT_EQ(s.readString("\\software", "empty"), "");

  // An empty object and an empty file are empty stores, not damaged ones.
  for (const char* text : {"{}", "", "  {\"keys\": {}, \"values\": []}\n"}) {
    putFile(text);
    // Each text replaces the previous file at the same path, so an empty result also requires that
    // contents read earlier are not reused.
    EXPECT_TRUE(SettingsStore().subKeyNames("").empty()) << text;
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(damagedCopies().empty());
}

// Builds a file of nested keys named k. Each level opens two objects, so it needs two closing
// braces: deepKeys(1) is {"keys": {"k": {}}}.
std::string deepKeys(int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += "{\"keys\": {\"k\": ";
  s += "{}";
  for (int i = 0; i < depth; ++i) s += "}}";
  return s;
}

TEST_F(SettingsStoreTest, DamagedFileIsMovedAsideWithOneWarningAndTheStoreStartsEmpty) {
  // The first rows are not valid JSON; later ones parse but break one rule of the layout.
  // 2147483648 is one above the largest 32-bit int, and deepKeys(600) has the right shape but too
  // many levels. The binary row gives its length because a plain char pointer would stop at the
  // leading NUL.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"not JSON", "this is not json"},
      {"truncated", R"({"keys": {"a": {"values": [{"name": "x", "kind": "int", "val)"},
      {"binary", std::string("\0\x01\xff\xfe garbage", 13)},
      {"array at the top", "[1, 2, 3]"},
      {"deep arrays", std::string(100000, '[') + std::string(100000, ']')},
      {"keys too deep", deepKeys(600)},
      {"keys not an object", R"({"keys": [1]})"},
      {"unknown member", R"({"colour": 3})"},
      {"int out of range", R"({"values": [{"name": "x", "kind": "int", "value": 2147483648}]})"},
      {"float as text", R"({"values": [{"name": "x", "kind": "float", "value": "1.5"}]})"},
      {"unknown kind", R"({"values": [{"name": "x", "kind": "word", "value": 1}]})"},
      {"value without name", R"({"values": [{"kind": "int", "value": 1}]})"},
      {"keys differing in case", R"({"keys": {"Ab": {}, "aB": {}}})"},
      {"values differing in case",
       R"({"values": [{"name": "x", "kind": "int", "value": 1}, {"name": "X", "kind": "int", "value": 2}]})"},
      {"backslash in a key name", R"({"keys": {"a\\b": {}}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the copy and the file left by the previous case, so that exactly one copy is expected
    // below.
    fs::remove_all(folder_);
    putFile(c.bytes);

    testing::internal::CaptureStderr();
    SettingsStore store;
    EXPECT_TRUE(store.subKeyNames("").empty());
    EXPECT_FALSE(store.valueExists("", "x"));
    // The file has already been moved away, so this store finds none and has nothing to warn
    // about.
    EXPECT_FALSE(reread().keyExists("\\a"));  // another reader: no second warning
    const std::string err = testing::internal::GetCapturedStderr();

    // Each warning is one line, so counting newlines counts warnings.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_THAT(err, HasSubstr("damaged"));
    EXPECT_THAT(err, HasSubstr(file_));
    const auto copies = damagedCopies();
    // Must stop the test on failure, because copies[0] is used next.
    ASSERT_EQ(copies.size(), 1u);
    // The copy holds the original bytes unchanged, its path is in the warning, and the old path is
    // free again: the file was moved, not rewritten.
    EXPECT_EQ(slurp(copies[0]), c.bytes);
    EXPECT_THAT(err, HasSubstr(copies[0].string()));
    EXPECT_FALSE(fs::exists(file_));

    // Later writes work and start from nothing.
    store.writeInt("\\a", "x", 1);
    EXPECT_EQ(reread().readInt("\\a", "x"), 1);
    EXPECT_THAT(reread().subKeyNames(""), ElementsAre("a"));
  }
}

TEST_F(SettingsStoreTest, DamageFoundByAWriteAndRepeatedDamageKeepEveryCopy) {
  putFile("first damage");
  testing::internal::CaptureStderr();
  SettingsStore store;
  store.writeString("\\k", "v", "kept");  // the first touch is a change
  putFile("second damage");
  // "kept" was written through this same store, yet it must not be served from memory once the
  // file has been replaced.
  EXPECT_FALSE(store.valueExists("\\k", "v"));
  putFile("third damage");
  store.writeString("\\k", "v", "kept");
  const std::string err = testing::internal::GetCapturedStderr();
  // One warning for each damaged file: the first and third are found by writes, the second by a
  // read.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 3) << err;

  std::vector<std::string> contents;
  for (const auto& p : damagedCopies()) contents.push_back(slurp(p));
  std::sort(contents.begin(), contents.end());
  // Three copies made in quick succession must have different names, or a later one would replace
  // an earlier one.
  EXPECT_THAT(contents, ElementsAre("first damage", "second damage", "third damage"));
  EXPECT_EQ(reread().readString("\\k", "v"), "kept");
}

TEST_F(SettingsStoreTest, UnwritableLocationRaisesAndReadsStillWork) {
  // The folder's place is taken by a file: nothing can be created there, not even by root.
  fs::create_directories(folder_.parent_path());
  std::ofstream(folder_) << "a file, not a folder";
  SettingsStore blocked;
  // A file that cannot exist counts as an empty store for reading; an error is raised only when
  // something has to be stored.
  EXPECT_FALSE(blocked.keyExists("\\software"));
  EXPECT_EQ(blocked.findInt("\\software", "x"), std::nullopt);
  try {
    blocked.writeInt("\\software", "x", 1);
    FAIL() << "no error";
  } catch (const SettingsError& e) {
    // The message names the blocking path, so whoever sees it can tell where the problem lies.
    EXPECT_THAT(e.what(), HasSubstr(folder_.string()));
  }
  EXPECT_THROW(blocked.createKey("\\software"), SettingsError);

  // The path names a folder.
  const std::string dirPath = tmp_.file("a-folder");
  fs::create_directories(dirPath);
  SettingsStore folder(dirPath);
  EXPECT_THROW(folder.writeInt("\\k", "x", 1), SettingsError);
  // Here even a read raises: something does exist at the path, but it is not a file, so it cannot
  // pass for an empty store.
  EXPECT_THROW(folder.keyExists("\\k"), SettingsError);
  // A folder in the file's place is not treated as damage and moved aside.
  EXPECT_TRUE(fs::is_directory(dirPath));

  // No place at all.
  SettingsStore nowhere("");
  EXPECT_FALSE(nowhere.keyExists("\\k"));
  EXPECT_THROW(nowhere.writeInt("\\k", "x", 1), SettingsError);
}

TEST_F(SettingsStoreTest, ReadOnlyFolderRaisesAndKeepsTheFile) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  SettingsStore store;
  store.writeInt("\\k", "x", 1);
  // Without write permission on the folder, entries cannot be created, renamed or removed in it,
  // although files already there can still be opened.
  ASSERT_EQ(::chmod(folder_.c_str(), 0500), 0);
  EXPECT_THROW(store.writeInt("\\k", "x", 2), SettingsError);
  // The failed write leaves the earlier value in the file.
  EXPECT_EQ(reread().readInt("\\k", "x"), 1);

  // A damaged file that cannot be moved aside stays, warned about once, and is not overwritten.
  ::chmod(folder_.c_str(), 0700);
  putFile("damaged");
  ::chmod(folder_.c_str(), 0500);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(reread().valueExists("\\k", "x"));
  EXPECT_FALSE(store.valueExists("\\k", "x"));
  EXPECT_THROW(store.writeInt("\\k", "x", 3), SettingsError);
  const std::string err = testing::internal::GetCapturedStderr();
  // Three accesses through two spellings of the path give one warning, so whether a warning was
  // given cannot depend on the path's text.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_THAT(err, HasSubstr("damaged"));
  EXPECT_EQ(slurp(file_), "damaged");
  ::chmod(folder_.c_str(), 0700);
}

TEST_F(SettingsStoreTest, NamesAndTextsMustBeUtf8) {
  SettingsStore store;
  store.writeString("\\k", "v", "before");
  // The bad inputs differ in kind: a byte that UTF-8 does not use, a longer encoding than needed,
  // an encoded surrogate, a sequence cut short and a lone continuation byte. Key names, value
  // names and texts are each tried.
  EXPECT_THROW(store.writeString("\\k", "v", "bad \xff byte"), SettingsError);
  EXPECT_THROW(store.writeString("\\k", "v", "overlong \xc0\xaf"), SettingsError);
  EXPECT_THROW(store.writeString("\\k", "v", "surrogate \xed\xa0\x80"), SettingsError);
  EXPECT_THROW(store.writeInt("\\k", "bad \xe2\x82", 1), SettingsError);
  EXPECT_THROW(store.createKey("\\k\\bad\x80"), SettingsError);
  // A refused write changes nothing: the old text stands and no value with a bad name was added.
  EXPECT_EQ(reread().readString("\\k", "v"), "before");
  EXPECT_THAT(reread().valueNames("\\k"), ElementsAre("v"));
  // The explicit length of 14 carries the text past its embedded NUL: ten bytes up to the last
  // space, then one four-byte character.
  store.writeString("\\k", "v", std::string("nul \0 and \xf0\x9f\x8c\x8a", 14));
  EXPECT_EQ(reread().readString("\\k", "v"), std::string("nul \0 and \xf0\x9f\x8c\x8a", 14));
}

TEST_F(SettingsStoreTest, ChangesByAnotherProcessAreSeenByCachedReads) {
  SettingsStore mine;
  // Writes from a forked child and returns its exit status, so 0 means that the write went through
  // without an exception.
  auto otherWrites = [&](int value) {
    return inChild([&] {
      SettingsStore other;
      other.writeInt("\\k", "x", value);
      return 0;
    });
  };
  ASSERT_EQ(otherWrites(1), 0);
  EXPECT_EQ(mine.readInt("\\k", "x"), 1);
  ASSERT_EQ(otherWrites(2), 0);  // the same size, within the same instant
  EXPECT_EQ(mine.readInt("\\k", "x"), 2);

  // A file last changed long ago is trusted by its stat data until that changes.
  const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  // Sets both the access and the modification time to a moment long past, so the file no longer
  // looks freshly written.
  ASSERT_EQ(::utimensat(AT_FDCWD, file_.c_str(), old, 0), 0);
  // The first read meets changed stat data, the second meets the same data again; both must give
  // 2.
  EXPECT_EQ(mine.readInt("\\k", "x"), 2);
  EXPECT_EQ(mine.readInt("\\k", "x"), 2);
  ASSERT_EQ(otherWrites(3), 0);
  EXPECT_EQ(mine.readInt("\\k", "x"), 3);
  ASSERT_EQ(inChild([&] { return SettingsStore().deleteKey("\\k") ? 0 : 1; }), 0);
  EXPECT_FALSE(mine.valueExists("\\k", "x"));
}

TEST_F(SettingsStoreTest, BatchWritesOnceUnderTheLockAndOthersWait) {
  SettingsStore store;
  store.writeInt("\\k", "before", 1);
  // Another spelling of the path: a store that shares nothing with this process's batch.
  const std::string elsewhere = (folder_ / "." / "settings.json").string();
  // Asks a child, which sees only what is in the file. A crash or exception gives -1 or 99, which
  // matches neither expected answer.
  auto fileHas = [&](const std::string& name) {
    return inChild([&] { return SettingsStore(elsewhere).valueExists("\\k", name) ? 1 : 0; });
  };
  // Declared outside the block because the child can be awaited only after the batch has ended;
  // waiting inside would deadlock, since the child needs the lock that the batch holds.
  pid_t writer = -1;
  {
    SettingsStore::Batch batch(store);
    for (int i = 0; i < 50; ++i) store.writeInt("\\k", "v" + std::to_string(i), i);
    {
      // Batches nest: the end of the inner one neither writes the file nor ends the outer batch,
      // as the check for v0 below shows.
      SettingsStore::Batch inner(store);
      SettingsStore(file_).writeString("\\k", "same path", "joins the batch");
    }
    // Inside the batch, reads see pending changes, also through another store with the same path
    // text.
    EXPECT_EQ(store.readInt("\\k", "v49"), 49);
    EXPECT_EQ(SettingsStore(file_).readString("\\k", "same path"), "joins the batch");
    // This returns while the batch holds the lock, so reading must not wait for it.
    EXPECT_EQ(fileHas("v0"), 0);  // nothing written yet
    EXPECT_EQ(fileHas("before"), 1);

    // A writer in another process waits for the batch and then adds to it.
    writer = startChild([&] {
      // The forked child also inherits a copy of the open batch. With the path spelled as in file_
      // it would join that copy and not wait.
      SettingsStore(elsewhere).writeInt("\\k", "child", 7);
      return 0;
    });
    // Writes the pending changes but does not end the batch: the next write is again held back
    // until the block closes.
    batch.commit();
    EXPECT_EQ(fileHas("v49"), 1);
    store.writeInt("\\k", "after commit", 2);
    EXPECT_EQ(fileHas("after commit"), 0);
  }
  ASSERT_EQ(waitChild(writer), 0);
  SettingsStore fresh(elsewhere);
  // Adds up to 54: "before", v0 to v49, "same path", "child" and "after commit".
  EXPECT_EQ(fresh.valueNames("\\k").size(), 54u);
  EXPECT_EQ(fresh.readInt("\\k", "child"), 7);
  EXPECT_EQ(fresh.readInt("\\k", "after commit"), 2);
  EXPECT_EQ(store.readInt("\\k", "child"), 7);  // the batch's store reads the file again

  // A batch needs the lock, so an unwritable place fails at once.
  fs::create_directories(tmp_.path() / "x");
  std::ofstream(tmp_.path() / "x" / "file") << "x";
  SettingsStore blocked((tmp_.path() / "x" / "file" / "settings.json").string());
  EXPECT_THROW(SettingsStore::Batch b(blocked), SettingsError);
}

TEST_F(SettingsStoreTest, ProcessesWritingAtOnceLoseNothing) {
  constexpr int kChildren = 4;
  constexpr int kValues = 25;
  std::vector<pid_t> pids;
  for (int c = 0; c < kChildren; ++c) {
    // The children are started without waiting in between, so their writes overlap. Each write
    // changes one value in a file that all of them share, so a process working from stale contents
    // would erase another's values.
    pids.push_back(startChild([c] {
      SettingsStore store;
      for (int i = 0; i < kValues; ++i) {
        // The number tells both writer and index, for example 2007 for child 2 and index 7, so a
        // mixed-up value is noticed as well as a lost one.
        store.writeInt("\\shared", "p" + std::to_string(c) + "_" + std::to_string(i), c * 1000 + i);
        store.writeFloat("\\own" + std::to_string(c), "v" + std::to_string(i), i + 0.5);
      }
      return 0;
    }));
  }
  // Every child has to finish before the totals are read.
  for (pid_t pid : pids) EXPECT_EQ(waitChild(pid), 0);
  SettingsStore store;
  EXPECT_EQ(store.valueNames("\\shared").size(), size_t{kChildren * kValues});
  for (int c = 0; c < kChildren; ++c) {
    EXPECT_EQ(store.valueNames("\\own" + std::to_string(c)).size(), size_t{kValues});
    for (int i = 0; i < kValues; ++i) {
      EXPECT_EQ(store.readInt("\\shared", "p" + std::to_string(c) + "_" + std::to_string(i)), c * 1000 + i);
      EXPECT_EQ(store.readFloat("\\own" + std::to_string(c), "v" + std::to_string(i)), i + 0.5);
    }
  }
}

// Does without the fixture because it changes three variables, so it saves and restores them
// itself. Only paths are computed, so none of these places needs to exist.
TEST(SettingsStoreDefaultPath, FollowsTheEnvironment) {
  struct Saved {
    const char* name;
    std::optional<std::string> value;
  };
  std::vector<Saved> saved;
  for (const char* n : {"LUMBRA_SETTINGS", "XDG_CONFIG_HOME", "HOME"}) {
    const char* v = getenv(n);
    saved.push_back({n, v ? std::optional<std::string>(v) : std::nullopt});
  }
  // A null value removes the variable, which lets the rows tell unset from empty.
  auto set = [](const char* name, const char* value) {
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  };
  // LUMBRA_SETTINGS wins if it is not empty. Next comes XDG_CONFIG_HOME, but only as an absolute
  // path: "relative" is ignored in favour of .config below HOME.
  const struct {
    const char *lumbra, *xdg, *home, *expected;
  } cases[] = {
      {"/x/s.json", "/cfg", "/home/u", "/x/s.json"},
      {nullptr, "/cfg", "/home/u", "/cfg/lumbra/settings.json"},
      {"", "/cfg", "/home/u", "/cfg/lumbra/settings.json"},
      {nullptr, nullptr, "/home/u", "/home/u/.config/lumbra/settings.json"},
      {nullptr, "relative", "/home/u", "/home/u/.config/lumbra/settings.json"},
  };
  for (const auto& c : cases) {
    set("LUMBRA_SETTINGS", c.lumbra);
    set("XDG_CONFIG_HOME", c.xdg);
    set("HOME", c.home);
    EXPECT_EQ(SettingsStore::defaultPath(), c.expected);
    EXPECT_EQ(SettingsStore().path(), c.expected);
  }
  // The checks above do not stop the test when they fail, so the old values are restored in that
  // case too.
  for (const Saved& s : saved) set(s.name, s.value ? s.value->c_str() : nullptr);
}

}  // namespace
}  // namespace lumbra
