// Two files of different kinds shown at once, each with custom headers of its own: the seismic
// view's label rows, the trace-headers list and the trace header panel of each name and read the
// headers by the catalogue of the file they show, and opening a third file changes none of them.

#include <gtest/gtest.h>

#include <QListWidget>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "data/seis_file.h"
#include "data/seis_file_opener.h"
#include "headers/seis_hdr_descr.h"
#include "panels/t_hdr_list.h"
#include "panels/t_trc_header.h"
#include "plot/display_state.h"
#include "support/numbered_fixture.h"
#include "support/qt_app.h"
#include "support/test_paths.h"
#include "util/message_services.h"
#include "view/t_seis_win_tmp.h"

namespace lumbra {
namespace {

using test::FixtureLayout;

constexpr int kTraces = 6;

// One file in its own view, header list and trace header panel, as a window shows it.
struct Shown {
  explicit Shown(MessageServices* messages) : view(messages), list(messages) {}

  void show(OpenedSeisFile opened, const std::string& path, const std::vector<HeaderLabel>& labels) {
    ASSERT_GE(opened.result, 0) << path;
    view.ShowOpenedFile(path, std::move(opened.file), opened.result, &labels);
    THdrList::Hooks hooks;
    hooks.file = [this] { return view.File(); };
    hooks.catalogue = [this] { return view.File()->sharedHdrDescr(); };
    list.SetHooks(hooks);
    list.FillHeaderLists();
    list.resize(900, 400);
    list.show();  // a hidden list refreshes when it is shown
    HeaderPanelContext context;
    context.file = [this] { return view.File(); };
    context.catalogue = [this] { return &view.File()->hdrDescr(); };
    context.currentTrace = [] { return 2; };
    panel.SetContext(context);
  }
  // Everything shown is built again from the file, as after any change.
  void rebuild() {
    view.LayoutAxes();
    list.FillHeaderLists();
    list.Refresh();
    panel.Rebuild();
  }
  SeisHdrDescr& catalogue() { return view.File()->hdrDescr(); }
  // The panel's row of the field described so: its value.
  QString panelValue(const QString& description) const {
    QTableWidget* grid = panel.Grid();
    for (int r = 0; r < grid->rowCount(); ++r)
      if (grid->item(r, 1) && grid->item(r, 1)->text() == description) return grid->item(r, 0)->text();
    return QStringLiteral("(none)");
  }

  TSeisWinTmp view;
  THdrList list;
  TTrcHeader panel;
};

class FileCataloguesInWindowsTest : public ::testing::Test, public test::WithQtApp {
 protected:
  void SetUp() override {
    const char* old = std::getenv("LUMBRA_SETTINGS");
    oldSettings_ = old ? old : "";
    setenv("LUMBRA_SETTINGS", dir.file("settings.json").c_str(), 1);
  }
  void TearDown() override { setenv("LUMBRA_SETTINGS", oldSettings_.c_str(), 1); }

  // A file whose trace k holds base + k at byte 181 (4 bytes).
  std::string write(FixtureLayout layout, double base, const std::string& name) {
    return test::writeNumberedFile(dir, layout, base, 181, kTraces, name);
  }

  test::TempDir dir;
  RecordingMessageServices messages;
  std::string oldSettings_;
};

TEST_F(FileCataloguesInWindowsTest, EachWindowNamesAndReadsTheHeadersOfItsOwnFile) {
  const std::string segyPath = write(FixtureLayout::Segy, 1000, "a.sgy");
  const std::string cstPath = write(FixtureLayout::Cst, 2000, "b.cst");
  OpenedSeisFile segy = openSeisFile(segyPath, CatalogueUse::OfKind);
  OpenedSeisFile cst = openSeisFile(cstPath, CatalogueUse::OfKind);
  ASSERT_NE(segy.file, nullptr);
  ASSERT_NE(cst.file, nullptr);
  // The same byte under another name in each file; the CST file also computes a header from its own.
  segy.file->hdrDescr().addField(4, 181, "Reel A", "REELA", "");
  cst.file->hdrDescr().addField(4, 181, "Reel B", "REELB", "");
  cst.file->hdrDescr().addField(0, 0, "Twice B", "TWICEB", "REELB * 2");
  const int reelA = segy.file->hdrDescr().findByName("REELA");
  const int reelB = cst.file->hdrDescr().findByName("REELB");
  const int twiceB = cst.file->hdrDescr().findByName("TWICEB");
  ASSERT_GT(reelA, 0);
  ASSERT_GT(twiceB, 0);

  Shown a(&messages), b(&messages);
  a.show(std::move(segy), segyPath, {{reelA, 0, 0}});
  b.show(std::move(cst), cstPath, {{twiceB, 0, 0}, {reelB, 0, 0}});
  a.list.SetCheckedHeaders({reelA});
  b.list.SetCheckedHeaders({reelB, twiceB});

  auto expectOwnHeaders = [&](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(a.catalogue().catalogueName(), "SEG-Y");
    EXPECT_EQ(b.catalogue().catalogueName(), "CST");
    EXPECT_EQ(a.catalogue().findByName("REELB"), -1);
    EXPECT_EQ(b.catalogue().findByName("REELA"), -1);
    // The label rows: values read by each file's own fields and expression.
    ASSERT_EQ(a.view.HdrsAxis().RowCount(), 1);
    ASSERT_EQ(b.view.HdrsAxis().RowCount(), 2);
    EXPECT_TRUE(b.view.HdrsAxis().Row(0).hasExpression);
    for (int64_t j = 0; j < kTraces; ++j) {
      EXPECT_EQ(a.view.HdrsAxis().HeaderValue(j, 0), 1000 + j);
      EXPECT_EQ(b.view.HdrsAxis().HeaderValue(j, 0), 2 * (2000 + j));
      EXPECT_EQ(b.view.HdrsAxis().HeaderValue(j, 1), 2000 + j);
    }
    // The header lists: columns titled by each file's names, cells read by its fields.
    EXPECT_EQ(a.list.ListModel()->ColumnTitle(1), "REELA");
    EXPECT_EQ(b.list.ListModel()->ColumnTitle(1), "REELB");
    EXPECT_EQ(b.list.ListModel()->ColumnTitle(2), "TWICEB");
    EXPECT_EQ(a.list.CkList()->count(), a.catalogue().fieldCount() - 1);
    EXPECT_EQ(b.list.CkList()->count(), b.catalogue().fieldCount() - 1);
    EXPECT_EQ(a.list.ListModel()->CellText(3, 1), "1003");
    EXPECT_EQ(b.list.ListModel()->CellText(3, 2), "4006");
    // The trace header panels (trace 2).
    EXPECT_EQ(a.panelValue("Reel A"), "1001");
    EXPECT_EQ(b.panelValue("Reel B"), "2001");
    EXPECT_EQ(b.panelValue("Twice B"), "4002");
    EXPECT_EQ(a.panelValue("Reel B"), "(none)");
  };
  a.rebuild();
  b.rebuild();
  expectOwnHeaders("shown side by side");

  // A third file opened after them gets a catalogue of its own; the two windows keep theirs.
  OpenedSeisFile third = openSeisFile(write(FixtureLayout::Segy, 3000, "c.sgy"), CatalogueUse::OfKind);
  ASSERT_GE(third.result, 0);
  EXPECT_EQ(third.file->hdrDescr().findByName("REELA"), -1);
  EXPECT_EQ(third.file->hdrDescr().findByName("TWICEB"), -1);
  b.rebuild();
  a.rebuild();
  expectOwnHeaders("after a third file opened");
}

}  // namespace
}  // namespace lumbra
