// The survey commands of the main window: one inline, crossline or gather at a time in the section
// with previous / next / go-to, the caption and status bar naming it, the display kept; the map's
// click opening a line; the user's own selection replacing the line; Save As writing the line.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <fstream>
#include <vector>

#include "app/main_window_fixture.h"
#include "data/seis_file.h"
#include "dialogs/t_save_as_dlg.h"
#include "dialogs/t_selection.h"
#include "dialogs/t_trace_choice_pages.h"
#include "hardcopy/t_print_win.h"
#include "plot/gfx_seis_section.h"
#include "support/fixture_writer.h"
#include "survey/survey_geometry.h"
#include "survey_win/t_key_fields_dlg.h"
#include "survey_win/t_survey_map.h"
#include "survey_win/survey_picture_area.h"
#include "survey_win/t_survey_tools.h"
#include "survey_win/t_time_slice.h"

namespace lumbra {
namespace {

using test::FixtureField;
using test::SeismicFixture;

// Inlines 1..4 by crosslines 101..105 at the standard positions, inline-major, with the cell
// (2, 103) a hole; the field record (byte 9) is 1 + k / 10 as the fixture writes it.
struct Cell {
  int il, xl;
};
std::vector<Cell> cubeCells() {
  std::vector<Cell> c;
  for (int i = 1; i <= 4; ++i)
    for (int j = 101; j <= 105; ++j)
      if (!(i == 2 && j == 103)) c.push_back({i, j});
  return c;
}

class SurveyLinesTest : public test::MainWindowFixture {
 protected:
  std::string cube(const std::string& name) {
    const std::vector<Cell> cells = cubeCells();
    SeismicFixture f;
    f.traces = static_cast<int64_t>(cells.size());
    f.samples = 20;
    f.traceFields = [cells](int64_t k, std::vector<FixtureField>& h) {
      h.push_back({189, 4, static_cast<double>(cells[static_cast<size_t>(k)].il)});
      h.push_back({193, 4, static_cast<double>(cells[static_cast<size_t>(k)].xl)});
    };
    return write(f, name);
  }

  TSurveyTools& tools() const { return *window->SurveyTools(); }

  // The file indexes the section shows.
  std::vector<int64_t> shown() const {
    SeisFile* f = view().File();
    std::vector<int64_t> out;
    for (int64_t d = 0; d < f->displayCount(); ++d) out.push_back(f->fileTraceIndex(d));
    return out;
  }
  // The file indexes of the traces with these keys (any of them 0: that key is free).
  static std::vector<int64_t> tracesOf(int il, int xl) {
    std::vector<int64_t> out;
    const std::vector<Cell> cells = cubeCells();
    if (il) {
      for (size_t k = 0; k < cells.size(); ++k)
        if (cells[k].il == il) out.push_back(static_cast<int64_t>(k));
    } else {
      for (int i = 1; i <= 4; ++i)
        for (size_t k = 0; k < cells.size(); ++k)
          if (cells[k].il == i && cells[k].xl == xl) out.push_back(static_cast<int64_t>(k));
    }
    return out;
  }
  std::string fileCaption;
};

TEST_F(SurveyLinesTest, InlinesAndCrosslinesStepWithTheDisplayKept) {
  makeWindow();
  show();
  const std::string path = cube("cube.sgy");
  window->OpenSeismicFile(QString::fromStdString(path), true);
  const QString caption = window->windowTitle();
  tools().ModeCommand(SurveyLineKind::Inline)->trigger();
  // What the user sets on the first line stays through the steps.
  DisplayState d = view().Display();
  d.colorGain = 3.5;
  d.densityMode = 2;
  d.SetTracesPerCm(7);
  d.processing.agcOn = true;
  view().SetDisplay(d);
  const DisplayState before = view().Display();

  ASSERT_EQ(tools().Mode(), SurveyLineKind::Inline);
  EXPECT_EQ(shown(), tracesOf(1, 0));
  EXPECT_EQ(window->windowTitle(), caption + QStringLiteral(" - Inline 1"));
  QCoreApplication::processEvents();  // the tool bar lays itself out
  EXPECT_FALSE(tools().KeyBox()->isVisible()) << "the gather key has no say over inlines";
  EXPECT_EQ(window->StatusText(5), QStringLiteral("Inline 1"));
  EXPECT_EQ(tools().LineBox()->value(), 1);

  // Next (the command, its key, the bar's button), previous, held at the ends.
  struct Step {
    std::function<void()> act;
    int inline_;
  };
  const std::vector<Step> steps = {
      {[&] { tools().NextCommand()->trigger(); }, 2},
      {[&] { QTest::keyClick(window.get(), Qt::Key_PageDown, Qt::ControlModifier); }, 3},
      {[&] { window->findChild<QToolButton*>(QStringLiteral("NextLine"))->click(); }, 4},
      {[&] { tools().NextCommand()->trigger(); }, 4},
      {[&] { tools().PreviousCommand()->trigger(); }, 3},
      {[&] { QTest::keyClick(window.get(), Qt::Key_PageUp, Qt::ControlModifier); }, 2},
      {[&] { tools().LineBox()->stepBy(-1); }, 1},
      {[&] { tools().LineBox()->stepBy(-1); }, 1},
  };
  for (const Step& s : steps) {
    s.act();
    EXPECT_EQ(shown(), tracesOf(s.inline_, 0)) << "inline " << s.inline_;
    EXPECT_EQ(window->StatusText(5), QStringLiteral("Inline %1").arg(s.inline_));
    EXPECT_EQ(tools().LineCount()->text().trimmed(), QStringLiteral("%1 of 4").arg(s.inline_));
  }
  EXPECT_EQ(tools().Line().traces.size(), 5u);
  // Go to: typed into the spin box.
  tools().GoToCommand()->trigger();
  QLineEdit* edit = tools().LineBox()->findChild<QLineEdit*>();
  ASSERT_NE(edit, nullptr);
  edit->selectAll();
  QTest::keyClicks(edit, QStringLiteral("2"));
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(shown(), tracesOf(2, 0));
  EXPECT_EQ(shown().size(), 4u) << "inline 2 has a hole";
  EXPECT_NE(messages.lastText(MessageCall::Kind::Status).find("Inline 2"), std::string::npos);

  // The display stayed as it was through every line.
  EXPECT_EQ(view().Display(), before);

  // Crosslines: along the inlines.
  tools().ModeCommand(SurveyLineKind::Crossline)->trigger();
  EXPECT_EQ(shown(), tracesOf(0, 101));
  tools().StepLine(2);
  EXPECT_EQ(shown(), tracesOf(0, 103));
  EXPECT_EQ(window->windowTitle(), caption + QStringLiteral(" - Crossline 103"));
  EXPECT_EQ(view().Display().colorGain, 3.5);
  EXPECT_TRUE(view().Display().processing.agcOn);

  // The hardcopy title names the line too, on the preview as well.
  TPrintWin& page = *window->PrintWin();
  EXPECT_EQ(page.EdLabel()->text().toStdString(), path + " - Crossline 103");
  window->SelectMainTab(2);
  page.CkLabel()->setChecked(true);
  page.DrawPreview(true);
  ASSERT_GT(page.Section().Title().LineCount(), 0);
  EXPECT_EQ(page.Section().Title().Line(0), path + " - Crossline 103");
  window->SelectMainTab(0);
  // A title of the user's own stays through the steps; "File Name" names the line again.
  page.EdLabel()->setText(QStringLiteral("Survey X"));
  tools().StepLine(1);
  EXPECT_EQ(page.EdLabel()->text(), QStringLiteral("Survey X"));
  page.SbLabel()->click();
  EXPECT_EQ(page.EdLabel()->text().toStdString(), path + " - Crossline 104");

  // Every trace again.
  tools().ModeCommand(std::nullopt)->trigger();
  EXPECT_FALSE(tools().Mode());
  EXPECT_EQ(view().File()->displayCount(), 19);
  EXPECT_EQ(window->windowTitle(), caption);
  EXPECT_EQ(window->StatusText(5), QString());
  EXPECT_EQ(page.EdLabel()->text().toStdString(), path);
  QCoreApplication::processEvents();
  EXPECT_TRUE(tools().KeyBox()->isVisible());
}

TEST_F(SurveyLinesTest, TheFirstLineIsFittedWhenItWouldBeASliverAndStepsKeepTheScales) {
  makeWindow();
  show();
  window->resize(1400, 900);
  window->OpenSeismicFile(QString::fromStdString(cube("cube.sgy")), true);
  // The whole file squeezed to a sliver, as after fitting a file of a million traces.
  DisplayState d = view().Display();
  d.SetTracesPerCm(50);
  view().SetDisplay(d);
  tools().ModeCommand(SurveyLineKind::Inline)->trigger();
  EXPECT_LT(view().Display().TracesPerCm(), 50) << "fitted";
  EXPECT_NE(window->StatusText(0).indexOf(QStringLiteral("fitted to the window")), -1);
  d = view().Display();
  d.SetTracesPerCm(50);
  view().SetDisplay(d);
  tools().NextCommand()->trigger();
  EXPECT_EQ(view().Display().TracesPerCm(), 50) << "a step keeps the scales";
}

TEST_F(SurveyLinesTest, GathersByTheirKey) {
  makeWindow();
  show();
  window->OpenSeismicFile(QString::fromStdString(segy("line.sgy", 25)), true);
  // No grid in this file: the inline mode says why and the section stays whole.
  EXPECT_FALSE(tools().ShowLines(SurveyLineKind::Inline));
  EXPECT_FALSE(tools().Mode());
  EXPECT_EQ(view().File()->displayCount(), 25);
  // The map shows the header graph of the line, the CDP number first.
  tools().MapCommand()->trigger();
  EXPECT_EQ(tools().Map()->Pages()->currentIndex(), 1);
  ASSERT_EQ(tools().Map()->GraphWord(0).size(), 25u);
  EXPECT_EQ(tools().Map()->GraphWordName(0), QStringLiteral("CDP"));
  EXPECT_EQ(tools().Map()->GraphWord(0)[3], 103);
  tools().Map()->close();

  // Field records 1, 2, 3 of 10, 10 and 5 traces.
  ASSERT_TRUE(tools().ShowLines(SurveyLineKind::Ensemble));
  EXPECT_EQ(tools().LineValues(), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(shown(), (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  tools().NextCommand()->trigger();
  tools().NextCommand()->trigger();
  EXPECT_EQ(shown(), (std::vector<int64_t>{20, 21, 22, 23, 24}));
  EXPECT_NE(window->windowTitle().indexOf(QStringLiteral("3")), -1);

  // Another key: the channel (1 + k % 10) gathers every tenth trace.
  tools().KeyBox()->setCurrentIndex(tools().KeyBox()->findText(QStringLiteral("TRCFLD (byte 13)")));
  emit tools().KeyBox()->activated(tools().KeyBox()->currentIndex());
  ASSERT_EQ(tools().Mode(), SurveyLineKind::Ensemble);
  EXPECT_EQ(shown(), (std::vector<int64_t>{0, 10, 20}));
}

TEST_F(SurveyLinesTest, GathersByAnyFieldOfTheCatalogueRememberedPerFile) {
  makeWindow();
  show();
  // Groups 1, 2, 3 by a two-byte field the usual keys do not use (byte 173), every third trace.
  SeismicFixture f;
  f.traces = 12;
  f.samples = 10;
  f.traceFields = [](int64_t k, std::vector<FixtureField>& h) {
    h.push_back({173, 2, static_cast<double>(1 + k % 3)});
  };
  const QString path = QString::fromStdString(write(f, "groups.sgy"));
  window->OpenSeismicFile(path, true);
  QComboBox& box = *tools().KeyBox();
  // Every stored field of the file's catalogue is offered; the field record first.
  EXPECT_EQ(box.currentText(), QStringLiteral("FFID (byte 9)"));
  EXPECT_GE(box.count(), 70);
  EXPECT_EQ(box.findText(QStringLiteral("TRCIDX (byte 0)")), -1) << "the trace index is no stored field";
  const int at = box.findText(QStringLiteral("GGN1ST (byte 173)"));
  ASSERT_GE(at, 0);
  ASSERT_TRUE(tools().ShowLines(SurveyLineKind::Ensemble));
  box.setCurrentIndex(at);
  emit box.activated(at);
  EXPECT_EQ(tools().GatherKey(), (SurveyKeyField{173, 2}));
  EXPECT_EQ(tools().LineValues(), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(shown(), (std::vector<int64_t>{0, 3, 6, 9}));
  EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(" - Ensemble 1 (GGN1ST)")))
      << window->windowTitle().toStdString();
  EXPECT_EQ(window->StatusText(5), QStringLiteral("Ensemble 1 (GGN1ST)"));
  tools().NextCommand()->trigger();
  EXPECT_EQ(shown(), (std::vector<int64_t>{1, 4, 7, 10}));

  // Another file takes the default; this one again brings its key back.
  window->OpenSeismicFile(QString::fromStdString(segy("other.sgy", 8)), true);
  EXPECT_EQ(box.currentText(), QStringLiteral("FFID (byte 9)"));
  window->OpenSeismicFile(path, true);
  EXPECT_EQ(box.currentText(), QStringLiteral("GGN1ST (byte 173)"));
  ASSERT_TRUE(tools().ShowLines(SurveyLineKind::Ensemble));
  EXPECT_EQ(shown(), (std::vector<int64_t>{0, 3, 6, 9}));

  // A key given by its byte position alone (by the batch program) is offered under its byte: the
  // low byte of the same field.
  ASSERT_TRUE(rememberEnsembleKey(path.toStdString(), SurveyKeyField{174, 1}));
  window->OpenSeismicFile(path, true);
  EXPECT_EQ(box.currentText(), QStringLiteral("Byte 174 (Integer 1)"));
  ASSERT_TRUE(tools().ShowLines(SurveyLineKind::Ensemble));
  EXPECT_EQ(tools().LineValues(), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(window->StatusText(5), QStringLiteral("Ensemble 1 (byte 174)"));
}

TEST_F(SurveyLinesTest, ADirectSliceReadLeavesTheMainWindowUsable) {
  makeWindow();
  show();
  window->OpenSeismicFile(QString::fromStdString(cube("cube.sgy")), true);
  // No cache can be built (a plain file stands where its folder would be): every slice is read
  // from the file.
  const std::string blocked = dir.file("blocked");
  std::ofstream(blocked) << "x";
  tools().SetSliceCache(blocked + "/slices", int64_t{1} << 30);
  ASSERT_TRUE(tools().ShowLines(SurveyLineKind::Inline));
  TTimeSlice& slice = *tools().Slice();
  // One cell a step: the 19 cells take many steps.
  slice.SetCellsPerStep(1);
  messages.clear();
  tools().SliceCommand()->trigger();
  ASSERT_TRUE(slice.Reading());
  // Nothing is locked: the menus, the line bar and the tool panel answer during the read.
  const QList<QAction*> top = window->menuBar()->actions();
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(top[i]->isEnabled()) << top[i]->text().toStdString();
  EXPECT_TRUE(window->ToolPanel()->isEnabled());
  EXPECT_TRUE(tools().LineBar()->isEnabled());
  EXPECT_EQ(messages.count(MessageCall::Kind::LockControls), 0u);
  QTest::keyClick(window.get(), Qt::Key_PageDown, Qt::ControlModifier);
  EXPECT_EQ(shown(), tracesOf(2, 0));
  QCoreApplication::processEvents();
  tools().NextCommand()->trigger();
  EXPECT_EQ(shown(), tracesOf(3, 0));
  EXPECT_TRUE(slice.Reading());
  int steps = 0;
  while (slice.Reading() && steps++ < 1000) QCoreApplication::processEvents();
  EXPECT_EQ(slice.Shown().sample, 10) << "the middle sample";
  EXPECT_EQ(slice.Source(), 1);
  EXPECT_EQ(slice.CurrentLineIndex(), 2) << "the slice follows the line stepped to meanwhile";

  // Closing the slice view stops its read.
  slice.ShowSample(3);
  ASSERT_TRUE(slice.Reading());
  slice.close();
  EXPECT_FALSE(slice.Reading());
  // Another file opened during a read: the read stops before the old file goes (the address
  // sanitizer sees any later touch of it), and the open view reads the new file's first slice.
  tools().SliceCommand()->trigger();
  ASSERT_TRUE(slice.Reading());
  window->OpenSeismicFile(QString::fromStdString(cube("cube2.sgy")), true);
  steps = 0;
  while (slice.Reading() && steps++ < 1000) QCoreApplication::processEvents();
  EXPECT_EQ(slice.Shown().sample, 0);
  EXPECT_EQ(view().File()->displayCount(), 19);
}

TEST_F(SurveyLinesTest, TheKeyFieldsDialogSetsChecksStopsAndForgetsTheKeys) {
  makeWindow();
  show();
  // The cube's keys at the standard bytes, and once more elsewhere: inline x 10 as a 2-byte
  // integer at 233, crossline + 1000 at 225.
  const std::vector<Cell> cells = cubeCells();
  SeismicFixture f;
  f.traces = static_cast<int64_t>(cells.size());
  f.samples = 20;
  f.traceFields = [cells](int64_t k, std::vector<FixtureField>& h) {
    const Cell& c = cells[static_cast<size_t>(k)];
    h.push_back({189, 4, static_cast<double>(c.il)});
    h.push_back({193, 4, static_cast<double>(c.xl)});
    h.push_back({233, 2, static_cast<double>(c.il * 10)});
    h.push_back({225, 4, static_cast<double>(c.xl + 1000)});
  };
  const QString path = QString::fromStdString(write(f, "keys.sgy"));
  window->OpenSeismicFile(path, true);
  ASSERT_TRUE(tools().ShowLines(SurveyLineKind::Inline));
  tools().KeyFieldsCommand()->trigger();
  TKeyFieldsDlg& dlg = *tools().KeyFields();
  ASSERT_TRUE(dlg.isVisible());
  EXPECT_TRUE(dlg.Found()->text().startsWith(QStringLiteral(
      "The grid comes from inline byte 189 (Integer 4) and crossline byte 193 (Integer 4), found by "
      "looking at the headers.\n\nSurvey grid from bytes 189/193: inlines 1-4 step 1")))
      << dlg.Found()->text().toStdString();
  EXPECT_EQ(dlg.Keys(), (SurveyKeys{{189, 4}, {193, 4}}));
  EXPECT_EQ(dlg.findChild<QLabel*>(QStringLiteral("InlineField"))->text(),
            QStringLiteral("INLINE# - Inline Number"));
  EXPECT_FALSE(dlg.ForgetButton()->isEnabled()) << "nothing to forget yet";

  // Fields that cannot be keys are refused before any pass; the grid stays.
  const struct {
    SurveyKeys keys;
    const char* message;
  } refused[] = {
      {{{239, 4}, {193, 4}},
       "These fields cannot be keys: inline: byte 239 is not inside the 240-byte trace header."},
      {{{189, 4}, {191, 2}},
       "These fields cannot be keys: the inline and crossline fields share bytes (189-192 and "
       "191-192)."},
  };
  dlg.SetKeys({{239, 4}, {193, 4}});
  EXPECT_EQ(dlg.findChild<QLabel*>(QStringLiteral("InlineField"))->text(),
            QStringLiteral("(byte 239 is not inside the 240-byte trace header)"));
  for (const auto& r : refused) {
    dlg.SetKeys(r.keys);
    dlg.ApplyButton()->click();
    EXPECT_EQ(dlg.Message()->text(), QString::fromLatin1(r.message));
    EXPECT_EQ(tools().Geometry()->keys, (SurveyKeys{{189, 4}, {193, 4}}));
  }
  // Fields that give no grid: said so, nothing taken or remembered.
  dlg.SetKeys({{1, 4}, {5, 4}});
  dlg.ApplyButton()->click();
  EXPECT_TRUE(dlg.Message()->text().startsWith(
      QStringLiteral("These fields give no grid; the keys stay as they were.")))
      << dlg.Message()->text().toStdString();
  EXPECT_EQ(tools().Geometry()->keys, (SurveyKeys{{189, 4}, {193, 4}}));
  EXPECT_FALSE(rememberedSurveyKeys(path.toStdString()));

  // Stop at once (the button, then Escape): the pass ends, the dialog stays, nothing changes.
  const SurveyKeys other{{233, 2}, {225, 4}};
  for (const bool escape : {false, true}) {
    dlg.SetKeys(other);
    QTimer::singleShot(0, &dlg, [&dlg, escape] {
      EXPECT_TRUE(dlg.Running());
      EXPECT_TRUE(dlg.StopButton()->isEnabled());
      EXPECT_FALSE(dlg.ApplyButton()->isEnabled());
      if (escape)
        QTest::keyClick(&dlg, Qt::Key_Escape);
      else
        dlg.StopButton()->click();
    });
    dlg.ApplyButton()->click();
    EXPECT_FALSE(dlg.Running());
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.Message()->text(), QStringLiteral("Stopped; the keys stay as they were."));
    EXPECT_EQ(tools().Geometry()->keys, (SurveyKeys{{189, 4}, {193, 4}}));
    EXPECT_FALSE(rememberedSurveyKeys(path.toStdString()));
  }

  // Other fields that make a grid: taken, remembered, the inline mode on its first line again.
  dlg.SetKeys(other);
  dlg.ApplyButton()->click();
  EXPECT_EQ(dlg.Message()->text(),
            QStringLiteral("The grid comes from these fields now; they are remembered for the file."));
  EXPECT_EQ(tools().Geometry()->keys, other);
  EXPECT_EQ(tools().Geometry()->grid.inlineAxis().first, 10);
  EXPECT_EQ(tools().Geometry()->grid.inlineAxis().step, 10);
  EXPECT_EQ(rememberedSurveyKeys(path.toStdString()), other);
  EXPECT_TRUE(dlg.Found()->text().contains(QStringLiteral(", fields chosen for this file.")));
  EXPECT_EQ(dlg.findChild<QLabel*>(QStringLiteral("InlineField"))->text(),
            QStringLiteral("(no field of the catalogue)"));
  EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(" - Inline 10")))
      << window->windowTitle().toStdString();
  EXPECT_EQ(shown(), tracesOf(1, 0));
  dlg.CloseButton()->click();
  EXPECT_FALSE(dlg.isVisible());

  // The next open takes them.
  window->OpenSeismicFile(path, true);
  ASSERT_TRUE(tools().ShowLines(SurveyLineKind::Crossline));
  EXPECT_EQ(window->StatusText(5), QStringLiteral("Crossline 1101"));

  // Forgotten: the keys are looked for again, and the index of the chosen ones is not taken.
  tools().KeyFieldsCommand()->trigger();
  ASSERT_TRUE(dlg.ForgetButton()->isEnabled());
  dlg.ForgetButton()->click();
  EXPECT_FALSE(rememberedSurveyKeys(path.toStdString()));
  EXPECT_EQ(tools().Geometry()->keys, (SurveyKeys{{189, 4}, {193, 4}}));
  EXPECT_EQ(dlg.Keys(), (SurveyKeys{{189, 4}, {193, 4}}));
  EXPECT_TRUE(dlg.Found()->text().contains(QStringLiteral(", found by looking at the headers.")));
  EXPECT_EQ(window->StatusText(5), QStringLiteral("Crossline 101"));
  EXPECT_FALSE(dlg.ForgetButton()->isEnabled());
  dlg.close();
}

TEST_F(SurveyLinesTest, AClickOnTheMapOpensThatLine) {
  makeWindow();
  show();
  window->OpenSeismicFile(QString::fromStdString(cube("cube.sgy")), true);
  tools().MapCommand()->trigger();
  TSurveyMap& map = *tools().Map();
  ASSERT_TRUE(map.isVisible());
  ASSERT_TRUE(map.Grid() && map.Grid()->valid());
  map.resize(900, 640);
  QCoreApplication::processEvents();
  auto centre = [&](int64_t i, int64_t j) {
    const MapLayout l = map.MapLayoutNow();
    return QPoint(static_cast<int>(l.left + (static_cast<double>(j) + 0.5) * l.cellWidth),
                  static_cast<int>(l.top + (static_cast<double>(i) + 0.5) * l.cellHeight));
  };
  QTest::mouseClick(map.MapArea(), Qt::LeftButton, {}, centre(2, 4));
  ASSERT_EQ(tools().Mode(), SurveyLineKind::Inline);
  EXPECT_EQ(shown(), tracesOf(3, 0));
  EXPECT_EQ(map.CurrentMapLine(), MapLine::Inline);
  EXPECT_EQ(map.CurrentLineIndex(), 2);
  // In the crossline mode a click opens the cell's crossline.
  tools().ModeCommand(SurveyLineKind::Crossline)->trigger();
  QTest::mouseClick(map.MapArea(), Qt::LeftButton, {}, centre(0, 3));
  EXPECT_EQ(shown(), tracesOf(0, 104));
  EXPECT_EQ(map.CurrentLineIndex(), 3);

  // The slice view follows the same line and opens lines the same way.
  tools().SliceCommand()->trigger();
  TTimeSlice& slice = *tools().Slice();
  ASSERT_TRUE(slice.isVisible());
  EXPECT_GE(slice.Shown().sample, 0);
  EXPECT_EQ(slice.CurrentMapLine(), MapLine::Crossline);
  EXPECT_EQ(slice.CurrentLineIndex(), 3);
  slice.close();

  // Another file: the windows let go of the old one.
  window->OpenSeismicFile(QString::fromStdString(segy("other.sgy", 8)), true);
  EXPECT_FALSE(tools().Mode());
  EXPECT_EQ(view().File()->displayCount(), 8);
}

TEST_F(SurveyLinesTest, TheUsersSelectionReplacesTheLine) {
  makeWindow();
  show();
  window->OpenSeismicFile(QString::fromStdString(cube("cube.sgy")), true);
  const QString caption = window->windowTitle();
  ASSERT_TRUE(tools().ShowLines(SurveyLineKind::Inline));
  TSelection& sel = *window->Selection();
  sel.show();
  sel.Pages()->CkAllTr->click();
  sel.Pages()->EdTrMin->setText("2");
  sel.Pages()->EdTrMax->setText("4");
  sel.Pages()->EdTrStp->setEditText("1");
  sel.SbSelect->click();
  sel.SbOK->click();
  EXPECT_FALSE(tools().Mode());
  EXPECT_EQ(shown(), (std::vector<int64_t>{1, 2, 3}));
  EXPECT_EQ(window->windowTitle(), caption);
  EXPECT_EQ(window->StatusText(4), QStringLiteral("SEL"));
}

TEST_F(SurveyLinesTest, SaveAsWritesTheLineShown) {
  makeWindow();
  show();
  window->OpenSeismicFile(QString::fromStdString(cube("cube.sgy")), true);
  ASSERT_TRUE(tools().OpenLine({SurveyLineKind::Crossline, 103}));
  TSaveAsDlg& saveAs = *window->SaveAsDlg();
  // The inline number (bytes 189-192) of every trace written.
  auto inlinesOf = [](const std::string& path) {
    const std::vector<uint8_t> bytes = test::readFileBytes(path);
    std::vector<int> out;
    for (size_t at = 3600; at + 240 <= bytes.size(); at += 240 + 20 * 4)
      out.push_back(static_cast<int>(test::fixtureLoad32(bytes.data() + at + 188, true)));
    return out;
  };
  struct Case {
    bool lineOnly;
    std::vector<int> inlines;
  } cases[] = {{true, {1, 3, 4}}, {false, {}}};
  for (const Case& c : cases) {
    const std::string out = dir.file(c.lineOnly ? "line.sgy" : "all.sgy");
    saveAs.SetFileChooser([&out](QString& path, int& filterIndex) {
      path = QString::fromStdString(out);
      filterIndex = 1;
      return true;
    });
    saveAs.show();
    ASSERT_TRUE(saveAs.CkLine->isVisible());
    EXPECT_EQ(saveAs.CkLine->text(), QStringLiteral("Only the &line shown (Crossline 103)"));
    saveAs.CkLine->setChecked(c.lineOnly);
    EXPECT_EQ(saveAs.Pages()->isEnabled(), !c.lineOnly);
    saveAs.SbExportClick();
    saveAs.hide();
    ASSERT_EQ(messages.lastText(MessageCall::Kind::Status), "Saving has successfully finished");
    const std::vector<int> written = inlinesOf(out);
    if (c.lineOnly)
      EXPECT_EQ(written, c.inlines) << "crossline 103 has no trace in inline 2";
    else
      EXPECT_EQ(written.size(), 19u) << "every trace of the file";
  }
  // Every trace shown again: no line to offer.
  tools().ShowAllTraces();
  saveAs.show();
  EXPECT_FALSE(saveAs.CkLine->isVisible());
  saveAs.hide();
}

}  // namespace
}  // namespace lumbra
