// The one opener of seismic files: the kind it decides, the catalogue it installs, the reuse of a
// CST file object and the messages of files that cannot be opened.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "data/cst_file.h"
#include "data/segy_file.h"
#include "data/seis_file_opener.h"
#include "headers/seis_hdr_descr.h"
#include "support/fixture_writer.h"
#include "support/test_paths.h"
#include "codec/byte_order.h"

namespace lumbra {
namespace {

using test::FixtureLayout;
using test::SeismicFixture;

class SeisFileOpenerTest : public ::testing::Test {
 protected:
  std::string write(FixtureLayout layout, const std::string& name) {
    SeismicFixture f;
    f.layout = layout;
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
    EXPECT_EQ(currentHdrDescr().catalogueName(), c.catalogue);
    EXPECT_EQ(opened.file->typeName(), c.kind == SeisFileKind::Cst ? "CST" : "SEG-Y");
    EXPECT_GT(opened.file->traceCount(), 0);
  }
}

TEST_F(SeisFileOpenerTest, KeepLeavesTheCatalogueAlone) {
  const std::string cst = write(FixtureLayout::Cst, "a.cst");
  openSeisFile(write(FixtureLayout::Segy, "a.sgy"), CatalogueUse::OfKind);
  OpenedSeisFile opened = openSeisFile(cst, CatalogueUse::Keep);
  EXPECT_EQ(opened.kind, SeisFileKind::Cst);
  EXPECT_FALSE(opened.catalogueReplaced);
  EXPECT_EQ(currentHdrDescr().catalogueName(), "SEG-Y");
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
  const SeisHdrDescr* catalogue = &currentHdrDescr();

  OpenedSeisFile second = openSeisFile(cst2, CatalogueUse::OfKindAndCustom, first.file.get());
  EXPECT_EQ(second.file, nullptr);
  EXPECT_FALSE(second.catalogueReplaced);
  EXPECT_EQ(&currentHdrDescr(), catalogue);
  EXPECT_EQ(second.kind, SeisFileKind::Cst);
  EXPECT_EQ(first.file->fullPath(), cst2);

  OpenedSeisFile third = openSeisFile(segy, CatalogueUse::OfKindAndCustom, first.file.get());
  ASSERT_NE(third.file, nullptr);
  EXPECT_TRUE(third.catalogueReplaced);
  EXPECT_EQ(third.kind, SeisFileKind::Segy);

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
  std::ofstream(shortFile) << "too short";
  opened = openSeisFile(shortFile, CatalogueUse::OfKind);
  EXPECT_EQ(opened.result, kOpenTooShort);
  EXPECT_EQ(opened.message, "Invalid file (too short): " + shortFile);
}

}  // namespace
}  // namespace lumbra
