// The main window's settings: first-run defaults, a full round trip through a temporary store
// (written at close, read by the next window), hand-edited and damaged stores, the recent files,
// the header labels and the checked headers per file kind, and store errors at close.

#include <gtest/gtest.h>

#include <QScreen>
#include <algorithm>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSplitter>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/t_main.h"
#include "data/seis_file.h"
#include "app/main_window_fixture.h"
#include "support/qt_app.h"
#include "headers/seis_hdr_descr.h"
#include "platform/settings_store.h"
#include "support/fixture_writer.h"
#include "support/test_paths.h"
#include "codec/byte_order.h"
#include "util/message_services.h"
#include "view/t_seis_win_tmp.h"
#include "support/display_edit.h"

namespace lumbra {
namespace {

using test::FixtureLayout;
using test::SeismicFixture;
using Kind = MessageCall::Kind;

const std::string kKey = "\\software\\VEK\\lumbra\\1";

class SettingsPersistenceTest : public test::MainWindowFixture {
 protected:
  SettingsStore store() const { return SettingsStore(storePath); }

  // The view takes the labels stored for the shown catalogue's kind, as an open does.
  void reloadLabels() {
    TSeisWinTmp& v = *window->SeisWin();
    test::editDisplay(v, [this](DisplayState& d) {
      d.labels = ReadHeaderLabels(std::make_shared<SettingsStore>(storePath), kKey + "\\HdrAxisLabs",
                                  window->ShownCatalogue());
    });
  }

  // A new main window, shown (which reads the settings).
  TMain& open() {
    makeWindow();
    show();
    QCoreApplication::processEvents();
    return *window;
  }
};

TEST_F(SettingsPersistenceTest, FirstRunDefaults) {
  TMain& w = open();
  // 720 x 520 at 80, 80, grown so that the tool panel and the display controls are not clipped,
  // and kept on the screen.
  const QRect screen = w.screen()->availableGeometry();
  EXPECT_GE(w.width(), std::min(720, screen.width()));
  EXPECT_GE(w.height(), std::min(520, screen.height()));
  EXPECT_LE(w.width(), screen.width());
  EXPECT_LE(w.height(), screen.height());
  EXPECT_GE(w.x(), screen.left());
  EXPECT_GE(w.y(), screen.top());
  EXPECT_LE(w.x() + w.width(), screen.right() + 1);
  EXPECT_LE(w.y() + w.height(), screen.bottom() + 1);
  if (screen.width() >= 1400 && screen.height() >= 900) {
    EXPECT_EQ(w.x(), 80);
    EXPECT_EQ(w.y(), 80);
    EXPECT_GE(w.OptPanel()->width(), w.OptPanel()->sizeHint().width());
  }
  EXPECT_TRUE(w.HdrPanel()->isHidden());
  EXPECT_FALSE(w.OptPanel()->isHidden());
  EXPECT_TRUE(find<QAction>("MnOpts")->isChecked());
  EXPECT_FALSE(find<QAction>("MnHdrs")->isChecked());

  const TSeisWinTmp& v = view();
  EXPECT_EQ(v.Display().wiggles, 1);
  EXPECT_EQ(v.Display().fillMode, 1);
  EXPECT_EQ(v.Display().densityMode, 0);
  EXPECT_DOUBLE_EQ(v.Display().TracesPerCm(), 5.0);
  EXPECT_DOUBLE_EQ(v.Display().CmPerSec(), 5.0);
  EXPECT_DOUBLE_EQ(v.Display().wiggleGain, 1.0);
  EXPECT_DOUBLE_EQ(v.Display().colorGain, 1.0);
  EXPECT_EQ(v.Display().selectedColor, 3);
  EXPECT_EQ(v.Display().fillColor, 15);
  EXPECT_EQ(v.Display().wiggleColor, 15);
  EXPECT_DOUBLE_EQ(v.Display().timeAxisStepMs, 100.0);
  EXPECT_FALSE(v.Display().processing.bandPassOn);
  EXPECT_FALSE(v.Display().reversed);
  EXPECT_TRUE(v.Display().timeLines);
  EXPECT_EQ(static_cast<int>(v.Display().labels.size()), 0);
  const ProcessingParams& p = v.File()->processingParams();
  EXPECT_FLOAT_EQ(p.f1, 10);
  EXPECT_FLOAT_EQ(p.f2, 20);
  EXPECT_FLOAT_EQ(p.f3, 100);
  EXPECT_FLOAT_EQ(p.f4, 150);
  EXPECT_EQ(w.PrnOrient(), 0);
  EXPECT_TRUE(w.PaletteName().isEmpty());
  // The controls show the same.
  EXPECT_EQ(find<QLineEdit>("TrEd")->text(), "5");
  EXPECT_EQ(find<QComboBox>("SColor")->currentIndex(), 3);
  EXPECT_TRUE(find<QCheckBox>("CkTlines")->isChecked());
  EXPECT_TRUE(messages.calls().empty());
}

TEST_F(SettingsPersistenceTest, RoundTripThroughTheStore) {
  const std::string lastFile = segy("last.sgy");
  {
    TMain& w = open();
    TSeisWinTmp& v = view();
    w.move(50, 60);
    w.resize(700, 480);
    w.ShowHeaderPanel(true);
    w.ShowDirectoryPanel(true);
    QCoreApplication::processEvents();
    find<QSplitter>("SplitHdr")->setSizes({250, 300});
    QCoreApplication::processEvents();
    ASSERT_EQ(w.HdrPanel()->width(), 250);

    window->ShownCatalogue().addField(4, 181, "  my header", "MYHDR", "");
    const int custom = window->ShownCatalogue().findByName("MYHDR");
    w.OpenSeismicFile(QString::fromStdString(lastFile), true);

    // Through the controls.
    find<QAction>("MnVelPal")->trigger();  // palette, colour display, tiny gains
    find<QCheckBox>("CkGain")->click();
    find<QLineEdit>("GwEd")->setText("0.5");
    find<QLineEdit>("GwEd")->returnPressed();
    find<QRadioButton>("RbFilNeg")->click();
    find<QComboBox>("WColor")->setCurrentIndex(4);
    find<QComboBox>("VColor")->setCurrentIndex(9);
    find<QComboBox>("SColor")->setCurrentIndex(1);
    find<QRadioButton>("RbRev")->click();
    find<QCheckBox>("CkTlines")->click();
    find<QCheckBox>("CkDelay")->click();
    test::editDisplay(v, [&](DisplayState& d) {
      d.processing.f1 = 5;
      d.processing.f2 = 15;
      d.processing.f3 = 60;
      d.processing.f4 = 90;
    });
    find<QCheckBox>("CkFlt")->click();
    test::editDisplay(v, [&](DisplayState& d) { d.processing.agcWindowMs = static_cast<float>(250); });
    find<QCheckBox>("CkAgc")->click();
    find<QCheckBox>("CkInv")->click();
    find<QCheckBox>("CkWgt")->click();
    test::editDisplay(v, [&](DisplayState& d) { d.SetTracesPerCm(7.5); });
    test::editDisplay(v, [&](DisplayState& d) { d.SetCmPerSec(3); });
    test::editDisplay(v, [&](DisplayState& d) { d.timeAxisStepMs = 250; });
    w.ShowOptionsPanel(false);

    // State kept for the other windows.
    w.SetPrnOrient(1);
    w.SetPrnLabel(true);
    w.SetTxtOpenDir("/data/text-in");
    w.SetTxtSaveDir("/data/text-out");
    w.SetSaveAsDir("/data/saved");
    w.SetCheckedHeaders({3, 7, custom});
    const int hdrs[] = {custom, 3};
    const int from[] = {100, -5};
    const int step[] = {10, 0};
    test::editDisplay(v, [&](DisplayState& d) { d.labels = test::labelRows(2, hdrs, from, step); });
    w.AddRecentFile("/data/first.sgy");
    w.AddRecentFile("/data/second.sgy");

    ASSERT_TRUE(w.close());
  }
  // The values as stored.
  SettingsStore s = store();
  EXPECT_EQ(s.readInt(kKey, "MNleft"), 50);
  EXPECT_EQ(s.readInt(kKey, "MNwidth"), 700);
  EXPECT_EQ(s.readInt(kKey, "MNstate"), 0);
  EXPECT_DOUBLE_EQ(s.readFloat(kKey, "TrcCm"), 7.5);
  EXPECT_EQ(s.readInt(kKey, "Ckg"), 0);
  EXPECT_EQ(s.readString(kKey, "Palette"), "Velocity (Default)");
  EXPECT_TRUE(s.readBool(kKey, "NoTimeLines"));
  EXPECT_EQ(s.readString(kKey, "InitialDir"), dir.path().string());
  EXPECT_EQ(s.valueKind(kKey, "UseAgc"), SettingsKind::Bool);
  EXPECT_EQ(s.valueKind(kKey, "Gain"), SettingsKind::Float);
  // In the order written.
  const std::vector<std::string> names = s.valueNames(kKey);
  ASSERT_GE(names.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 8),
            (std::vector<std::string>{"MNleft", "MNtop", "MNwidth", "MNheight", "MNstate", "CType", "WType",
                                      "WFill"}));
  EXPECT_EQ(names.back(), "SaveAsDir");

  TMain& w = open();
  const TSeisWinTmp& v = view();
  EXPECT_EQ(w.x(), 50);
  EXPECT_EQ(w.y(), 60);
  EXPECT_EQ(w.width(), 700);
  EXPECT_EQ(w.height(), 480);
  EXPECT_FALSE(w.HdrPanel()->isHidden());
  EXPECT_FALSE(w.DirPanel()->isHidden());
  EXPECT_TRUE(w.OptPanel()->isHidden());
  EXPECT_FALSE(find<QAction>("MnOpts")->isChecked());
  EXPECT_TRUE(find<QAction>("MnDir")->isChecked());
  EXPECT_EQ(w.HdrPanel()->width(), 250);

  EXPECT_EQ(w.PaletteName(), "Velocity (Default)");
  EXPECT_EQ(v.Display().densityMode, 2);
  EXPECT_EQ(v.Display().wiggles, 0);
  EXPECT_EQ(v.Display().fillMode, 2);
  EXPECT_DOUBLE_EQ(v.Display().wiggleGain, 0.5);
  EXPECT_DOUBLE_EQ(v.Display().colorGain, 0.0001);
  EXPECT_FALSE(find<QCheckBox>("CkGain")->isChecked());
  EXPECT_EQ(v.Display().wiggleColor, 4);
  EXPECT_EQ(v.Display().fillColor, 9);
  EXPECT_EQ(v.Display().selectedColor, 1);
  EXPECT_TRUE(v.Display().reversed);
  EXPECT_FALSE(v.Display().timeLines);
  EXPECT_FALSE(find<QCheckBox>("CkTlines")->isChecked());
  EXPECT_TRUE(v.Display().useDelay);
  EXPECT_TRUE(find<QCheckBox>("CkDelay")->isChecked());
  EXPECT_TRUE(v.Display().processing.bandPassOn);
  const ProcessingParams& p = v.File()->processingParams();
  EXPECT_FLOAT_EQ(p.f1, 5);
  EXPECT_FLOAT_EQ(p.f4, 90);
  EXPECT_TRUE(v.Display().processing.agcOn);
  EXPECT_FLOAT_EQ(v.Display().processing.agcWindowMs, 250);
  EXPECT_TRUE(v.Display().processing.inversionOn);
  EXPECT_TRUE(v.Display().processing.weightingOn);
  EXPECT_FALSE(v.Display().processing.normOn);
  EXPECT_NEAR(v.Display().TracesPerCm(), 7.5, 1e-12);
  EXPECT_NEAR(v.Display().CmPerSec(), 3.0, 1e-12);
  EXPECT_DOUBLE_EQ(v.Display().timeAxisStepMs, 250);

  EXPECT_EQ(w.PrnOrient(), 1);
  EXPECT_TRUE(w.PrnLabel());
  EXPECT_EQ(w.TxtOpenDir(), "/data/text-in");
  EXPECT_EQ(w.TxtSaveDir(), "/data/text-out");
  EXPECT_EQ(w.SaveAsDir(), "/data/saved");
  EXPECT_EQ(w.OpenDialogDir().toStdString(), dir.path().string());
  EXPECT_EQ(w.DirDialogDir().toStdString(), dir.path().string());
  EXPECT_EQ(w.RecentFiles(),
            (QStringList{"/data/second.sgy", "/data/first.sgy", QString::fromStdString(lastFile)}));

  // The custom header came back, and the checked headers and labels that use it.
  const int custom = window->ShownCatalogue().findByName("MYHDR");
  ASSERT_GE(custom, 0);
  EXPECT_EQ(w.CheckedHeaders(), (std::set<int>{3, 7, custom}));
  ASSERT_EQ(static_cast<int>(v.Display().labels.size()), 2);
  EXPECT_EQ(v.Display().labels.at(0).header, custom);
  EXPECT_EQ(v.Display().labels.at(0).from, 100);
  EXPECT_EQ(v.Display().labels.at(0).step, 10);
  EXPECT_EQ(v.Display().labels.at(1).header, 3);
  EXPECT_EQ(v.Display().labels.at(1).from, -5);
  EXPECT_EQ(v.Display().labels.at(1).step, 0);

  // The controls show the state read.
  EXPECT_TRUE(find<QCheckBox>("CkColor")->isChecked());
  EXPECT_FALSE(find<QCheckBox>("CkWiggle")->isChecked());
  EXPECT_TRUE(find<QRadioButton>("RbFilNeg")->isChecked());
  EXPECT_TRUE(find<QRadioButton>("RbRev")->isChecked());
  EXPECT_EQ(find<QComboBox>("WColor")->currentIndex(), 4);
  EXPECT_EQ(find<QLineEdit>("TrEd")->text(), "7.5");
  EXPECT_EQ(find<QLineEdit>("GwEd")->text(), "0.5");
  EXPECT_EQ(find<QLineEdit>("GcEd")->text(), "0.0001");
  EXPECT_TRUE(find<QCheckBox>("CkAgc")->isChecked());
  EXPECT_TRUE(messages.calls().empty());
}

// Each case writes a few values by hand; the window must start with sound values.
TEST_F(SettingsPersistenceTest, HandEditedValuesFallBackToSoundOnes) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    std::function<void(SettingsStore&)> write;
    std::function<void(TMain&, TSeisWinTmp&)> check;
  } cases[] = {
      {"linked gains with no colour gain",
       [](SettingsStore& s) {
         s.writeFloat(kKey, "Gain", 2.5);
         s.writeInt(kKey, "Ckg", 0);
         s.writeFloat(kKey, "CGain", 0);
       },
       [this](TMain&, TSeisWinTmp& v) {
         EXPECT_DOUBLE_EQ(v.Display().wiggleGain, 2.5);
         EXPECT_DOUBLE_EQ(v.Display().colorGain, 2.5);
         EXPECT_TRUE(find<QCheckBox>("CkGain")->isChecked());
       }},
      {"unlinked gains",
       [](SettingsStore& s) {
         s.writeFloat(kKey, "Gain", 2);
         s.writeInt(kKey, "Ckg", 0);
         s.writeFloat(kKey, "CGain", 3);
       },
       [this](TMain&, TSeisWinTmp& v) {
         EXPECT_DOUBLE_EQ(v.Display().wiggleGain, 2);
         EXPECT_DOUBLE_EQ(v.Display().colorGain, 3);
         EXPECT_FALSE(find<QCheckBox>("CkGain")->isChecked());
         EXPECT_EQ(find<QLineEdit>("GcEd")->text(), "3");
       }},
      {"filter corners out of order",
       [](SettingsStore& s) {
         s.writeFloat(kKey, "FilterF1", 50);
         s.writeFloat(kKey, "FilterF2", 20);
         s.writeFloat(kKey, "FilterF3", 100);
         s.writeFloat(kKey, "FilterF4", 150);
         s.writeBool(kKey, "UseFilter", true);
       },
       [](TMain&, TSeisWinTmp& v) { EXPECT_FALSE(v.Display().processing.bandPassOn); }},
      {"filter corners that are no numbers",
       [nan](SettingsStore& s) {
         s.writeFloat(kKey, "FilterF1", nan);
         s.writeFloat(kKey, "FilterF2", 20);
         s.writeFloat(kKey, "FilterF3", 100);
         s.writeFloat(kKey, "FilterF4", 150);
         s.writeBool(kKey, "UseFilter", true);
       },
       [](TMain&, TSeisWinTmp& v) { EXPECT_FALSE(v.Display().processing.bandPassOn); }},
      {"good filter corners",
       [](SettingsStore& s) {
         s.writeFloat(kKey, "FilterF1", 0);
         s.writeFloat(kKey, "FilterF2", 20);
         s.writeFloat(kKey, "FilterF3", 100);
         s.writeFloat(kKey, "FilterF4", 150);
         s.writeBool(kKey, "UseFilter", true);
       },
       [](TMain&, TSeisWinTmp& v) {
         EXPECT_TRUE(v.Display().processing.bandPassOn);
         EXPECT_FLOAT_EQ(v.File()->processingParams().f3, 100);
       }},
      {"tiny time-axis step", [](SettingsStore& s) { s.writeFloat(kKey, "TmAxStep", 0.005); },
       [](TMain&, TSeisWinTmp& v) { EXPECT_DOUBLE_EQ(v.Display().timeAxisStepMs, 100); }},
      {"window off the desktop",
       [](SettingsStore& s) {
         s.writeInt(kKey, "MNleft", 100000);
         s.writeInt(kKey, "MNtop", -40);
         s.writeInt(kKey, "MNwidth", 0);
         s.writeInt(kKey, "MNheight", -3);
       },
       [](TMain& w, TSeisWinTmp&) {
         EXPECT_EQ(w.x(), 0);
         EXPECT_EQ(w.y(), 0);
         EXPECT_EQ(w.width(), 700);
         EXPECT_EQ(w.height(), 500);
       }},
      {"colours and modes out of range",
       [](SettingsStore& s) {
         s.writeInt(kKey, "Scolor", 99);
         s.writeInt(kKey, "Vcolor", -1);
         s.writeInt(kKey, "Wcolor", 16);
         s.writeInt(kKey, "CType", 7);
         s.writeInt(kKey, "WType", 5);
         s.writeInt(kKey, "WFill", -3);
       },
       [this](TMain&, TSeisWinTmp& v) {
         EXPECT_EQ(v.Display().selectedColor, 3);
         EXPECT_EQ(v.Display().fillColor, 15);
         EXPECT_EQ(v.Display().wiggleColor, 15);
         EXPECT_EQ(v.Display().densityMode, 0);
         EXPECT_EQ(v.Display().wiggles, 1);
         EXPECT_EQ(v.Display().fillMode, 1);
         EXPECT_EQ(find<QComboBox>("VColor")->currentIndex(), 15);
       }},
      {"no display at all",
       [](SettingsStore& s) {
         s.writeInt(kKey, "WType", 0);
         s.writeInt(kKey, "CType", 0);
       },
       [](TMain&, TSeisWinTmp& v) { EXPECT_EQ(v.Display().wiggles, 1); }},
      {"only one value present", [](SettingsStore& s) { s.writeFloat(kKey, "Gain", 2); },
       [](TMain& w, TSeisWinTmp& v) {
         EXPECT_DOUBLE_EQ(v.Display().TracesPerCm(), 4);
         EXPECT_DOUBLE_EQ(v.Display().CmPerSec(), 5);
         EXPECT_DOUBLE_EQ(v.Display().wiggleGain, 2);
         EXPECT_DOUBLE_EQ(v.Display().colorGain, 2);  // "Ckg" missing counts as linked
         EXPECT_EQ(v.Display().selectedColor, 3);
         EXPECT_EQ(v.Display().wiggleColor, 15);
         EXPECT_EQ(w.x(), 0);  // missing left and top are far off the desktop
         EXPECT_EQ(w.width(), 720);
         EXPECT_EQ(w.height(), 520);
         EXPECT_TRUE(v.Display().timeLines);
         EXPECT_FALSE(v.Display().processing.agcOn);
         EXPECT_FLOAT_EQ(v.Display().processing.agcWindowMs, 1000);
         EXPECT_DOUBLE_EQ(v.Display().timeAxisStepMs, 100);
         EXPECT_TRUE(w.HdrPanel()->isHidden());
         EXPECT_TRUE(w.PaletteName().isEmpty());
       }},
      {"AGC without a window",
       [](SettingsStore& s) {
         s.writeFloat(kKey, "AgcWin", 0);
         s.writeBool(kKey, "UseAgc", true);
       },
       [](TMain&, TSeisWinTmp& v) {
         EXPECT_FALSE(v.Display().processing.agcOn);
         EXPECT_FLOAT_EQ(v.Display().processing.agcWindowMs, 1000);
       }},
      {"gains and scales that are no positive numbers",
       [inf, nan](SettingsStore& s) {
         s.writeFloat(kKey, "Gain", -2);
         s.writeInt(kKey, "Ckg", 0);
         s.writeFloat(kKey, "CGain", nan);
         s.writeFloat(kKey, "TrcCm", -1);
         s.writeFloat(kKey, "CmSec", inf);
       },
       [](TMain&, TSeisWinTmp& v) {
         EXPECT_DOUBLE_EQ(v.Display().wiggleGain, 1);
         EXPECT_DOUBLE_EQ(v.Display().colorGain, 1);
         EXPECT_DOUBLE_EQ(v.Display().TracesPerCm(), 4);
         EXPECT_DOUBLE_EQ(v.Display().CmPerSec(), 5);
       }},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    useStore("case" + std::to_string(n++) + ".json");
    SettingsStore s = store();
    s.createKey(kKey);
    c.write(s);
    TMain& w = open();
    c.check(w, view());
    EXPECT_TRUE(messages.calls().empty());
  }
}

TEST_F(SettingsPersistenceTest, PanelWidthsBelowTwentyKeepTheLayoutWidth) {
  auto widthWith = [this](const std::string& name, int hdrWidth) {
    useStore(name);
    SettingsStore s = store();
    s.writeBool(kKey, "HdrVisible", true);
    if (hdrWidth >= 0) s.writeInt(kKey, "HdrWidth", hdrWidth);
    TMain& w = open();
    EXPECT_FALSE(w.HdrPanel()->isHidden());
    return w.HdrPanel()->width();
  };
  const int layout = widthWith("missing.json", -1);
  EXPECT_GT(layout, 20);
  EXPECT_EQ(widthWith("narrow.json", 10), layout);
  EXPECT_EQ(widthWith("twenty.json", 20), layout);
  EXPECT_EQ(widthWith("wide.json", 222), 222);
}

TEST_F(SettingsPersistenceTest, AValueOfTheWrongKindEndsTheLoadSilently) {
  // The colours come before the time-axis step: they are read, what follows is not.
  SettingsStore s = store();
  s.writeInt(kKey, "Scolor", 5);
  s.writeString(kKey, "TmAxStep", "a hundred");
  s.writeBool(kKey, "Revers", true);
  s.writeFloat(kKey, "TrcCm", 2);
  TMain& w = open();
  EXPECT_EQ(view().Display().selectedColor, 5);
  EXPECT_FALSE(view().Display().reversed);
  EXPECT_DOUBLE_EQ(view().Display().TracesPerCm(), 4.0);  // the view's own start value
  EXPECT_TRUE(messages.calls().empty());
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(find<QComboBox>("SColor")->currentIndex(), 5);

  // A wrong kind at the very first value leaves everything as constructed; the program goes on
  // and can open a file.
  useStore("first-wrong.json");
  SettingsStore t = store();
  t.writeString(kKey, "MNleft", "left");
  t.writeInt(kKey, "Scolor", 5);
  open();
  EXPECT_EQ(view().Display().selectedColor, 0);
  window->OpenSeismicFile(QString::fromStdString(segy("after.sgy")), true);
  EXPECT_TRUE(view().HasFile());

  // The recent files stop at a value of another kind.
  useStore("recent-wrong.json");
  SettingsStore r = store();
  r.createKey(kKey);
  r.writeString(kKey + "\\RecentFiles", "File1", "/data/a.sgy");
  r.writeInt(kKey + "\\RecentFiles", "File2", 3);
  r.writeString(kKey + "\\RecentFiles", "File3", "/data/c.sgy");
  open();
  EXPECT_EQ(window->RecentFiles(), QStringList{"/data/a.sgy"});
}

TEST_F(SettingsPersistenceTest, DamagedFileStartsAsTheFirstRun) {
  test::writeFileBytes(storePath,
                       std::vector<uint8_t>{'{', '"', 'k', 'e', 'y', 's', '"', ':', ' ', '[', 'x'});
  TMain& w = open();
  // the first-run place: 80, 80 unless the screen is too small for the first-run window
  const QRect screen = w.screen()->availableGeometry();
  EXPECT_GE(w.x(), screen.left());
  EXPECT_LE(w.x(), 80);
  EXPECT_EQ(view().Display().wiggleColor, 15);
  bool movedAside = false;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    movedAside |= entry.path().filename().string().rfind("settings.json.damaged-", 0) == 0;
  EXPECT_TRUE(movedAside);
  ASSERT_TRUE(w.close());
  EXPECT_EQ(store().readInt(kKey, "MNleft"), w.x());
}

TEST_F(SettingsPersistenceTest, ElevenRecentFilesStoreNine) {
  open();
  for (int i = 1; i <= 11; ++i) window->AddRecentFile(QStringLiteral("/data/file%1.sgy").arg(i));
  ASSERT_TRUE(window->close());

  SettingsStore s = store();
  const std::string key = kKey + "\\RecentFiles";
  std::vector<std::string> expectedNames;
  for (int i = 1; i <= 9; ++i) {
    expectedNames.push_back("File" + std::to_string(i));
    EXPECT_EQ(s.readString(key, "File" + std::to_string(i)), "/data/file" + std::to_string(12 - i) + ".sgy");
  }
  EXPECT_EQ(s.valueNames(key), expectedNames);

  open();
  QStringList expected;
  for (int i = 11; i >= 3; --i) expected << QStringLiteral("/data/file%1.sgy").arg(i);
  EXPECT_EQ(window->RecentFiles(), expected);
  EXPECT_EQ(window->findChild<QMenu*>("MnReopen")->actions().size(), 9);

  // A shorter list replaces the stored one whole.
  window->SetRecentFiles({"/data/only.sgy"});
  window->SaveRecentFiles();
  EXPECT_EQ(store().valueNames(key), std::vector<std::string>{"File1"});
}

TEST_F(SettingsPersistenceTest, TwelveHeaderLabelsComeBackInOrder) {
  open();
  TSeisWinTmp& v = view();
  int hdrs[12], from[12], step[12];
  for (int i = 0; i < 12; ++i) {
    hdrs[i] = 12 - i;  // not in catalogue order
    from[i] = i * 10;
    step[i] = i;
  }
  test::editDisplay(v, [&](DisplayState& d) { d.labels = test::labelRows(12, hdrs, from, step); });
  window->SaveAxisLabels();

  SettingsStore s = store();
  const std::string key = kKey + "\\HdrAxisLabs";
  EXPECT_EQ(s.subKeyNames(key).size(), 12u);
  EXPECT_EQ(s.readString(key + "\\Header12", "Name"), window->ShownCatalogue().fieldName(1));
  EXPECT_EQ(s.valueKind(key + "\\Header12", "From"), SettingsKind::Float);
  EXPECT_DOUBLE_EQ(s.readFloat(key + "\\Header12", "From"), 110);

  test::editDisplay(v, [&](DisplayState& d) { d.labels.clear(); });
  reloadLabels();
  ASSERT_EQ(static_cast<int>(v.Display().labels.size()), 12);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(v.Display().labels.at(i).header, hdrs[i]) << i;
    EXPECT_EQ(v.Display().labels.at(i).from, from[i]) << i;
    EXPECT_EQ(v.Display().labels.at(i).step, step[i]) << i;
  }

  // A name no longer in the catalogue is dropped; from and step are truncated; other keys are
  // not labels.
  s.writeString(key + "\\Header3", "Name", "GONE");
  s.writeFloat(key + "\\Header1", "From", 10.7);
  s.writeFloat(key + "\\Header1", "Step", -2.9);
  s.writeString(key + "\\Extra", "Name", window->ShownCatalogue().fieldName(5));
  reloadLabels();
  ASSERT_EQ(static_cast<int>(v.Display().labels.size()), 11);
  EXPECT_EQ(v.Display().labels.at(0).from, 10);
  EXPECT_EQ(v.Display().labels.at(0).step, -2);
  EXPECT_EQ(v.Display().labels.at(1).header, hdrs[1]);
  EXPECT_EQ(v.Display().labels.at(2).header, hdrs[3]);
  EXPECT_EQ(v.Display().labels.at(10).header, hdrs[11]);

  // Saving again replaces the whole set.
  test::editDisplay(v, [&](DisplayState& d) { d.labels = test::labelRows(1, hdrs, from, step); });
  window->SaveAxisLabels();
  EXPECT_EQ(store().subKeyNames(key), std::vector<std::string>{"Header1"});
}

TEST_F(SettingsPersistenceTest, CheckedHeadersAndLabelsFollowTheFileKind) {
  open();
  TSeisWinTmp& v = view();
  window->OpenSeismicFile(QString::fromStdString(segy("a.sgy")), true);
  window->SetCheckedHeaders({2, 5});
  window->SetHeaderChecked(9, true);
  window->SetHeaderChecked(5, false);
  const int hdrs[] = {4};
  const int from[] = {0};
  const int step[] = {2};
  test::editDisplay(v, [&](DisplayState& d) { d.labels = test::labelRows(1, hdrs, from, step); });
  const std::string segyName2 = window->ShownCatalogue().fieldName(2);
  const std::string segyName9 = window->ShownCatalogue().fieldName(9);

  // To CST: the SEG-Y sets are stored, the (empty) CST sets are read.
  window->OpenSeismicFile(QString::fromStdString(cst("b.cst")), true);
  ASSERT_EQ(window->ShownCatalogue().catalogueName(), "CST");
  EXPECT_TRUE(window->CheckedHeaders().empty());
  EXPECT_EQ(static_cast<int>(v.Display().labels.size()), 0);
  SettingsStore s = store();
  EXPECT_EQ(s.valueNames(kKey + "\\CheckedHdrs"), (std::vector<std::string>{segyName2, segyName9}));
  EXPECT_TRUE(s.readBool(kKey + "\\CheckedHdrs", segyName2));

  window->SetCheckedHeaders({1});
  const int cstHdrs[] = {3};
  test::editDisplay(v, [&](DisplayState& d) { d.labels = test::labelRows(1, cstHdrs, from, step); });
  const std::string cstName1 = window->ShownCatalogue().fieldName(1);
  const std::string cstName3 = window->ShownCatalogue().fieldName(3);

  // Back to SEG-Y: the CST sets are stored and the SEG-Y ones come back.
  window->OpenSeismicFile(QString::fromStdString(segy("c.sgy")), true);
  EXPECT_EQ(window->CheckedHeaders(), (std::set<int>{2, 9}));
  ASSERT_EQ(static_cast<int>(v.Display().labels.size()), 1);
  EXPECT_EQ(v.Display().labels.at(0).header, 4);
  EXPECT_EQ(v.Display().labels.at(0).step, 2);
  EXPECT_EQ(store().valueNames(kKey + "\\CstCheckedHdrs"), std::vector<std::string>{cstName1});
  EXPECT_EQ(store().readString(kKey + "\\CstHdrAxisLabs\\Header1", "Name"), cstName3);

  // Unknown names are skipped.
  store().writeBool(kKey + "\\CheckedHdrs", "NOPE", true);
  window->LoadCheckedHeaders();
  EXPECT_EQ(window->CheckedHeaders(), (std::set<int>{2, 9}));
}

TEST_F(SettingsPersistenceTest, AStoreErrorAtCloseIsShownAndTheWindowCloses) {
  // The settings file would have to live inside a plain file.
  const std::string blocker = dir.file("blocker");
  test::writeFileBytes(blocker, std::vector<uint8_t>{'x'});
  setenv("LUMBRA_SETTINGS", (blocker + "/settings.json").c_str(), 1);
  TMain& w = open();
  EXPECT_TRUE(messages.calls().empty());
  EXPECT_TRUE(w.close());
  EXPECT_FALSE(w.isVisible());
  const std::string shown = messages.lastText(Kind::Status);
  EXPECT_NE(shown.find(blocker), std::string::npos) << shown;
  EXPECT_EQ(w.StatusText(0).toStdString(), shown);
}

}  // namespace
}  // namespace lumbra
