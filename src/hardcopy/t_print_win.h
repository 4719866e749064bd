#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "hardcopy/printer_target_device.h"
#include "plot/gfx_seis_section.h"
#include "plot/hardcopy_layout.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPainter;
class QPrinter;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace lumbra {

class MessageServices;
class SeisDisplay;

// The hardcopy page: a scaled preview of the section as it will come out on paper, with the page
// grid; the time and trace region, the orientation and an optional title; printing across and
// down as many printer pages as needed (a PDF file counts as a printer, so the page works on a
// machine without printers) and bitmap export (BMP 8/1-bit or PNG, by the file name's extension)
// at a chosen resolution. Printing and export run in bands on the user-interface thread with
// progress, pause and abort. The picture is the view's current display, re-read before every
// preview, print and export.
class TPrintWin : public QWidget {
  Q_OBJECT

 public:
  static constexpr int32_t kPrintBand = 1024;   // printer pixels per band side
  static constexpr int32_t kExportBand = 2048;  // bitmap pixels per band side

  // view: the seismic view whose file and display settings are printed; messages: the main
  // window's services (both not owned).
  TPrintWin(SeisDisplay* view, MessageServices* messages, QWidget* parent = nullptr);
  ~TPrintWin() override;

  // ----- operations for the main window and the view -----
  // Repaints the preview from the view's current settings; without rendering only the outline of
  // the page is drawn (the quick form while a slider is dragged).
  void DrawPreview(bool render = true);
  // After a file was opened or re-attached: the region is fitted to the file.
  void ReadFileLimits();
  // The visible area of the view is exported ("Export Current View To Bmp").
  void ExportCurrentView();
  // Enables or disables "&Print" and "&Export" (a file is open or not).
  void SetCommandsEnabled(bool enabled);
  // Orientation 0 horizontal, 1 vertical; the label box.
  int Orientation() const { return orientation_; }
  void SetOrientation(int orientation);
  bool LabelOn() const;
  void SetLabelOn(bool on);
  // The title that names the file (after an open: its path) and the line the section shows
  // ("Inline 105"; empty: every trace): the title becomes "<file> - Inline 105". A title the user
  // wrote stays; "File &Name" gives the file's title with the line again.
  void SetTitleFile(const QString& name);
  void SetShownLine(const QString& caption);
  QString FileTitle() const;
  // Told when the user changes them (the main window keeps them in its settings).
  std::function<void(int orientation)> OnOrientationChanged;
  std::function<void(bool on)> OnLabelChanged;

  // ----- the handlers and steps (public so that the main window and tests can drive them) -----
  bool ApplyRegion();
  void ShowRegion();
  void UpdateInfo();
  void RefreshPrinter();
  void ExportBitmap();
  void SbPrintClick();
  void SbOptionsClick();
  void SbAllClick();
  void SbViewClick();

  // ----- replaceable dialogs (tests answer them without a modal box) -----
  // The export file name for a proposed name; empty cancels. Default: a save dialog.
  std::function<QString(const QString& proposed)> ExportFileName;
  // The PDF file to print into when the printer writes PDF; empty cancels. Default: a save dialog.
  std::function<QString(const QString& proposed)> PdfFileName;
  // Printer setup on the printer; true when confirmed. Default: the print dialog.
  std::function<bool(QPrinter& printer)> PrinterSetup;
  // Called after every band of a print or export (tests press abort from here).
  std::function<void()> OnBand;

  // ----- state -----
  QPrinter* Printer() const { return printer_.get(); }
  GfxSeisSection& Section() { return section_; }
  const HardcopyRegion& Region() const { return region_; }
  bool Running() const { return !stop_; }
  bool ExportMode() const;
  int64_t PagesAcross() const { return pagesAcross_; }
  int64_t PagesDown() const { return pagesDown_; }
  double PrintAreaWidthMm() const { return printAreaW_; }
  double PrintAreaHeightMm() const { return printAreaH_; }
  double TotalPixels() const { return totalPixels_; }
  // Pages the last print put out.
  int64_t PagesPrinted() const { return pagesPrinted_; }

  // ----- controls (form names) -----
  QWidget* PaintBox1() const { return paintBox1_; }
  QGroupBox* RegionBox() const { return regionBox_; }
  QLineEdit* EdTmMin() const { return edTmMin_; }
  QLineEdit* EdTmMax() const { return edTmMax_; }
  QLineEdit* EdTrMin() const { return edTrMin_; }
  QLineEdit* EdTrMax() const { return edTrMax_; }
  QRadioButton* RbHorz() const { return rbHorz_; }
  QRadioButton* RbVert() const { return rbVert_; }
  QTabWidget* ModeTabControl() const { return modeTab_; }
  QLineEdit* PrinterName() const { return printerName_; }
  QComboBox* EdBmpDpi() const { return edBmpDpi_; }
  QComboBox* BmpMode() const { return bmpMode_; }
  QPushButton* SbPrint() const { return sbPrint_; }
  QPushButton* SbExprt() const { return sbExprt_; }
  QPushButton* SbOptions() const { return sbOptions_; }
  QCheckBox* CkLabel() const { return ckLabel_; }
  QPushButton* SbLabel() const { return sbLabel_; }
  QLineEdit* EdLabel() const { return edLabel_; }
  QCheckBox* PauseCheckBox() const { return pauseCheckBox_; }
  QProgressBar* ProgressBar1() const { return progressBar1_; }
  QLabel* InfoLabel(const char* name) const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  class PreviewBox;
  friend class PreviewBox;

  void BuildControls();
  void FormShow();
  void PaintPreview(QPainter& painter);
  void RenderPreview();
  void ValidateEdit(QLineEdit* edit);
  // The region edits from the view's visible area.
  void ViewRegionTexts();
  void SetRegionTexts(double t0ms, double t1ms, double tr0, double tr1, const char* traceFormat);
  void OrientationClick();
  HardcopyLimits Limits() const;
  bool HasFile() const;
  // Locks the page and the main window during a print or export; restores them afterwards.
  void SetBusy(bool busy, bool printing);
  // Between bands: pending events, the pause box, the progress; false when an abort was asked.
  bool BandStep(double pixelsDone);
  void PrintPage(QPainter& painter, int64_t i, int64_t j);
  int ExportDpi() const;
  void ConfigurePdfPrinter();

  SeisDisplay* view_ = nullptr;
  MessageServices* messages_ = nullptr;
  GfxSeisSection section_;
  std::unique_ptr<QPrinter> printer_;
  PrinterTargetDevice printerDevice_;

  bool stop_ = true;            // set while idle; cleared while a print or export runs
  bool pdfNameChosen_ = false;  // the printer setup named the PDF file
  bool showingRegion_ = false;
  bool validating_ = false;
  double progress_ = 0;
  double totalPixels_ = 0;
  int64_t pagesAcross_ = 1;
  int64_t pagesDown_ = 1;
  int64_t pagesPrinted_ = 0;
  double printAreaW_ = 0;  // mm
  double printAreaH_ = 0;
  double previewW_ = 0;  // mm
  double previewH_ = 0;
  int64_t printablePxW_ = 0;  // printer pixels
  int64_t printablePxH_ = 0;
  HardcopyRegion region_{-1.0, -1.0, -1.0, -1.0};
  HardcopyLimits limits_;
  double dpiX_ = 300;
  double dpiY_ = 300;
  int orientation_ = 0;

  QPixmap preview_;  // the last rendered preview
  bool previewDirty_ = true;
  bool previewRender_ = true;

  QWidget* paintBox1_ = nullptr;
  QGroupBox* regionBox_ = nullptr;
  QLineEdit* edTmMin_ = nullptr;
  QLineEdit* edTmMax_ = nullptr;
  QLineEdit* edTrMin_ = nullptr;
  QLineEdit* edTrMax_ = nullptr;
  QPushButton* sbTmMin_ = nullptr;
  QPushButton* sbTmMax_ = nullptr;
  QPushButton* sbTrMin_ = nullptr;
  QPushButton* sbTrMax_ = nullptr;
  QPushButton* sbAll_ = nullptr;
  QPushButton* sbView_ = nullptr;
  QGroupBox* orientBox_ = nullptr;
  QRadioButton* rbHorz_ = nullptr;
  QRadioButton* rbVert_ = nullptr;
  QTabWidget* modeTab_ = nullptr;
  QLineEdit* printerName_ = nullptr;
  QLabel* dpix_ = nullptr;
  QLabel* dpiy_ = nullptr;
  QLabel* paW_ = nullptr;
  QLabel* paH_ = nullptr;
  QLabel* pgW_ = nullptr;
  QLabel* pgH_ = nullptr;
  QPushButton* sbOptions_ = nullptr;
  QPushButton* sbPrint_ = nullptr;
  QComboBox* edBmpDpi_ = nullptr;
  QComboBox* bmpMode_ = nullptr;
  QPushButton* sbExprt_ = nullptr;
  QLabel* imH_ = nullptr;
  QLabel* imW_ = nullptr;
  QLabel* imHpix_ = nullptr;
  QLabel* imWpix_ = nullptr;
  QGroupBox* labelBox_ = nullptr;
  QCheckBox* ckLabel_ = nullptr;
  QLineEdit* edLabel_ = nullptr;
  QString titleFile_;  // the file the title names
  QString shownLine_;  // the line the section shows, empty for every trace
  QPushButton* sbLabel_ = nullptr;
  QPushButton* sbLabelClear_ = nullptr;
  QCheckBox* pauseCheckBox_ = nullptr;
  QProgressBar* progressBar1_ = nullptr;
};

}  // namespace lumbra
