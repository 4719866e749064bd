// Writing headers back into the open file, updating single trace header fields in place, and the
// values of catalogue fields for a trace.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "data/cst_file.h"
#include "data/segy_file.h"
#include "expr/expr_eval.h"
#include "headers/cst_hdr_descr.h"
#include "headers/segy_hdr_descr.h"
#include "support/fixture_writer.h"
#include "support/test_paths.h"
#include "codec/byte_order.h"

namespace lumbra {
namespace {

using test::FixtureField;
using test::FixtureLayout;
using test::SeismicFixture;

// A file object that counts header reads and header writes, and can lose its write access in two
// ways: by its read-only flag alone (the handle could still write, so a missing check shows), or by
// its handle (the flag still says writable, so every write really fails).
// Reads and locks through the source it wraps; every write fails with EBADF.
class LostWrites : public ByteSource {
 public:
  // Takes over the wrapped source, which lives as long as this object.
  explicit LostWrites(std::unique_ptr<ByteSource> inner) : inner_(std::move(inner)) {}
  int64_t size() override { return inner_->size(); }
  int64_t readAt(void* dst, size_t n, int64_t offset) override { return inner_->readAt(dst, n, offset); }
  // Claims to be writable so that callers go on to writeAt and meet the failure there, not in an
  // earlier check.
  bool writable() const override { return true; }
  bool writeAt(const void*, size_t, int64_t) override {
    errno = EBADF;
    return false;
  }
  // Locking still succeeds, so a failure seen by a test comes from the write and not from the
  // lock.
  bool tryLockForWriting() override { return inner_->tryLockForWriting(); }
  void unlockForWriting() override { inner_->unlockForWriting(); }

 private:
  std::unique_ptr<ByteSource> inner_;
};

template <typename Base>
class Probe : public Base {
 public:
  // Counts before forwarding, so failed reads count too. Being virtual, it also sees calls that
  // the base class makes through the virtual function.
  bool readTraceHeader(int64_t k, uint8_t* buffer, bool reverse = false) override {
    ++headerReads;
    return Base::readTraceHeader(k, buffer, reverse);
  }
  bool writeTraceHeader(int64_t k, const uint8_t* header) override {
    ++headerWrites;
    return Base::writeTraceHeader(k, header);
  }
  // Sets the flag alone and keeps the source as it is.
  void markReadOnly() { this->readOnly_ = true; }
  // From now on every write fails as it would on a descriptor open for reading only, while the
  // object still takes the file for writable.
  bool loseWriteAccess() {
    // There is no source to wrap before a file is open, so call this after open and check the
    // result.
    if (!this->source_) return false;
    // The old source is moved into the wrapper, which then takes its place. Reads therefore go on
    // through the same handle.
    this->source_ = std::make_unique<LostWrites>(std::move(this->source_));
    return true;
  }

  // Open may read headers as well, so a test that cares about the count sets it to zero just
  // before the calls it examines.
  int headerReads = 0;
  int headerWrites = 0;
};

using SegyProbe = Probe<SegyFile>;
using CstProbe = Probe<CstFile>;

// The three layouts other than Cst are all served by SegyFile.
std::unique_ptr<SeisFile> makeFile(FixtureLayout layout) {
  if (layout == FixtureLayout::Cst) return std::make_unique<CstProbe>();
  return std::make_unique<SegyProbe>();
}

// The file as it should be after storing fields into trace k's header.
std::vector<uint8_t> withFields(std::vector<uint8_t> bytes, const SeismicFixture& f, int64_t k,
                                const std::vector<FixtureField>& fields) {
  // CST records are little-endian whatever the fixture's bigEndian flag says, so the flag counts
  // only for the other layouts.
  const bool bigEndian = f.layout != FixtureLayout::Cst && f.bigEndian;
  for (const FixtureField& field : fields)
    test::fixturePutField(bytes.data() + f.traceOffset(k), field, bigEndian);
  // Works on a copy of the bytes, so calls can be nested to build up several changes from one
  // starting image.
  return bytes;
}

class HeaderWriteTest : public ::testing::Test {
 protected:
  std::string write(const SeismicFixture& f, const std::string& name = "f.sgy") {
    const std::string path = dir.file(name);
    f.write(path);
    return path;
  }

  test::TempDir dir;
};

// ----- in-place update, per layout ------------------------------------------------------------

struct LayoutCase {
  // Becomes part of the test's name, where GoogleTest accepts only letters, digits and
  // underscores.
  const char* name;
  FixtureLayout layout;
  bool bigEndian;
  int format;
  int int4Field;  // a catalogue field of type 4 (signed 32-bit) ...
  // Byte positions count from 1: position 1 is the first byte of the record.
  int int4Position;
  int int2Field;  // ... and one of type 2 (signed 16-bit)
  int int2Position;
};

// The CST row has its own field numbers and positions because its catalogue differs. Its 32-bit
// field is index 2 at byte 13, its 16-bit field index 1 at byte 5.
const LayoutCase kLayouts[] = {
    {"SegyBigEndian", FixtureLayout::Segy, true, 1, 1, 1, 8, 29},
    {"SegyLittleEndian", FixtureLayout::Segy, false, 5, 1, 1, 8, 29},
    {"Framed", FixtureLayout::CggStage, true, 3, 1, 1, 8, 29},
    {"Su", FixtureLayout::Su, false, 5, 1, 1, 8, 29},
    {"Cst", FixtureLayout::Cst, false, 1, 2, 13, 1, 5},
};

class HeaderUpdateLayoutTest : public HeaderWriteTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(HeaderUpdateLayoutTest, UpdateChangesOnlyTheFieldsOfThatTrace) {
  const LayoutCase& c = GetParam();
  SeismicFixture f;
  f.layout = c.layout;
  f.bigEndian = c.bigEndian;
  f.format = c.format;
  f.traces = 7;
  f.samples = 30;
  f.intervalUs = 2000;
  const std::string path = write(f);
  auto file = makeFile(c.layout);
  ASSERT_GE(file->open(path), 0);
  ASSERT_FALSE(file->isReadOnly());
  ASSERT_EQ(file->traceCount(), 7);
  const auto before = test::readFileBytes(path);

  // Read every header first, so that the file object has read ahead over the changed bytes.
  for (int64_t k = 0; k < 7; ++k) ASSERT_GT(file->headerValueFromFile(k, c.int4Field), 0);
  const double old = file->headerValue(3, c.int4Field);  // cached before the change
  ASSERT_GT(old, 0);

  // 32768 does not fit a signed 16-bit field: the whole update is refused, nothing written.
  const int fields[] = {c.int4Field, c.int2Field};
  // 777777 would fit its field. It stands first so that a version writing entry by entry would
  // leave it in the file.
  const double tooLarge[] = {777777, 32768};
  EXPECT_EQ(file->updateHeaderFields(3, fields, tooLarge, 2), kUpdateMisfit);
  EXPECT_EQ(test::readFileBytes(path), before);
  // -32768 is the lowest signed 16-bit value, so this pair just passes the check that 32768
  // failed.
  const double values[] = {777777, -32768};
  EXPECT_EQ(file->updateHeaderFields(3, fields, values, 2), kUpdateWritten);
  // Comparing the whole file also catches stray changes in other traces, in the samples and in the
  // file's length.
  EXPECT_EQ(test::readFileBytes(path),
            withFields(before, f, 3, {{c.int4Position, 4, 777777}, {c.int2Position, 2, -32768}}));
  // Must come from the new bytes on disk, although the earlier loop may have left the old ones in
  // a read-ahead buffer.
  EXPECT_EQ(file->headerValueFromFile(3, c.int4Field), 777777);
  EXPECT_EQ(file->headerValueFromFile(3, c.int2Field), -32768);

  // The cache keeps the old header until it is reset.
  EXPECT_EQ(file->headerValue(3, c.int4Field), old);
  file->resetCache();
  EXPECT_EQ(file->headerValue(3, c.int4Field), 777777);

  // Raw positions and types address the same bytes; the last trace may be named by -1.
  const int positions[] = {c.int4Position, c.int2Position};
  // Type 12 is the unsigned 16-bit type, so 65535 fits, while type 2 at the same position ends at
  // 32767.
  const int types[] = {4, 12};
  const double raw[] = {-5, 65535};
  // With 7 traces, -1 stands for index 6. The expected image also keeps the earlier change to
  // trace 3.
  EXPECT_EQ(file->updateHeaderRaw(-1, positions, types, raw, 2), kUpdateWritten);
  EXPECT_EQ(test::readFileBytes(path),
            withFields(withFields(before, f, 3, {{c.int4Position, 4, 777777}, {c.int2Position, 2, -32768}}),
                       f, 6, {{c.int4Position, 4, -5}, {c.int2Position, 12, 65535}}));
  EXPECT_EQ(file->headerValueFromFile(6, c.int2Field), -1);  // 0xFFFF read as signed
}

TEST_P(HeaderUpdateLayoutTest, WriteTraceHeaderReplacesExactlyOneRecord) {
  const LayoutCase& c = GetParam();
  SeismicFixture f;
  f.layout = c.layout;
  f.bigEndian = c.bigEndian;
  f.format = c.format;
  f.traces = 5;
  f.samples = 20;
  const std::string path = write(f);
  auto file = makeFile(c.layout);
  ASSERT_GE(file->open(path), 0);
  const auto before = test::readFileBytes(path);

  const int size = f.headerSize();
  ASSERT_EQ(file->headerRecordSize(), size);
  // If the write ran past the record, the 16 surplus 0xA5 bytes would land in the trace's samples
  // and show up in the comparison.
  std::vector<uint8_t> header(static_cast<size_t>(size) + 16, 0xA5);  // more than one record
  ASSERT_TRUE(file->writeTraceHeader(2, header.data()));
  auto expected = before;
  std::memset(expected.data() + f.traceOffset(2), 0xA5, static_cast<size_t>(size));
  EXPECT_EQ(test::readFileBytes(path), expected);

  // Outside the file nothing is written and the size stays.
  EXPECT_FALSE(file->writeTraceHeader(5, header.data()));
  // Here -1 is refused and does not name the last trace as it does in the update calls, so a whole
  // record is not replaced through a negative index.
  EXPECT_FALSE(file->writeTraceHeader(-1, header.data()));
  EXPECT_EQ(test::readFileBytes(path), expected);
}

INSTANTIATE_TEST_SUITE_P(Layouts, HeaderUpdateLayoutTest, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

// ----- update results ---------------------------------------------------------------------------

TEST_F(HeaderWriteTest, EqualValuesComputedFieldsAndMisfitsWriteNothing) {
  SeismicFixture f;
  f.traces = 4;
  const std::string path = write(f);
  const auto catalogue = std::make_shared<SegyHdrDescr>();
  SeisHdrDescr& descr = *catalogue;
  // Type 0 at position 0 with an expression makes a field that is calculated and has no bytes of
  // its own, so there is nowhere to store a value.
  descr.addField(0, 0, "computed", "COMP", "H(1,4) * 2");
  const int computed = descr.fieldCount() - 1;
  SegyProbe file;
  file.setHdrDescr(catalogue);
  ASSERT_EQ(file.open(path), kOpenWritable);
  const auto before = test::readFileBytes(path);

  struct Case {
    const char* what;
    std::vector<int> fields;
    std::vector<double> values;
  };
  const Case cases[] = {
      {"the stored value", {1, 6}, {3, 102}},  // trace 3: sequence number 3, CDP 102
      {"the trace-number field", {0}, {99}},
      {"an expression field", {computed}, {99}},
      {"field indexes outside the catalogue", {-1, descr.fieldCount()}, {5, 5}},
      {"no entries", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    file.headerWrites = 0;
    // The index counts from 0, so 2 is the third trace, whose sequence number is 3 and whose CDP
    // is 102.
    EXPECT_EQ(file.updateHeaderFields(2, c.fields.data(), c.values.data(), static_cast<int>(c.fields.size())),
              kUpdateUnchanged);
    EXPECT_EQ(file.headerWrites, 0);
  }
  // The third entry names the same bytes as the first but has type 0. If it were not skipped, 55
  // would replace the stored 3.
  const int positions[] = {1, 21, 1};
  const int types[] = {4, 4, 0};
  const double values[] = {3, 102, 55};  // the type-0 entry is skipped
  EXPECT_EQ(file.updateHeaderRaw(2, positions, types, values, 3), kUpdateUnchanged);
  EXPECT_EQ(file.headerWrites, 0);
  EXPECT_EQ(test::readFileBytes(path), before);

  // Values that do not fit their field refuse the whole change, even beside one that does.
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  struct Misfit {
    int type;
    double value;
  };
  // The integer cases lie just outside their ranges or far beyond: 2147483648 is one above the
  // 32-bit maximum, 128 one above the signed byte maximum, and -1 is below zero for an unsigned
  // type. NaN and infinity have no integer form at all.
  for (const Misfit m : {Misfit{4, 2147483648.0}, Misfit{4, nan}, Misfit{4, -inf}, Misfit{2, 70000},
                         Misfit{12, -1}, Misfit{1, 128}, Misfit{14, 1e39}, Misfit{24, 1e76}}) {
    SCOPED_TRACE(m.value);
    // The entry at byte 21 is valid and would change the CDP to 555. It must stay unwritten
    // because its neighbour at byte 181 does not fit.
    const int at[] = {21, 181};
    const int type[] = {4, m.type};
    const double v[] = {555, m.value};
    EXPECT_EQ(file.updateHeaderRaw(2, at, type, v, 2), kUpdateMisfit);
    const int cdp = 6;
    // Field 6 is a 4-byte integer, so only the type 4 values are tried on it. For the others the
    // count is 0, and an empty update reports unchanged.
    EXPECT_EQ(file.updateHeaderFields(2, &cdp, &m.value, m.type == 4 ? 1 : 0),
              m.type == 4 ? kUpdateMisfit : kUpdateUnchanged);
  }
  EXPECT_EQ(file.headerWrites, 0);
  EXPECT_EQ(test::readFileBytes(path), before);
}

TEST_F(HeaderWriteTest, ReadOnlyFileIsNeitherReadNorWritten) {
  SeismicFixture f;
  f.traces = 4;
  f.text = "C 1 ORIGINAL TEXT";
  const std::string path = write(f);
  SegyProbe file;
  ASSERT_EQ(file.open(path), kOpenWritable);
  file.markReadOnly();  // the handle could still write: only the checks keep the file unchanged
  // Drops the reads made during open, so the later check sees only those of the update calls.
  file.headerReads = 0;
  const auto before = test::readFileBytes(path);

  const int fields[] = {1};
  const int positions[] = {1};
  const int types[] = {4};
  const double values[] = {12345};
  EXPECT_EQ(file.updateHeaderFields(1, fields, values, 1), kUpdateReadOnly);
  EXPECT_EQ(file.updateHeaderRaw(1, positions, types, values, 1), kUpdateReadOnly);
  // Zero reads show that the read-only check comes before the header is fetched for comparison.
  EXPECT_EQ(file.headerReads, 0);

  std::vector<uint8_t> header(240, 0x11);
  // A trace header write reports the refusal as false, whereas the text and binary header writes
  // below return true on the same read-only file.
  EXPECT_FALSE(file.writeTraceHeader(1, header.data()));
  std::memcpy(file.textHeader(), "C 1 CHANGED", 11);
  file.binaryHeader()[0] = 0x7F;
  EXPECT_TRUE(file.writeTextHeader());  // nothing to write to a read-only file
  EXPECT_TRUE(file.writeBinaryHeader());
  EXPECT_EQ(test::readFileBytes(path), before);
}

TEST_F(HeaderWriteTest, FileOpenedForReadingOnlyRefusesUpdates) {
  SeismicFixture f;
  f.traces = 3;
  const std::string path = write(f);
  ::chmod(path.c_str(), 0444);
  // Changing the mode does not stop a privileged user, so whether writing is really barred is
  // found out by trying to open the file for it.
  const int probe = ::open(path.c_str(), O_RDWR);
  if (probe >= 0) {
    ::close(probe);
    GTEST_SKIP() << "running with privileges that ignore file modes";
  }
  SegyFile file;
  // The result 0 is a successful open without the writable flag, not a failure; failures and
  // recovery are negative.
  ASSERT_EQ(file.open(path), 0);
  const int fields[] = {1};
  const double values[] = {12345};
  EXPECT_EQ(file.updateHeaderFields(0, fields, values, 1), kUpdateReadOnly);
  std::vector<uint8_t> header(240, 0);
  EXPECT_FALSE(file.writeTraceHeader(0, header.data()));
}

TEST_F(HeaderWriteTest, FailedWritesAreReported) {
  SeismicFixture f;
  f.traces = 4;
  const std::string path = write(f);
  SegyProbe file;
  ASSERT_EQ(file.open(path), kOpenWritable);
  // Must follow open, since only then is there a source to replace. The read-only flag stays
  // unset, so the calls below get as far as writing.
  ASSERT_TRUE(file.loseWriteAccess());
  const auto before = test::readFileBytes(path);

  const int fields[] = {1};
  const int positions[] = {21};
  const int types[] = {4};
  const double values[] = {12345};
  EXPECT_EQ(file.updateHeaderFields(1, fields, values, 1), kUpdateWriteFailed);
  EXPECT_EQ(file.updateHeaderRaw(1, positions, types, values, 1), kUpdateWriteFailed);
  // Nothing to change is still no failure.
  const double same[] = {2};
  EXPECT_EQ(file.updateHeaderFields(1, fields, same, 1), kUpdateUnchanged);

  std::vector<uint8_t> header(240, 0x11);
  EXPECT_FALSE(file.writeTraceHeader(1, header.data()));
  // False here, in contrast to a file flagged read-only: a write was due and did not succeed.
  EXPECT_FALSE(file.writeTextHeader());
  EXPECT_FALSE(file.writeBinaryHeader());
  EXPECT_EQ(test::readFileBytes(path), before);
}

TEST_F(HeaderWriteTest, TracesThatCannotBeReadGiveReadFailure) {
  SeismicFixture f;
  f.traces = 4;
  // With 240 bytes to a header, a check against the file size alone would let index 4 read these
  // bytes as a header and then write into them.
  f.tail.assign(300, 0x33);  // more than a header's worth of bytes after the last trace
  const std::string path = write(f);
  SegyFile file;
  ASSERT_EQ(file.open(path), kOpenWritable);
  ASSERT_EQ(file.traceCount(), 4);
  const auto before = test::readFileBytes(path);
  const int fields[] = {1};
  const double values[] = {9};
  // Index 4 is the first one past the end, and 1000 lies beyond the file's bytes as well. Both
  // give a read failure and not a misfit or an unchanged result.
  EXPECT_EQ(file.updateHeaderFields(4, fields, values, 1), kUpdateReadFailed);
  EXPECT_EQ(file.updateHeaderFields(1000, fields, values, 1), kUpdateReadFailed);
  EXPECT_EQ(test::readFileBytes(path), before);

  SegyFile closed;
  // An object that was never opened reports a read failure and not a read-only file.
  EXPECT_EQ(closed.updateHeaderFields(0, fields, values, 1), kUpdateReadFailed);
  EXPECT_EQ(closed.headerValueFromFile(0, 1), 0.0);
  std::vector<uint8_t> header(240, 0);
  EXPECT_FALSE(closed.writeTraceHeader(0, header.data()));
  EXPECT_TRUE(closed.writeTextHeader());
}

// ----- fields that do not lie inside the record -----------------------------------------------

TEST_F(HeaderWriteTest, FieldsOutsideTheRecordReadZeroAndAreNeverWritten) {
  SeismicFixture f;
  f.traces = 3;
  // A 4-byte field at 237 covers bytes 237 to 240, the last word of the 240-byte header.
  f.traceFields = [](int64_t, std::vector<FixtureField>& h) { h.push_back({237, 4, 4242}); };
  const std::string path = write(f);
  const auto catalogue = std::make_shared<SegyHdrDescr>();
  SeisHdrDescr& descr = *catalogue;
  const int first = descr.fieldCount();
  // Starts inside the record, but its four bytes are 238 to 241, one too many. Checking the start
  // position alone would let it through.
  descr.addField(4, 238, "crosses the end", "X1", "");
  descr.addField(1, 241, "beyond the end", "X2", "");
  descr.addField(4, 0, "before the start", "X3", "");
  descr.addField(2, -7, "far before", "X4", "");
  descr.addField(7, 10, "unknown type", "X5", "");
  descr.addField(-3, 10, "negative type", "X6", "");
  // Adding the field size to this position overflows a 32-bit int, so a bounds check written as
  // such a sum could wrap round and accept it.
  descr.addField(4, 2147483647, "largest position", "X7", "");
  descr.addField(4, 237, "last word", "LAST", "");
  const int last = descr.fieldCount() - 1;
  SegyProbe file;
  file.setHdrDescr(catalogue);
  ASSERT_EQ(file.open(path), kOpenWritable);
  const auto before = test::readFileBytes(path);

  std::vector<int> fields;
  std::vector<double> values;
  // The loop stops before the last added field, which is the one valid entry and is checked on its
  // own.
  for (int i = first; i < last; ++i) {
    SCOPED_TRACE(descr.fieldName(i));
    EXPECT_EQ(file.headerValueFromFile(1, i), 0.0);
    EXPECT_EQ(file.headerValue(1, i), 0.0);
    fields.push_back(i);
    values.push_back(1234);
  }
  EXPECT_EQ(file.headerValueFromFile(1, last), 4242);
  // Entries outside the record are passed over like computed fields. They do not count as misfits,
  // so they would not refuse a change beside them.
  EXPECT_EQ(file.updateHeaderFields(1, fields.data(), values.data(), static_cast<int>(fields.size())),
            kUpdateUnchanged);
  EXPECT_EQ(file.headerWrites, 0);

  const int positions[] = {238, 241, 0, -7, 10, 2147483647};
  const int types[] = {4, 1, 4, 2, 7, 4};
  const double raw[] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(file.updateHeaderRaw(1, positions, types, raw, 6), kUpdateUnchanged);
  EXPECT_EQ(file.headerWrites, 0);
  EXPECT_EQ(test::readFileBytes(path), before);

  // The last word of the record is still reachable.
  const double value[] = {-1};
  // The stored 4242 becomes -1, which proves that the bounds check does not cut off the final
  // word.
  EXPECT_EQ(file.updateHeaderFields(1, &last, value, 1), kUpdateWritten);
  EXPECT_EQ(test::readFileBytes(path), withFields(before, f, 1, {{237, 4, -1}}));
}

TEST_F(HeaderWriteTest, CatalogueOfLongerRecordsReadsNothingBeyondTheHeader) {
  // A CST catalogue (256-byte records) over a SEG-Y file (240-byte records).
  SeismicFixture f;
  f.traces = 3;
  f.traceFields = [](int64_t, std::vector<FixtureField>& h) { h.push_back({237, 4, 99}); };
  const std::string path = write(f);
  const auto catalogue = std::make_shared<CstHdrDescr>();
  SeisHdrDescr& descr = *catalogue;
  int beyond = -1;
  int lastInside = -1;
  // Looks the fields up by position, so the test does not depend on their order in the catalogue.
  // The assertions below make sure that both were found.
  for (int i = 0; i < descr.fieldCount(); ++i) {
    if (descr.position(i) == 249) beyond = i;
    if (descr.position(i) == 237) lastInside = i;
  }
  ASSERT_GE(beyond, 0);
  ASSERT_GE(lastInside, 0);
  // Needs bytes 240 to 243, of which only the first exists in a SEG-Y header.
  descr.addField(0, 0, "word past the record", "P", "H(240,4)");
  const int expression = descr.fieldCount() - 1;

  SegyProbe file;
  file.setHdrDescr(catalogue);
  ASSERT_EQ(file.open(path), kOpenWritable);
  // Exactly one record on the heap: a read past it is caught by the address checks.
  const auto record = std::make_unique<uint8_t[]>(240);
  ASSERT_TRUE(file.readTraceHeader(1, record.get()));
  // Byte 249 would be valid in a 256-byte record. The limit must therefore come from the open
  // file's record size and not from the catalogue.
  EXPECT_EQ(file.headerValueOf(1, beyond, record.get()), 0.0);
  EXPECT_EQ(file.headerValueOf(1, lastInside, record.get()), 99);
  EXPECT_EQ(file.headerValueOf(1, expression, record.get()), 0.0);
  // The zero from the expression is accompanied by an error text, which tells it apart from a
  // calculated zero.
  EXPECT_FALSE(descr.expression(expression).getErr().empty());

  const auto before = test::readFileBytes(path);
  const double values[] = {5};
  EXPECT_EQ(file.updateHeaderFields(1, &beyond, values, 1), kUpdateUnchanged);
  EXPECT_EQ(test::readFileBytes(path), before);
}

// ----- header values --------------------------------------------------------------------------

TEST_F(HeaderWriteTest, HeaderValuesFollowTheSelection) {
  SeismicFixture f;
  f.traces = 12;
  const std::string path = write(f);
  const auto catalogue = std::make_shared<SegyHdrDescr>();
  SeisHdrDescr& descr = *catalogue;
  // Joins a stored value and the trace number in one result, so a mix-up of either index shows:
  // CDP 102 and trace 3 give 102003.
  descr.addField(0, 0, "cdp plus trace", "CN", "H(21,4) * 1000 + N");
  const int computed = descr.fieldCount() - 1;
  SegyFile file;
  file.setHdrDescr(catalogue);
  ASSERT_EQ(file.open(path), kOpenWritable);
  intArray selection;
  for (const int k : {5, 2, 9}) selection.Add(k);
  // From here on headerValue and evalCached take display indexes: 0, 1 and 2 stand for file
  // indexes 5, 2 and 9.
  file.setSelection(selection);

  // Display index 1 shows file index 2: trace number 3, CDP 102.
  EXPECT_EQ(file.headerValue(1, 0), 3);
  EXPECT_EQ(file.headerValue(1, 1), 3);
  EXPECT_EQ(file.headerValue(1, 6), 102);
  EXPECT_EQ(file.headerValue(1, computed), 102003);
  // Display index 2 is file index 9, with CDP 109 and trace number 10, hence 109 * 1000 + 10.
  EXPECT_EQ(file.headerValue(2, computed), 109010);
  EXPECT_EQ(file.headerValue(3, 1), 0.0);  // beyond the selection
  for (const int bad : {-1, descr.fieldCount()}) {
    EXPECT_EQ(file.headerValue(1, bad), 0.0);
    EXPECT_EQ(file.headerValueFromFile(1, bad), 0.0);
    EXPECT_EQ(file.headerValueOf(1, bad, file.firstTraceHeader()), 0.0);
  }

  // From the file and from a given header the index is a file index.
  EXPECT_EQ(file.headerValueFromFile(1, computed), 101002);
  EXPECT_EQ(file.headerValueFromFile(1, 0), 2);
  EXPECT_EQ(file.headerValueFromFile(-1, 0), 12);  // the last trace
  EXPECT_EQ(file.headerValueFromFile(12, 0), 0.0);
  // The trace number follows from the index argument alone, so 6 gives 7 even though the header
  // passed in belongs to the first trace.
  EXPECT_EQ(file.headerValueOf(6, 0, file.firstTraceHeader()), 7);
  // Stored fields come from the given header and not from trace 6, so this is the first trace's
  // CDP of 100.
  EXPECT_EQ(file.headerValueOf(6, 6, file.firstTraceHeader()), 100);
  EXPECT_EQ(file.headerValueOf(6, 6, nullptr), 0.0);

  ExprEval expr;
  expr.setExp("H(1,4) * 100 + N * 10 + L");
  // Display index 2 is trace 10. The final 12 shows that L is the number of traces in the file,
  // not the 3 selected ones.
  EXPECT_EQ(file.evalCached(2, expr), 10 * 100 + 10 * 10 + 12);
  EXPECT_EQ(file.evalFromFile(4, expr), 5 * 100 + 5 * 10 + 12);
  EXPECT_EQ(file.evalFromFile(12, expr), 0.0);
  EXPECT_EQ(file.evalCached(3, expr), 0.0);
  // An index out of range gives 0 without leaving an error in the expression, since the expression
  // itself is not at fault.
  EXPECT_TRUE(expr.getErr().empty());
}

TEST_F(HeaderWriteTest, CstValuesUseTheWholeRecord) {
  SeismicFixture f;
  f.layout = FixtureLayout::Cst;
  f.traces = 4;
  f.samples = 100;
  f.intervalUs = 2000;
  // Bytes 253 to 256 are the last word of a CST record, beyond the 240 bytes of a SEG-Y header.
  // Each trace gets its own value, 50 plus its index.
  f.traceFields = [](int64_t k, std::vector<FixtureField>& h) { h.push_back({253, 4, 50.0 + k}); };
  const std::string path = write(f, "f.cst");
  const auto catalogue = std::make_shared<CstHdrDescr>();
  SeisHdrDescr& descr = *catalogue;
  descr.addField(4, 253, "last word", "W", "");
  const int last = descr.fieldCount() - 1;
  CstFile file;
  file.setHdrDescr(catalogue);
  // The result of open is a sum of flags. For CST the little-endian flag is added to the writable
  // one.
  ASSERT_EQ(file.open(path), kOpenWritable + kOpenLittleEndian);
  EXPECT_EQ(file.headerValue(2, 1), 1);      // shot point 1 + k / 10
  EXPECT_EQ(file.headerValue(2, 2), 102);    // CDP
  EXPECT_EQ(file.headerValue(2, last), 52);  // bytes 253-256
  EXPECT_EQ(file.headerValueFromFile(3, last), 53);

  const double values[] = {-8};
  EXPECT_EQ(file.updateHeaderFields(1, &last, values, 1), kUpdateWritten);
  EXPECT_EQ(file.headerValueFromFile(1, last), -8);
  // CST files have no text or binary header to write.
  const auto before = test::readFileBytes(path);
  file.textHeader()[0] = 'X';
  file.binaryHeader()[0] = 0x7F;
  // Having nothing to write counts as success, so callers need not ask for the format first.
  EXPECT_TRUE(file.writeTextHeader());
  EXPECT_TRUE(file.writeBinaryHeader());
  EXPECT_EQ(test::readFileBytes(path), before);
}

// ----- text and binary header -----------------------------------------------------------------

struct TextCase {
  const char* name;
  FixtureLayout layout;
  bool ebcdic;
  // Offsets from the start of the file, counting from 0, unlike the field positions.
  int64_t textAt;
  int64_t binaryAt;
};

class TextHeaderWriteTest : public HeaderWriteTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(TextHeaderWriteTest, HeadersGoBackWhereTheyCameFromInTheirEncoding) {
  const TextCase& c = GetParam();
  SeismicFixture f;
  f.layout = c.layout;
  f.ebcdic = c.ebcdic;
  f.text = "C 1 CLIENT ORIGINAL";
  f.traces = 3;
  const std::string path = write(f);
  const auto before = test::readFileBytes(path);
  {
    SegyFile file;
    ASSERT_GE(file.open(path), 0);
    ASSERT_EQ(file.isEbcdic(), c.ebcdic);
    std::string text(3200, ' ');
    // Cycles through the 95 printable ASCII characters from 0x20 to 0x7E, so each of them goes
    // through the conversion many times in 3200 bytes.
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(0x20 + i % 95);
    std::memcpy(file.textHeader(), text.data(), text.size());
    ASSERT_TRUE(file.writeTextHeader());

    auto expected = before;
    for (size_t i = 0; i < text.size(); ++i) {
      const auto ch = static_cast<uint8_t>(text[i]);
      // The encoding found when the file was opened decides how the text is stored, so an EBCDIC
      // file stays EBCDIC.
      expected[static_cast<size_t>(c.textAt) + i] = c.ebcdic ? test::fixtureAsciiToEbcdic(ch) : ch;
    }
    EXPECT_EQ(test::readFileBytes(path), expected);
    // The header in memory stays ASCII.
    EXPECT_EQ(0, std::memcmp(file.textHeader(), text.data(), text.size()));

    writeInt16At(file.binaryHeader(), 13, 4321, file.isBigEndian());  // auxiliary traces per ensemble
    ASSERT_TRUE(file.writeBinaryHeader());
    // 4321 is 0x10E1. Position 13 is offset 12, where a big-endian file has the high byte 0x10 and
    // a little-endian one the low byte 0xE1.
    expected[static_cast<size_t>(c.binaryAt) + 12] = f.bigEndian ? 0x10 : 0xE1;
    expected[static_cast<size_t>(c.binaryAt) + 13] = f.bigEndian ? 0xE1 : 0x10;
    EXPECT_EQ(test::readFileBytes(path), expected);
  }
  // The first object has gone out of scope, so what is read now can only come from the file.
  SegyFile again;
  ASSERT_GE(again.open(path), 0);
  EXPECT_EQ(again.isEbcdic(), c.ebcdic);
  for (int i = 0; i < 3200; ++i) ASSERT_EQ(again.textHeader()[i], 0x20 + i % 95) << i;
  EXPECT_EQ(readInt16At(again.binaryHeader(), 13, again.isBigEndian()), 4321);
}

INSTANTIATE_TEST_SUITE_P(Layouts, TextHeaderWriteTest,
                         ::testing::Values(TextCase{"Ebcdic", FixtureLayout::Segy, true, 0, 3200},
                                           TextCase{"Ascii", FixtureLayout::Segy, false, 0, 3200},
                                           TextCase{"FramedEbcdic", FixtureLayout::CggStage, true, 4, 3212}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HeaderWriteTest, SuFileHasNoTextOrBinaryHeaderToWrite) {
  SeismicFixture f;
  f.layout = FixtureLayout::Su;
  f.format = 5;
  f.bigEndian = false;
  f.traces = 20;  // more than 3600 bytes, so that a misplaced write would land inside the file
  const std::string path = write(f, "f.su");
  SegyFile file;
  // Confirms that the file is taken for SU and is writable, so the missing write below is due to
  // the format and not to access rights.
  ASSERT_EQ(file.open(path), kOpenWritable + kOpenLittleEndian + kOpenSu);
  const auto before = test::readFileBytes(path);
  // Changes both headers in memory, so a write that did happen would alter the file and be caught
  // by the comparison.
  std::memset(file.textHeader(), 'Z', 3200);
  file.binaryHeader()[0] = 0x7F;
  EXPECT_TRUE(file.writeTextHeader());
  EXPECT_TRUE(file.writeBinaryHeader());
  EXPECT_EQ(test::readFileBytes(path), before);
}

}  // namespace
}  // namespace lumbra
