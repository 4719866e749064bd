// Every file opened through the opener owns its header catalogue: files of different kinds open
// side by side, each with its own custom headers, read their own fields, and opening another file
// leaves the catalogues of those open before as they were.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/cst_file.h"
#include "data/segy_file.h"
#include "data/seis_file_opener.h"
#include "expr/expr_eval.h"
#include "headers/seis_hdr_descr.h"
#include "output/trace_choice_text.h"
#include "support/fixture_writer.h"
#include "support/numbered_fixture.h"
#include "support/test_paths.h"
#include "util/error.h"

namespace lumbra {
namespace {

using test::FixtureLayout;

constexpr int64_t kTraces = 6;

// A file whose trace k holds base + k at byte 5 (4 bytes).
std::string writeFile(const test::TempDir& dir, FixtureLayout layout, double base, const std::string& name) {
  return test::writeNumberedFile(dir, layout, base, 5, kTraces, name);
}

std::vector<int> selected(SeisFile& file, const TraceChoiceText& choice) {
  SelectionResult result;
  std::string error;
  EXPECT_TRUE(choice.Select(file, result, error)) << error;
  return std::vector<int>(result.list.Data(), result.list.Data() + result.list.Count());
}

TEST(FileCatalogueTest, FilesOpenSideBySideReadTheirOwnCustomHeaders) {
  test::TempDir dir;
  OpenedSeisFile segy =
      openSeisFile(writeFile(dir, FixtureLayout::Segy, 1000, "a.sgy"), CatalogueUse::OfKind);
  ASSERT_GE(segy.result, 0);
  SeisFile& a = *segy.file;
  a.hdrDescr().addField(4, 5, "Reel trace", "REELA", "");

  OpenedSeisFile cst = openSeisFile(writeFile(dir, FixtureLayout::Cst, 2000, "b.cst"), CatalogueUse::OfKind);
  ASSERT_GE(cst.result, 0);
  SeisFile& b = *cst.file;
  b.hdrDescr().addField(4, 5, "Block trace", "REELB", "");
  b.hdrDescr().addField(0, 0, "Twice", "TWICEB", "REELB*2");

  // Opening the CST file gave it a catalogue of its own and left the SEG-Y file's alone.
  EXPECT_EQ(a.hdrDescr().catalogueName(), "SEG-Y");
  EXPECT_EQ(b.hdrDescr().catalogueName(), "CST");
  EXPECT_NE(&a.hdrDescr(), &b.hdrDescr());
  const int reelA = a.hdrDescr().findByName("REELA");
  const int reelB = b.hdrDescr().findByName("REELB");
  const int twiceB = b.hdrDescr().findByName("TWICEB");
  ASSERT_GE(reelA, 0);
  ASSERT_GE(reelB, 0);
  EXPECT_EQ(a.hdrDescr().findByName("REELB"), -1);
  EXPECT_EQ(b.hdrDescr().findByName("REELA"), -1);

  // Read in turn, each by its own catalogue.
  for (int64_t k = 0; k < kTraces; ++k) {
    EXPECT_EQ(a.headerValueFromFile(k, reelA), 1000 + k);
    EXPECT_EQ(b.headerValueFromFile(k, reelB), 2000 + k);
    EXPECT_EQ(b.headerValueFromFile(k, twiceB), 2 * (2000 + k));
    EXPECT_EQ(a.headerValue(k, reelA), 1000 + k);
  }

  // A third file opened after them has a new catalogue; the first two keep theirs.
  OpenedSeisFile third =
      openSeisFile(writeFile(dir, FixtureLayout::Segy, 3000, "c.sgy"), CatalogueUse::OfKind);
  ASSERT_GE(third.result, 0);
  EXPECT_TRUE(third.catalogueReplaced);
  EXPECT_EQ(third.file->hdrDescr().findByName("REELA"), -1);
  EXPECT_EQ(a.hdrDescr().findByName("REELA"), reelA);
  EXPECT_EQ(b.hdrDescr().findByName("TWICEB"), twiceB);
  EXPECT_EQ(a.headerValueFromFile(kTraces - 1, reelA), 1000 + kTraces - 1);
  EXPECT_EQ(b.headerValueFromFile(0, twiceB), 4000);

  // Names in choices and column lists are those of the file's catalogue, whatever was opened last.
  EXPECT_EQ(selected(a, TraceChoiceText::Parse(a.hdrDescr(), {}, "REELA", "1002:1004", {})),
            (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(selected(b, TraceChoiceText::Parse(b.hdrDescr(), {}, {}, {},
                                               "or(equal(REELB, 2004), equal(REELB, 2005))")),
            (std::vector<int>{4, 5}));
  EXPECT_EQ(selected(a, TraceChoiceText::Parse(a.hdrDescr(), {}, {}, {}, "equal(REELA, 1001)")),
            (std::vector<int>{1}));
  EXPECT_EQ(TraceChoiceText::ParseColumns(b.hdrDescr(), "REELB,TWICEB"), (std::vector<int>{reelB, twiceB}));
  EXPECT_THROW(TraceChoiceText::ParseColumns(a.hdrDescr(), "REELB"), Error);
  EXPECT_THROW(TraceChoiceText::Parse(third.file->hdrDescr(), {}, "REELA", "1:2", {}), Error);
}

// A file object made without the opener has the built-in catalogue of its kind, its own; an
// expression names the headers of the catalogue it is given, and none without one.
TEST(FileCatalogueTest, EveryFileObjectHasItsOwnCatalogueAndExpressionsNameOnlyTheirs) {
  SegyFile first;
  SegyFile second;
  CstFile cst;
  EXPECT_EQ(first.hdrDescr().catalogueName(), "SEG-Y");
  EXPECT_EQ(cst.hdrDescr().catalogueName(), "CST");
  EXPECT_NE(&first.hdrDescr(), &second.hdrDescr());
  first.hdrDescr().addField(4, 5, "Reel trace", "REEL", "");
  EXPECT_EQ(second.hdrDescr().findByName("REEL"), -1);
  EXPECT_EQ(SegyFile().hdrDescr().findByName("REEL"), -1);

  struct Case {
    HeaderNames* names;
    const char* text;
    std::string error;
  } cases[] = {
      {nullptr, "H(21,4) + N", ""},
      {nullptr, "CDP + 1", "Unknown name: CDP"},
      {&first.hdrDescr(), "REEL + CDP", ""},
      {&second.hdrDescr(), "REEL + CDP", "Unknown name: REEL"},
  };
  for (const Case& c : cases) {
    ExprEval e;
    e.setHeaderNames(c.names);
    e.setExp(c.text);
    EXPECT_EQ(e.getErr(), c.error) << c.text;
  }
}

}  // namespace
}  // namespace lumbra
