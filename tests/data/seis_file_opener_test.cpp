// The one opener of seismic files: the kind it decides, the catalogue it installs, the reuse of a
// CST file object and the messages of files that cannot be opened.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "data/cst_file.h"
#include "data/segy_file.h"
#include "data/seis_file_opener.h"
#include "headers/seis_hdr_descr.h"
#include "support/fixture_writer.h"
#include "support/memory_source.h"
#include "support/test_paths.h"
#include "codec/byte_order.h"

namespace lumbra {
namespace {

using test::FixtureLayout;
using test::SeismicFixture;

// Writes small seismic files, opens them through `openSeisFile` and checks the kind, result code,
// message, catalogue and samples that come back. Two ways in are covered, a path on the disk and a
// byte source held in memory, and both must agree on the same bytes. The tests also pin down who
// holds the file object: a null `file` in the result means that the object passed in was reopened,
// so the caller goes on using its own pointer. Failed openings are told by the result code
// together with a message that ends in the path or name given.
class SeisFileOpenerTest : public ::testing::Test {
 protected:
  std::string write(FixtureLayout layout, const std::string& name) {
    SeismicFixture f;
    f.layout = layout;
    // Only CST gets explicit values here; the SEG-Y and SU layouts keep the defaults of
    // `SeismicFixture`.
    if (layout == FixtureLayout::Cst) {
      f.format = 1;
      f.traces = 4;
      f.samples = 250;
      f.intervalUs = 2000;
    }
    const std::string path = dir.file(name);
    f.write(path);
    return path;
  }

  // As a fixture member it outlives the opened files, which are locals of the test bodies and so
  // are destroyed first.
  test::TempDir dir;
};

TEST_F(SeisFileOpenerTest, DecidesTheKindAndInstallsItsCatalogue) {
  struct Case {
    FixtureLayout layout;
    SeisFileKind kind;
    const char* catalogue;
  } cases[] = {
      {FixtureLayout::Segy, SeisFileKind::Segy, "SEG-Y"},
      {FixtureLayout::Su, SeisFileKind::Su, "SEG-Y"},
      {FixtureLayout::Cst, SeisFileKind::Cst, "CST"},
  };
  for (const Case& c : cases) {
    const std::string path = write(c.layout, std::string("f") + seisFileKindName(c.kind));
    SCOPED_TRACE(path);
    OpenedSeisFile opened = openSeisFile(path, CatalogueUse::OfKind);
    ASSERT_NE(opened.file, nullptr);
    EXPECT_EQ(opened.kind, c.kind);
    EXPECT_GE(opened.result, 0);
    EXPECT_TRUE(opened.message.empty());
    // SU shares the SEG-Y catalogue and type name, so `kind` is the only one of these checks that
    // tells the two apart.
    EXPECT_EQ(opened.file->hdrDescr().catalogueName(), c.catalogue);
    EXPECT_EQ(opened.file->typeName(), c.kind == SeisFileKind::Cst ? "CST" : "SEG-Y");
    EXPECT_GT(opened.file->traceCount(), 0);
  }
}

// A CST file after a CST file reopens the same object under the same catalogue; a SEG-Y file
// always gets a new object and a new catalogue.
TEST_F(SeisFileOpenerTest, ReusesTheCstObjectOnlyAfterACstFile) {
  const std::string cst1 = write(FixtureLayout::Cst, "a.cst");
  const std::string cst2 = write(FixtureLayout::Cst, "b.cst");
  const std::string segy = write(FixtureLayout::Segy, "c.sgy");

  OpenedSeisFile first = openSeisFile(cst1, CatalogueUse::OfKindAndCustom);
  ASSERT_NE(first.file, nullptr);
  EXPECT_TRUE(first.catalogueReplaced);
  // The address is kept, not just the name, so that the later checks can tell the same catalogue
  // object from an equal new one.
  const SeisHdrDescr* catalogue = &first.file->hdrDescr();
  EXPECT_EQ(catalogue->catalogueName(), "CST");

  OpenedSeisFile second = openSeisFile(cst2, CatalogueUse::OfKindAndCustom, first.file.get());
  // Null because `first.file` itself was reopened; it still owns the object, which must therefore
  // stay alive after the second call.
  EXPECT_EQ(second.file, nullptr);
  EXPECT_FALSE(second.catalogueReplaced);
  EXPECT_EQ(&first.file->hdrDescr(), catalogue);
  EXPECT_EQ(second.kind, SeisFileKind::Cst);
  // Both CST files are written with the same settings, so the path is what shows that the object
  // moved on to the second one.
  EXPECT_EQ(first.file->fullPath(), cst2);

  // The CST object is offered again, but the file is SEG-Y: a new object comes back and the
  // offered one is left with its catalogue.
  OpenedSeisFile third = openSeisFile(segy, CatalogueUse::OfKindAndCustom, first.file.get());
  ASSERT_NE(third.file, nullptr);
  EXPECT_TRUE(third.catalogueReplaced);
  EXPECT_EQ(third.kind, SeisFileKind::Segy);
  EXPECT_EQ(third.file->hdrDescr().catalogueName(), "SEG-Y");
  EXPECT_EQ(&first.file->hdrDescr(), catalogue);  // the CST file keeps its own

  // The object offered now is the SEG-Y one, so even a CST file needs a new object and catalogue;
  // `first.file` is still there but takes no part.
  OpenedSeisFile fourth = openSeisFile(cst1, CatalogueUse::OfKindAndCustom, third.file.get());
  EXPECT_NE(fourth.file, nullptr);
  EXPECT_TRUE(fourth.catalogueReplaced);
}

TEST_F(SeisFileOpenerTest, FilesThatCannotBeOpenedSaySo) {
  const std::string missing = dir.file("missing.sgy");
  OpenedSeisFile opened = openSeisFile(missing, CatalogueUse::OfKind);
  EXPECT_EQ(opened.result, kOpenCannotOpen);
  EXPECT_EQ(opened.kind, SeisFileKind::None);
  EXPECT_EQ(opened.message, "Cannot open file: " + missing);

  const std::string shortFile = dir.file("short.sgy");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is opened below. It holds 9 bytes.
  std::ofstream(shortFile) << "too short";
  opened = openSeisFile(shortFile, CatalogueUse::OfKind);
  EXPECT_EQ(opened.result, kOpenTooShort);
  EXPECT_EQ(opened.message, "Invalid file (too short): " + shortFile);
}

// The same bytes held in memory and on the disk are told apart the same way and read the same:
// every reader reads through the source (the memory name names no file).
TEST_F(SeisFileOpenerTest, OpensBytesInMemoryAsTheSameBytesOnTheDisk) {
  struct Case {
    const char* name;
    FixtureLayout layout;
    bool bigEndian;
    int format;
    SeisFileKind kind;
  } cases[] = {
      {"segy-be", FixtureLayout::Segy, true, 1, SeisFileKind::Segy},
      {"segy-le", FixtureLayout::Segy, false, 5, SeisFileKind::Segy},
      {"framed-be", FixtureLayout::CggStage, true, 3, SeisFileKind::Segy},
      {"framed-le", FixtureLayout::CggStage, false, 1, SeisFileKind::Segy},
      {"su-be", FixtureLayout::Su, true, 5, SeisFileKind::Su},
      {"su-le", FixtureLayout::Su, false, 5, SeisFileKind::Su},
      {"cst", FixtureLayout::Cst, false, 1, SeisFileKind::Cst},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SeismicFixture f;
    f.layout = c.layout;
    f.bigEndian = c.bigEndian;
    f.format = c.format;
    f.traces = 7;
    // CST keeps the 250 samples at 2000 us that `write` also uses; the other layouts take 60
    // samples at 4000 us.
    f.samples = c.layout == FixtureLayout::Cst ? 250 : 60;
    f.intervalUs = c.layout == FixtureLayout::Cst ? 2000 : 4000;
    // Gives each trace its own header value at byte 21, 1000 for trace 0 up to 1006 for trace 6,
    // so a header read from the wrong trace fails the comparison below.
    f.traceFields = [](int64_t k, std::vector<test::FixtureField>& h) { h.push_back({21, 4, 1000.0 + k}); };
    const std::string path = dir.file(c.name);
    f.write(path);

    test::MemorySource probe(f.bytes());
    EXPECT_EQ(isCstFile(probe), isCstFile(path));
    EXPECT_EQ(isSegyCandidate(probe), isSegyCandidate(path));
    EXPECT_EQ(isSuCandidate(probe), isSuCandidate(path));
    // With the next two lines this requires that exactly one of the three probes accepts each
    // case, framed files counting as SEG-Y.
    EXPECT_EQ(isCstFile(probe), c.kind == SeisFileKind::Cst);
    EXPECT_EQ(isSuCandidate(probe), c.kind == SeisFileKind::Su);
    EXPECT_EQ(isSegyCandidate(probe), c.kind == SeisFileKind::Segy);

    OpenedSeisFile disk = openSeisFile(path, CatalogueUse::OfKind);
    const std::string name = std::string("memory:") + c.name;
    // The opener takes ownership of its source, so it gets a second one built from the same bytes
    // rather than `probe`.
    OpenedSeisFile memory =
        openSeisFile(std::make_unique<test::MemorySource>(f.bytes()), name, CatalogueUse::OfKind);
    ASSERT_NE(disk.file, nullptr);
    ASSERT_NE(memory.file, nullptr);
    EXPECT_EQ(memory.kind, c.kind);
    EXPECT_EQ(disk.kind, c.kind);
    EXPECT_EQ(memory.message, disk.message);
    // The memory source cannot write: the file is read-only, every other result bit the same.
    EXPECT_EQ(disk.result, memory.result | kOpenWritable);
    EXPECT_TRUE(memory.file->isReadOnly());
    EXPECT_EQ(memory.file->fullPath(), name);

    SeisFile& a = *disk.file;
    SeisFile& b = *memory.file;
    // Fatal on a mismatch, because the loop below indexes traces up to `f.traces`.
    ASSERT_EQ(b.traceCount(), f.traces);
    EXPECT_EQ(b.sampleCount(), a.sampleCount());
    EXPECT_EQ(b.sampleInterval(), a.sampleInterval());
    EXPECT_EQ(b.formatCode(), a.formatCode());
    EXPECT_EQ(b.isBigEndian(), a.isBigEndian());
    // For CST the two openings need only agree with each other on the byte order; the value in the
    // case table is not checked.
    if (c.kind != SeisFileKind::Cst) {
      EXPECT_EQ(b.isBigEndian(), c.bigEndian);
    }
    EXPECT_EQ(b.isCggStage(), c.layout == FixtureLayout::CggStage);
    EXPECT_EQ(std::memcmp(b.textHeader(), a.textHeader(), SeisFile::kTextHeaderSize), 0);
    EXPECT_EQ(std::memcmp(b.binaryHeader(), a.binaryHeader(), SeisFile::kBinaryHeaderSize), 0);
    for (int64_t k = 0; k < f.traces; ++k) {
      const float* sa = a.traceSamples(k);
      const float* sb = b.traceSamples(k);
      ASSERT_NE(sb, nullptr);
      // Comparing with the fixture's stored values catches an error that both openings share,
      // which comparing them with each other would miss.
      for (int i = 0; i < f.samples; ++i)
        ASSERT_EQ(sb[i], static_cast<float>(f.stored(k, i))) << k << " " << i;
      // Stricter than comparing floats: 0 and -0 are equal as values but differ as bytes.
      EXPECT_EQ(std::memcmp(sa, sb, sizeof(float) * f.samples), 0);
      EXPECT_EQ(std::memcmp(a.traceHeader(k), b.traceHeader(k), b.headerRecordSize()), 0);
    }
  }
}

TEST_F(SeisFileOpenerTest, SourcesThatCannotBeOpenedSaySo) {
  // The empty pointer is typed so that the call picks the overload that takes a source.
  OpenedSeisFile none = openSeisFile(std::unique_ptr<ByteSource>(), "memory:none", CatalogueUse::OfKind);
  EXPECT_EQ(none.result, kOpenCannotOpen);
  EXPECT_EQ(none.message, "Cannot open file: memory:none");

  SeismicFixture f;
  std::vector<uint8_t> bytes = f.bytes();
  // A SEG-Y text header alone takes 3200 bytes, so the cut falls inside it.
  bytes.resize(3000);  // not even a binary header
  OpenedSeisFile cut =
      openSeisFile(std::make_unique<test::MemorySource>(bytes), "memory:cut", CatalogueUse::OfKind);
  EXPECT_EQ(cut.result, kOpenTooShort);
  EXPECT_EQ(cut.message, "Invalid file (too short): memory:cut");
  // A source that is too short still yields a file object, but one that is not open.
  EXPECT_FALSE(cut.file->isOpen());
}

}  // namespace
}  // namespace lumbra
