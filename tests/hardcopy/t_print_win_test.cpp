// The hardcopy page: region validation and its messages, the page count of the preview for known
// scales, the export's file size and resolution fields, abort leaving no file behind, and the
// print loop against a PDF printer.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "data/segy_file.h"
#include "support/qt_app.h"
#include "hardcopy/t_print_win.h"
#include "headers/segy_hdr_descr.h"
#include "headers/seis_hdr_descr.h"
#include "support/fixture_writer.h"
#include "support/test_paths.h"
#include "util/message_services.h"
#include "view/t_seis_win_tmp.h"
#include "support/display_edit.h"

namespace lumbra {
namespace {

namespace fs = std::filesystem;
using Kind = MessageCall::Kind;

std::vector<uint8_t> bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
uint32_t be32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | uint32_t(b[at + 3]);
}

// Pages of a PDF file: its page objects ("/Type /Page", not "/Pages").
int pdfPages(const std::string& path) {
  const std::vector<uint8_t> b = bytesOf(path);
  const std::string text(b.begin(), b.end());
  static const std::regex page("/Type\\s*/Page(?![s])");
  return static_cast<int>(
      std::distance(std::sregex_iterator(text.begin(), text.end(), page), std::sregex_iterator()));
}

class PrintWinTest : public ::testing::Test, protected test::WithQtApp {
 protected:
  PrintWinTest() : view(&messages), win(&view, &messages) {
    // 120 traces of 1001 samples at 2 ms.
    test::SeismicFixture f;
    f.format = 5;
    f.traces = 120;
    f.samples = 1001;
    f.intervalUs = 2000;
    f.value = [](int64_t k, int i) { return std::sin(0.05 * i + 0.3 * static_cast<double>(k)); };
    path = dir.file("line.sgy");
    f.write(path);
    EXPECT_GE(view.LoadFile(path, std::make_unique<SegyFile>()), 0);
    view.resize(600, 400);
    win.resize(1000, 700);
    win.show();
    win.ReadFileLimits();
    win.SetCommandsEnabled(true);
    // A4 with 10 mm margins: a print area of 190 x 277 mm, 2244 x 3271 pixels at 300 dpi.
    win.Printer()->setOutputFormat(QPrinter::PdfFormat);
    win.Printer()->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                             QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
    win.RefreshPrinter();
    messages.clear();
  }

  void setRegion(const char* t0, const char* t1, const char* k0, const char* k1) {
    win.EdTmMin()->setText(QString::fromLatin1(t0));
    win.EdTmMax()->setText(QString::fromLatin1(t1));
    win.EdTrMin()->setText(QString::fromLatin1(k0));
    win.EdTrMax()->setText(QString::fromLatin1(k1));
  }
  std::string label(const char* name) { return win.InfoLabel(name)->text().toStdString(); }

  test::TempDir dir;
  std::string path;
  RecordingMessageServices messages;
  TSeisWinTmp view;
  TPrintWin win;
};

TEST_F(PrintWinTest, RegionEditsAreValidatedWithTheirMessagesAndNothingStoredOnError) {
  // The whole file at first; the "max" buttons give the last sample time and the trace count.
  EXPECT_EQ(win.EdTmMin()->text(), "0");
  EXPECT_EQ(win.EdTmMax()->text(), "2000");
  EXPECT_EQ(win.EdTrMin()->text(), "1");
  EXPECT_EQ(win.EdTrMax()->text(), "120");
  win.EdTmMax()->setText("5");
  win.EdTrMax()->setText("7");
  QTest::mouseClick(win.findChild<QPushButton*>("SbTmMax"), Qt::LeftButton);
  QTest::mouseClick(win.findChild<QPushButton*>("SbTrMax"), Qt::LeftButton);
  EXPECT_EQ(win.EdTmMax()->text(), "2000");
  EXPECT_EQ(win.EdTrMax()->text(), "120");

  struct Row {
    const char *t0, *t1, *k0, *k1, *dpi;
    const char* alert;
  };
  const Row rows[] = {
      {"500", "500", "1", "120", "300", "Parameter error : Tmax should be greater then Tmin"},
      {"0", "2100", "1", "120", "300", "Parameter error : Tmax should be >=  0 and < 2002 ms"},
      {"0", "1000", "1", "121", "300", "Parameter error : 'From tr.' should be > 0 and < 121"},
      {"0", "1000", "0", "50", "300", "Parameter error : 'From tr.' should be > 0 and < 121"},
      {"0", "1000", "9", "5", "300", "Parameter error : 'To tr.' should be > 'From tr.'"},
      {"0", "1000", "1", "120", "0", "Parameter error : Value Bitmap Dpi should be > 0"},
      {"0", "x5", "1", "120", "300", "Parameter error : bad floating point number: x5"},
  };
  const HardcopyRegion before = win.Region();
  for (const Row& r : rows) {
    messages.clear();
    setRegion(r.t0, r.t1, r.k0, r.k1);
    win.EdBmpDpi()->setCurrentText(QString::fromLatin1(r.dpi));
    messages.clear();
    // Enter in the last edit runs the check.
    QTest::keyClick(win.EdTrMax(), Qt::Key_Return);
    EXPECT_EQ(messages.lastText(Kind::Alert), r.alert);
    EXPECT_EQ(messages.count(Kind::Alert), 1u) << r.alert;
    EXPECT_TRUE(win.EdTrMax()->hasSelectedText()) << r.alert;
    EXPECT_EQ(win.Region().t1, before.t1);
    EXPECT_EQ(win.Region().k1, before.k1);
  }
  win.EdBmpDpi()->setCurrentText("300");
  messages.clear();
  setRegion("100", "900", "11", "60");
  QTest::keyClick(win.EdTmMin(), Qt::Key_Return);
  EXPECT_EQ(messages.count(Kind::Alert), 0u);
  EXPECT_DOUBLE_EQ(win.Region().t0, 0.1);
  EXPECT_DOUBLE_EQ(win.Region().t1, 0.9);
  EXPECT_DOUBLE_EQ(win.Region().k0, 10);
  EXPECT_DOUBLE_EQ(win.Region().k1, 59);

  // "&All" goes back to the whole file; "&View" takes the view's visible area inside the file.
  QTest::mouseClick(win.findChild<QPushButton*>("SbAll"), Qt::LeftButton);
  EXPECT_DOUBLE_EQ(win.Region().t1, 2.0);
  EXPECT_DOUBLE_EQ(win.Region().k0, 0);
  EXPECT_DOUBLE_EQ(win.Region().k1, 119);
  view.show();
  QTest::mouseClick(win.findChild<QPushButton*>("SbView"), Qt::LeftButton);
  EXPECT_EQ(messages.count(Kind::Alert), 0u) << messages.lastText(Kind::Alert);
  EXPECT_GE(win.Region().k0, 0);
  EXPECT_LE(win.Region().k1, 119);
  EXPECT_LT(win.Region().k1, 119);  // the view shows only part of 120 traces at 4 per cm
  EXPECT_GE(win.Region().t0, 0);
}

TEST_F(PrintWinTest, PreviewCountsPrinterPagesForKnownScales) {
  // 1 trace per cm: 121 trace spacings of 10 mm and two 12 mm time axes, about 1236 mm wide;
  // 5 cm per second: 2 s are 100 mm, about 107 mm high with the title line.
  test::editDisplay(view, [&](DisplayState& d) { d.SetTracesPerCm(1); });
  test::editDisplay(view, [&](DisplayState& d) { d.SetCmPerSec(5); });
  win.ModeTabControl()->setCurrentIndex(0);
  win.RefreshPrinter();
  EXPECT_EQ(label("PaW"), "Print Area Width (mm) = 190");
  EXPECT_EQ(label("PaH"), "Print Area Height(mm) = 277");
  EXPECT_EQ(label("PgW"), "Page Width  (mm) =  210");
  EXPECT_EQ(label("Dpix"), "Dpi  (x) = 300");
  const double pageW = win.Section().PageWidthMm();
  EXPECT_NEAR(pageW, 1236, 3);
  EXPECT_EQ(win.PagesAcross(), 7);
  EXPECT_EQ(win.PagesDown(), 1);

  // Vertical: the traces run down the page, time across.
  win.RbVert()->click();
  EXPECT_EQ(win.Orientation(), 1);
  EXPECT_EQ(win.PagesAcross(), 1);
  EXPECT_EQ(win.PagesDown(), 5);

  // Export mode: one page, the picture itself.
  win.ModeTabControl()->setCurrentIndex(1);
  win.RefreshPrinter();
  EXPECT_EQ(win.PagesAcross(), 1);
  EXPECT_EQ(win.PagesDown(), 1);
  QCoreApplication::processEvents();
  // The preview was painted: white page area on the window colour.
  const QImage shot = win.PaintBox1()->grab().toImage();
  EXPECT_EQ(shot.pixelColor(3, 3), QColor(Qt::white));
}

TEST_F(PrintWinTest, ExportWritesTheFileSizeAndResolutionFieldsOfTheChosenFormat) {
  struct Case {
    const char* name;  // as typed in the dialog
    const char* file;  // as written
    const char* dpi;
    int mode;  // 0 colour (8 bit), 1 b/w (1 bit)
    int bits;
    uint32_t ppm;
  };
  const Case cases[] = {{"eight", "eight.bmp", "300", 0, 8, 11811},
                        {"one.bmp", "one.bmp", "150", 1, 1, 5906},
                        {"image.png", "image.png", "100", 0, 8, 3937},
                        {"mono.PNG", "mono.PNG", "75", 1, 1, 2953}};
  for (const Case& c : cases) {
    win.EdBmpDpi()->setCurrentText(QString::fromLatin1(c.dpi));
    win.BmpMode()->setCurrentIndex(c.mode);
    QString proposed;
    win.ExportFileName = [&](const QString& p) {
      proposed = p;
      return QString::fromStdString(dir.file(c.name));
    };
    messages.clear();
    QTest::mouseClick(win.SbExprt(), Qt::LeftButton);
    EXPECT_EQ(proposed, "line.bmp");
    EXPECT_EQ(messages.lastText(Kind::Status), "Export done") << c.name;
    const std::string file = dir.file(c.file);
    ASSERT_TRUE(fs::exists(file)) << c.file;
    EXPECT_TRUE(test::temporaryFilesIn(fs::path(file).parent_path()).empty());
    const int64_t width = win.Section().PageWidthPx(), height = win.Section().PageHeightPx();
    EXPECT_EQ(label("ImWpix"),
              "Width  (pix)   = " + std::to_string(width) +
                  std::string(size_t(std::max<int>(0, 10 - int(std::to_string(width).size()))), ' '));
    const std::vector<uint8_t> b = bytesOf(file);
    ASSERT_GT(b.size(), 60u);
    if (c.file[std::string(c.file).size() - 1] == 'p') {  // BMP
      const int64_t rowBytes = (width * c.bits + 31) / 32 * 4;
      const int64_t size = 14 + 40 + (c.bits == 8 ? 1024 : 8) + rowBytes * height;
      EXPECT_EQ(static_cast<int64_t>(b.size()), size) << c.file;
      EXPECT_EQ(le32(b, 2), size);
      EXPECT_EQ(le32(b, 18), width);
      EXPECT_EQ(le32(b, 22), height);
      EXPECT_EQ(b[28], c.bits);
      EXPECT_EQ(le32(b, 34), rowBytes * height);
      EXPECT_EQ(le32(b, 38), c.ppm) << c.file;
      EXPECT_EQ(le32(b, 42), c.ppm);
    } else {  // PNG: IHDR with size and depth, pHYs in pixels per metre
      EXPECT_EQ(be32(b, 16), width);
      EXPECT_EQ(be32(b, 20), height);
      EXPECT_EQ(b[24], c.bits);
      const std::string text(b.begin(), b.end());
      const size_t phys = text.find("pHYs");
      ASSERT_NE(phys, std::string::npos);
      EXPECT_EQ(be32(b, phys + 4), c.ppm);
      EXPECT_EQ(be32(b, phys + 8), c.ppm);
      EXPECT_EQ(b[phys + 12], 1);  // unit: metre
    }
  }
  // The controls are back: captions, the main window unlocked.
  EXPECT_EQ(win.SbExprt()->text(), "&Export");
  EXPECT_FALSE(win.Running());
  const auto locks = messages.callsOf(Kind::LockControls);
  ASSERT_EQ(locks.size(), 2u);
  EXPECT_EQ(locks[0].value, 1);
  EXPECT_EQ(locks[1].value, 0);
}

TEST_F(PrintWinTest, AbortAndRefusalLeaveNoFileBehind) {
  // A picture of several bands: 600 dpi, 1 trace per cm.
  test::editDisplay(view, [&](DisplayState& d) { d.SetTracesPerCm(1); });
  win.EdBmpDpi()->setCurrentText("600");
  const std::string file = dir.file("aborted.bmp");
  { std::ofstream(dir.file("kept.bmp")) << "earlier"; }
  for (const std::string& target : {file, dir.file("kept.bmp")}) {
    win.ExportFileName = [&](const QString&) { return QString::fromStdString(target); };
    int bands = 0;
    win.OnBand = [&] {
      if (++bands == 2) {
        EXPECT_EQ(win.SbExprt()->text(), "&Abort Export");
        EXPECT_FALSE(win.RegionBox()->isEnabled());
        QTest::mouseClick(win.SbExprt(), Qt::LeftButton);
      }
    };
    messages.clear();
    QTest::mouseClick(win.SbExprt(), Qt::LeftButton);
    EXPECT_EQ(messages.lastText(Kind::Warning), "Export has been aborted!");
    EXPECT_TRUE(test::temporaryFilesIn(fs::path(target).parent_path()).empty());
  }
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(bytesOf(dir.file("kept.bmp")).size(), 7u);  // the earlier file is untouched
  win.OnBand = nullptr;

  // Too large for a BMP: refused before anything is written.
  win.EdBmpDpi()->setCurrentText("20000");
  win.ExportFileName = [&](const QString&) { return QString::fromStdString(file); };
  messages.clear();
  QTest::mouseClick(win.SbExprt(), Qt::LeftButton);
  EXPECT_NE(messages.lastText(Kind::Alert).find("too large for a BMP file"), std::string::npos)
      << messages.lastText(Kind::Alert);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(test::temporaryFilesIn(fs::path(file).parent_path()).empty());
  EXPECT_EQ(win.SbExprt()->text(), "&Export");

  // A print aborted during the second page leaves no PDF.
  win.EdBmpDpi()->setCurrentText("300");
  win.ModeTabControl()->setCurrentIndex(0);
  const std::string pdf = dir.file("aborted.pdf");
  win.PdfFileName = [&](const QString&) { return QString::fromStdString(pdf); };
  int bands = 0;
  win.OnBand = [&] {
    if (++bands == 10) QTest::mouseClick(win.SbPrint(), Qt::LeftButton);
  };
  messages.clear();
  QTest::mouseClick(win.SbPrint(), Qt::LeftButton);
  EXPECT_EQ(messages.lastText(Kind::Warning), "Print has been aborted!");
  EXPECT_FALSE(fs::exists(pdf));
  EXPECT_TRUE(test::temporaryFilesIn(fs::path(pdf).parent_path()).empty());
  EXPECT_EQ(win.SbPrint()->text(), "&Print");
}

TEST_F(PrintWinTest, PrintingToAPdfPrinterPutsOutEveryPage) {
  test::editDisplay(
      view, [&](DisplayState& d) { d.SetTracesPerCm(2); });  // about 630 mm wide: 4 pages across, 1 down
  win.ModeTabControl()->setCurrentIndex(0);
  win.RefreshPrinter();
  const int64_t across = win.PagesAcross(), down = win.PagesDown();
  EXPECT_EQ(across, 4);
  EXPECT_EQ(down, 1);
  const std::string pdf = dir.file("section.pdf");
  QString proposed;
  win.PdfFileName = [&](const QString& p) {
    proposed = p;
    return QString::fromStdString(pdf);
  };
  int maxProgress = 0;
  win.OnBand = [&] {
    maxProgress = std::max(maxProgress, win.ProgressBar1()->value());
    EXPECT_EQ(win.SbPrint()->text(), "&Abort Print");
  };
  messages.clear();
  QTest::mouseClick(win.SbPrint(), Qt::LeftButton);
  EXPECT_EQ(proposed, "line.pdf");
  EXPECT_EQ(messages.lastText(Kind::Status), "Printing successfully finished");
  EXPECT_EQ(messages.count(Kind::Warning), 0u);
  EXPECT_EQ(win.PagesPrinted(), across * down);
  ASSERT_TRUE(fs::exists(pdf));
  EXPECT_EQ(pdfPages(pdf), across * down);
  EXPECT_EQ(maxProgress, 100);
  EXPECT_EQ(win.ProgressBar1()->value(), 0);
  EXPECT_EQ(win.PrinterName()->text().toStdString(), "PDF file: " + pdf);

  // Vertical, 1 trace per cm: 5 pages down, printed in columns.
  test::editDisplay(view, [&](DisplayState& d) { d.SetTracesPerCm(1); });
  win.RbVert()->click();
  EXPECT_EQ(win.PagesDown(), 5);
  QTest::mouseClick(win.SbPrint(), Qt::LeftButton);
  EXPECT_EQ(pdfPages(pdf), 5);
}

// The PDF file named in the printer setup is the one "Print" writes: nothing asks for it again.
// Without a name from the setup, "Print" asks each time.
TEST_F(PrintWinTest, APdfNameFromTheSetupIsNotAskedAgain) {
  win.ModeTabControl()->setCurrentIndex(0);
  const std::string named = dir.file("from-setup.pdf");
  win.PrinterSetup = [&](QPrinter& printer) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(named));
    return true;
  };
  int asked = 0;
  const std::string other = dir.file("asked.pdf");
  win.PdfFileName = [&](const QString&) {
    ++asked;
    return QString::fromStdString(other);
  };
  win.SbOptionsClick();
  QTest::mouseClick(win.SbPrint(), Qt::LeftButton);
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(fs::exists(named));
  EXPECT_FALSE(fs::exists(other));
  EXPECT_EQ(messages.lastText(Kind::Status), "Printing successfully finished");

  // A setup that names no file: "Print" asks.
  win.PrinterSetup = [&](QPrinter& printer) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString());
    return true;
  };
  win.SbOptionsClick();
  QTest::mouseClick(win.SbPrint(), Qt::LeftButton);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(fs::exists(other));
}

}  // namespace
}  // namespace lumbra
