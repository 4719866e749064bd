// A seismic file that another program truncates in the middle of a header pass: the export, the
// update and the import end with an error naming the trace, never with a bus fault, never write
// zeros for the lost headers, and never make the file longer again.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "codec/byte_order.h"
#include "data/segy_file.h"
#include "headers/segy_hdr_descr.h"
#include "output/trace_header_export.h"
#include "output/trace_header_import.h"
#include "output/trace_header_update.h"
#include "support/fixture_writer.h"
#include "support/test_paths.h"

namespace lumbra {
namespace {

// More traces than one run of header records reads (kRunBytes of 240-byte headers), so that the cut
// falls on records read after it.
constexpr int64_t kTraces = 12000;
constexpr int kSamples = 100;
constexpr int64_t kRecord = 240 + 4 * kSamples;

int64_t sizeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

class ShrinkingFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::SeismicFixture f;
    f.traces = kTraces;
    f.samples = kSamples;
    path_ = dir_.file("a.sgy");
    f.write(path_);
    ASSERT_GE(file_.open(path_), 0);
  }
  // A progress callback that cuts the file inside the header of trace 10001 when the pass is half
  // way through, as another program would.
  Progress cutAtHalf() {
    return Progress{[this](int percent) {
      if (percent >= 50 && !cut_) {
        cut_ = true;
        EXPECT_EQ(::truncate(path_.c_str(), cutSize()), 0);
      }
      return true;
    }};
  }
  static int64_t cutSize() { return 3600 + 10000 * kRecord + 100; }
  // An import of the text lines for traces first ... last (CDP = -k) that cuts the file once its
  // writing pass is `at` per cent through.
  ImportResult importCutWhileWriting(int64_t first, int64_t last, int at, const std::string& journal = {}) {
    const std::string text = dir_.file("import.txt");
    {
      std::ofstream out(text, std::ios::binary);
      out << "P  0 F 0 Trace index in file\nP 21 F 4 CDP\n+----------+----------\n";
      for (int64_t k = first; k <= last; ++k) out << k << " " << -k << "\n";
    }
    ImportParams p;
    p.path = text;
    p.journalPath = journal;
    bool writing = false;
    p.status = [&writing](const std::string& s) { writing = s == "Updating ..."; };
    return TraceHeaderImport::Import(file_, p, Progress{[&](int percent) {
                                       if (writing && percent >= at && !cut_) {
                                         cut_ = true;
                                         EXPECT_EQ(::truncate(path_.c_str(), cutSize()), 0);
                                       }
                                       return true;
                                     }});
  }

  test::TempDir dir_;
  std::string path_;
  SegyFile file_;
  bool cut_ = false;
};

TEST_F(ShrinkingFileTest, ExportEndsWithAnErrorAndKeepsNoFile) {
  ExportParams p;
  p.path = dir_.file("out.txt");
  p.columns = {file_.hdrDescr().findByName("CDP")};
  const auto r = TraceHeaderExport::Export(file_, p, cutAtHalf());
  ASSERT_TRUE(cut_);
  EXPECT_EQ(r.status, OutputResult::Status::Failed);
  EXPECT_EQ(r.message,
            "The file has become shorter than when it was opened: trace 10001 is no longer in it: " +
                file_.fullPath());
  EXPECT_FALSE(std::filesystem::exists(p.path));
  EXPECT_EQ(sizeOf(path_), cutSize());
}

TEST_F(ShrinkingFileTest, UpdateEndsWithAnErrorAndNeverGrowsTheFile) {
  TraceHeaderUpdate update(dir_.file("journal.txt"));
  const auto r =
      update.Update(file_, {file_.hdrDescr().findByName("CDP")}, std::vector<std::string>{"-N"}, cutAtHalf());
  ASSERT_TRUE(cut_);
  EXPECT_EQ(r.status, OutputResult::Status::Failed);
  // The checking pass reads every header before anything is written: the cut is met there.
  EXPECT_EQ(r.message.rfind("The file has become shorter than when it was opened: trace 10001", 0), 0u)
      << r.message;
  EXPECT_EQ(sizeOf(path_), cutSize());
}

TEST_F(ShrinkingFileTest, AWritePastTheNewEndIsRefused) {
  // The file object read its headers before the cut; a write of a header that the file no longer
  // holds would make it longer again.
  // The cut comes while an operation holds the write lock.
  uint8_t h[240];
  ASSERT_TRUE(file_.readTraceHeader(11000, h));
  ASSERT_TRUE(file_.lockForWriting());
  ASSERT_EQ(::truncate(path_.c_str(), cutSize()), 0);
  EXPECT_FALSE(file_.writeTraceHeader(11000, h));
  EXPECT_FALSE(file_.writeTraceHeader(10000, h));  // the cut runs through this header
  EXPECT_EQ(sizeOf(path_), cutSize());
  std::vector<uint8_t> run(2 * 240);
  EXPECT_FALSE(file_.writeHeaderRun(9999, 2, run.data()));
  EXPECT_EQ(sizeOf(path_), cutSize());
  file_.unlockForWriting();
  // Afterwards the file is known to have changed: nothing is written until it is opened again.
  EXPECT_TRUE(file_.changedOnDisk());
  EXPECT_FALSE(file_.lockForWriting());
  EXPECT_EQ(file_.writeLockMessage(), file_.changedOnDiskMessage());
  EXPECT_FALSE(file_.writeTraceHeader(5, h));
}

TEST_F(ShrinkingFileTest, ImportEndsWithAnError) {
  const auto r = importCutWhileWriting(1, kTraces, 50);
  ASSERT_TRUE(cut_);
  EXPECT_EQ(r.status, OutputResult::Status::Failed);
  EXPECT_NE(r.message.find("trace 10001"), std::string::npos) << r.message;
  EXPECT_EQ(sizeOf(path_), cutSize());
}

// The cut comes after the batch's headers were read, before they are written: the batch is neither
// journalled nor written, and the error names the first trace the file lost.
TEST_F(ShrinkingFileTest, ACutAfterABatchWasReadWritesNothingOfIt) {
  const std::vector<uint8_t> before = test::readFileBytes(path_);
  const auto r = importCutWhileWriting(9990, 10010, 90, dir_.file("journal.txt"));
  ASSERT_TRUE(cut_);
  EXPECT_EQ(r.status, OutputResult::Status::Failed);
  EXPECT_NE(r.message.find("trace 10001 is no longer in it"), std::string::npos) << r.message;
  EXPECT_EQ(sizeOf(path_), cutSize());
  // The traces before the cut keep their headers.
  const std::vector<uint8_t> after = test::readFileBytes(path_);
  EXPECT_TRUE(std::equal(after.begin(), after.end(), before.begin()));
}

}  // namespace
}  // namespace lumbra
