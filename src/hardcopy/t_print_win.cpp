/*
 * Lets the user choose a time and trace range of the displayed section, previews it, and either
 * tiles it over printer pages or writes it as one image file. The region controls change the edit
 * texts first; ValidateEdit then has ApplyRegion check them, store region_, refresh the figures
 * and mark the preview for repainting. One section_ serves preview, printing and export in turn,
 * so UpdateInfo sets it up anew before a run, and neither UpdateInfo nor the preview touches it
 * while Running(). A run proceeds in bands, and BandStep processes events between them, which is
 * how Pause and the aborting second click get through.
 */
#include "hardcopy/t_print_win.h"

#include <QSignalBlocker>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <vector>

#include "data/seis_file.h"
#include "graphics/gfx.h"
#include "plot/section_export.h"
#include "util/error.h"
#include "util/file_io.h"
#include "util/message_services.h"
#include "util/text_util.h"
#include "view/qt_target_device.h"
#include "view/seis_display.h"
#include "view/accessible_names.h"

namespace lumbra {

namespace {

// The format must hold one conversion, for a double; fmtInt below needs one for a long long, hence
// %lld in its formats. With %lg, 2000.0 is shown as 2000 and 0.5 as 0.5.
QString fmt(const char* f, double v) { return QString::fromStdString(formatText(f, v)); }
QString fmtInt(const char* f, long long v) { return QString::fromStdString(formatText(f, v)); }

// Sets a control's names: the object name of the form and an accessible name for screen readers.
template <class W>
W* named(W* w, const char* objectName, const QString& accessible) {
  w->setObjectName(QString::fromLatin1(objectName));
  // The ampersand marking a shortcut key and any outer blanks are not part of the spoken name:
  // "Print Area Height (mm) = " loses its last blank.
  QString text = accessible;
  text.remove(QLatin1Char('&'));
  w->setAccessibleName(text.trimmed());
  return w;
}

// The PDF "printer" renders at this resolution: page-exact and far smaller than the 1200 dpi of a
// high-resolution PDF printer.
constexpr int kPdfDpi = 300;

}  // namespace

// The preview: paints the last rendered picture; renders a new one when asked or resized.
class TPrintWin::PreviewBox : public QWidget {
 public:
  explicit PreviewBox(TPrintWin* owner) : QWidget(owner), owner_(owner) {
    // Qt does not erase the background of a widget with this attribute, so the paint event has to
    // cover every pixel. RenderPreview does so by filling the whole pixmap with the window colour
    // before it draws anything else.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(200, 150);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    owner_->PaintPreview(painter);
  }
  // Only marks the picture as outdated; the paint event that follows a resize renders it at the
  // new size.
  void resizeEvent(QResizeEvent*) override { owner_->previewDirty_ = true; }

 private:
  TPrintWin* owner_;
};

// The order matters: the printer exists and has its resolution before the controls are built, and
// nameCompositeParts comes last because it needs the finished child widgets.
TPrintWin::TPrintWin(SeisDisplay* view, MessageServices* messages, QWidget* parent)
    : QWidget(parent), view_(view), messages_(messages) {
  setObjectName(QStringLiteral("PrintWin"));
  printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  // Without an installed printer the PDF printer stands in, so that every user can put a section
  // on paper.
  if (QPrinterInfo::availablePrinterNames().isEmpty()) printer_->setOutputFormat(QPrinter::PdfFormat);
  ConfigurePdfPrinter();
  BuildControls();
  // The page never widens the main window's tabs: in a small window it is clipped instead, as
  // the other panels are.
  setMinimumSize(1, 1);
  nameCompositeParts(this);
}

// The destructor body runs before the members are destroyed, so section_ lets go of its device
// while both still exist.
TPrintWin::~TPrintWin() { section_.SetDevice(nullptr); }

// Acts only on PDF output and leaves a real printer's resolution alone. RefreshPrinter calls it
// again each time, since the setup may have switched the output format. It has to run before page
// sizes are read in pixels, because those scale with the resolution.
void TPrintWin::ConfigurePdfPrinter() {
  if (printer_->outputFormat() == QPrinter::PdfFormat && printer_->resolution() != kPdfDpi)
    printer_->setResolution(kPdfDpi);
}

// Builds the control column and the preview beside it. The initial values are set before the
// signals are connected at the end, so none of them starts a validation or a redraw. Child widgets
// belong to their Qt parents and are deleted with them.
void TPrintWin::BuildControls() {
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(4, 4, 4, 4);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("ControlPanel"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* panel = new QWidget(scroll);
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(0, 0, 4, 0);

  // ----- region -----
  regionBox_ = named(new QGroupBox(QStringLiteral("Print Region"), panel), "RegionBox",
                     QStringLiteral("Print Region"));
  auto* grid = new QGridLayout(regionBox_);
  // Each edit group takes three grid columns: caption at col * 3, edit at col * 3 + 1, and the min
  // or max button at col * 3 + 2. For col = 1 these are columns 3, 4 and 5, which is where
  // sbTrMin_ and sbTrMax_ are put.
  auto edit = [&](const char* name, const QString& caption, int row, int col) {
    auto* label = new QLabel(caption, regionBox_);
    auto* e = named(new QLineEdit(regionBox_), name, caption);
    e->setMinimumWidth(50);
    e->setMaximumWidth(80);
    label->setBuddy(e);
    grid->addWidget(label, row, col * 3);
    grid->addWidget(e, row, col * 3 + 1);
    return e;
  };
  auto button = [&](QWidget* parent, const char* name, const QString& caption, const QString& hint) {
    auto* b = named(new QPushButton(caption, parent), name, hint.isEmpty() ? caption : hint);
    b->setToolTip(hint);
    // In a dialog an auto-default button is pressed by Return; turning this off keeps Return in an
    // edit from starting a command.
    b->setAutoDefault(false);
    return b;
  };
  edTmMin_ = edit("EdTmMin", QStringLiteral("Tmin"), 0, 0);
  edTmMax_ = edit("EdTmMax", QStringLiteral("Tmax"), 1, 0);
  edTrMin_ = edit("EdTrMin", QStringLiteral("From tr."), 0, 1);
  edTrMax_ = edit("EdTrMax", QStringLiteral("To tr."), 1, 1);
  sbTmMin_ = button(regionBox_, "SbTmMin", QStringLiteral("min"), QStringLiteral("First time of the file"));
  sbTmMax_ = button(regionBox_, "SbTmMax", QStringLiteral("max"), QStringLiteral("Last time of the file"));
  sbTrMin_ = button(regionBox_, "SbTrMin", QStringLiteral("min"), QStringLiteral("First trace of the file"));
  sbTrMax_ = button(regionBox_, "SbTrMax", QStringLiteral("max"), QStringLiteral("Last trace of the file"));
  for (QPushButton* b : {sbTmMin_, sbTmMax_, sbTrMin_, sbTrMax_}) b->setMaximumWidth(44);
  grid->addWidget(sbTmMin_, 0, 2);
  grid->addWidget(sbTmMax_, 1, 2);
  grid->addWidget(sbTrMin_, 0, 5);
  grid->addWidget(sbTrMax_, 1, 5);
  sbAll_ = button(regionBox_, "SbAll", QStringLiteral("&All"), QStringLiteral("The whole file"));
  sbView_ = button(regionBox_, "SbView", QStringLiteral("&View"),
                   QStringLiteral("The visible area of the section"));
  grid->addWidget(sbAll_, 2, 0, 1, 3);
  grid->addWidget(sbView_, 2, 3, 1, 3);
  column->addWidget(regionBox_);

  // ----- orientation -----
  orientBox_ = named(new QGroupBox(QStringLiteral("Plot Orientation"), panel), "OrientBox",
                     QStringLiteral("Plot Orientation"));
  auto* orientRow = new QHBoxLayout(orientBox_);
  rbHorz_ = named(new QRadioButton(QStringLiteral("&Horizontal"), orientBox_), "RbHorz",
                  QStringLiteral("Horizontal"));
  rbVert_ =
      named(new QRadioButton(QStringLiteral("&Vertical"), orientBox_), "RbVert", QStringLiteral("Vertical"));
  rbHorz_->setChecked(true);
  orientRow->addWidget(rbHorz_);
  orientRow->addWidget(rbVert_);
  column->addWidget(orientBox_);

  // ----- print and export modes -----
  modeTab_ = named(new QTabWidget(panel), "ModeTabControl", QStringLiteral("Print or export"));
  auto* printPage = new QWidget(modeTab_);
  printPage->setObjectName(QStringLiteral("PrintSheet"));
  auto* printCol = new QVBoxLayout(printPage);
  auto* infoBox = named(new QGroupBox(QStringLiteral("Printer Info"), printPage), "PrinterInfo",
                        QStringLiteral("Printer Info"));
  auto* infoCol = new QVBoxLayout(infoBox);
  printerName_ = named(new QLineEdit(infoBox), "PrinterName", QStringLiteral("Printer name"));
  printerName_->setReadOnly(true);
  infoCol->addWidget(printerName_);
  auto infoLabel = [&](const char* name, const QString& text) {
    auto* l = named(new QLabel(text, infoBox), name, text);
    infoCol->addWidget(l);
    return l;
  };
  dpix_ = infoLabel("Dpix", QStringLiteral("Dpi  (x) ="));
  dpiy_ = infoLabel("Dpiy", QStringLiteral("Dpi  (y) ="));
  paW_ = infoLabel("PaW", QStringLiteral("Print Area Width  (mm) ="));
  paH_ = infoLabel("PaH", QStringLiteral("Print Area Height (mm) = "));
  pgW_ = infoLabel("PgW", QStringLiteral("Page Width  (mm) = "));
  pgH_ = infoLabel("PgH", QStringLiteral("Page Height (mm) = "));
  printCol->addWidget(infoBox);
  auto* printButtons = new QHBoxLayout;
  sbOptions_ = button(printPage, "SbOptions", QStringLiteral("&Setup"), QStringLiteral("Printer setup"));
  sbPrint_ = button(printPage, "SbPrint", QStringLiteral("&Print"), QStringLiteral("Print the section"));
  // Printing, like exporting below, stays disabled until SetCommandsEnabled turns it on.
  sbPrint_->setEnabled(false);
  printButtons->addWidget(sbOptions_);
  printButtons->addWidget(sbPrint_);
  printCol->addLayout(printButtons);
  printCol->addStretch(1);

  auto* exportPage = new QWidget(modeTab_);
  exportPage->setObjectName(QStringLiteral("ExportSheet"));
  auto* exportCol = new QVBoxLayout(exportPage);
  auto* bmpBox = named(new QGroupBox(QStringLiteral("Bitmap Info"), exportPage), "BitmapInfo",
                       QStringLiteral("Bitmap Info"));
  auto* bmpForm = new QFormLayout(bmpBox);
  edBmpDpi_ = named(new QComboBox(bmpBox), "EdBmpDpi", QStringLiteral("Bitmap Dpi"));
  edBmpDpi_->setEditable(true);
  edBmpDpi_->addItems({QStringLiteral("75"), QStringLiteral("95"), QStringLiteral("100"),
                       QStringLiteral("150"), QStringLiteral("200"), QStringLiteral("300"),
                       QStringLiteral("400"), QStringLiteral("600")});
  edBmpDpi_->setCurrentText(QStringLiteral("300"));
  // Only digits (and deleting them) are typed into the resolution.
  edBmpDpi_->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edBmpDpi_));
  bmpForm->addRow(QStringLiteral("Bitmap Dpi :"), edBmpDpi_);
  bmpMode_ = named(new QComboBox(bmpBox), "BmpMode", QStringLiteral("Color mode"));
  bmpMode_->addItems({QStringLiteral("color (8 bit)"), QStringLiteral("b/w  (1 bit)")});
  bmpForm->addRow(QStringLiteral("Color mode:"), bmpMode_);
  exportCol->addWidget(bmpBox);
  sbExprt_ = button(exportPage, "SbExprt", QStringLiteral("&Export"),
                    QStringLiteral("Export the section to a BMP or PNG file"));
  sbExprt_->setEnabled(false);
  exportCol->addWidget(sbExprt_);
  exportCol->addStretch(1);

  // The order of the tabs is part of the logic: ExportMode() tests for index 1, and the print and
  // export runs select index 0 and 1 themselves.
  modeTab_->addTab(printPage, QStringLiteral("&Print"));
  modeTab_->addTab(exportPage, QStringLiteral("&Export"));
  modeTab_->setCurrentIndex(1);
  column->addWidget(modeTab_);

  // ----- image info -----
  auto* imageBox =
      named(new QGroupBox(QStringLiteral("Image Info"), panel), "ImageInfo", QStringLiteral("Image Info"));
  auto* imageCol = new QVBoxLayout(imageBox);
  auto imageLabel = [&](const char* name, const QString& text) {
    auto* l = named(new QLabel(text, imageBox), name, text);
    imageCol->addWidget(l);
    return l;
  };
  imH_ = imageLabel("ImH", QStringLiteral("Height (mm)  = "));
  imW_ = imageLabel("ImW", QStringLiteral("Width  (mm)  = "));
  imHpix_ = imageLabel("ImHpix", QStringLiteral("Height (pix)   ="));
  imWpix_ = imageLabel("ImWpix", QStringLiteral("Width  (pix)   = "));
  column->addWidget(imageBox);

  // ----- title -----
  labelBox_ = named(new QGroupBox(QStringLiteral("Title"), panel), "LabelBox", QStringLiteral("Title"));
  auto* labelGrid = new QGridLayout(labelBox_);
  ckLabel_ = named(new QCheckBox(QStringLiteral("&Label"), labelBox_), "CkLabel", QStringLiteral("Label"));
  edLabel_ = named(new QLineEdit(labelBox_), "EdLabel", QStringLiteral("Title text"));
  sbLabel_ = button(labelBox_, "SbLabel", QStringLiteral("File &Name"),
                    QStringLiteral("Title = the file name and the line shown"));
  sbLabelClear_ = button(labelBox_, "SbLabelClear", QStringLiteral("&Clear"), QStringLiteral("Empty title"));
  labelGrid->addWidget(ckLabel_, 0, 0);
  labelGrid->addWidget(sbLabel_, 0, 1);
  labelGrid->addWidget(sbLabelClear_, 0, 2);
  labelGrid->addWidget(edLabel_, 1, 0, 1, 3);
  column->addWidget(labelBox_);

  // ----- progress -----
  pauseCheckBox_ =
      named(new QCheckBox(QStringLiteral("P&ause"), panel), "PauseCheckBox", QStringLiteral("Pause"));
  // The pause box is shown only during a run; SetBusy shows it, hides it and clears its check
  // mark.
  pauseCheckBox_->setVisible(false);
  progressBar1_ = named(new QProgressBar(panel), "ProgressBar1", QStringLiteral("Progress"));
  progressBar1_->setRange(0, 100);
  progressBar1_->setValue(0);
  column->addWidget(pauseCheckBox_);
  column->addWidget(progressBar1_);
  column->addStretch(1);

  scroll->setWidget(panel);
  // A narrow column leaves the room to the preview; the scroll bar appears when the page is low.
  scroll->setFixedWidth(std::min(panel->sizeHint().width(), 330) +
                        scroll->verticalScrollBar()->sizeHint().width());
  outer->addWidget(scroll);

  paintBox1_ = new PreviewBox(this);
  named(paintBox1_, "PaintBox1", QStringLiteral("Preview"));
  outer->addWidget(paintBox1_, 1);

  // ----- handlers -----
  for (QLineEdit* e : {edTmMin_, edTmMax_, edTrMin_, edTrMax_, edLabel_}) {
    // Qt emits editingFinished on Return and when the focus leaves the edit. Text set by code does
    // not emit it, which is why the button handlers below call ValidateEdit themselves after
    // setText. They pass nullptr because there is no edit to return the focus to.
    connect(e, &QLineEdit::editingFinished, this, [this, e] { ValidateEdit(e); });
  }
  connect(sbLabel_, &QPushButton::clicked, this, [this] {
    if (HasFile()) edLabel_->setText(FileTitle());
    ValidateEdit(nullptr);
  });
  connect(sbLabelClear_, &QPushButton::clicked, this, [this] {
    edLabel_->clear();
    ValidateEdit(nullptr);
  });
  // The state is followed, not the click: the keyboard and assistive technologies switch it too.
  connect(ckLabel_, &QCheckBox::toggled, this, [this](bool on) {
    if (OnLabelChanged) OnLabelChanged(on);
    ValidateEdit(nullptr);
  });
  // The two radio buttons share a parent and exclude each other, so rbHorz_ toggles on every
  // switch in either direction; connecting rbVert_ as well would run the handler twice.
  connect(rbHorz_, &QRadioButton::toggled, this, [this] { OrientationClick(); });
  connect(modeTab_, &QTabWidget::currentChanged, this, [this] { DrawPreview(true); });
  connect(sbExprt_, &QPushButton::clicked, this, [this] { ExportBitmap(); });
  connect(sbPrint_, &QPushButton::clicked, this, [this] { SbPrintClick(); });
  connect(sbOptions_, &QPushButton::clicked, this, [this] { SbOptionsClick(); });
  // The text is empty for a moment when the user deletes the old resolution to type a new one.
  // Skipping that state avoids a parameter alert in the middle of typing.
  connect(edBmpDpi_, &QComboBox::currentTextChanged, this, [this](const QString& text) {
    if (!text.isEmpty()) ValidateEdit(nullptr);
  });
  connect(bmpMode_, &QComboBox::currentIndexChanged, this, [this] { DrawPreview(true); });
  connect(sbTmMin_, &QPushButton::clicked, this, [this] {
    edTmMin_->setText(QStringLiteral("0"));
    ValidateEdit(nullptr);
  });
  connect(sbTrMin_, &QPushButton::clicked, this, [this] {
    edTrMin_->setText(QStringLiteral("1"));
    ValidateEdit(nullptr);
  });
  connect(sbTmMax_, &QPushButton::clicked, this, [this] {
    const HardcopyLimits l = Limits();
    // The first sample lies at time 0, so the last one is at (samples - 1) intervals: 1001 samples
    // at 0.002 s end at 2000 ms.
    edTmMax_->setText(fmt("%lg", (l.samples - 1) * l.interval * 1000));
    ValidateEdit(nullptr);
  });
  connect(sbTrMax_, &QPushButton::clicked, this, [this] {
    edTrMax_->setText(fmtInt("%lld", static_cast<long long>(Limits().traces)));
    ValidateEdit(nullptr);
  });
  connect(sbAll_, &QPushButton::clicked, this, [this] { SbAllClick(); });
  connect(sbView_, &QPushButton::clicked, this, [this] { SbViewClick(); });
}

// Finds an information label by the object name given to it in BuildControls, so those names must
// stay as they are. The result is null when no label has the name.
QLabel* TPrintWin::InfoLabel(const char* name) const { return findChild<QLabel*>(QString::fromLatin1(name)); }

bool TPrintWin::HasFile() const { return view_ && view_->HasFile() && view_->File(); }

bool TPrintWin::ExportMode() const { return modeTab_->currentIndex() == 1; }

// Read from the file on every call rather than cached, so checks use its current trace and sample
// counts. Without a file the limits are those of a default HardcopyLimits.
HardcopyLimits TPrintWin::Limits() const {
  HardcopyLimits l;
  if (!HasFile()) return l;
  SeisFile* f = view_->File();
  l.traces = f->displayCount();
  l.samples = f->sampleCount(true);
  l.interval = f->sampleInterval();
  return l;
}

// Text that parseInt rejects with an Error counts as 0. UpdateInfo raises the value to at least 1,
// so the figures and the preview can still be worked out while the box holds unusable text.
int TPrintWin::ExportDpi() const {
  try {
    return parseInt(edBmpDpi_->currentText().toStdString());
  } catch (const Error&) {
    return 0;
  }
}

void TPrintWin::SetCommandsEnabled(bool enabled) {
  sbPrint_->setEnabled(enabled);
  sbExprt_->setEnabled(enabled);
}

// Any value other than 0 means vertical. Checking the radio button emits toggled, and
// showingRegion_ makes OrientationClick ignore it, so OnOrientationChanged is not called back and
// nothing is redrawn for a change that came from outside.
void TPrintWin::SetOrientation(int orientation) {
  orientation_ = orientation != 0 ? 1 : 0;
  showingRegion_ = true;
  (orientation_ == 0 ? rbHorz_ : rbVert_)->setChecked(true);
  showingRegion_ = false;
}

bool TPrintWin::LabelOn() const { return ckLabel_->isChecked(); }

// A name set by SetTitleFile takes precedence over that of the view. The line is appended only
// when there is one: "a.sgy" with the line "Inline 12" gives "a.sgy - Inline 12".
QString TPrintWin::FileTitle() const {
  const QString file = !titleFile_.isEmpty() ? titleFile_
                       : HasFile()           ? QString::fromStdString(view_->FileName())
                                             : QString();
  return shownLine_.isEmpty() ? file : file + QStringLiteral(" - ") + shownLine_;
}

// The line belonged to the previous file, so it is cleared before the title is composed. The new
// title replaces whatever the edit held, including text typed by the user.
void TPrintWin::SetTitleFile(const QString& name) {
  titleFile_ = name;
  shownLine_.clear();
  edLabel_->setText(FileTitle());
}

void TPrintWin::SetShownLine(const QString& caption) {
  // Only the title that names the file follows the line.
  const bool named = edLabel_->text() == FileTitle();
  shownLine_ = caption;
  if (named) edLabel_->setText(FileTitle());
}

// With the signals blocked neither OnLabelChanged nor a validation runs, so the caller is not
// called back for its own change.
void TPrintWin::SetLabelOn(bool on) {
  const QSignalBlocker quiet(ckLabel_);
  ckLabel_->setChecked(on);
}

// ----- showing and region -----

void TPrintWin::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FormShow();
}

void TPrintWin::FormShow() {
  ShowRegion();
  if (HasFile()) {
    RefreshPrinter();
    ShowRegion();
  }
  DrawPreview(true);
}

// Converts the stored region to what the user reads: seconds become milliseconds, and trace
// indices counted from 0 become numbers counted from 1. A region with t1 = 2 and k0 = 0 shows 2000
// and 1. The flag keeps setting the radio button from acting as a user's choice.
void TPrintWin::ShowRegion() {
  showingRegion_ = true;
  edTmMin_->setText(fmt("%lg", region_.t0 * 1000));
  edTmMax_->setText(fmt("%lg", region_.t1 * 1000));
  edTrMin_->setText(fmt("%lg", region_.k0 + 1));
  edTrMax_->setText(fmt("%lg", region_.k1 + 1));
  (orientation_ == 0 ? rbHorz_ : rbVert_)->setChecked(true);
  showingRegion_ = false;
}

// Fits the stored region to the file's limits, so a range kept from a longer file cannot reach
// past the end of a shorter one. Printer figures and preview are refreshed only on a visible page;
// a hidden one catches up in FormShow when it is shown.
void TPrintWin::ReadFileLimits() {
  if (!HasFile()) return;
  limits_ = Limits();
  region_ = LimitHardcopyRegion(region_, limits_);
  ShowRegion();
  if (isVisible()) {
    RefreshPrinter();
    DrawPreview(true);
  }
}

// Checks all four region texts and the bitmap resolution together. region_ is replaced only when
// everything passes, so after an error the figures and the preview still belong to the last valid
// region. Returns false without an alert when there is no file, and false with one when a text is
// wrong.
bool TPrintWin::ApplyRegion() {
  if (!HasFile()) return false;
  const HardcopyRegionCheck check =
      CheckHardcopyRegion(HardcopyRegionTexts{edTmMin_->text().toStdString(), edTmMax_->text().toStdString(),
                                              edTrMin_->text().toStdString(), edTrMax_->text().toStdString(),
                                              edBmpDpi_->currentText().toStdString()},
                          Limits());
  if (!check.ok) {
    if (messages_) messages_->ShowAlert("Parameter error : " + check.message);
    return false;
  }
  region_ = check.region;
  RefreshPrinter();
  DrawPreview(true);
  return true;
}

// Validates after a change by the user and does nothing while the page is hidden or a run is in
// progress. validating_ stops a second pass: an alert that takes the focus makes the edit emit
// editingFinished again, which would otherwise raise the same alert twice. After an error the edit
// that was changed gets the focus back with its text selected.
void TPrintWin::ValidateEdit(QLineEdit* edit) {
  if (!isVisible() || validating_ || Running()) return;
  validating_ = true;
  const bool ok = ApplyRegion();
  if (!ok && edit && HasFile()) {
    edit->setFocus();
    edit->selectAll();
  }
  validating_ = false;
}

// Fills the texts only; region_ changes once ApplyRegion has accepted them. Times are in
// milliseconds and traces are counted from 1.
void TPrintWin::SetRegionTexts(double t0ms, double t1ms, double tr0, double tr1, const char* traceFormat) {
  edTmMin_->setText(fmt("%lg", t0ms));
  edTmMax_->setText(fmt("%lg", t1ms));
  edTrMin_->setText(fmt(traceFormat, tr0));
  edTrMax_->setText(fmt(traceFormat, tr1));
}

void TPrintWin::SbAllClick() {
  const HardcopyLimits l = Limits();
  SetRegionTexts(0, (l.samples - 1) * l.interval * 1000, 1, static_cast<double>(l.traces), "%.0f");
  ValidateEdit(nullptr);
}

void TPrintWin::SbViewClick() {
  ViewRegionTexts();
  ValidateEdit(nullptr);
}

void TPrintWin::ViewRegionTexts() {
  if (!HasFile()) return;
  const HardcopyLimits l = Limits();
  const SeisDisplay::WorldRect r = view_->VisibleWorldRect();
  // The visible area may reach beyond the data on every side (the margins of half a trace and
  // the empty canvas beyond the last sample): the region is kept inside the file.
  const double t0 = std::max(0.0, r.topLeft.time);
  const double t1 = std::min(r.bottomRight.time, l.samples * l.interval);
  // The edges of the view are rounded to the nearest trace and then limited to 1 ... traces. In a
  // file of 100 traces, a view from -0.4 to 100.5 rounds to 0 and 101 and ends up as 1 to 100.
  const double k0 = std::max(1.0, std::round(r.topLeft.trace));
  const double k1 = std::min(std::round(r.bottomRight.trace), static_cast<double>(l.traces));
  SetRegionTexts(t0 * 1000, t1 * 1000, k0, k1, "%.0f");
}

// Runs for switches made by the user only; those made by ShowRegion and SetOrientation are stopped
// by showingRegion_. The pages have to be counted again because the orientation goes into the
// section's flags and so into its page size.
void TPrintWin::OrientationClick() {
  if (showingRegion_) return;
  orientation_ = rbHorz_->isChecked() ? 0 : 1;
  if (OnOrientationChanged) OnOrientationChanged(orientation_);
  RefreshPrinter();
  DrawPreview(true);
}

// ----- information and preview -----

void TPrintWin::UpdateInfo() {
  if (Running()) return;  // the section belongs to the running print or export
  if (ExportMode()) {
    dpiX_ = dpiY_ = std::max(1, ExportDpi());
  } else {
    const QPageLayout layout = printer_->pageLayout();
    const int dpi = std::max(1, printer_->resolution());
    dpiX_ = dpiY_ = dpi;
    // The paint rectangle is what the printer can reach inside the margins and is used for tiling;
    // the full rectangle is the whole sheet and is only displayed. 2400 printable pixels at 300
    // dpi are 2400 * 25.4 / 300 = 203.2 mm, shown as 203.
    const QRect printable = layout.paintRectPixels(dpi);
    const QRect full = layout.fullRectPixels(dpi);
    printablePxW_ = std::max(1, printable.width());
    printablePxH_ = std::max(1, printable.height());
    printAreaW_ = printablePxW_ * 25.4 / dpi;
    printAreaH_ = printablePxH_ * 25.4 / dpi;
    dpix_->setText(fmtInt("Dpi  (x) = %lld", static_cast<long long>(dpi)));
    dpiy_->setText(fmtInt("Dpi  (y) = %lld", static_cast<long long>(dpi)));
    paW_->setText(fmtInt("Print Area Width (mm) = %lld", std::lround(printAreaW_)));
    paH_->setText(fmtInt("Print Area Height(mm) = %lld", std::lround(printAreaH_)));
    pgW_->setText(fmtInt("Page Width  (mm) =  %lld", std::lround(full.width() * 25.4 / dpi)));
    pgH_->setText(fmtInt("Page Height (mm) =  %lld", std::lround(full.height() * 25.4 / dpi)));
  }

  section_.ClearHeaders();
  if (!HasFile()) return;
  const DisplayState& display = view_->Display();
  section_.SetFile(view_->File());
  ApplyDisplayState(display, section_, view_->LabelMarks());
  section_.SetResolution(dpiX_, dpiY_);
  // One trace spacing beyond the first and the last trace.
  section_.SetWindow(region_.t0, region_.t1, region_.k0, region_.k1 + 2);
  section_.SetFlags(SectionFlags(display, orientation_ != 0));
  section_.SetTitle(ckLabel_->isChecked() ? edLabel_->text().toStdString() : std::string());

  // The page size depends on the window, resolution, flags and title, so it is read only after all
  // of them are set.
  const double pageW = section_.PageWidthMm(), pageH = section_.PageHeightMm();
  const int64_t pagePxW = section_.PageWidthPx(), pagePxH = section_.PageHeightPx();
  if (ExportMode()) {
    pagesAcross_ = pagesDown_ = 1;
    printAreaW_ = pageW;
    printAreaH_ = pageH;
    previewW_ = pageW;
    previewH_ = pageH;
    // This total is the 100 percent mark of BandStep. An export counts the pixels of its one
    // image, a print the full printable area of each page, including the parts the section leaves
    // blank.
    totalPixels_ = double(pagePxW) * double(pagePxH);
  } else {
    // Counted in printer pixels, as the pages are printed.
    pagesAcross_ = PagesNeeded(double(pagePxW), double(printablePxW_));
    pagesDown_ = PagesNeeded(double(pagePxH), double(printablePxH_));
    // The preview of a print covers whole pages, not just the section, so the unused rest of the
    // last row and column shows as white paper.
    previewW_ = pagesAcross_ * printablePxW_ / DotsPerMm(dpiX_);
    previewH_ = pagesDown_ * printablePxH_ / DotsPerMm(dpiY_);
    totalPixels_ = double(pagesAcross_) * double(pagesDown_) * double(printablePxW_) * double(printablePxH_);
  }
  imH_->setText(fmt("Height (mm)  = %-10.1f", pageH));
  imHpix_->setText(fmtInt("Height (pix)   = %-10lld", static_cast<long long>(pagePxH)));
  imW_->setText(fmt("Width  (mm)  = %-10.1f", pageW));
  imWpix_->setText(fmtInt("Width  (pix)   = %-10lld", static_cast<long long>(pagePxW)));
}

// Sets the PDF resolution first, because UpdateInfo derives the page sizes in pixels from it.
void TPrintWin::RefreshPrinter() {
  ConfigurePdfPrinter();
  UpdateInfo();
  if (printer_->outputFormat() == QPrinter::PdfFormat) {
    const QString file = printer_->outputFileName();
    printerName_->setText(file.isEmpty() ? QStringLiteral("PDF file") : QStringLiteral("PDF file: ") + file);
  } else {
    printerName_->setText(printer_->printerName());
  }
}

// Only marks the preview and requests a paint event, so several calls in a row cost one rendering.
// With render false, just a frame of the section's size is drawn in place of its contents.
void TPrintWin::DrawPreview(bool render) {
  previewDirty_ = true;
  previewRender_ = render;
  paintBox1_->update();
}

// The size is compared as well as the flag, so the first paint, when preview_ is still empty, also
// renders.
void TPrintWin::PaintPreview(QPainter& painter) {
  if (previewDirty_ || preview_.size() != paintBox1_->size()) RenderPreview();
  painter.drawPixmap(0, 0, preview_);
}

void TPrintWin::RenderPreview() {
  // While a print or export runs the section is theirs: the last preview stays.
  if (Running() && !preview_.isNull()) return;
  const QSize box = paintBox1_->size();
  preview_ = QPixmap(box);
  preview_.fill(palette().color(QPalette::Window));
  // The request is taken over and both flags are reset before the work starts. Outline mode
  // therefore holds for one picture, and a later resize renders in full again.
  const bool render = previewRender_;
  previewDirty_ = false;
  previewRender_ = true;
  if (!HasFile() || Running()) return;

  RefreshPrinter();
  // Written as a negated comparison so that NaN is turned away as well as zero and negative sizes,
  // before the sizes are divided by.
  if (!(previewW_ > 0) || !(previewH_ > 0)) return;
  const double ppmmX = paintBox1_->logicalDpiX() / 25.4;
  const double ppmmY = paintBox1_->logicalDpiY() / 25.4;
  // The smaller of the two ratios fits both directions. One pixel is held back so that the closing
  // grid line stays inside the box: 200 mm in a box 401 pixels wide fill 400 pixels, and the last
  // line falls on x = 400, the final column. The section is then drawn at 400 / 200 * 25.4 = 50.8
  // dpi.
  const double scale =
      std::min((box.width() - 1) / ppmmX / previewW_, (box.height() - 1) / ppmmY / previewH_);
  if (!(scale > 0)) return;

  QPainter painter(&preview_);
  section_.SetResolution(paintBox1_->logicalDpiX() * scale, paintBox1_->logicalDpiY() * scale);
  const int areaW = static_cast<int>(std::lround(previewW_ * scale * ppmmX));
  const int areaH = static_cast<int>(std::lround(previewH_ * scale * ppmmY));
  painter.fillRect(0, 0, areaW, areaH, Qt::white);
  if (render) {
    QtTargetDevice device(&painter);
    section_.SetDevice(&device);
    section_.Render(0, 0, box.width(), box.height(), 0, 0);
    // The device lives only in this block, so the section must let go of it before the block ends.
    section_.SetDevice(nullptr);
  } else {
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, static_cast<int>(std::lround(section_.PageWidthMm() * scale * ppmmX)),
                     static_cast<int>(std::lround(section_.PageHeightMm() * scale * ppmmY)));
  }
  // The page grid.
  painter.setPen(QPen(Qt::darkGray, 1, Qt::DashLine));
  const double stepX = std::lround(printAreaW_ * scale * ppmmX);
  const double stepY = std::lround(printAreaH_ * scale * ppmmY);
  for (int64_t i = 0; i <= pagesAcross_; ++i) {
    // The page step is rounded to whole pixels and its multiples can drift past the edge. With
    // three pages of 100.6 pixels the step is 101 and the third line would be at 303, while the
    // area ends at 302; the limit puts it on the edge.
    const int x = static_cast<int>(std::min<double>(i * stepX, areaW));
    painter.drawLine(x, 0, x, areaH);
  }
  for (int64_t j = 0; j <= pagesDown_; ++j) {
    const int y = static_cast<int>(std::min<double>(j * stepY, areaH));
    painter.drawLine(0, y, areaW, y);
  }
}

// ----- printing and export -----

void TPrintWin::SetBusy(bool busy, bool printing) {
  for (QWidget* w :
       std::initializer_list<QWidget*>{regionBox_, orientBox_, sbOptions_, labelBox_, edBmpDpi_, bmpMode_})
    w->setEnabled(!busy);
  modeTab_->tabBar()->setEnabled(!busy);
  (printing ? sbExprt_ : sbPrint_)->setEnabled(!busy);
  QPushButton* action = printing ? sbPrint_ : sbExprt_;
  if (printing)
    action->setText(busy ? QStringLiteral("&Abort Print") : QStringLiteral("&Print"));
  else
    action->setText(busy ? QStringLiteral("&Abort Export") : QStringLiteral("&Export"));
  action->setAccessibleName(action->text().remove(QLatin1Char('&')));
  pauseCheckBox_->setChecked(false);
  pauseCheckBox_->setVisible(busy);
  if (!busy) progressBar1_->setValue(0);
  if (messages_) {
    messages_->LockControls(busy);
    messages_->EnableMenus(!busy);
  }
}

// Called between bands with the number of pixels done so far; returns false once the run is to
// stop. Half of totalPixels_ gives 50 percent, and the clamp keeps the bar within its range.
// Handlers run inside processEvents(), so callers must expect stop_ to have changed on return.
bool TPrintWin::BandStep(double pixelsDone) {
  if (totalPixels_ > 0)
    progressBar1_->setValue(static_cast<int>(std::clamp(pixelsDone * 100 / totalPixels_, 0.0, 100.0)));
  if (OnBand) OnBand();
  QCoreApplication::processEvents();
  // WaitForMoreEvents sleeps until something happens instead of spinning. Clearing the check box
  // or clicking abort is such an event and ends the wait, so a paused run can be aborted without
  // resuming it first.
  while (pauseCheckBox_->isChecked() && !stop_)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return !stop_;
}

void TPrintWin::SbOptionsClick() {
  if (Running()) return;
  bool confirmed = false;
  // A PrinterSetup callback replaces the dialog when one is set; it changes the printer and
  // returns whether the choice was confirmed.
  if (PrinterSetup) {
    confirmed = PrinterSetup(*printer_);
  } else {
    QPrintDialog dialog(printer_.get(), this);
    dialog.setWindowTitle(QStringLiteral("Printer Setup"));
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    confirmed = dialog.exec() == QDialog::Accepted;
  }
  if (confirmed) {
    // A PDF file named in the setup is the one "Print" writes, without asking again.
    pdfNameChosen_ = printer_->outputFormat() == QPrinter::PdfFormat && !printer_->outputFileName().isEmpty();
    RefreshPrinter();
    DrawPreview(true);
  }
}

// Prints the page in column i and row j in bands, so that the program responds to the user between
// them. Returns early once stop_ is set and leaves the page unfinished; the caller checks stop_
// itself. progress_ runs on across pages and is not reset here.
void TPrintWin::PrintPage(QPainter& painter, int64_t i, int64_t j) {
  const auto H = static_cast<int32_t>(printablePxW_), V = static_cast<int32_t>(printablePxH_);
  for (const PictureBand& b : PictureBands(H, V, kPrintBand, kPrintBand)) {
    if (stop_) return;
    if (!BandStep(progress_)) return;
    section_.SetResolution(dpiX_, dpiY_);
    // Page column i starts at pixel i * H of the whole section. With H = 2400, a band at b.x = 512
    // on the second column starts at section pixel 2912, and the last two arguments give the
    // page's own origin, 2400, so that the band lands at 512 on the paper.
    section_.Render(static_cast<int32_t>(i * H + b.x), static_cast<int32_t>(j * V + b.y), b.width - 1,
                    b.height - 1, static_cast<int32_t>(i * H), static_cast<int32_t>(j * V));
    progress_ += double(b.width) * b.height;
  }
  BandStep(progress_);
}

void TPrintWin::SbPrintClick() {
  // The same button starts and aborts. During a run this click arrives through processEvents() in
  // BandStep, nested inside the outer call of this method, so it only sets the flag and lets the
  // outer call unwind.
  if (Running()) {
    stop_ = true;  // the abort
    return;
  }
  if (!HasFile()) return;
  const bool pdf = printer_->outputFormat() == QPrinter::PdfFormat;
  const QString fileName = QFileInfo(QString::fromStdString(view_->FileName())).fileName();
  QString target;
  if (pdf) {
    QString proposed = printer_->outputFileName();
    // completeBaseName drops only the last suffix: "line.v2.sgy" proposes "line.v2.pdf".
    if (proposed.isEmpty()) proposed = QFileInfo(fileName).completeBaseName() + QStringLiteral(".pdf");
    if (pdfNameChosen_)
      target = proposed;
    else
      target = PdfFileName ? PdfFileName(proposed)
                           : QFileDialog::getSaveFileName(this, QStringLiteral("Print to PDF file"), proposed,
                                                          QStringLiteral("PDF file (*.pdf)"));
    if (target.isEmpty()) return;
    if (QFileInfo(target).suffix().isEmpty()) target += QStringLiteral(".pdf");
  }

  SetBusy(true, true);
  // The modes stay as they are while printing: print mode decides the page tiling.
  const int mode = modeTab_->currentIndex();
  // The tab switch would otherwise start a preview through currentChanged. UpdateInfo then
  // computes page counts and printable size in print mode, which an export tab would have left at
  // one page; it must run before stop_ is cleared, as it does nothing while Running().
  modeTab_->blockSignals(true);
  modeTab_->setCurrentIndex(0);
  UpdateInfo();
  if (messages_) messages_->ShowStatus("Printing file: " + view_->FileName());

  // A PDF is written under a temporary name beside the target (removed on SIGINT, SIGTERM or SIGHUP
  // too) and renamed over it when complete.
  ReplacementFile partial;
  if (pdf) {
    // The handle is closed because the printer opens the temporary file by its name. If either
    // step fails, the tab, its signals and the controls are put back before the alert.
    if (!partial.create(QFile::encodeName(target).toStdString()) || !partial.closeHandle()) {
      partial.discard();
      modeTab_->setCurrentIndex(mode);
      modeTab_->blockSignals(false);
      SetBusy(false, true);
      if (messages_) messages_->ShowAlert("Cannot Write to File");
      return;
    }
    printer_->setOutputFileName(QFile::decodeName(partial.temporaryPath().c_str()));
  }
  printer_->setDocName(fileName);
  printerDevice_.SetPainter(nullptr);
  section_.SetDevice(&printerDevice_);
  pagesPrinted_ = 0;

  QPainter painter;
  // The output file name has to be set by now, since begin() opens the output. Only after a
  // successful start does stop_ become false.
  bool started = painter.begin(printer_.get());
  bool aborted = false;
  if (started) {
    printerDevice_.SetPainter(&painter);
    stop_ = false;
    progress_ = 0;
    // Pages go down each column before moving right: two across and three down print as (0,0),
    // (0,1), (0,2), (1,0), (1,1), (1,2).
    for (int64_t i = 0; i < pagesAcross_ && !aborted; ++i) {
      for (int64_t j = 0; j < pagesDown_; ++j) {
        // begin() has already opened the first page, so newPage() is called only between pages. A
        // failure there ends the run like an abort by the user.
        if (pagesPrinted_ > 0 && !printer_->newPage()) {
          aborted = true;
          break;
        }
        PrintPage(painter, i, j);
        ++pagesPrinted_;
        if (stop_) {
          aborted = true;
          break;
        }
      }
    }
    if (aborted) printer_->abort();
    // Ending the painter completes the document, so it has to come before commit() renames the
    // file into place.
    painter.end();
  }
  // The painter is local to this method, so the device and the section must not keep using it
  // afterwards.
  printerDevice_.SetPainter(nullptr);
  section_.SetDevice(nullptr);
  stop_ = true;

  if (!started) {
    if (messages_) messages_->ShowAlert("Cannot start printing on " + printerName_->text().toStdString());
  } else if (aborted) {
    if (messages_) messages_->ShowWarning("Print has been aborted!");
  } else if (pdf && !partial.commit()) {
    if (messages_) messages_->ShowAlert("Cannot Write to File");
  } else if (messages_) {
    messages_->ShowStatus("Printing successfully finished");
  }
  if (pdf) {
    partial.discard();
    // The printer still points to the temporary name. Restoring the target makes it the name shown
    // and the one proposed next time.
    printer_->setOutputFileName(target);
  }
  modeTab_->setCurrentIndex(mode);
  modeTab_->blockSignals(false);
  SetBusy(false, true);
  RefreshPrinter();
  DrawPreview(true);
}

void TPrintWin::ExportBitmap() {
  if (!HasFile()) return;
  if (Running()) {
    stop_ = true;  // the abort
    return;
  }
  const QString proposed =
      QFileInfo(QFileInfo(QString::fromStdString(view_->FileName())).fileName()).completeBaseName() +
      QStringLiteral(".bmp");
  QString name = ExportFileName ? ExportFileName(proposed)
                                : QFileDialog::getSaveFileName(
                                      this, QStringLiteral("Export to bitmap"), proposed,
                                      QStringLiteral("Windows Bitmap (*.bmp);;PNG image (*.png)"));
  if (name.isEmpty()) return;
  if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".bmp");

  SetBusy(true, false);
  const int mode = modeTab_->currentIndex();
  modeTab_->blockSignals(true);
  modeTab_->setCurrentIndex(1);
  // Recomputes the section in export mode, at the resolution in the box and as a single page. This
  // also replaces the screen resolution that the last preview left in section_, and gives dpiX_
  // and the page size used below.
  UpdateInfo();

  SectionExportOptions options;
  options.format =
      ImageFileWriter::FormatFor(QFile::encodeName(name).toStdString(), bmpMode_->currentIndex() == 1);
  options.dpi = dpiX_;
  options.colours = SectionColourTable(DensityColours(view_->Display()).data());
  options.tile = kExportBand;

  // The size is checked before ExportSection is called, so an image the format cannot hold is
  // reported without starting to write.
  const std::string problem =
      ImageFileWriter::SizeProblem(options.format, section_.PageWidthPx(), section_.PageHeightPx());
  SectionExportResult result;
  if (!problem.empty()) {
    result.message = problem;
  } else {
    if (messages_) messages_->ShowStatus("Exporting file : " + view_->FileName() + " to bitmap");
    stop_ = false;
    Progress progress;
    // ExportSection reports percent while BandStep expects pixels, so the value is scaled up here
    // and back down there: 40 percent arrives on the progress bar as 40.
    progress.step = [this](int percent) { return BandStep(totalPixels_ * percent / 100.0); };
    result = ExportSection(section_, QFile::encodeName(name).toStdString(), options, progress);
    stop_ = true;
  }
  switch (result.status) {
    case SectionExportResult::Status::Done:
      if (messages_) messages_->ShowStatus("Export done");
      break;
    case SectionExportResult::Status::Aborted:
      if (messages_) messages_->ShowWarning("Export has been aborted!");
      break;
    case SectionExportResult::Status::Failed:
      if (messages_) {
        // A size problem is worth showing in the alert itself; for a failure during writing the
        // alert stays general and the details go to the status line.
        if (!problem.empty()) {
          messages_->ShowAlert(problem);
        } else {
          messages_->ShowAlert("Cannot Write to File");
          messages_->ShowStatus(result.message);
        }
      }
      break;
  }
  modeTab_->setCurrentIndex(mode);
  modeTab_->blockSignals(false);
  SetBusy(false, false);
  DrawPreview(true);
}

// Exports what the section view shows. ApplyRegion is called directly because ValidateEdit does
// nothing while this page is hidden, and the command has to work then too. If the region is
// rejected, nothing is exported.
void TPrintWin::ExportCurrentView() {
  if (!HasFile()) return;
  ViewRegionTexts();
  if (!ApplyRegion()) return;
  ExportBitmap();
}

}  // namespace lumbra
