// The directory listing of the browser: kinds by the file model's tests, special files never
// opened, progress and abort, the row order, and path resolution.

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "data/directory_listing.h"
#include "support/fixture_writer.h"
#include "support/test_paths.h"

namespace lumbra {
namespace {

using test::FixtureLayout;
using test::SeismicFixture;
using test::TempDir;

// The defaults of 5 traces and 40 samples keep the files small. CST gets its own format, length
// and interval, because its detection refuses intervals below 1 ms.
void writeSeismic(const std::string& path, FixtureLayout layout, bool bigEndian = true) {
  SeismicFixture f;
  f.layout = layout;
  f.bigEndian = bigEndian;
  f.traces = 5;
  f.samples = 40;
  if (layout == FixtureLayout::Su) f.format = 5;
  if (layout == FixtureLayout::Cst) {
    f.format = 1;
    f.samples = 250;
    f.intervalUs = 2000;
  }
  f.write(path);
}

// Keying by name drops the order of the entries and would merge two of the same name, so this
// serves only to compare which names were listed and as what.
std::map<std::string, int> kindsOf(const DirListing& listing) {
  std::map<std::string, int> out;
  for (const DirEntry& e : listing.entries) out[e.name] = e.kind;
  return out;
}

// A folder with every kind of entry the browser meets.
class DirectoryListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto& p = dir.path();
    std::filesystem::create_directory(p / "sub");
    std::filesystem::create_directory(p / ".hidden-dir");
    writeSeismic(dir.file("line1.sgy"), FixtureLayout::Segy);
    writeSeismic(dir.file("little.segy"), FixtureLayout::Segy, false);
    writeSeismic(dir.file("framed.sgy"), FixtureLayout::CggStage);
    writeSeismic(dir.file("gather.su"), FixtureLayout::Su, false);
    writeSeismic(dir.file("shot.cst"), FixtureLayout::Cst);
    writeSeismic(dir.file(".hidden.sgy"), FixtureLayout::Segy);
    // SEG-Y begins with 3600 bytes of file headers, so these 5000 bytes are not ruled out merely
    // for being too short.
    test::writeFileBytes(dir.file("notes.txt"), std::vector<uint8_t>(5000, 'x'));
    test::writeFileBytes(dir.file("empty.sgy"), {});
    // With its permissions removed, the file cannot be opened by an ordinary user. It counts as
    // examined but must not appear in the listing.
    writeSeismic(dir.file("locked.sgy"), FixtureLayout::Segy);
    ::chmod(dir.file("locked.sgy").c_str(), 0);
    std::filesystem::create_symlink(p / "line1.sgy", p / "link.sgy");
    std::filesystem::create_directory_symlink(p / "sub", p / "linkdir");
    // The target is never created, so following this link fails.
    std::filesystem::create_symlink(p / "missing.sgy", p / "broken.sgy");
    // Opening a FIFO for reading normally blocks until a writer appears, which is why the listing
    // must recognise it without an open.
    ASSERT_EQ(::mkfifo(dir.file("pipe.sgy").c_str(), 0644), 0);
    // A socket file: bound, then its descriptor closed (the file stays).
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string sock = dir.file("sock.sgy");
    // The strict comparison leaves room for the terminating zero, already there because addr is
    // zero-initialised. A long temporary path may not fit; the socket is then left out.
    if (s >= 0 && sock.size() < sizeof addr.sun_path) {
      std::copy(sock.begin(), sock.end(), addr.sun_path);
      haveSocket = ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    if (s >= 0) ::close(s);
  }

  // Lists with a time limit: a listing that opened the FIFO would block for ever, so the FIFO is
  // then opened for writing to let it go and the test fails instead of hanging.
  DirListing listWithin(const Progress& progress = {}) {
    // Capturing progress by reference is sound because get() finishes the task before this
    // function returns. The callback runs on the worker thread, and get() also makes its writes
    // visible to the test.
    auto done = std::async(std::launch::async, [&] { return listDirectory(dir.path().string(), progress); });
    if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ADD_FAILURE() << "the listing blocked (a FIFO was opened)";
      // A non-blocking open for writing succeeds only while a reader holds or awaits the FIFO, and
      // otherwise fails at once. It wakes the blocked listing, and the close then gives it end of
      // file. Without this, get() would wait for ever.
      const int fd = ::open(dir.file("pipe.sgy").c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
    }
    return done.get();
  }

  TempDir dir;
  // Stays false when the socket file could not be made; the expected number of skipped entries
  // then drops from 3 to 2.
  bool haveSocket = false;
};

TEST_F(DirectoryListingTest, ListsFoldersAndSeismicFilesByKindAndLeavesSpecialFilesUnopened) {
  const DirListing listing = listWithin();
  ASSERT_TRUE(listing.readable);
  EXPECT_FALSE(listing.aborted);
  const std::map<std::string, int> expected = {
      {"..", kDirEntryDirectory},   {"sub", kDirEntryDirectory},    {"linkdir", kDirEntryDirectory},
      {"line1.sgy", kDirEntrySegy}, {"little.segy", kDirEntrySegy}, {"framed.sgy", kDirEntrySegy},
      {"link.sgy", kDirEntrySegy},  {"gather.su", kDirEntrySu},     {"shot.cst", kDirEntryCst}};
  // Comparing whole maps also proves what is absent: the text file, the empty and the locked file,
  // the hidden entries and the special files.
  EXPECT_EQ(kindsOf(listing), expected);
  // The FIFO, the socket and the broken link are passed over without being opened.
  EXPECT_EQ(listing.skipped, haveSocket ? 3 : 2);
  // Folders come before the files, as found.
  size_t firstFile = 0;
  // Steps over the leading folders; a folder found after that point breaks the order.
  while (firstFile < listing.entries.size() && listing.entries[firstFile].kind == kDirEntryDirectory)
    ++firstFile;
  for (size_t i = firstFile; i < listing.entries.size(); ++i)
    EXPECT_NE(listing.entries[i].kind, kDirEntryDirectory) << listing.entries[i].name;
  // Every regular file that is not hidden was tested, the link to one included.
  EXPECT_EQ(listing.filesExamined, 9);
}

TEST_F(DirectoryListingTest, NamesThatAreNotUtf8AreKeptByteForByte) {
  // The bytes 0xff and 0xfe cannot occur in valid UTF-8, so converting the name to text and back
  // could change it or fail.
  const std::string odd = "\xff\xfe-line.sgy";
  writeSeismic(dir.file(odd), FixtureLayout::Segy);
  const auto kinds = kindsOf(listWithin());
  // Must be fatal, since at() below throws when the name is missing.
  ASSERT_EQ(kinds.count(odd), 1u);
  EXPECT_EQ(kinds.at(odd), kDirEntrySegy);
}

TEST_F(DirectoryListingTest, ProgressCountsTheFilesAndCanStopTheListing) {
  std::vector<int> steps;
  const DirListing all = listWithin(Progress{[&](int percent) {
    steps.push_back(percent);
    return true;
  }});
  ASSERT_FALSE(steps.empty());
  EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
  EXPECT_EQ(steps.back(), 100);
  // Calls with 0 percent are left out; the rest must match the examined files one for one, nine in
  // this folder.
  EXPECT_EQ(std::count_if(steps.begin(), steps.end(), [](int p) { return p > 0; }), all.filesExamined);

  int calls = 0;
  // Calls 1 and 2 return true; the third compares 3 < 3 and returns false, which ends the listing.
  const DirListing stopped = listWithin(Progress{[&](int) { return ++calls < 3; }});
  EXPECT_TRUE(stopped.aborted);
  EXPECT_EQ(stopped.filesExamined, 2);  // the third test was refused
  // What was found before the stop is kept: the folders at least.
  EXPECT_EQ(kindsOf(stopped).count("sub"), 1u);
}

TEST(DirectoryListing, AFolderThatCannotBeReadGivesNoEntriesAndTheReason) {
  TempDir dir;
  // Covers two reasons for failure: a path that does not exist, and one that exists but is a
  // regular file, created only in its own round.
  for (const std::string& missing : {dir.file("gone"), dir.file("a-file")}) {
    if (missing == dir.file("a-file")) test::writeFileBytes(missing, {1, 2, 3});
    const DirListing listing = listDirectory(missing);
    EXPECT_FALSE(listing.readable) << missing;
    EXPECT_TRUE(listing.entries.empty());
    EXPECT_FALSE(listing.error.empty());
  }
}

TEST(DirectoryListing, SeismicFileKindTriesCstThenSegyThenSu) {
  TempDir dir;
  // The names have no extension, so the kind has to come from the contents. The SU file is
  // big-endian here, while the one in the folder above is little-endian.
  writeSeismic(dir.file("a"), FixtureLayout::Cst);
  writeSeismic(dir.file("b"), FixtureLayout::Segy);
  writeSeismic(dir.file("c"), FixtureLayout::Su);
  test::writeFileBytes(dir.file("d"), std::vector<uint8_t>(4000, 0));
  EXPECT_EQ(seismicFileKind(dir.file("a")), kDirEntryCst);
  EXPECT_EQ(seismicFileKind(dir.file("b")), kDirEntrySegy);
  EXPECT_EQ(seismicFileKind(dir.file("c")), kDirEntrySu);
  EXPECT_EQ(seismicFileKind(dir.file("d")), kDirEntryNone);
  EXPECT_EQ(seismicFileKind(dir.file("none")), kDirEntryNone);
  // A folder is no seismic file; like the missing path before it, it gives the "none" kind.
  EXPECT_EQ(seismicFileKind(dir.path().string()), kDirEntryNone);
}

TEST(DirectoryListing, RowOrder) {
  const DirEntry up{"..", 0}, dirA{"alpha", 0}, dirZ{"Zulu", 0};
  const DirEntry segyA{"A.sgy", 1}, segyb{"b.sgy", 1}, segyZ{"Z.sgy", 1}, segya{"a.sgy", 1};
  // 0xc3 must compare as an unsigned byte to come after 'Z'. As a signed char it would be -61 and
  // sort before every ASCII name.
  const DirEntry su{"0.su", 2}, cst{"0.cst", 3}, high{"\xc3\xa9.sgy", 1};
  struct Case {
    DirEntry a, b;
    // 1 sorts names upwards and -1 downwards. The cases show that this reverses names only within
    // one kind: ".." stays first, then folders, then kinds 1, 2 and 3, in both directions.
    int order;
    int expected;  // sign
  };
  const std::vector<Case> cases = {
      {up, dirA, 1, -1},     {up, dirA, -1, -1},    {cst, up, 1, 1},       {cst, up, -1, 1},
      {up, up, -1, 0},       {dirZ, dirA, 1, -1},   {dirZ, dirA, -1, 1},   {dirA, segyA, -1, -1},
      {segyA, su, 1, -1},    {su, cst, -1, -1},     {cst, segyA, -1, 1},   {segyA, segyb, 1, -1},
      {segyA, segyb, -1, 1}, {segyZ, segya, 1, -1}, {segyZ, segya, -1, 1}, {segya, segya, 1, 0},
      {segya, segya, -1, 0}, {segyZ, high, 1, -1},  // bytes above 127 after ASCII
  };
  for (const Case& c : cases) {
    const int rc = compareDirEntries(c.a, c.b, c.order);
    // Only the sign of the result matters: a result of -7 becomes 0 - 1 = -1.
    EXPECT_EQ((rc > 0) - (rc < 0), c.expected) << c.a.name << " vs " << c.b.name << " order " << c.order;
  }
}

TEST(DirectoryListing, ResolvesPathsByName) {
  struct Case {
    std::string current, path, expected;
  };
  // Paths are resolved as text, so the folders need not exist. An absolute path replaces the
  // current folder, doubled and trailing slashes vanish, and ".." at the root stays at the root.
  const std::vector<Case> cases = {
      {"/data/lines", "..", "/data"},
      {"/data/lines", "sub", "/data/lines/sub"},
      {"/data/lines/", "sub/../other/./x", "/data/lines/other/x"},
      {"/data/lines", "/survey//2024/", "/survey/2024"},
      {"/data", "../../..", "/"},
      {"/", "..", "/"},
      {"/data/lines", "", "/data/lines"},
      {"/data/lines", ".", "/data/lines"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(resolveDirectory(c.current, c.path), c.expected) << c.current << " + " << c.path;
  // Without a current folder the working folder stands in.
  EXPECT_EQ(resolveDirectory("", "x"), resolveDirectory(std::filesystem::current_path().string(), "x"));

  // Unlike resolveDirectory(), this does not work out "..": "sub/.." yields "..". A trailing slash
  // is ignored, and the root has an empty name.
  const std::vector<std::pair<std::string, std::string>> last = {{"/data/lines", "lines"},
                                                                 {"/data/lines/", "lines"},
                                                                 {"..", ".."},
                                                                 {"sub/..", ".."},
                                                                 {"/", ""},
                                                                 {"x", "x"},
                                                                 {"", ""}};
  for (const auto& [path, name] : last) EXPECT_EQ(lastPathComponent(path), name) << path;

  // The root already ends in a slash, so no second one may be added.
  EXPECT_EQ(joinPath("/", "a"), "/a");
  EXPECT_EQ(joinPath("/d", "a"), "/d/a");
}

}  // namespace
}  // namespace lumbra
