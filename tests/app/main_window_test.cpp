// The main window: start state, the open workflow with its messages, captions and pages, the
// header catalogue, recent files, the unsaved-edits prompts and the locking of the controls.

#include <gtest/gtest.h>
#include <QScrollBar>

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "app/t_info.h"
#include "app/t_main.h"
#include "app/t_warn.h"
#include "view/t_s_pnt_box.h"
#include "view/t_seis_win_tmp.h"
#include "view/t_vek_scroll_bar.h"
#include "view/t_vek_scroll_box.h"
#include "view/zstack.h"
#include "data/seis_file.h"
#include "app/main_window_fixture.h"
#include "survey_win/t_survey_tools.h"
#include "support/qt_app.h"
#include "headers/seis_hdr_descr.h"
#include "support/fixture_writer.h"
#include "support/test_paths.h"
#include "codec/byte_order.h"
#include "util/message_services.h"
#include "util/version.h"

namespace lumbra {
namespace {

using test::FixtureLayout;
using test::SeismicFixture;
using Kind = MessageCall::Kind;

QString q(const std::string& s) { return QString::fromStdString(s); }

// A main window with recorded messages, its own settings file and fixtures in a temporary folder.
class MainWindowTest : public test::MainWindowFixture {
 protected:
  // Creates the window without showing it, so a test can still set start arguments or look at the
  // state that precedes the reading of the settings. Most tests therefore begin with show.
  void SetUp() override {
    MainWindowFixture::SetUp();
    makeWindow();
  }

  // Writes 100 bytes, far less than the 3600 bytes of text and binary header that a SEG-Y file
  // starts with, so opening it ends in the "too short" alert.
  std::string tooShort(const std::string& name) {
    const std::string path = dir.file(name);
    test::writeFileBytes(path, std::vector<uint8_t>(100, 0x40));
    return path;
  }
  // Without a sample count the length of a trace is unknown. Such a file is not refused with an
  // alert but opened in recovery mode, with its header pages available for repair.
  std::string recovery(const std::string& name) {
    SeismicFixture f;
    f.binaryFields = {{21, 12, 0}, {17, 12, 0}};  // no sample count and no interval
    return write(f, name);
  }

  // Leaves the third argument at its default, with which pending header edits are asked about
  // before the file changes.
  void open(const std::string& path) { window->OpenSeismicFile(q(path), true); }
  QAction* action(const char* name) const { return find<QAction>(name); }

  // Names of the information pages shown, in page order.
  std::vector<std::string> visiblePages() const {
    // Pages that do not apply to a file are hidden and stay in the tab widget, so the count covers
    // them too and each tab's visibility has to be asked.
    std::vector<std::string> out;
    QTabWidget* tabs = window->InfoTabs();
    for (int i = 0; i < tabs->count(); ++i)
      if (tabs->isTabVisible(i)) out.push_back(tabs->tabText(i).toStdString());
    return out;
  }

  std::string caption() const { return window->windowTitle().toStdString(); }
};

const std::vector<std::string> kSummaryOnly = {"&Summary"};
// The full set for a SEG-Y file. The order matters: the caption test derives the pages of an SU
// file by erasing index 1, the text header.
const std::vector<std::string> kAllPages = {"&Summary",      "Te&xt Header", "&Bin Header",
                                            "&Trace Header", "Trace &Data",  "&Spectrum"};

TEST_F(MainWindowTest, StartStateAndCaption) {
  show();
  // The version is the project's; the build date is a compile date, "Mmm dd yyyy".
  EXPECT_EQ(caption(),
            std::string("Lumbra (Version " LUMBRA_PROJECT_VERSION ") ( build ") + BuildDate() + ")");
  EXPECT_TRUE(
      std::regex_match(std::string(BuildDate()), std::regex("[A-Z][a-z][a-z] [ 1-3][0-9] 20[0-9][0-9]")))
      << BuildDate();
  EXPECT_EQ(visiblePages(), kSummaryOnly);
  EXPECT_EQ(window->Info()->Txt()->toPlainText(), "File is not opened");
  EXPECT_FALSE(window->Info()->RecBox()->isVisible());
  // The view starts with a SEG-Y file object that has nothing open.
  ASSERT_NE(window->File(), nullptr);
  EXPECT_EQ(window->File()->typeName(), "SEG-Y");
  EXPECT_TRUE(window->FileName().isEmpty());
  // A file object exists from the start, so a non-null File() does not mean that something is
  // open; HasFile or an empty FileName tells the difference.
  EXPECT_FALSE(window->SeisWin()->HasFile());
  EXPECT_TRUE(window->RecentFiles().isEmpty());
  EXPECT_EQ(window->ShownCatalogue().catalogueName(), "SEG-Y");

  // The status bar: six panels of fixed widths and their start texts. The message panel gives way
  // in a narrow window so that no two panels overlap.
  const int widths[6] = {350, 70, 75, 180, 25, 50};
  const char* texts[6] = {"", "Trc=", "Time=", "Smp=", "ALL", ""};
  // The temporary byte array lives until the end of the whole expression, so the pointer handed to
  // find stays valid during the lookup.
  auto panelAt = [this](int i) {
    return find<QLabel>(QStringLiteral("StatusPanel%1").arg(i).toLatin1().constData());
  };
  // The six widths add up to 750. A window of 1200 has room for them; one of 600 leaves less than
  // 200 for panel 0 once the other five have taken their 400, so that panel has to shrink, though
  // not below 60.
  for (int width : {1200, 600}) {
    window->resize(width, 500);
    // Lets the layout react to the new size before the geometry is read.
    QCoreApplication::processEvents();
    for (int i = 0; i < 6; ++i) {
      QLabel* panel = panelAt(i);
      ASSERT_NE(panel, nullptr) << i;
      if (i == 0 && width < 800) {
        EXPECT_LT(panel->width(), widths[0]);
        EXPECT_GE(panel->width(), 60);
      } else {
        EXPECT_EQ(panel->width(), widths[i]) << i << " at " << width;
      }
      if (i > 0) {
        // QRect::right is x + width - 1, so a panel that directly follows its neighbour starts one
        // pixel after this value.
        EXPECT_GE(panel->x(), panelAt(i - 1)->geometry().right()) << i << " at " << width;
      }
      EXPECT_EQ(window->StatusText(i).toStdString(), texts[i]) << i;
    }
  }

  QTabWidget* tabs = window->TabControl1();
  ASSERT_EQ(tabs->count(), 3);
  EXPECT_EQ(tabs->tabText(0), "&Seismic");
  EXPECT_EQ(tabs->tabText(1), "Trace &Headers");
  EXPECT_EQ(tabs->tabText(2), "Har&dcopy");
  EXPECT_EQ(tabs->currentIndex(), 0);
  EXPECT_EQ(window->ToolPanel()->width(), 45);
  for (QLabel* label : {window->TrcNoLab(0), window->TrcNoLab(1), window->TrcNoLab(2)}) {
    EXPECT_EQ(label->text(), "Trc# N/A");
    EXPECT_TRUE(label->font().bold());
  }
  EXPECT_EQ(find<QLineEdit>("EdStp")->text(), "1");
  // Entries are laid out as 0xBBGGRR. With red in the low byte, the half-bright blue of navy lands
  // in the top one and gives 0x800000.
  EXPECT_EQ(window->ColorTable()[0], 0xFFFFFFu);
  EXPECT_EQ(window->ColorTable()[1], 0x0000FFu);   // red in the low byte
  EXPECT_EQ(window->ColorTable()[11], 0x800000u);  // navy
  EXPECT_EQ(window->ColorTable()[14], 0x008080u);  // olive
  EXPECT_EQ(window->ColorTable()[15], 0u);
  // Starting up with nothing to open sends no message to the injected services.
  EXPECT_TRUE(messages.calls().empty());
}

TEST_F(MainWindowTest, MenusCarryTheirCaptionsInOrder) {
  // Lists a menu as text with "-" for each separator, so one comparison covers captions, order and
  // grouping.
  auto entries = [](QMenu* menu) {
    std::vector<std::string> out;
    for (QAction* a : menu->actions()) out.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    return out;
  };
  const QList<QAction*> top = window->menuBar()->actions();
  ASSERT_EQ(top.size(), 5);
  EXPECT_EQ(top[0]->text(), "&File");
  EXPECT_EQ(top[1]->text(), "&View");
  EXPECT_EQ(top[2]->text(), "&Processing");
  EXPECT_EQ(top[3]->text(), "&Survey");
  EXPECT_EQ(top[4]->text(), "&Help");
  EXPECT_EQ(
      entries(top[0]->menu()),
      (std::vector<std::string>{
          "&Open", "Open &URL...", "&Web Server Settings...", "&Reopen", "Open &Directory", "-", "Save &As",
          "-", "Trace &Selection", "-", "Load Text Header &from File", "Save Text Header &to File", "-",
          "&Export Trace Headers to ASCII file", "&Import Trace Headers from &ASCII file", "-", "E&xit"}));
  EXPECT_EQ(
      entries(top[1]->menu()),
      (std::vector<std::string>{"Set &Seismic View Defaults", "Set &Velocity View Defaults", "-",
                                "&Axes setup", "&Palette", "-", "Display &Controls Panel", "&Headers Window",
                                "&Directory Browser", "-", "Read &All Trace Headers"}));
  EXPECT_EQ(entries(top[2]->menu()), (std::vector<std::string>{"&Parameters"}));
  EXPECT_EQ(
      entries(top[3]->menu()),
      (std::vector<std::string>{"Survey &Map", "&Key Fields...", "-", "&All Traces", "&Inlines",
                                "&Crosslines", "&Gathers", "-", "&Previous Line", "&Next Line", "&Go to Line",
                                "-", "&Time Slice", "C&lear Slice Caches", "Slice Cache &Budget..."}));
  EXPECT_EQ(entries(top[4]->menu()),
            (std::vector<std::string>{"&About Lumbra", "&User Manual (&English)", "User Manual (&Russian)",
                                      "Internet &Home Page"}));

  // Disabled at start; the file commands also want to stay off until a file opens.
  for (const char* name :
       {"MnSaveAs", "LoadTextHeader", "SaveTextHeader", "MnSaveTrcHdrs", "MnLoadTrcHdrs"}) {
    ASSERT_NE(action(name), nullptr) << name;
    EXPECT_FALSE(action(name)->isEnabled()) << name;
    // What a command wants to be is kept apart from isEnabled: the wanted state follows the open
    // file and the selected tab, while the enabled state is what the user meets.
    EXPECT_FALSE(TMain::CommandWanted(action(name))) << name;
  }
  for (const char* name : {"MnOpen", "MnExit", "MnHdrs", "UserManualEng", "UserManualRus"})
    EXPECT_TRUE(action(name)->isEnabled()) << name;
  EXPECT_TRUE(find<QMenu>("MnReopen")->menuAction()->isEnabled());
  // The window has not been shown here, so this is the state from construction. The first showing
  // then reads the settings, and on a first run the header panel turns out hidden.
  EXPECT_TRUE(action("MnHdrs")->isChecked());

  // Speed-button hints.
  const std::pair<const char*, const char*> hints[] = {
      {"SbOpen", "Open SEG-Y"},
      {"SbSaveAs", "Save SEG-Y file"},
      {"SbPrev", "Previous trace"},
      {"SbNext", "Next trace"},
      {"SbZoomA", "Zoom to fit"},
      {"SbZoomW", "Window zoom"},
      {"SbZoomP", "Previous zoom"},
      {"SbZoomIn", "Zoom in"},
      {"SbZoomOut", "Zoom out"},
      {"SbProc", "Processing parameters dialog"},
      {"SbOpts", "Axes parameters"},
      {"SbPalette", "Palette dialog"},
      {"SbSelect", "Select Traces"},
      {"ExportView", "Export Current View To Bmp"},
      {"SbHdr", "Hide Info Window (Headers)"},
      {"SbOptPanel", "Show Display Options Panel"},
  };
  for (const auto& [name, hint] : hints) {
    // Looked up as a plain widget because only the tool tip is needed, whatever class the button
    // has.
    QWidget* w = find<QWidget>(name);
    ASSERT_NE(w, nullptr) << name;
    EXPECT_EQ(w->toolTip().toStdString(), hint) << name;
  }
  EXPECT_TRUE(find<QToolButton>("SbOpen")->isEnabled());
  EXPECT_FALSE(find<QToolButton>("SbSaveAs")->isEnabled());
  EXPECT_TRUE(find<QToolButton>("ExportView")->isHidden());
}

TEST_F(MainWindowTest, GoodSegyFileOpens) {
  show();
  const std::string path = segy("good.sgy", 6);
  open(path);
  EXPECT_TRUE(alerts().empty());
  EXPECT_EQ(caption(), path);
  EXPECT_EQ(window->FileName().toStdString(), path);
  EXPECT_EQ(visiblePages(), kAllPages);
  // One status text goes two ways, to the injected message services and to panel 0, and both have
  // to carry it.
  EXPECT_EQ(messages.lastText(Kind::Status), "File: " + path + " traces: 6");
  EXPECT_EQ(window->StatusText(0).toStdString(), "File: " + path + " traces: 6");
  ASSERT_NE(window->File(), nullptr);
  EXPECT_EQ(window->File()->typeName(), "SEG-Y");

  // The summary page holds the report with carriage returns and shows it line by line.
  const std::string report = window->Info()->ReportText().toStdString();
  // Searching backwards from position 0 can match only at the very start, so a result of 0 means
  // that the report begins with this text.
  EXPECT_EQ(report.rfind("Summary information\r\n------------------------------------------\r\nFile : " +
                             path + "\r\n \r\nSEG-Y File\r\n",
                         0),
            0u)
      << report;
  EXPECT_NE(report.find("# Traces            : 6\r\n"), std::string::npos);
  const QString shown = window->Info()->Txt()->toPlainText();
  EXPECT_TRUE(shown.startsWith("Summary information\n")) << shown.toStdString();
  // The report keeps CR LF line ends for its other uses, and the text shown must not carry the
  // carriage returns.
  EXPECT_FALSE(shown.contains('\r'));
  EXPECT_FALSE(window->Info()->RecBox()->isVisible());

  // The file commands follow the file; those whose windows exist are enabled.
  for (const char* name : {"MnSaveAs", "LoadTextHeader", "SaveTextHeader", "MnSaveTrcHdrs", "MnLoadTrcHdrs"})
    EXPECT_TRUE(TMain::CommandWanted(action(name))) << name;
  EXPECT_TRUE(TMain::CommandWanted(find<QToolButton>("SbSaveAs")));
  EXPECT_TRUE(action("MnSaveAs")->isEnabled());
  EXPECT_TRUE(find<QToolButton>("SbSaveAs")->isEnabled());
  EXPECT_EQ(window->RecentFiles(), QStringList{q(path)});
  // Opening a file moves the start folders of both the file dialog and the directory dialog to the
  // folder of that file.
  EXPECT_EQ(window->OpenDialogDir().toStdString(), dir.path().string());
  EXPECT_EQ(window->DirDialogDir().toStdString(), dir.path().string());
}

TEST_F(MainWindowTest, CaptionSuffixesByLayout) {
  show();
  // Each case pairs a layout and byte order with the caption suffix it must give. An SU file has
  // no text header, hence no text page, and a little-endian one carries both notes, byte order
  // first.
  struct Case {
    const char* name;
    FixtureLayout layout;
    bool bigEndian;
    const char* suffix;
    bool textPage;
  } cases[] = {
      {"little.sgy", FixtureLayout::Segy, false, " (Little Endian byte order)", true},
      {"framed.sgy", FixtureLayout::CggStage, true, " (SEG-Y CGG stage)", true},
      {"little.su", FixtureLayout::Su, false, " (Little Endian byte order) (SU File)", false},
      {"big.su", FixtureLayout::Su, true, " (SU File)", false},
  };
  // The four files are opened one after another in the same window, so a suffix or a hidden page
  // left over from the file before would show up here.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SeismicFixture f;
    f.layout = c.layout;
    f.bigEndian = c.bigEndian;
    // Format code 5 is IEEE floating point, the form SU samples have; code 1 is IBM floating
    // point.
    f.format = c.layout == FixtureLayout::Su ? 5 : 1;
    f.traces = 5;
    f.samples = 30;
    const std::string path = write(f, c.name);
    open(path);
    EXPECT_EQ(caption(), path + c.suffix);
    std::vector<std::string> pages = kAllPages;
    if (!c.textPage) pages.erase(pages.begin() + 1);
    EXPECT_EQ(visiblePages(), pages);
    EXPECT_TRUE(TMain::CommandWanted(action("MnSaveAs")));
  }
  EXPECT_TRUE(alerts().empty());
}

TEST_F(MainWindowTest, ReadOnlyLittleEndianSuFile) {
  SeismicFixture f;
  f.layout = FixtureLayout::Su;
  f.bigEndian = false;
  f.format = 5;
  f.traces = 5;
  f.samples = 30;
  const std::string path = write(f, "ro.su");
  ::chmod(path.c_str(), 0444);
  // Some accounts, root among them, can write to a file whatever its mode says. Opening it for
  // writing shows whether the mode counts here; if it does not, the file would not be read-only
  // for the program either and the test is skipped.
  const int probe = ::open(path.c_str(), O_RDWR);
  if (probe >= 0) {
    ::close(probe);
    GTEST_SKIP() << "running with privileges that ignore file modes";
  }
  show();
  open(path);
  // The notes follow a fixed order: read only, then byte order, then file kind.
  EXPECT_EQ(caption(), path + " (read only) (Little Endian byte order) (SU File)");
  EXPECT_TRUE(window->FileReadOnly());
  EXPECT_EQ(visiblePages(), (std::vector<std::string>{"&Summary", "&Bin Header", "&Trace Header",
                                                      "Trace &Data", "&Spectrum"}));
  EXPECT_TRUE(window->GetTxtPan()->isHidden());  // nothing to edit in a read-only file
}

TEST_F(MainWindowTest, UnopenableStartArgumentGivesTheAlertAndNoFileCaption) {
  const std::string missing = dir.file("missing.sgy");
  // Must come before show, because the start arguments are used at the first showing.
  window->SetStartArguments({q(missing)});
  show();
  EXPECT_EQ(alerts(), std::vector<std::string>{"Cannot open file: " + missing});
  EXPECT_EQ(window->StatusText(0).toStdString(), "Cannot open file: " + missing);
  // A path that cannot be opened replaces the program caption, and neither FileName nor the recent
  // list takes it.
  EXPECT_EQ(caption(), "No file is open");
  EXPECT_EQ(visiblePages(), kSummaryOnly);
  EXPECT_TRUE(window->FileName().isEmpty());
  EXPECT_TRUE(window->RecentFiles().isEmpty());
}

TEST_F(MainWindowTest, GoodStartArgumentIsOpenedAtFirstShow) {
  const std::string path = segy("start.sgy");
  window->SetStartArguments({q(path), QStringLiteral("ignored")});
  show();
  EXPECT_EQ(caption(), path);
  // The second argument leaves no trace: the first path alone is opened and remembered.
  EXPECT_EQ(window->RecentFiles(), QStringList{q(path)});
}

TEST_F(MainWindowTest, RelativePathIsMadeAbsolute) {
  show();
  const std::string path = segy("rel.sgy");
  const QString old = QDir::currentPath();
  // The working directory belongs to the whole process, so it is changed just for the opening and
  // put back before the checks.
  ASSERT_TRUE(QDir::setCurrent(q(dir.path().string())));
  window->OpenSeismicFile(QStringLiteral("rel.sgy"), true);
  QDir::setCurrent(old);
  EXPECT_EQ(caption(), path);
  EXPECT_EQ(window->FileName().toStdString(), path);
}

TEST_F(MainWindowTest, FailedOpensAfterAGoodOne) {
  show();
  const std::string good = segy("good.sgy");
  open(good);

  // Too short: the alert, the caption left as it was, and no file any more.
  const std::string small = tooShort("small.sgy");
  open(small);
  EXPECT_EQ(alerts(), std::vector<std::string>{"Invalid file (too short): " + small});
  // The two failures differ. A file that is too short leaves the old path in the caption, while a
  // missing one changes it to "No file is open"; the caption therefore does not tell whether a
  // file is open.
  EXPECT_EQ(caption(), good);
  EXPECT_EQ(visiblePages(), kSummaryOnly);
  EXPECT_EQ(window->Info()->Txt()->toPlainText(), "File is not opened");
  EXPECT_TRUE(window->Info()->ReportText().isEmpty());
  // The good file is gone although its path still stands in the caption.
  EXPECT_TRUE(window->FileName().isEmpty());
  for (const char* name : {"MnSaveAs", "LoadTextHeader", "SaveTextHeader", "MnSaveTrcHdrs", "MnLoadTrcHdrs"})
    EXPECT_FALSE(TMain::CommandWanted(action(name))) << name;
  EXPECT_FALSE(TMain::CommandWanted(find<QToolButton>("SbSaveAs")));

  // Cannot open: the alert and "No file is open".
  open(good);
  const std::string missing = dir.file("nothing-here.sgy");
  open(missing);
  // The recorder still holds the alert of the short file, so the newest entry is the one to
  // compare.
  EXPECT_EQ(alerts().back(), "Cannot open file: " + missing);
  EXPECT_EQ(caption(), "No file is open");
  EXPECT_EQ(visiblePages(), kSummaryOnly);
  EXPECT_EQ(window->RecentFiles(), QStringList{q(good)});  // failures are not remembered
}

TEST_F(MainWindowTest, RecoveryModeKeepsTheFileForRepair) {
  show();
  // Hidden first, so that finding the panel open afterwards shows that the recovery opened it.
  window->ShowHeaderPanel(false);
  const std::string path = recovery("broken.sgy");
  open(path);
  EXPECT_TRUE(alerts().empty());
  EXPECT_EQ(caption(), path + "(Invalid File Format  - Recovery mode)");
  EXPECT_EQ(visiblePages(), (std::vector<std::string>{"&Summary", "Te&xt Header", "&Bin Header"}));
  EXPECT_FALSE(window->HdrPanel()->isHidden());  // shown for the repair
  EXPECT_TRUE(window->RecoveryMode());
  EXPECT_EQ(window->FileName().toStdString(), path);
  EXPECT_TRUE(window->Info()->RecBox()->isVisible());
  EXPECT_TRUE(window->Info()->Recovery());
  // The note is shown whole, and the summary's long lines (why the file is damaged) wrap rather
  // than run out of sight at the panel's width.
  QCoreApplication::processEvents();
  const QLabel* note = window->Info()->Memo1();
  EXPECT_TRUE(note->isVisible());
  // heightForWidth gives the height the wrapped note needs at its present width; a smaller label
  // would cut off its last lines.
  EXPECT_GE(note->height(), note->heightForWidth(note->width()));
  const auto* summary = window->Info()->findChild<QPlainTextEdit*>(QStringLiteral("Txt"));
  ASSERT_NE(summary, nullptr);
  // A maximum of 0 means there is nothing to scroll to sideways, so the long lines do wrap.
  EXPECT_EQ(summary->horizontalScrollBar()->maximum(), 0);
  EXPECT_TRUE(window->Info()->ReportText().contains("# Traces            : 0\r\n"));
  EXPECT_FALSE(window->Info()->ReportText().contains("Header First trace"));
  // The file counts as open for repair, yet Save As stays off and the path does not enter the
  // recent list.
  EXPECT_FALSE(TMain::CommandWanted(action("MnSaveAs")));
  EXPECT_TRUE(window->RecentFiles().isEmpty());

  // The next good file hides the box again.
  open(segy("good.sgy"));
  EXPECT_FALSE(window->Info()->RecBox()->isVisible());
  EXPECT_FALSE(window->RecoveryMode());
}

TEST_F(MainWindowTest, CstFileShowsTracePagesOnly) {
  show();
  const std::string path = cst("block.cst");
  open(path);
  EXPECT_TRUE(alerts().empty());
  EXPECT_EQ(caption(), path + " (CGG CST)");
  // A CST file brings neither a text nor a binary header page.
  EXPECT_EQ(visiblePages(),
            (std::vector<std::string>{"&Summary", "&Trace Header", "Trace &Data", "&Spectrum"}));
  EXPECT_EQ(window->File()->typeName(), "CST");
  EXPECT_TRUE(window->Info()->ReportText().contains("\r\nCGG CST File\r\n"));
  EXPECT_FALSE(TMain::CommandWanted(action("MnSaveAs")));
  EXPECT_FALSE(TMain::CommandWanted(find<QToolButton>("SbSaveAs")));
  // Exporting trace headers works for this kind of file too, while Save As does not.
  EXPECT_TRUE(TMain::CommandWanted(action("MnSaveTrcHdrs")));
  EXPECT_EQ(messages.lastText(Kind::Status), "File: " + path + " traces: 4");
}

TEST_F(MainWindowTest, CatalogueIsReplacedByKindAndCustomHeadersTravel) {
  show();
  open(segy("a.sgy"));
  ASSERT_EQ(window->ShownCatalogue().catalogueName(), "SEG-Y");
  // Adds a custom header to the catalogue in use. Its short name MYHDR is the key by which the
  // later lookups follow it through the change of file kind.
  window->ShownCatalogue().addField(4, 181, "  my header", "MYHDR", "");

  // CST after SEG-Y: a new CST catalogue; the SEG-Y custom headers were stored on the way.
  open(cst("one.cst"));
  // The address is kept to tell a catalogue that stays from one that is replaced, which equal
  // names alone could not show.
  SeisHdrDescr* cstCatalogue = &window->ShownCatalogue();
  SeisFile* cstFile = window->File();
  EXPECT_EQ(cstCatalogue->catalogueName(), "CST");
  // findByName gives -1 for an unknown name: the SEG-Y header must not leak into the CST
  // catalogue.
  EXPECT_EQ(cstCatalogue->findByName("MYHDR"), -1);

  // A second CST file keeps the catalogue and the file object.
  open(cst("two.cst"));
  EXPECT_EQ(&window->ShownCatalogue(), cstCatalogue);
  // Two files of the same kind in a row reuse the file object too, and only its contents change.
  EXPECT_EQ(window->File(), cstFile);
  EXPECT_EQ(caption(), dir.file("two.cst") + " (CGG CST)");

  // SEG-Y again: a fresh catalogue with the stored custom header loaded back.
  open(segy("b.sgy"));
  SeisHdrDescr* segyCatalogue = &window->ShownCatalogue();
  EXPECT_EQ(segyCatalogue->catalogueName(), "SEG-Y");
  // The header went out to the store when the CST file replaced the catalogue and came back with
  // the new SEG-Y one. Its index may differ, so any value from 0 up will do.
  EXPECT_GE(segyCatalogue->findByName("MYHDR"), 0);
  open(segy("c.sgy"));
  EXPECT_NE(&window->ShownCatalogue(), segyCatalogue);  // every SEG-Y open makes a new one
  EXPECT_GE(window->ShownCatalogue().findByName("MYHDR"), 0);
}

TEST_F(MainWindowTest, RecentFilesMostRecentFirstWithoutDuplicates) {
  show();
  const std::string a = segy("a.sgy"), b = segy("b.sgy"), c = segy("c.sgy");
  open(a);
  open(b);
  open(c);
  open(b);
  // Opening a, b, c and then b again moves b to the front and adds no second entry, which gives b,
  // c, a.
  EXPECT_EQ(window->RecentFiles(), (QStringList{q(b), q(c), q(a)}));

  // A path differing only in letter case replaces the older entry.
  window->AddRecentFile(q(dir.file("A.SGY")));
  // The new spelling goes to the front and a.sgy drops out, so the list still has three entries.
  EXPECT_EQ(window->RecentFiles(), (QStringList{q(dir.file("A.SGY")), q(b), q(c)}));

  // The submenu lists the entries in order; an item opens its file.
  QMenu* reopen = find<QMenu>("MnReopen");
  ASSERT_EQ(reopen->actions().size(), 3);
  EXPECT_EQ(reopen->actions()[1]->text().toStdString(), b);
  // The path to open is kept in the item's data, apart from its caption.
  EXPECT_EQ(reopen->actions()[2]->data().toString().toStdString(), c);
  reopen->actions()[2]->trigger();
  EXPECT_EQ(caption(), c);
  EXPECT_EQ(window->RecentFiles().first().toStdString(), c);

  // An ampersand in a path is shown, not taken as an accelerator.
  window->SetRecentFiles({QStringLiteral("/data/rock&roll.sgy")});
  ASSERT_EQ(reopen->actions().size(), 1);
  // Qt shows a doubled ampersand as a single one. The data keeps the plain path, since the doubled
  // form would name another file.
  EXPECT_EQ(reopen->actions()[0]->text(), "/data/rock&&roll.sgy");
  EXPECT_EQ(reopen->actions()[0]->data().toString(), "/data/rock&roll.sgy");
  window->SetRecentFiles({});
  EXPECT_TRUE(reopen->actions().isEmpty());
  // An empty list leaves the submenu itself enabled.
  EXPECT_TRUE(reopen->menuAction()->isEnabled());
}

TEST_F(MainWindowTest, PendingTextHeaderEditsAreAskedAbout) {
  show();
  const std::string first = segy("first.sgy"), second = segy("second.sgy");
  open(first);

  // Stays true through the three answers below, because the write-back hook does not clear it.
  // That is why each opening asks again.
  bool modified = true;
  int writeBacks = 0;
  std::vector<std::string> questions;
  QMessageBox::StandardButton answer = QMessageBox::Cancel;
  window->SetHeaderEditHooks({[&] { return modified; }, [] { return false; }, [] { return false; },
                              [&] {
                                ++writeBacks;
                                return true;
                              }});
  // Replaces the modal question. The answer is captured by reference, so assigning to it later
  // changes what the next question gets.
  window->SetConfirmBox([&](const QString& question) {
    questions.push_back(question.toStdString());
    return answer;
  });

  // Cancel: the current file stays open and untouched.
  SeisFile* before = window->File();
  open(second);
  EXPECT_EQ(questions,
            std::vector<std::string>{"Text header has been modified. Do you want to save changes?"});
  EXPECT_EQ(caption(), first);
  // After Cancel even the file object must be the same, since a reopened copy would have lost the
  // state of the view.
  EXPECT_EQ(window->File(), before);
  EXPECT_EQ(writeBacks, 0);

  // No: the other file opens and nothing is written.
  answer = QMessageBox::No;
  open(second);
  EXPECT_EQ(caption(), second);
  EXPECT_EQ(writeBacks, 0);

  // Yes: the edits are written back first.
  answer = QMessageBox::Yes;
  open(first);
  EXPECT_EQ(caption(), first);
  EXPECT_EQ(writeBacks, 1);

  // Without edits nothing is asked.
  modified = false;
  questions.clear();
  // True means that the caller may go on, which holds at once when there is nothing to save.
  EXPECT_TRUE(window->ConfirmPendingChanges());
  EXPECT_TRUE(questions.empty());

  // The caller that already asked opens without a second question.
  modified = true;
  // The third argument is false, so no question comes although the hook reports a modified text
  // header.
  window->OpenSeismicFile(q(second), true, false);
  EXPECT_TRUE(questions.empty());
  EXPECT_EQ(caption(), second);
}

TEST_F(MainWindowTest, ClosingWithAModifiedBinaryHeaderAsks) {
  show();
  open(segy("a.sgy"));
  std::vector<std::string> questions;
  QMessageBox::StandardButton answer = QMessageBox::Cancel;
  int writeBacks = 0;
  // Here the second hook reports the change, which is the one for the binary header and brings its
  // own wording of the question.
  window->SetHeaderEditHooks({[] { return false; }, [] { return true; }, [] { return false; },
                              [&] {
                                ++writeBacks;
                                return true;
                              }});
  window->SetConfirmBox([&](const QString& question) {
    questions.push_back(question.toStdString());
    return answer;
  });
  // close returns false when the window refuses the close event, so after Cancel it has to be
  // still on the screen.
  EXPECT_FALSE(window->close());
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(questions, std::vector<std::string>{"File has been modified. Do you want to save changes?"});
  answer = QMessageBox::Yes;
  EXPECT_TRUE(window->close());
  EXPECT_FALSE(window->isVisible());
  // Written once, and by the second attempt: the cancelled one must not have saved anything. The
  // hook's true reports that the write succeeded.
  EXPECT_EQ(writeBacks, 1);
}

TEST_F(MainWindowTest, UpdateBarFollowsTheEdits) {
  show();
  bool textModified = false, binaryInvalid = false;
  window->SetHeaderEditHooks(
      {[&] { return textModified; }, [] { return false; }, [&] { return binaryInvalid; }, {}});
  window->RefreshUpdateBar();
  // Without a file there is nothing to edit, so the bar stays away whatever the hooks say.
  EXPECT_TRUE(window->GetTxtPan()->isHidden());  // no file
  open(segy("a.sgy"));
  // An open file that can be written shows the outer bar, while the inner panel with the buttons
  // waits for a change.
  EXPECT_FALSE(window->GetTxtPan()->isHidden());
  EXPECT_TRUE(window->UpdatePan()->isHidden());
  textModified = true;
  window->RefreshUpdateBar();
  EXPECT_FALSE(window->UpdatePan()->isHidden());
  EXPECT_FALSE(find<QWidget>("UpdateBtn")->isHidden());
  binaryInvalid = true;
  window->RefreshUpdateBar();
  // An invalid binary header outranks the modified text header, which is still reported: Reset is
  // offered and Update is withdrawn, so invalid values cannot be written.
  EXPECT_FALSE(find<QWidget>("ResetBtn")->isHidden());
  EXPECT_TRUE(find<QWidget>("UpdateBtn")->isHidden());
}

TEST_F(MainWindowTest, LockedControlsRefuseTabChanges) {
  show();
  QTabBar* bar = window->TabControl1()->tabBar();
  window->LockControls(true);
  EXPECT_FALSE(window->ToolPanel()->isEnabled());
  EXPECT_FALSE(window->OptPanel()->isEnabled());
  const QList<QAction*> top = window->menuBar()->actions();
  EXPECT_FALSE(top[0]->isEnabled());
  EXPECT_FALSE(top[1]->isEnabled());
  EXPECT_FALSE(top[2]->isEnabled());
  EXPECT_FALSE(top[3]->isEnabled());
  // Help stays usable during a lock, unlike the four menus before it.
  EXPECT_TRUE(top[4]->isEnabled());
  EXPECT_FALSE(window->SurveyTools()->LineBar()->isEnabled());
  // The click goes to the tab bar itself, so it takes the path of a user's tab change, which the
  // lock must refuse. The seismic page has to stay in place along with the tab.
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
  EXPECT_EQ(window->TabControl1()->currentIndex(), 0);
  EXPECT_TRUE(window->SeisPanel()->isVisibleTo(window.get()));

  window->LockControls(false);
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
  EXPECT_EQ(window->TabControl1()->currentIndex(), 1);
  // Zooming belongs to the seismic tab, so leaving that tab withdraws the command and coming back
  // at index 0 wants it again.
  EXPECT_FALSE(TMain::CommandWanted(find<QToolButton>("SbZoomW")));
  EXPECT_TRUE(top[0]->isEnabled());
  EXPECT_EQ(messages.describe(), (std::vector<std::string>{"LockControls(true)", "LockControls(false)"}));

  // The program itself may still select a tab.
  window->LockControls(true);
  // SelectMainTab works in spite of the lock, which holds back the user's clicks and not the
  // program.
  window->SelectMainTab(0);
  EXPECT_EQ(window->TabControl1()->currentIndex(), 0);
  EXPECT_TRUE(TMain::CommandWanted(find<QToolButton>("SbZoomW")));
  window->LockControls(false);

  // Switches the whole menu bar, Help included, where a lock spares Help.
  window->EnableMenus(false);
  for (QAction* a : top) EXPECT_FALSE(a->isEnabled());
  window->EnableMenus(true);
  for (QAction* a : top) EXPECT_TRUE(a->isEnabled());
}

TEST_F(MainWindowTest, HeaderPanelToggle) {
  show();
  // A first run starts with the header panel hidden.
  auto* sbHdr = find<QToolButton>("SbHdr");
  EXPECT_TRUE(window->HdrPanel()->isHidden());
  QTest::mouseClick(sbHdr, Qt::LeftButton);
  EXPECT_FALSE(window->HdrPanel()->isHidden());
  EXPECT_TRUE(action("MnHdrs")->isChecked());
  QTest::mouseClick(sbHdr, Qt::LeftButton);
  EXPECT_TRUE(window->HdrPanel()->isHidden());
  EXPECT_FALSE(action("MnHdrs")->isChecked());
  // The glyph and the hint name what the next click will do, not the present state: HDRON while
  // the panel is hidden and HDROF while it is shown.
  EXPECT_EQ(sbHdr->property("glyph").toString(), "HDRON");
  EXPECT_EQ(sbHdr->toolTip(), "Show Info Window (Headers)");
  // The menu command and the button drive the same toggle, so the check mark, glyph and hint have
  // to agree whichever was used.
  action("MnHdrs")->trigger();
  EXPECT_FALSE(window->HdrPanel()->isHidden());
  EXPECT_TRUE(action("MnHdrs")->isChecked());
  EXPECT_EQ(sbHdr->property("glyph").toString(), "HDROF");

  window->ShowDirectoryPanel(true);
  EXPECT_FALSE(window->DirPanel()->isHidden());
  EXPECT_TRUE(action("MnDir")->isChecked());
  EXPECT_EQ(find<QToolButton>("SbDir")->toolTip(), "Hide Directory Browser Window");
  window->ShowOptionsPanel(true);
  EXPECT_FALSE(window->OptPanel()->isHidden());
  EXPECT_EQ(window->OptPanel()->height(), 96);
  EXPECT_EQ(find<QToolButton>("SbOptPanel")->property("glyph").toString(), "OPTPOF");
}

// The view lives in the seismic page: it owns the file the main window opened, and the tool panel
// drives its zoom and current trace.
TEST_F(MainWindowTest, ViewShowsTheOpenedFileAndFollowsTheToolPanel) {
  show();
  window->resize(1000, 700);
  const std::string first = segy("first.sgy", 30);
  open(first);
  TSeisWinTmp* view = window->SeisWin();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->isVisible());
  EXPECT_EQ(view->FileName(), first);
  EXPECT_EQ(window->File(), view->File());
  EXPECT_EQ(window->StatusText(4), "ALL");

  // Zoom buttons: with "both" scaling the two scales grow by 1.5; "horizontal" only the traces.
  const double traceScale = view->TraceScale();
  const double timeScale = view->TimeScale();
  // (the first file of a first run is already fitted once)
  const int zooms = view->ZoomStack().Count();
  find<QToolButton>("SbZoomIn")->click();
  EXPECT_DOUBLE_EQ(view->TraceScale(), traceScale * 1.5);
  EXPECT_DOUBLE_EQ(view->TimeScale(), timeScale * 1.5);
  window->findChild<QAbstractButton*>("CkH")->click();
  find<QToolButton>("SbZoomOut")->click();
  // Zooming out multiplies by 2/3, so 1.5 * 2/3 brings the trace scale back to its start. The time
  // scale keeps its 1.5 because CkH limits the second zoom to the traces.
  EXPECT_DOUBLE_EQ(view->TraceScale(), traceScale * 1.5 * 2.0 / 3.0);
  EXPECT_DOUBLE_EQ(view->TimeScale(), timeScale * 1.5);
  EXPECT_EQ(view->ZoomStack().Count(), zooms + 2);
  // Two steps back undo the two zooms in turn: the first restores the trace scale of 1.5 times,
  // the second both original scales.
  find<QToolButton>("SbZoomP")->click();
  find<QToolButton>("SbZoomP")->click();
  EXPECT_DOUBLE_EQ(view->TraceScale(), traceScale);
  EXPECT_DOUBLE_EQ(view->TimeScale(), timeScale);

  // Next/previous trace by the step in EdStp; the trace pages carry the number.
  find<QLineEdit>("EdStp")->setText("5");
  find<QToolButton>("SbNext")->click();
  EXPECT_EQ(view->CurrentTrace(), 4);
  EXPECT_EQ(window->TrcNoLab(0)->text(), "Trc# 4");
  find<QToolButton>("SbNext")->click();
  EXPECT_EQ(view->CurrentTrace(), 9);
  find<QLineEdit>("EdStp")->setText("");  // no number counts as 1
  find<QToolButton>("SbPrev")->click();
  EXPECT_EQ(view->CurrentTrace(), 8);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(window->TrcNoLab(i)->text(), "Trc# 8");

  // The read-out under the pointer reaches the status bar.
  const PixelPoint p = view->WorldToPixel(0.040, 3.0);
  // WorldToPixel counts from the origin of the whole drawing and the mouse position from the
  // visible box, so the scroll offsets are subtracted.
  QTest::mouseMove(view->ScrollBox()->PaintBox(), QPoint(static_cast<int>(p.x) - view->HorzPosition(),
                                                         static_cast<int>(p.y) - view->VertPosition()));
  EXPECT_EQ(window->StatusText(1), "Trc=3");
  EXPECT_TRUE(window->StatusText(2).startsWith("Time=")) << window->StatusText(2).toStdString();
  EXPECT_TRUE(window->StatusText(3).startsWith("Smp=")) << window->StatusText(3).toStdString();

  // Another file keeps the scales; a failed open leaves no file shown.
  find<QToolButton>("SbZoomIn")->click();
  const double zoomed = view->TraceScale();
  const std::string second = segy("second.sgy", 12);
  open(second);
  EXPECT_EQ(view->FileName(), second);
  // Twelve traces after thirty is close enough in size for the scales to be kept; a far smaller
  // file would be fitted instead.
  EXPECT_DOUBLE_EQ(view->TraceScale(), zoomed);
  // The current trace belongs to the old file and is dropped, even though its number 8 would exist
  // in the new one.
  EXPECT_EQ(view->CurrentTrace(), -1);
  EXPECT_EQ(window->TrcNoLab(0)->text(), "Trc# N/A");
  open(tooShort("short.sgy"));
  EXPECT_FALSE(view->HasFile());
  EXPECT_TRUE(window->FileName().isEmpty());
}

// A hovered control's hint shows in panel 0 only: the read-out panels stay, and panel 0 gets its
// text back when the pointer leaves. The panel toggles' hints follow the panels' state.
TEST_F(MainWindowTest, HintsShowInPanelZeroOnly) {
  show();
  window->SetStatusText(0, "File: a.sgy traces: 6");
  window->SetStatusText(1, "Trc=3");
  QToolButton* zoomIn = find<QToolButton>("SbZoomIn");
  // This is the event Qt sends when the pointer enters a control with a status tip. Sending it
  // directly avoids depending on real pointer movement.
  QStatusTipEvent over(zoomIn->statusTip());
  QCoreApplication::sendEvent(zoomIn, &over);
  EXPECT_EQ(window->StatusText(0), "Zoom in");
  // A temporary message in QStatusBar would cover the ordinary panels, so the hint must not be
  // shown that way.
  EXPECT_TRUE(window->statusBar()->currentMessage().isEmpty());
  for (int panel = 1; panel < 6; ++panel)
    EXPECT_TRUE(find<QLabel>(("StatusPanel" + std::to_string(panel)).c_str())->isVisible()) << panel;
  EXPECT_EQ(window->StatusText(1), "Trc=3");
  // An empty tip is what Qt sends when the pointer leaves. The braces keep the line from being
  // read as a function declaration.
  QStatusTipEvent left{QString()};
  QCoreApplication::sendEvent(zoomIn, &left);
  EXPECT_EQ(window->StatusText(0), "File: a.sgy traces: 6");

  // A message while the hint shows stays when the pointer leaves.
  QCoreApplication::sendEvent(zoomIn, &over);
  // The message replaces the hint and also the text that was to be restored, so leaving the button
  // must not bring back the older file line.
  window->ShowStatus("Saving has successfully finished");
  QCoreApplication::sendEvent(zoomIn, &left);
  EXPECT_EQ(window->StatusText(0), "Saving has successfully finished");

  struct Toggle {
    const char* button;
    const char* shown;
    const char* hidden;
  } toggles[] = {{"SbDir", "Hide Directory Browser Window", "Show Directory Browser Window"},
                 {"SbHdr", "Hide Info Window (Headers)", "Show Info Window (Headers)"}};
  for (const Toggle& t : toggles) {
    QToolButton* b = find<QToolButton>(t.button);
    // The starting state is read from the hint, so the check works whether the panel starts shown
    // or hidden. Two clicks bring it back to that state.
    const bool wasShown = b->toolTip() == t.shown;
    b->click();
    EXPECT_EQ(b->toolTip(), wasShown ? t.hidden : t.shown) << t.button;
    EXPECT_EQ(b->statusTip(), b->toolTip()) << t.button;
    b->click();
    EXPECT_EQ(b->toolTip(), wasShown ? t.shown : t.hidden) << t.button;
  }
}

// "User Manual" with nothing to open the guide says where it is and copies the path.
TEST_F(MainWindowTest, UserManualWithoutABrowserShowsThePath) {
  show();
  std::vector<QUrl> asked;
  // Stands in for the system's URL opener. Returning false plays a system that cannot open the
  // guide, and the recorded URL shows what was asked for.
  window->OpenUrl = [&asked](const QUrl& url) {
    asked.push_back(url);
    return false;
  };
  action("UserManualEng")->trigger();
  ASSERT_EQ(asked.size(), 1u);
  const QString path = asked[0].toLocalFile();
  EXPECT_TRUE(path.endsWith("Lumbra User Guide (Eng).htm")) << path.toStdString();
  auto* box = window->findChild<QMessageBox*>("GuideLocationBox");
  ASSERT_NE(box, nullptr);
  // The trigger has returned while the box is still visible, so it does not block the way a modal
  // exec would.
  EXPECT_TRUE(box->isVisible());
  EXPECT_TRUE(box->text().contains(path)) << box->text().toStdString();
  // Emptied first, so that text left from earlier cannot pass for the copied path.
  QGuiApplication::clipboard()->clear();
  box->findChild<QPushButton*>("BtnCopyPath")->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), path);
  EXPECT_TRUE(box->isVisible());
  box->close();
  // The closed box is deleted through a deferred event, which is delivered here explicitly.
  // Otherwise the search at the end could still find the old box.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // A browser that opens it: no box.
  window->OpenUrl = [](const QUrl&) { return true; };
  action("UserManualEng")->trigger();
  EXPECT_EQ(window->findChild<QMessageBox*>("GuideLocationBox"), nullptr);
}

// The information panel opens wide enough for all six page tabs of a SEG-Y file.
TEST_F(MainWindowTest, InformationPanelShowsEveryPageTab) {
  show();
  window->resize(1200, 800);
  QCoreApplication::processEvents();
  open(segy("tabs.sgy"));
  QCoreApplication::processEvents();
  QTabBar* tabs = window->InfoTabs()->tabBar();
  // A first run starts with this panel hidden, and tab positions mean something only once it is
  // laid out.
  if (!window->InfoTabs()->isVisible()) find<QToolButton>("SbHdr")->click();
  QCoreApplication::processEvents();
  ASSERT_TRUE(window->InfoTabs()->isVisible());
  ASSERT_EQ(visiblePages().size(), kAllPages.size());
  // A tab that ends beyond the width of the bar would be cut off or reachable only by scroll
  // buttons.
  for (int i = 0; i < tabs->count(); ++i)
    EXPECT_LE(tabs->tabRect(i).right(), tabs->width()) << tabs->tabText(i).toStdString();
}

// A small file opened after a large one would be a sliver at the kept scales: it is fitted, and
// the status bar says so; a file of a similar size keeps the scales (see above).
TEST_F(MainWindowTest, ASmallFileAfterALargeOneIsFitted) {
  show();
  window->resize(1000, 700);
  open(segy("large.sgy", 2000));
  TSeisWinTmp* view = window->SeisWin();
  const double largeScale = view->TraceScale();
  open(segy("small.sgy", 5));
  // The files differ in trace count by 2000 / 5 = 400 times, so a real fit has to enlarge the
  // scale by far more than 100.
  EXPECT_GT(view->TraceScale(), 100 * largeScale);
  const TVekScrollBox& box = *view->ScrollBox();
  // The scroll range has to be at least a quarter of the visible width, which a sliver at the kept
  // scale would not reach.
  EXPECT_GE(4 * box.HorzBar()->Range(), box.PaintBox()->width());
  EXPECT_TRUE(window->StatusText(0).startsWith("File: ")) << window->StatusText(0).toStdString();
  EXPECT_TRUE(window->StatusText(0).contains("fitted to the window")) << window->StatusText(0).toStdString();
}

// The read-out panels are as wide as the open file's largest trace number and time need.
TEST_F(MainWindowTest, ReadoutPanelsFitTheFilesLargestValues) {
  show();
  SeismicFixture f;
  f.traces = 10;
  f.samples = 200;
  // 200 samples of 60 ms make 12 seconds, and the last one lies at 199 * 60 = 11940 ms, the
  // largest time the panel has to show.
  f.intervalUs = 60000;  // 12 seconds
  open(write(f, "long.sgy"));
  QLabel* time = find<QLabel>("StatusPanel2");
  // A label's width includes its frame on both sides, so the frame is added to the width of the
  // text.
  const int frame = 2 * time->frameWidth();
  EXPECT_GE(time->width(), time->fontMetrics().horizontalAdvance("Time=11940.0") + frame);
  // The negative text is wider than the largest time and has to fit as well, as does "Trc=-11" for
  // a file of ten traces.
  EXPECT_GE(time->width(), time->fontMetrics().horizontalAdvance("Time=-12000.0") + frame);
  QLabel* trace = find<QLabel>("StatusPanel1");
  EXPECT_GE(trace->width(), trace->fontMetrics().horizontalAdvance("Trc=-11") + 2 * trace->frameWidth());
}

TEST_F(MainWindowTest, MessageServicesReachTheRecorderAndStatusPanel) {
  window->ShowStatus("ready");
  window->ShowWait("reading");
  window->ShowProgress(40);
  window->ShowWarning("careful");
  // The recorder keeps the calls in order with their arguments, so one comparison covers the
  // forwarding of all four services.
  EXPECT_EQ(messages.describe(), (std::vector<std::string>{"ShowStatus(\"ready\")", "ShowWait(\"reading\")",
                                                           "ShowProgress(40)", "ShowWarning(\"careful\")"}));
  // The warning came last, so its text has replaced the earlier ones in the panel.
  EXPECT_EQ(window->StatusText(0), "careful");
}

TEST(MainWindowOwnBoxTest, WithoutInjectedServicesTheMessageBoxIsUsed) {
  // This test does not use the fixture, so it has to make sure that the Qt application exists
  // before the window, since widgets cannot be built without one.
  test::qtApp();
  // Built without a recorder, the window falls back on its own TWarn box.
  TMain window;
  ASSERT_NE(window.Warn(), nullptr);
  window.ShowWait("working");
  EXPECT_TRUE(window.Warn()->isVisible());
  EXPECT_EQ(window.Warn()->HeaderText(), TWarn::kWaitHeader);
  EXPECT_EQ(window.StatusText(0), "working");
  // An empty text ends the wait and hides the box.
  window.ShowWait("");
  EXPECT_FALSE(window.Warn()->isVisible());
}

}  // namespace
}  // namespace lumbra
