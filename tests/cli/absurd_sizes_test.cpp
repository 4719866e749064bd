// Headers that promise absurd sizes cost no absurd memory: the peak resident memory of lumbra-cli
// over files whose headers say half a billion samples per trace, that really hold a trace of 300
// million samples, or that hold 2^32 + 5 traces (sparse files, skipped where the file system
// refuses them).

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/fixture_writer.h"
#include "support/test_paths.h"

extern char** environ;

namespace lumbra {
namespace {

using test::FixtureField;
using test::SeismicFixture;

// Far below what the unbounded paths took (2 GB, 8.9 GB, 16.8 GB), far above what the program
// needs to start, with the sanitizers' own memory included.
constexpr long kPeakLimitKb = 256 * 1024;

struct Measured {
  int status = -1;
  long peakKb = -1;  // the child's largest resident set
  std::string out;
  std::string err;
};

// Runs lumbra-cli with args (no shell between) through the small measuring process, its output in
// files of the folder.
Measured runCli(const test::TempDir& dir, const std::vector<std::string>& args) {
  const std::string out = dir.file("stdout.txt"), err = dir.file("stderr.txt"), report = dir.file("peak.txt");
  std::vector<std::string> all = {LUMBRA_MEASURE_PATH, out, err, test::cliPath()};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, report.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  Measured m;
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return m;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return m;
  double ms = 0;
  int childStatus = 0;
  if (std::sscanf(test::readText(report).c_str(), "%lf %ld %d", &ms, &m.peakKb, &childStatus) != 3)
    return Measured{};
  m.status = WIFEXITED(childStatus) ? WEXITSTATUS(childStatus) : 128 + WTERMSIG(childStatus);
  m.out = test::readText(out);
  m.err = test::readText(err);
  return m;
}

// Makes path a sparse file of size bytes whose last bytes are tail; false when the file system
// refuses it.
bool extendSparse(const std::string& path, int64_t size, const std::vector<uint8_t>& tail = {}) {
  const int fd = ::open(path.c_str(), O_WRONLY);
  if (fd < 0) return false;
  bool ok = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
  if (ok && !tail.empty())
    ok = ::pwrite(fd, tail.data(), tail.size(),
                  static_cast<off_t>(size - static_cast<int64_t>(tail.size()))) ==
         static_cast<ssize_t>(tail.size());
  ::close(fd);
  return ok;
}

class AbsurdSizesTest : public ::testing::Test {
 protected:
  void expectBounded(const std::vector<std::string>& args, int status, const char* err) {
    std::string line;
    for (const auto& a : args) line += a + " ";
    SCOPED_TRACE(line);
    const Measured m = runCli(dir, args);
    EXPECT_EQ(m.status, status) << m.err;
    EXPECT_NE(m.err.find(err), std::string::npos) << m.err;
    ASSERT_GT(m.peakKb, 0);
    EXPECT_LT(m.peakKb, kPeakLimitKb);
  }
  // A revision 2 file of traces traces (50 IEEE samples each) whose extended samples per trace (bytes
  // 3269-3272) say samples.
  std::string writeExtendedCount(const std::string& name, int64_t traces, int64_t samples) {
    SeismicFixture f;
    f.format = 5;
    f.traces = traces;
    f.binaryFields = {{21, 2, 0}, {69, 4, static_cast<double>(samples)}, {301, 2, 0x0200}};
    const std::string path = dir.file(name);
    f.write(path);
    return path;
  }
  test::TempDir dir;
};

// A 14 KB file whose extended samples per trace (bytes 3269-3272) say 536 870 851.
TEST_F(AbsurdSizesTest, HalfABillionSamplesPerTraceInTheHeaderOnly) {
  const std::string path = writeExtendedCount("absurd.sgy", 24, 536870851);
  ASSERT_LT(std::filesystem::file_size(path), 15u * 1024);
  const char* why = "Samples per trace 536870851 (bytes 3269-3272)";
  expectBounded({"spectrum", path}, 3, why);
  expectBounded({"spectrum", path, "--trace", "1"}, 3, why);
  expectBounded({"save-as", path, dir.file("out.sgy"), "--format", "ieee"}, 3, why);
  expectBounded({"save-as", path, dir.file("out.su"), "--format", "su"}, 3, why);
  expectBounded({"info", path}, 3, why);
}

// A sparse file that really holds one trace of 300 million IEEE samples (1.2 GB).
TEST_F(AbsurdSizesTest, ATraceOfThreeHundredMillionSamples) {
  const std::string path = writeExtendedCount("huge-trace.sgy", 0, 300000000);
  if (!extendSparse(path, 3600 + 240 + int64_t{4} * 300000000))
    GTEST_SKIP() << "no sparse file of 1.2 GB here";
  const char* why = "Samples per trace 300000000";
  expectBounded({"spectrum", path, "--trace", "1"}, 3, why);
  expectBounded({"trace", path, "1"}, 3, why);
}

// 2^32 + 5 traces of one sample: about 1 TB, all holes but the headers and the first and last
// trace.
TEST_F(AbsurdSizesTest, FourBillionTraces) {
  constexpr int64_t kTraces = (int64_t{1} << 32) + 5;
  SeismicFixture f;
  f.format = 5;
  f.samples = 1;
  f.traces = 1;
  const std::string path = dir.file("many.sgy");
  f.write(path);
  std::vector<uint8_t> last = f.traceBytes(0);
  test::fixtureStore32(last.data() + 240, std::bit_cast<uint32_t>(-7.25f), true);
  if (!extendSparse(path, f.leadSize() + kTraces * f.recordSize(), last))
    GTEST_SKIP() << "no sparse file of 1 TB here";

  Measured m = runCli(dir, {"info", path, "--json"});
  ASSERT_EQ(m.status, 0) << m.err;
  EXPECT_EQ(nlohmann::json::parse(m.out).at("traces").get<int64_t>(), kTraces);
  EXPECT_LT(m.peakKb, kPeakLimitKb);

  m = runCli(dir, {"trace", path, std::to_string(kTraces)});
  ASSERT_EQ(m.status, 0) << m.err;
  EXPECT_NE(m.out.find("-7.25"), std::string::npos) << m.out;
  EXPECT_LT(m.peakKb, kPeakLimitKb);
}

}  // namespace
}  // namespace lumbra
