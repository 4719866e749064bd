// Header update by expressions, its journal and its undo.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "data/segy_file.h"
#include "headers/segy_hdr_descr.h"
#include "output/trace_header_update.h"
#include "output/trace_header_text.h"
#include "support/fixture_writer.h"
#include "support/test_paths.h"
#include "util/file_io.h"
#include "codec/byte_order.h"
#include "codec/header_field.h"

namespace lumbra {
namespace {

using test::linesOf;
using test::readText;

using test::FixtureField;
using test::SeismicFixture;

class UpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SeisHdrDescr& d = *catalogue_;
    d.addField(14, 181, "IEEE value", "FIEEE", "");
    d.addField(24, 185, "IBM value", "FIBM", "");
    fixture_.traces = 10;
    fixture_.samples = 6;
    fixture_.traceFields = [](int64_t k, std::vector<FixtureField>& h) {
      h.push_back({71, 2, -100.0 + k});
      h.push_back({181, 14, 0.1 * (k + 1)});
      h.push_back({185, 24, -0.3 * (k + 1)});
      h.push_back({189, 4, -1234567890.0 + k});
    };
    source_ = dir_.file("in.sgy");
    fixture_.write(source_);
    original_ = test::readFileBytes(source_);
    reopen();
  }

  void reopen() {
    file_ = std::make_unique<SegyFile>(catalogue_);
    ASSERT_GE(file_->open(source_), 0);
  }
  int field(const char* name) { return catalogue_->findByName(name); }
  double value(int64_t k, int type, int position) {
    uint8_t h[240];
    EXPECT_TRUE(file_->readTraceHeader(k, h));
    return readField(type, h, position, 240, file_->isBigEndian());
  }

  test::TempDir dir_;
  SeismicFixture fixture_;
  std::string source_;
  std::vector<uint8_t> original_;
  std::unique_ptr<SegyFile> file_;
  // The catalogue of the files the tests open, with two custom headers.
  std::shared_ptr<SeisHdrDescr> catalogue_ = std::make_shared<SegyHdrDescr>();
};

TEST_F(UpdateTest, UpdateThenUndoRestoresEveryByte) {
  TraceHeaderUpdate update(dir_.file("journal.txt"));
  std::vector<std::string> shown;
  update.setStatusText([&shown](const std::string& t) { shown.push_back(t); });
  const std::vector<int> headers = {field("CDP"), field("FIEEE"), field("FIBM"), field("SAC"),
                                    field("INLINE#")};
  const std::vector<std::string> expressions = {"H(21,4) * 3 - 7", "N / 3", "-N / 7", "N * 1000",
                                                "H(189,4) - 5"};
  auto r = update.Update(*file_, headers, expressions);
  EXPECT_EQ(r.status, OutputResult::Status::Finished);
  EXPECT_EQ(r.message, "Update has finished");
  EXPECT_EQ(update.JournalRecordCount(), 10);
  EXPECT_FALSE(update.running());

  // The new values are in the file.
  for (int64_t k = 0; k < 10; ++k) {
    EXPECT_EQ(value(k, 4, 21), (100 + k) * 3 - 7);
    EXPECT_EQ(value(k, 14, 181), float((k + 1) / 3.0));
    EXPECT_EQ(value(k, 2, 71), (k + 1) * 1000);
    EXPECT_EQ(value(k, 4, 189), -1234567890.0 + k - 5);
  }
  // The journal: the file it belongs to, the column block, then for every changed trace the old
  // values and the values stored.
  const auto lines = linesOf(readText(update.JournalPath()));
  ASSERT_EQ(lines.size(), 8u + 10u);
  struct stat st {};
  ASSERT_EQ(::stat(source_.c_str(), &st), 0);
  EXPECT_EQ(lines[0], "# journal of device " + std::to_string(st.st_dev) + " inode " +
                          std::to_string(st.st_ino) + " size " + std::to_string(st.st_size) + ": " +
                          file_->fullPath());
  EXPECT_EQ(lines[1], "P  0 F 0 Trace index in file");
  EXPECT_EQ(lines[2], "P 21 F 4   CDP ensemble  number ");
  EXPECT_EQ(lines[3], "P181 F14 IEEE value");
  EXPECT_EQ(lines[4], "P185 F24 IBM value");
  EXPECT_EQ(lines[5], "P 71 F 2   Scaler to all coordinates");
  EXPECT_EQ(lines[6], "P189 F 4 + Inline Number");
  EXPECT_EQ(lines[7], "+----------+----------+----------+----------+----------+----------");
  std::istringstream first(lines[8]);
  double number, cdp, ieee, ibm, sac, inl, newCdp, newIeee, newIbm, newSac, newInl;
  first >> number >> cdp >> ieee >> ibm >> sac >> inl >> newCdp >> newIeee >> newIbm >> newSac >> newInl;
  EXPECT_EQ(number, 1);
  EXPECT_EQ(cdp, 100);
  EXPECT_EQ(ieee, double(float(0.1)));  // read back as the very value the header held
  EXPECT_EQ(sac, -100);
  EXPECT_EQ(inl, -1234567890);
  // The values as stored: a single, an IBM single, integers.
  EXPECT_EQ(newCdp, 293);
  EXPECT_EQ(newIeee, double(float(1 / 3.0)));
  EXPECT_EQ(newIbm, value(0, 24, 185));
  EXPECT_EQ(newSac, 1000);
  EXPECT_EQ(newInl, -1234567895);
  EXPECT_EQ(lines[8].substr(0, 22), "          1        100");

  r = update.Undo(*file_);
  EXPECT_EQ(r.status, OutputResult::Status::Finished);
  EXPECT_EQ(r.message, "Undo has finished");
  EXPECT_EQ(update.JournalRecordCount(), 0);
  EXPECT_EQ(shown, (std::vector<std::string>{"Updating ...", "Undoing ..."}));
  file_->close();
  EXPECT_EQ(test::readFileBytes(source_), original_);
  // Only once: the journal keeps its column block alone.
  EXPECT_EQ(linesOf(readText(update.JournalPath())).size(), 8u);
  reopen();
  EXPECT_EQ(update.Undo(*file_).message, "Nothing to undo");
}

TEST_F(UpdateTest, PresentValuesWriteAndJournalNothing) {
  TraceHeaderUpdate update;
  const std::string journal = update.JournalPath();
  ASSERT_TRUE(std::filesystem::exists(journal));
  const auto r =
      update.Update(*file_, {field("CDP"), field("SAC")}, std::vector<std::string>{"H(21,4)", "N - 101"});
  EXPECT_EQ(r.message, "Update has finished");
  EXPECT_EQ(update.JournalRecordCount(), 0);
  EXPECT_EQ(linesOf(readText(journal)).size(), 5u);  // the file and the column block only
  EXPECT_EQ(update.Undo(*file_).message, "Nothing to undo");
  file_->close();
  EXPECT_EQ(test::readFileBytes(source_), original_);
}

// An update, a second one that reads what the first wrote, and the undo read the records in runs
// (two reads per pass over the file: its first trace alone, then the rest in one run; an update of
// a selection that fits in one batch reads each header once, its checking pass filling the batch
// that its writing pass changes; an undo makes a checking pass and a writing pass), and each sees
// the headers written before.
TEST_F(UpdateTest, RecordsAreReadInRunsAndWritesAreSeen) {
  TraceHeaderUpdate update(dir_.file("journal.txt"));
  ioDisarmFault();  // restarts the call counts
  ASSERT_TRUE(update.Update(*file_, {field("CDP")}, std::vector<std::string>{"N * 10"}).finished());
  TraceHeaderUpdate second(dir_.file("journal2.txt"));
  ASSERT_TRUE(second.Update(*file_, {field("FIEEE")}, std::vector<std::string>{"H(21,4) / 4"}).finished());
  EXPECT_EQ(ioCallCount(IoKind::Read), 4);
  for (int64_t k = 0; k < 10; ++k) {
    EXPECT_EQ(value(k, 4, 21), 10.0 * (k + 1)) << k;
    EXPECT_EQ(value(k, 14, 181), static_cast<double>(static_cast<float>(2.5 * (k + 1)))) << k;
  }
  // Reading a header through the file object counts: the zero above is no accident.
  EXPECT_GT(ioCallCount(IoKind::Read), 0);
  ioDisarmFault();
  ASSERT_TRUE(second.Undo(*file_).finished());
  ASSERT_TRUE(update.Undo(*file_).finished());
  EXPECT_EQ(ioCallCount(IoKind::Read), 8);
  file_->close();
  EXPECT_EQ(test::readFileBytes(source_), original_);
}

TEST_F(UpdateTest, CancelRevertsTheTracesChangedSoFar) {
  TraceHeaderUpdate update;
  int left = 4;
  const auto r =
      update.Update(*file_, {field("CDP"), field("FIEEE")}, std::vector<std::string>{"N", "N * 0.7"},
                    Progress{[&left](int) { return left-- > 0; }});
  EXPECT_EQ(r.status, OutputResult::Status::Aborted);
  EXPECT_EQ(r.message, "Update has been cancelled");
  EXPECT_EQ(update.JournalRecordCount(), 0);
  file_->close();
  EXPECT_EQ(test::readFileBytes(source_), original_);
}

TEST_F(UpdateTest, OnlyTheSelectedTracesChange) {
  intArray selection;
  for (const int k : {7, 2, 5}) selection.Add(k);
  file_->setSelection(selection);
  TraceHeaderUpdate update;
  ASSERT_TRUE(update.Update(*file_, {field("NSMP")}, std::vector<std::string>{"40000 + N"}).finished());
  EXPECT_EQ(update.JournalRecordCount(), 3);
  for (int64_t k = 0; k < 10; ++k) {
    const bool chosen = k == 7 || k == 2 || k == 5;
    EXPECT_EQ(value(k, 12, 115), chosen ? 40000 + k + 1 : 6) << k;  // unsigned 16-bit
  }
  const auto lines = linesOf(readText(update.JournalPath()));
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[2], "P115 F12 * Number of samples in this trace");
  EXPECT_EQ(lines[4], "          8          6      40008");
  EXPECT_EQ(lines[5], "          3          6      40003");
  EXPECT_EQ(lines[6], "          6          6      40006");
  ASSERT_TRUE(update.Undo(*file_).finished());
  file_->close();
  EXPECT_EQ(test::readFileBytes(source_), original_);
}

// A selection whose runs of records overlap fills the batch before its checking pass ends (here
// 5, then 6 with the run after it, 3, then 4 with its run, and no room left for 1): the update
// reads the headers again a batch at a time and changes every chosen trace all the same.
TEST_F(UpdateTest, ASelectionThatOverfillsOneBatchIsReadAgainInBatches) {
  intArray selection;
  for (const int k : {5, 6, 3, 4, 1, 2}) selection.Add(k);
  file_->setSelection(selection);
  TraceHeaderUpdate update;
  ioDisarmFault();  // restarts the call counts
  ASSERT_TRUE(update.Update(*file_, {field("NSMP")}, std::vector<std::string>{"40000 + N"}).finished());
  EXPECT_GT(ioCallCount(IoKind::Read), 6);  // more than one read per chosen trace: read twice
  EXPECT_EQ(update.JournalRecordCount(), 6);
  for (int64_t k = 0; k < 10; ++k) {
    const bool chosen = k >= 1 && k <= 6;
    EXPECT_EQ(value(k, 12, 115), chosen ? 40000 + k + 1 : 6) << k;
  }
  const auto lines = linesOf(readText(update.JournalPath()));
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[4], "          6          6      40006");
  EXPECT_EQ(lines[9], "          3          6      40003");
  ASSERT_TRUE(update.Undo(*file_).finished());
  file_->close();
  EXPECT_EQ(test::readFileBytes(source_), original_);
}

TEST_F(UpdateTest, JournalOfAnotherRunIsUndoneOnce) {
  const std::string journal = dir_.file("kept.txt");
  {
    TraceHeaderUpdate update(journal);
    ASSERT_TRUE(
        update.Update(*file_, {field("FIBM"), field("FIEEE")}, std::vector<std::string>{"N / 9", "1 / N"})
            .finished());
  }
  ASSERT_TRUE(std::filesystem::exists(journal));  // kept: it is not a temporary file
  reopen();
  TraceHeaderUpdate later(journal);
  EXPECT_EQ(later.LoadJournal(), 10);
  ASSERT_TRUE(later.Undo(*file_).finished());
  file_->close();
  EXPECT_EQ(test::readFileBytes(source_), original_);
  reopen();
  TraceHeaderUpdate third(journal);
  EXPECT_EQ(third.LoadJournal(), 0);
  EXPECT_EQ(third.Undo(*file_).message, "Nothing to undo");
}

TEST_F(UpdateTest, RefusalsLeaveTheFileAsItWas) {
  const std::vector<std::string> one = {"N"};
  {
    TraceHeaderUpdate update(dir_.file("missing/j.txt"));
    const auto r = update.Update(*file_, {field("CDP")}, one);
    EXPECT_EQ(r.status, OutputResult::Status::Refused);
    EXPECT_EQ(r.message, "Cannot create file: " + dir_.file("missing/j.txt"));
  }
  {
    TraceHeaderUpdate update(source_);  // the journal would overwrite the seismic file
    const auto r = update.Update(*file_, {field("CDP")}, one);
    EXPECT_EQ(r.status, OutputResult::Status::Refused);
    EXPECT_EQ(r.message, "Cannot write into the file that is open for reading: " + source_);
  }
  {
    TraceHeaderUpdate update("/dev/full");  // a device is never written
    const auto r = update.Update(*file_, {field("CDP")}, one);
    EXPECT_EQ(r.status, OutputResult::Status::Refused);
    EXPECT_EQ(r.message, "Cannot create file: /dev/full");
  }
  {
    TraceHeaderUpdate update(dir_.file("full.jnl"));  // a full disk
    ioArmFault(IoKind::Write, 1, IoFault::NoSpace);
    const auto r = update.Update(*file_, {field("CDP")}, one);
    ioDisarmFault();
    EXPECT_EQ(r.status, OutputResult::Status::Refused);
    EXPECT_EQ(r.message, "Cannot write the undo journal: " + dir_.file("full.jnl"));
  }
  EXPECT_EQ(test::readFileBytes(source_), original_);

  // A file opened for reading only (marked directly: a test run as root may write any file).
  struct ReadOnlySegy : SegyFile {
    void markReadOnly() { readOnly_ = true; }
  } readOnly;
  ASSERT_GE(readOnly.open(source_), 0);
  readOnly.markReadOnly();
  TraceHeaderUpdate update;
  auto r = update.Update(readOnly, {field("CDP")}, one);
  EXPECT_EQ(r.status, OutputResult::Status::Refused);
  EXPECT_EQ(r.message, "The file is read-only: " + readOnly.fullPath());
  EXPECT_EQ(update.JournalRecordCount(), 0);
  EXPECT_EQ(test::readFileBytes(source_), original_);
}

TEST_F(UpdateTest, TemporaryJournalIsRemovedWithTheObject) {
  std::string path;
  {
    TraceHeaderUpdate update;
    path = update.JournalPath();
    ASSERT_FALSE(path.empty());
    ASSERT_TRUE(update.Update(*file_, {field("CDP")}, std::vector<std::string>{"N"}).finished());
    EXPECT_TRUE(std::filesystem::exists(path));
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(JournalFieldTest, EveryValueReadsBackExactly) {
  EXPECT_EQ(TraceHeaderText::JournalField(5), "          5");
  EXPECT_EQ(TraceHeaderText::JournalField(-5), "         -5");
  EXPECT_EQ(TraceHeaderText::JournalField(-2147483648.0), " -2147483648");
  for (const double v : {double(0.1f), double(-123456.789f), 1e-30, 3.4028234663852886e38, 1.0 / 3}) {
    const std::string field = TraceHeaderText::JournalField(v);
    EXPECT_EQ(field[0], ' ') << field;
    EXPECT_EQ(std::stod(field), v) << field;
  }
}

// A file whose header writes fail from one trace on, as on a disk that fills up.
class FailingSegyFile : public SegyFile {
 public:
  int64_t failFrom = -1;
  bool writeTraceHeader(int64_t k, const uint8_t* header) override {
    if (failFrom >= 0 && k >= failFrom) {
      // Half the header reaches the file before the write fails.
      uint8_t half[240];
      if (!readTraceHeader(k, half)) return false;
      std::memcpy(half, header, 120);
      SegyFile::writeTraceHeader(k, half);
      return false;
    }
    return SegyFile::writeTraceHeader(k, header);
  }
  // Runs of headers fail in the same place: the headers before it are written, one at a time.
  bool writeHeaderRun(int64_t first, int64_t count, const uint8_t* headers) override {
    if (failFrom < 0 || first + count <= failFrom) return SegyFile::writeHeaderRun(first, count, headers);
    for (int64_t k = first; k < first + count; ++k)
      if (!writeTraceHeader(k, headers + (k - first) * 240)) return false;
    return true;
  }
};

TEST_F(UpdateTest, AFailedWriteNamesTheTraceAndUndoRestoresEveryByte) {
  auto failing = std::make_unique<FailingSegyFile>();
  ASSERT_GE(failing->open(source_), 0);
  failing->failFrom = 4;
  TraceHeaderUpdate update(dir_.file("journal.txt"));
  const std::vector<int> headers = {field("CDP"), field("INLINE#")};
  auto r = update.Update(*failing, headers, std::vector<std::string>{"N * 7", "-N"});
  EXPECT_EQ(r.status, OutputResult::Status::Failed);
  // The trace is named; the update puts back what it can at once, and since the same writes fail
  // again, the journal stays for a later undo and the message says so.
  EXPECT_EQ(r.message.rfind("Cannot write the trace header", 0), 0u) << r.message;
  EXPECT_NE(r.message.find(": " + source_ + ";"), std::string::npos) << r.message;
  EXPECT_NE(r.message.find("the old values could not all be restored"), std::string::npos) << r.message;
  EXPECT_GE(update.JournalRecordCount(), 5);
  failing->failFrom = -1;
  r = update.Undo(*failing);
  EXPECT_TRUE(r.finished()) << r.message;
  EXPECT_EQ(test::readFileBytes(source_), original_);
}

}  // namespace
}  // namespace lumbra

namespace lumbra {
namespace {

void writeJournal(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// The journal belongs to one file: an undo over another file, over one whose changed headers no
// longer hold what the update wrote, or from a journal out of its layout, is refused and leaves
// both the file and the journal as they were.
TEST_F(UpdateTest, UndoIsRefusedUnlessTheFileStillHoldsWhatTheUpdateWrote) {
  const std::string journal = dir_.file("journal.txt");
  {
    TraceHeaderUpdate update(journal);
    ASSERT_TRUE(update.Update(*file_, {field("CDP"), field("SAC")}, std::vector<std::string>{"N * 3", "N"})
                    .finished());
  }
  const auto updated = test::readFileBytes(source_);
  const std::string written = readText(journal);
  auto undo = [&](SeisFile& f) {
    TraceHeaderUpdate u(journal);
    EXPECT_EQ(u.LoadJournal(), 10);
    return u.Undo(f);
  };
  auto unchanged = [&](const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(readText(journal), written);
    EXPECT_EQ(test::readFileBytes(source_), updated);
  };

  // A copy of the file, byte for byte: another file all the same.
  const std::string copyPath = dir_.file("copy.sgy");
  std::filesystem::copy_file(source_, copyPath);
  SegyFile copy;
  ASSERT_GE(copy.open(copyPath), 0);
  OutputResult r = undo(copy);
  EXPECT_EQ(r.status, OutputResult::Status::Refused);
  EXPECT_EQ(r.message, "The journal " + journal + " belongs to another file (" + file_->fullPath() + "); " +
                           copy.fullPath() + " is not that file: nothing was changed");
  EXPECT_EQ(test::readFileBytes(copyPath), updated);
  unchanged("another file");

  // The file as it was, but one changed header changed again by someone else.
  {
    SegyFile again;
    ASSERT_GE(again.open(source_), 0);
    const int cdp = field("CDP");
    const double v = 5;
    ASSERT_EQ(again.updateHeaderFields(6, &cdp, &v, 1), kUpdateWritten);
    reopen();
  }
  const auto changed = test::readFileBytes(source_);
  r = undo(*file_);
  EXPECT_EQ(r.status, OutputResult::Status::Refused);
  EXPECT_EQ(r.message,
            "Trace 7: the header at bytes 21-24 holds 5, not the value the change wrote (21): the file has "
            "changed since; nothing was undone");
  EXPECT_EQ(readText(journal), written);
  EXPECT_EQ(test::readFileBytes(source_), changed);

  // Put back, the undo goes through; a journal from an earlier version (no file named) and one that
  // names a trace beyond the file are refused.
  {
    const int cdp = field("CDP");
    const double v = 21;
    ASSERT_EQ(file_->updateHeaderFields(6, &cdp, &v, 1), kUpdateWritten);
  }
  const std::string noIdentity = written.substr(written.find('\n') + 1);
  writeJournal(journal, noIdentity);
  r = undo(*file_);
  EXPECT_EQ(r.message, TraceHeaderUpdate::unboundMessage(journal));
  EXPECT_EQ(readText(journal), noIdentity);
  std::string beyond = written;
  beyond.replace(beyond.rfind('\n', beyond.size() - 2) + 1, 11, "         11");  // the last line's number
  writeJournal(journal, beyond);
  r = undo(*file_);
  EXPECT_EQ(r.message,
            "The journal names trace 11, which " + file_->fullPath() + " does not hold: nothing was changed");
  EXPECT_EQ(readText(journal), beyond);
  EXPECT_EQ(test::readFileBytes(source_), updated);

  // A marker of an unfinished change that names another file refuses the undo as well.
  writeJournal(journal, written);
  ASSERT_TRUE(TraceHeaderUpdate::MarkRunning(journal, copy));
  r = undo(*file_);
  EXPECT_EQ(r.status, OutputResult::Status::Refused);
  EXPECT_NE(r.message.find("belongs to another file"), std::string::npos) << r.message;
  ::unlink(TraceHeaderUpdate::runningMarker(journal).c_str());

  r = undo(*file_);
  EXPECT_TRUE(r.finished()) << r.message;
  file_->close();
  EXPECT_EQ(test::readFileBytes(source_), original_);
}

// Values that do not fit their field refuse the update before anything is written; soft errors
// (a division by zero gives 0) are counted per trace; a trace named twice is changed once.
TEST_F(UpdateTest, MisfitsSoftErrorsAndTracesNamedTwice) {
  struct Misfit {
    const char* field;
    const char* expression;
    std::string message;
  };
  const Misfit misfits[] = {
      {"CDP", "2147483648",
       "Trace 1: CDP = 2147483648 does not fit its field (Integer 4: -2147483648 to 2147483647); nothing was "
       "written"},
      {"SAC", "N * 10000",
       "Trace 4: SAC = 40000 does not fit its field (Integer 2: -32768 to 32767); nothing was written"},
      {"NSMP", "5 - N",
       "Trace 6: NSMP = -1 does not fit its field (Unsigned Integer 2: 0 to 65535); nothing was written"},
      {"FIEEE", "1000000000000 * 1000000000000 * 1000000000000 * 1000000000000",
       "Trace 1: FIEEE = 1e+48 does not fit its field (IEEE Float 4: -3.40282346639e+38 to "
       "3.40282346639e+38); nothing was written"},
  };
  for (const Misfit& m : misfits) {
    SCOPED_TRACE(m.expression);
    TraceHeaderUpdate update(dir_.file("journal.txt"));
    const auto r =
        update.Update(*file_, {field("CDP"), field(m.field)}, std::vector<std::string>{"N", m.expression});
    EXPECT_EQ(r.status, OutputResult::Status::Refused);
    EXPECT_EQ(r.message, m.message);
    EXPECT_EQ(update.JournalRecordCount(), 0);
    EXPECT_EQ(test::readFileBytes(source_), original_);
  }
  // Fractions are cut toward zero as the field stores them.
  TraceHeaderUpdate update;
  intArray selection;
  for (const int k : {4, 2, 4, 3}) selection.Add(k);
  file_->setSelection(selection);
  ASSERT_TRUE(
      update.Update(*file_, {field("CDP")}, std::vector<std::string>{"10 / (N - 4) - 0.5"}).finished());
  EXPECT_EQ(update.SoftErrorTraces(), 1);  // trace 4: 10 / 0 gives 0
  EXPECT_EQ(update.JournalRecordCount(), 3);
  EXPECT_EQ(value(4, 4, 21), 9);  // 9.5 cut
  EXPECT_EQ(value(2, 4, 21), -10);
  EXPECT_EQ(value(3, 4, 21), 0);
  ASSERT_TRUE(update.Undo(*file_).finished());
  file_->close();
  EXPECT_EQ(test::readFileBytes(source_), original_);
}

}  // namespace
}  // namespace lumbra
