/*
 * Builds the main window around one seismic view and keeps panels, menus, captions and status
 * texts in step with the open file. The constructor makes the widgets, and the first show event
 * loads the settings and queues the file named at the start. An open first lets go of the old
 * file, then loads the new one into the view, then derives pages, caption and commands from the
 * result code. File() asks the view for the open file. Flags such as selectingTab_, checkingDisk_
 * and hintShown_ keep handlers from reacting to changes the window makes itself.
 */
#include "app/t_main.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QMessageBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <clocale>

#include "app/t_display_controls.h"
#include "app/t_info.h"
#include "app/remote_read_wait.h"
#include "app/t_main_header_panels.h"
#include "app/t_main_settings.h"
#include "app/t_warn.h"
#include "app/warn_message_services.h"
#include "data/open_option_text.h"
#include "data/seis_file.h"
#include "data/seis_file_opener.h"
#include "graphics/palette.h"
#include "graphics/palette_store.h"
#include "headers/seis_hdr_descr.h"
#include "panels/t_hdr_list.h"
#include "remote/remote_address.h"
#include "survey_win/t_survey_tools.h"
#include "util/guide_location.h"
#include "util/readout_text.h"
#include "util/text_util.h"
#include "util/version.h"
#include "view/accessible_names.h"
#include "view/t_seis_win_tmp.h"

namespace lumbra {

namespace {

// Dynamic properties kept on a command, be it an action or a button. The first records whether the
// program's state wants it enabled, the second whether there is anything behind it. A command is
// enabled only when both hold, and a property never set counts as true.
const char* const kWantedProperty = "lumbraCommandWanted";
const char* const kAvailableProperty = "lumbraCommandAvailable";

// Widths in pixels and starting texts of the six status panels, matched by index. Panel 0 may
// shrink below its 350 down to 60, and for panels 1 and 2 the width is a lower bound that
// FitReadoutPanels can exceed.
constexpr int kStatusWidths[6] = {350, 70, 75, 180, 25, 50};
const char* const kStatusStart[6] = {"", "Trc=", "Time=", "Smp=", "ALL", ""};

// Packs red into the lowest byte: rgb(255, 255, 0) gives 255 + 65280 = 65535 and rgb(0, 0, 255)
// gives 16711680. Each part must lie in 0 to 255, as a larger one would carry into the next
// colour.
uint32_t rgb(int r, int g, int b) {
  return static_cast<uint32_t>(r) + 256u * static_cast<uint32_t>(g) + 65536u * static_cast<uint32_t>(b);
}

// A speed-button glyph drawn in code: a short label in a frame; "pressed" glyphs (the ones that
// hide a panel) are drawn dark on light inverted.
QIcon drawGlyph(const QString& label, bool inverted = false) {
  QPixmap pixmap(24, 24);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink(32, 48, 96);
  p.setPen(QPen(ink, 1.2));
  p.setBrush(inverted ? ink : QColor(240, 244, 250));
  p.drawRoundedRect(QRectF(1.5, 1.5, 21, 21), 3, 3);
  QFont font;
  // Labels of three characters, such as "Pal", take the smaller font to stay inside the 24-pixel
  // frame; "Op" or "<" gets 11 pixels.
  font.setPixelSize(label.size() > 2 ? 8 : 11);
  font.setBold(true);
  p.setFont(font);
  p.setPen(inverted ? QColor(Qt::white) : ink);
  p.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter, label);
  return QIcon(pixmap);
}

// The glyphs of the panel toggles, by resource name.
QIcon toggleGlyph(const char* name) {
  const QString n = QString::fromLatin1(name);
  // A name ending in "OF" belongs to the state in which a click hides the panel: "HDROF" gives an
  // inverted "Hd", "HDRON" a plain one. Names with neither of the two prefixes below, such as
  // "OPTPON", get "Opt".
  const bool hides = n.endsWith(QLatin1String("OF"));
  if (n.startsWith(QLatin1String("HDR"))) return drawGlyph(QStringLiteral("Hd"), hides);
  if (n.startsWith(QLatin1String("DIR"))) return drawGlyph(QStringLiteral("Dir"), hides);
  return drawGlyph(QStringLiteral("Opt"), hides);
}

void setGlyph(QToolButton* button, const char* name) {
  button->setIcon(toggleGlyph(name));
  // An icon cannot be asked which drawing it holds, so the name is kept on the button, where the
  // shown state can be read back.
  button->setProperty("glyph", QString::fromLatin1(name));
}

// Strips trailing separators of both kinds but leaves a single character alone, so "/data/lines//"
// becomes "/data/lines" while "/" stays "/". OpenFile applies it to both sides of a comparison, so
// that one folder written in two ways counts as the same.
QString withoutTrailingSeparator(QString dir) {
  while (dir.size() > 1 && (dir.endsWith(QLatin1Char('/')) || dir.endsWith(QLatin1Char('\\')))) dir.chop(1);
  return dir;
}

}  // namespace

// The handlers connected in CreateMenus and CreateToolPanel use panels and a view that
// CreatePanels makes later. That works because they run only on a click, but code called directly
// during construction must come after the widgets it touches. For this reason the Show calls,
// which also set glyphs and check marks, stand at the end.
TMain::TMain(MessageServices* services, QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("Main"));

  // One decimal separator for the whole process, for formatting and for parsing.
  std::setlocale(LC_NUMERIC, "C");
  // Both calls are needed: setlocale() governs the C library's conversions, the default QLocale
  // those of Qt that follow it.
  QLocale::setDefault(QLocale::c());

  // White is at index 0 and black at index 15. The table has to be filled before CreatePanels,
  // which passes it to the view, and it must live as long as the display controls, which keep a
  // reference to it.
  colorTable_ = {rgb(255, 255, 255), rgb(255, 0, 0),   rgb(0, 255, 0),   rgb(0, 0, 255),
                 rgb(0, 255, 255),   rgb(255, 0, 255), rgb(255, 255, 0), rgb(64, 64, 64),
                 rgb(128, 128, 128), rgb(128, 0, 0),   rgb(0, 128, 0),   rgb(0, 0, 128),
                 rgb(0, 128, 128),   rgb(128, 0, 128), rgb(128, 128, 0), rgb(0, 0, 0)};

  // Message services passed in are borrowed and must outlive the window. Without them the window
  // makes and owns a TWarn and the adapter in front of it, and the adapter uses the TWarn through
  // a plain pointer.
  if (services) {
    services_ = services;
  } else {
    ownedWarn_ = std::make_unique<TWarn>(this);
    ownedServices_ = std::make_unique<WarnMessageServices>(ownedWarn_.get());
    warn_ = ownedWarn_.get();
    services_ = ownedServices_.get();
  }

  settings_ = std::make_unique<TMainSettings>(*this);
  // The file is handed over as a function, not a pointer, because each open may replace it. File()
  // also copes with being asked this early, before the view exists.
  remoteReads_ = new RemoteReadWait(
      this, {[this](const std::string& text) { ShowStatus(text); },
             [this](const std::string& text) { ShowAlert(text); }, [this] { return File(); }});
  remoteReads_->Install();
  CreateMenus();
  CreateStatusBar();

  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("MainClient"));
  auto* row = new QHBoxLayout(central);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  CreateToolPanel();
  CreatePanels();
  headerPanels_ = new HeaderPanels(this);
  CreateOutputDialogs();
  CreateHardcopy();
  CreateDirBrowser();
  CreateDialogs();
  CreateHdrList();
  CreateSurvey();
  CreateRemoteCommands();
  row->addWidget(toolPanel_);
  row->addWidget(panel2_, 1);
  setCentralWidget(central);
  // The window takes the size the settings give it, however small: the panels are clipped then
  // rather than the window growing to fit every control.
  setMinimumSize(200, 150);
  resize(1024, 768);

  // Until the settings say otherwise: the information pages shown, the other panels hidden.
  ShowOptionsPanel(false);
  ShowHeaderPanel(true);
  ShowDirectoryPanel(false);
  SelectMainTab(0);
  // With no file name yet, this hides the text-header load buttons and the update bar.
  RefreshUpdateBar();
  // The line edits of editable combo boxes and the tool bars' extension buttons, in every window.
  nameCompositeParts(this);
}

TMain::~TMain() {
  // The controls go after this body; none of their last events is to be handled, and the header
  // list, still painted as the window closes, asks nothing more of it.
  qApp->removeEventFilter(this);
  if (hdrList_) hdrList_->SetHooks({});
}

QString TMain::startCaption() {
  QString caption;
  caption += QStringLiteral("Lumbra (");
  caption += QString::fromLatin1(VersionText());
  caption += QStringLiteral(") ( build ");
  caption += QString::fromLatin1(BuildDate());
  caption += QStringLiteral(")");
  return caption;
}

// Replaces the command-line arguments that FormShow would otherwise read, so it has an effect only
// before the first show. The separate flag lets an empty list mean "open nothing" rather than "not
// set".
void TMain::SetStartArguments(const QStringList& args) {
  startArgs_ = args;
  startArgsSet_ = true;
}

// ----- construction -----

void TMain::CreateMenus() {
  QMenuBar* bar = menuBar();
  auto action = [this](QMenu* menu, const char* name, const QString& caption) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    return a;
  };

  fileMenu_ = bar->addMenu(QStringLiteral("&File"));
  fileMenu_->setObjectName(QStringLiteral("MnFile"));
  mnOpen_ = action(fileMenu_, "MnOpen", QStringLiteral("&Open"));
  mnOpenUrl_ = action(fileMenu_, "MnOpenUrl", QStringLiteral("Open &URL..."));
  mnOpenUrl_->setStatusTip(QStringLiteral("Open a file on a web server (http:// or https://)"));
  mnReopen_ = fileMenu_->addMenu(QStringLiteral("&Reopen"));
  mnReopen_->setObjectName(QStringLiteral("MnReopen"));
  // A submenu and the item that opens it are two objects, so each needs a name of its own.
  mnReopen_->menuAction()->setObjectName(QStringLiteral("MnReopenItem"));
  mnOpenDirectory_ = action(fileMenu_, "MnOpenDirectory", QStringLiteral("Open &Directory"));
  mnOpenDirectory_->setStatusTip(QStringLiteral("Go to previous directory"));
  mnOpenDirectory_->setToolTip(QStringLiteral("Go to previous directory"));
  fileMenu_->addSeparator();
  mnSaveAs_ = action(fileMenu_, "MnSaveAs", QStringLiteral("Save &As"));
  fileMenu_->addSeparator();
  traceSelection1_ = action(fileMenu_, "TraceSelection1", QStringLiteral("Trace &Selection"));
  fileMenu_->addSeparator();
  loadTextHeader_ = action(fileMenu_, "LoadTextHeader", QStringLiteral("Load Text Header &from File"));
  saveTextHeader_ = action(fileMenu_, "SaveTextHeader", QStringLiteral("Save Text Header &to File"));
  fileMenu_->addSeparator();
  mnSaveTrcHdrs_ = action(fileMenu_, "MnSaveTrcHdrs", QStringLiteral("&Export Trace Headers to ASCII file"));
  mnLoadTrcHdrs_ =
      action(fileMenu_, "MnLoadTrcHdrs", QStringLiteral("&Import Trace Headers from &ASCII file"));
  fileMenu_->addSeparator();
  mnExit_ = action(fileMenu_, "MnExit", QStringLiteral("E&xit"));

  viewMenu_ = bar->addMenu(QStringLiteral("&View"));
  viewMenu_->setObjectName(QStringLiteral("MnView"));
  mnSeisPal_ = action(viewMenu_, "MnSeisPal", QStringLiteral("Set &Seismic View Defaults"));
  mnVelPal_ = action(viewMenu_, "MnVelPal", QStringLiteral("Set &Velocity View Defaults"));
  viewMenu_->addSeparator();
  mnViewOpts_ = action(viewMenu_, "MnViewOpts", QStringLiteral("&Axes setup"));
  mnPalette_ = action(viewMenu_, "MnPalette", QStringLiteral("&Palette"));
  viewMenu_->addSeparator();
  mnOpts_ = action(viewMenu_, "MnOpts", QStringLiteral("Display &Controls Panel"));
  mnHdrs_ = action(viewMenu_, "MnHdrs", QStringLiteral("&Headers Window"));
  mnDir_ = action(viewMenu_, "MnDir", QStringLiteral("&Directory Browser"));
  for (QAction* a : {mnOpts_, mnHdrs_, mnDir_}) a->setCheckable(true);

  procMenu_ = bar->addMenu(QStringLiteral("&Processing"));
  procMenu_->setObjectName(QStringLiteral("MnProcessing"));
  procMn_ = action(procMenu_, "ProcMn", QStringLiteral("&Parameters"));

  helpMenu_ = bar->addMenu(QStringLiteral("&Help"));
  helpMenu_->setObjectName(QStringLiteral("MnHelp"));
  mnAbout_ = action(helpMenu_, "MnAbout", QStringLiteral("&About Lumbra"));
  userManualEng_ = action(helpMenu_, "UserManualEng", QStringLiteral("&User Manual (&English)"));
  userManualRus_ = action(helpMenu_, "UserManualRus", QStringLiteral("User Manual (&Russian)"));
  mnHomePg_ = action(helpMenu_, "MnHomePg", QStringLiteral("Internet &Home Page"));

  connect(mnOpen_, &QAction::triggered, this, [this] { MnOpenClick(); });
  connect(mnOpenUrl_, &QAction::triggered, this, [this] { MnOpenUrlClick(); });
  connect(mnExit_, &QAction::triggered, this, &QWidget::close);
  // The panel decides, not the check mark, which the click has already flipped. isHidden() tells
  // the panel's own setting even while the window is not on the screen, where isVisible() would be
  // false.
  connect(mnHdrs_, &QAction::triggered, this, [this] {
    ShowHeaderPanel(hdrPanel_->isHidden());
    RefreshUpdateBar();
  });
  connect(mnOpts_, &QAction::triggered, this, [this] {
    ShowOptionsPanel(optPanel_->isHidden());
    mnOpts_->setChecked(!optPanel_->isHidden());
  });
  connect(mnDir_, &QAction::triggered, this, [this] { ShowDirectoryPanel(dirPanel_->isHidden()); });
  connect(mnSeisPal_, &QAction::triggered, this, [this] { SeismicDefaultsClick(); });
  connect(mnVelPal_, &QAction::triggered, this, [this] { VelocityDefaultsClick(); });
  connect(userManualEng_, &QAction::triggered, this,
          [this] { OpenHelpFile(QStringLiteral("Lumbra User Guide (Eng).htm")); });
  connect(userManualRus_, &QAction::triggered, this,
          [this] { OpenHelpFile(QStringLiteral("Lumbra User Guide (Rus).htm")); });

  // Disabled until a file is open.
  for (QAction* a : {mnSaveAs_, loadTextHeader_, saveTextHeader_, mnSaveTrcHdrs_, mnLoadTrcHdrs_})
    SetCommandEnabled(a, false);
  // Their windows are not part of the program yet: the Save As, selection, export and import
  // dialogs, the display controls, the axes, palette, processing and About dialogs (the
  // About box holds the home-page address).
  for (QAction* a : {mnSaveAs_, traceSelection1_, mnSaveTrcHdrs_, mnLoadTrcHdrs_, mnViewOpts_, mnPalette_,
                     procMn_, mnAbout_, mnHomePg_})
    SetCommandAvailable(a, false);
}

// A control's hint is its tool tip, its status-bar text and, for screen readers, its name: the tool
// panel's buttons show only a glyph.
static void SetHint(QWidget* w, const QString& hint) {
  w->setToolTip(hint);
  w->setStatusTip(hint);
  w->setAccessibleName(hint);
  // A hint that changes under the pointer (the panel toggles) is shown at once.
  if (w->underMouse() && w->isVisible()) {
    // Qt sends a status tip when the pointer enters a widget, which has already happened here, so
    // the event is sent by hand. It passes up through the parents to TMain::event, which writes it
    // into panel 0.
    QStatusTipEvent tip(hint);
    QCoreApplication::sendEvent(w, &tip);
  }
}

// An empty glyph leaves the button without an icon. This is for the three panel toggles, whose
// icon setGlyph draws anew with each change of state.
QToolButton* TMain::SpeedButton(QWidget* parent, const char* name, const QString& hint,
                                const QString& glyph) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  SetHint(b, hint);
  b->setAutoRaise(true);
  b->setIconSize(QSize(24, 24));
  b->setFixedSize(30, 30);
  if (!glyph.isEmpty()) b->setIcon(drawGlyph(glyph));
  return b;
}

void TMain::CreateToolPanel() {
  toolPanel_ = new QWidget(this);
  toolPanel_->setObjectName(QStringLiteral("ToolPanel"));
  toolPanel_->setFixedWidth(45);
  auto* column = new QVBoxLayout(toolPanel_);
  column->setContentsMargins(2, 4, 2, 4);
  column->setSpacing(2);

  sbOptPanel_ = SpeedButton(toolPanel_, "SbOptPanel", QString(), QString());
  sbOpen_ = SpeedButton(toolPanel_, "SbOpen", QStringLiteral("Open SEG-Y"), QStringLiteral("Op"));
  sbSaveAs_ = SpeedButton(toolPanel_, "SbSaveAs", QStringLiteral("Save SEG-Y file"), QStringLiteral("Sv"));
  edStp_ = new QLineEdit(QStringLiteral("1"), toolPanel_);
  edStp_->setObjectName(QStringLiteral("EdStp"));
  // The pattern lets an empty edit through as well, so TraceStep has to cope with text that is not
  // a number.
  edStp_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edStp_));
  edStp_->setFixedWidth(38);
  edStp_->setAccessibleName(QStringLiteral("Trace step"));
  sbPrev_ = SpeedButton(toolPanel_, "SbPrev", QStringLiteral("Previous trace"), QStringLiteral("<"));
  sbNext_ = SpeedButton(toolPanel_, "SbNext", QStringLiteral("Next trace"), QStringLiteral(">"));

  seisCtrls_ = new QWidget(toolPanel_);
  seisCtrls_->setObjectName(QStringLiteral("SeisCtrls"));
  auto* ctrls = new QVBoxLayout(seisCtrls_);
  ctrls->setContentsMargins(0, 0, 0, 0);
  ctrls->setSpacing(2);
  auto radio = [this](const char* name, const QString& hint) {
    auto* r = new QRadioButton(seisCtrls_);
    r->setObjectName(QString::fromLatin1(name));
    SetHint(r, hint);
    return r;
  };
  ckA_ = radio("CkA", QStringLiteral("Both vertical and horizontal scaling"));
  ckH_ = radio("CkH", QStringLiteral("Horizontal scaling only"));
  ckV_ = radio("CkV", QStringLiteral("Vertical scaling only"));
  // One of the three is checked from the start, so ScalingMode begins with scaling in both
  // directions.
  ckA_->setChecked(true);
  auto* scaling = new QButtonGroup(seisCtrls_);
  for (QRadioButton* r : {ckA_, ckH_, ckV_}) {
    scaling->addButton(r);
    ctrls->addWidget(r, 0, Qt::AlignHCenter);
  }
  sbZoomA_ = SpeedButton(seisCtrls_, "SbZoomA", QStringLiteral("Zoom to fit"), QStringLiteral("Fit"));
  sbZoomW_ = SpeedButton(seisCtrls_, "SbZoomW", QStringLiteral("Window zoom"), QStringLiteral("Zw"));
  sbZoomP_ = SpeedButton(seisCtrls_, "SbZoomP", QStringLiteral("Previous zoom"), QStringLiteral("Zp"));
  sbZoomIn_ = SpeedButton(seisCtrls_, "SbZoomIn", QStringLiteral("Zoom in"), QStringLiteral("Z+"));
  sbZoomOut_ = SpeedButton(seisCtrls_, "SbZoomOut", QStringLiteral("Zoom out"), QStringLiteral("Z-"));
  sbProc_ =
      SpeedButton(seisCtrls_, "SbProc", QStringLiteral("Processing parameters dialog"), QStringLiteral("Pr"));
  sbOpts_ = SpeedButton(seisCtrls_, "SbOpts", QStringLiteral("Axes parameters"), QStringLiteral("Ax"));
  sbPalette_ = SpeedButton(seisCtrls_, "SbPalette", QStringLiteral("Palette dialog"), QStringLiteral("Pal"));
  sbHdr_ = SpeedButton(seisCtrls_, "SbHdr", QString(), QString());
  sbDir_ = SpeedButton(seisCtrls_, "SbDir", QStringLiteral("Open Directory Browser"), QString());
  sbSelect_ = SpeedButton(seisCtrls_, "SbSelect", QStringLiteral("Select Traces"), QStringLiteral("Sel"));
  exportView_ = SpeedButton(seisCtrls_, "ExportView", QStringLiteral("Export Current View To Bmp"),
                            QStringLiteral("Bmp"));
  exportView_->setVisible(false);
  for (QToolButton* b : {sbZoomA_, sbZoomW_, sbZoomP_, sbZoomIn_, sbZoomOut_, sbProc_, sbOpts_, sbPalette_,
                         sbHdr_, sbDir_, sbSelect_, exportView_})
    ctrls->addWidget(b, 0, Qt::AlignHCenter);

  for (QWidget* w :
       std::initializer_list<QWidget*>{sbOptPanel_, sbOpen_, sbSaveAs_, edStp_, sbPrev_, sbNext_})
    column->addWidget(w, 0, Qt::AlignHCenter);
  column->addWidget(seisCtrls_);
  column->addStretch(1);

  connect(sbOpen_, &QToolButton::clicked, this, [this] { MnOpenClick(); });
  // The step is read at each click, so a number just typed counts without Enter or a change of
  // focus.
  connect(sbPrev_, &QToolButton::clicked, this, [this] { seisWin_->PrevTrace(TraceStep()); });
  connect(sbNext_, &QToolButton::clicked, this, [this] { seisWin_->NextTrace(TraceStep()); });
  // Zoom takes a numeric mode. To fit, the scaling buttons choose between 1 for both directions, 7
  // for horizontal and 6 for vertical; the window zoom and the previous zoom below use one mode
  // whatever is checked.
  connect(sbZoomA_, &QToolButton::clicked, this, [this] { seisWin_->Zoom(ScalingMode(1, 7, 6)); });
  connect(sbZoomW_, &QToolButton::clicked, this, [this] { seisWin_->Zoom(2); });
  connect(sbZoomP_, &QToolButton::clicked, this, [this] { seisWin_->Zoom(3); });
  connect(sbZoomIn_, &QToolButton::clicked, this, [this] { seisWin_->Zoom(ScalingMode(4, 8, 10)); });
  connect(sbZoomOut_, &QToolButton::clicked, this, [this] { seisWin_->Zoom(ScalingMode(5, 9, 11)); });
  connect(sbHdr_, &QToolButton::clicked, this, [this] {
    ShowHeaderPanel(hdrPanel_->isHidden());
    RefreshUpdateBar();
  });
  connect(sbOptPanel_, &QToolButton::clicked, this, [this] {
    ShowOptionsPanel(optPanel_->isHidden());
    mnOpts_->setChecked(!optPanel_->isHidden());
  });
  connect(sbDir_, &QToolButton::clicked, this, [this] { ShowDirectoryPanel(dirPanel_->isHidden()); });

  SetCommandEnabled(sbSaveAs_, false);
  // The dialogs and windows behind these buttons are not part of the program yet.
  for (QWidget* w :
       std::initializer_list<QWidget*>{sbSaveAs_, sbProc_, sbOpts_, sbPalette_, sbSelect_, exportView_})
    SetCommandAvailable(w, false);
}

void TMain::CreateStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("StatusBar1"));
  bar->setSizeGripEnabled(false);
  for (int i = 0; i < 6; ++i) {
    auto* label = new QLabel(QString::fromLatin1(kStatusStart[i]), bar);
    label->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    label->setFixedWidth(kStatusWidths[i]);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    if (i == 0) {
      // The message panel gives way when the window is narrower than all six panels, so that
      // the read-out panels never overlap it.
      label->setMinimumWidth(60);
      // The ignored size hint keeps a long message from setting a minimum width for the whole
      // window.
      label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    bar->addWidget(label, i == 0 ? 1 : 0);
    statusPanels_[static_cast<size_t>(i)] = label;
  }
}

// Nests two splitters: splitDir_ holds the directory panel and splitHdr_, which in turn holds the
// information pages and the main tabs. In both the side panel is the first of two children, and
// ApplyPanelWidth and FitInfoTabs depend on that order. The view is made before the display
// controls because they take a reference to it.
void TMain::CreatePanels() {
  panel2_ = new QWidget(this);
  panel2_->setObjectName(QStringLiteral("Panel2"));
  auto* column = new QVBoxLayout(panel2_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  splitDir_ = new QSplitter(Qt::Horizontal, panel2_);
  splitDir_->setObjectName(QStringLiteral("SplitDir"));
  // Were collapsing allowed, a drag could shrink a panel to nothing while its menu item and button
  // still said it was shown.
  splitDir_->setChildrenCollapsible(false);
  column->addWidget(splitDir_, 1);

  dirPanel_ = new QWidget(splitDir_);
  dirPanel_->setObjectName(QStringLiteral("DirPanel"));
  splitDir_->addWidget(dirPanel_);

  splitHdr_ = new QSplitter(Qt::Horizontal, splitDir_);
  splitHdr_->setObjectName(QStringLiteral("SplitHdr"));
  splitHdr_->setChildrenCollapsible(false);
  splitDir_->addWidget(splitHdr_);
  // Width gained or lost by the window goes to the second child, so the directory panel keeps the
  // width the user gave it. The header splitter is set up in the same way.
  splitDir_->setStretchFactor(0, 0);
  splitDir_->setStretchFactor(1, 1);

  // The information pages and, below them, the update bar of the header panels.
  hdrPanel_ = new QWidget(splitHdr_);
  hdrPanel_->setObjectName(QStringLiteral("HdrPanel"));
  auto* hdrColumn = new QVBoxLayout(hdrPanel_);
  hdrColumn->setContentsMargins(0, 0, 0, 0);
  hdrColumn->setSpacing(0);
  infoTabs_ = new QTabWidget(hdrPanel_);
  infoTabs_->setObjectName(QStringLiteral("InfoTabs"));
  hdrColumn->addWidget(infoTabs_, 1);
  // Each page is added as a tab here and later only shown or hidden, so the order of these calls
  // fixes the order of the tabs for good.
  auto page = [this](const char* name, const QString& caption) {
    auto* p = new QWidget(infoTabs_);
    p->setObjectName(QString::fromLatin1(name));
    infoTabs_->addTab(p, caption);
    return p;
  };
  infoTab_ = page("InfoTab", QStringLiteral("&Summary"));
  txthTab_ = page("TxthTab", QStringLiteral("Te&xt Header"));
  binhTab_ = page("BinhTab", QStringLiteral("&Bin Header"));
  trchTab_ = page("TrchTab", QStringLiteral("&Trace Header"));
  trcdTab_ = page("TrcdTab", QStringLiteral("Trace &Data"));
  specTab_ = page("SpecTab", QStringLiteral("&Spectrum"));

  auto* infoLayout = new QVBoxLayout(infoTab_);
  infoLayout->setContentsMargins(0, 0, 0, 0);
  info_ = new TInfo(infoTab_);
  infoLayout->addWidget(info_);
  info_->OnReopen = [this] { ReopenWithChoices(); };

  // The text-header page: the load buttons above the place of the text header panel.
  auto* txthLayout = new QVBoxLayout(txthTab_);
  txthLayout->setContentsMargins(0, 0, 0, 0);
  getTxtPan_ = new QGroupBox(txthTab_);
  getTxtPan_->setObjectName(QStringLiteral("GetTxtPan"));
  auto* getTxtRow = new QHBoxLayout(getTxtPan_);
  getTxtRow->setContentsMargins(4, 2, 4, 2);
  getTxtBtn_ = new QPushButton(QStringLiteral("From &File"), getTxtPan_);
  getTxtBtn_->setObjectName(QStringLiteral("GetTxtBtn"));
  getTxtBtn_->setToolTip(QStringLiteral("Load Text Header from ASCII file"));
  rptTxtBtn_ = new QPushButton(QStringLiteral("..."), getTxtPan_);
  rptTxtBtn_->setObjectName(QStringLiteral("RptTxtBtn"));
  rptTxtBtn_->setToolTip(QStringLiteral("Load Text Header from previous file"));
  getTxtRow->addWidget(getTxtBtn_);
  getTxtRow->addWidget(rptTxtBtn_);
  getTxtRow->addStretch(1);
  txthLayout->addWidget(getTxtPan_);
  txthLayout->addStretch(1);

  // The pages about the current trace carry its number.
  int labelIndex = 0;
  for (QWidget* p : {trchTab_, trcdTab_, specTab_}) {
    auto* layout = new QVBoxLayout(p);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(QStringLiteral("Trc# N/A"), p);
    label->setObjectName(QStringLiteral("TrcNoLab%1").arg(labelIndex + 1));
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    layout->addWidget(label);
    layout->addStretch(1);
    // The object names count from 1 and the array from 0, so the label on the spectrum page is
    // TrcNoLab3 at index 2. ShowCurrentTrace writes the same text into all the labels through this
    // array.
    trcNoLab_[static_cast<size_t>(labelIndex++)] = label;
  }
  auto* binLayout = new QVBoxLayout(binhTab_);
  binLayout->setContentsMargins(0, 0, 0, 0);

  updatePan_ = new QWidget(hdrPanel_);
  updatePan_->setObjectName(QStringLiteral("UpdatePan"));
  auto* updateRow = new QHBoxLayout(updatePan_);
  updateRow->setContentsMargins(4, 2, 4, 2);
  resetBtn_ = new QPushButton(QStringLiteral("&Reset"), updatePan_);
  resetBtn_->setObjectName(QStringLiteral("ResetBtn"));
  resetBtn_->setToolTip(QStringLiteral("Cancel All Changes"));
  updateBtn_ = new QPushButton(QStringLiteral("&Update"), updatePan_);
  updateBtn_->setObjectName(QStringLiteral("UpdateBtn"));
  updateBtn_->setToolTip(QStringLiteral("Save Changes to SEG-Y file Text Header"));
  updateRow->addStretch(1);
  updateRow->addWidget(resetBtn_);
  updateRow->addWidget(updateBtn_);
  hdrColumn->addWidget(updatePan_);

  splitHdr_->addWidget(hdrPanel_);

  // The tabs of the seismic view, the trace-headers list and the hardcopy window.
  tabControl1_ = new QTabWidget(splitHdr_);
  tabControl1_->setObjectName(QStringLiteral("TabControl1"));
  auto* seisPage = new QWidget(tabControl1_);
  seisPage->setObjectName(QStringLiteral("SeisTab"));
  auto* seisLayout = new QVBoxLayout(seisPage);
  seisLayout->setContentsMargins(0, 0, 0, 0);
  seisPanel_ = new QWidget(seisPage);
  seisPanel_->setObjectName(QStringLiteral("SeisPanel"));
  seisLayout->addWidget(seisPanel_);
  auto* seisWinLayout = new QVBoxLayout(seisPanel_);
  seisWinLayout->setContentsMargins(0, 0, 0, 0);
  seisWin_ = new TSeisWinTmp(this, seisPanel_);
  seisWin_->setObjectName(QStringLiteral("SeisWin"));
  seisWinLayout->addWidget(seisWin_);
  ConnectSeisWin();
  hdrListPage_ = new QWidget(tabControl1_);
  hdrListPage_->setObjectName(QStringLiteral("HdrListTab"));
  hardcopyPage_ = new QWidget(tabControl1_);
  hardcopyPage_->setObjectName(QStringLiteral("HardcopyTab"));
  tabControl1_->addTab(seisPage, QStringLiteral("&Seismic"));
  tabControl1_->addTab(hdrListPage_, QStringLiteral("Trace &Headers"));
  tabControl1_->addTab(hardcopyPage_, QStringLiteral("Har&dcopy"));
  splitHdr_->addWidget(tabControl1_);
  splitHdr_->setStretchFactor(0, 0);
  splitHdr_->setStretchFactor(1, 1);
  splitDir_->setSizes({164, 860});
  // The stored width is not known at this point; ApplyKeptSettings puts it in later through
  // ApplyPanelWidth.
  splitHdr_->setSizes({hdrWidth_, 520});
  // The panel widths are remembered while the panels are shown, for the settings.
  connect(splitHdr_, &QSplitter::splitterMoved, this,
          [this] { hdrWidth_ = PanelWidth(hdrPanel_, hdrWidth_); });
  connect(splitDir_, &QSplitter::splitterMoved, this,
          [this] { dirWidth_ = PanelWidth(dirPanel_, dirWidth_); });

  // This signal also comes when code changes the tab. selectingTab_ marks those changes, so that
  // SelectMainTab and the step back below do not run the handler again.
  connect(tabControl1_, &QTabWidget::currentChanged, this, [this](int index) {
    if (selectingTab_) return;
    // The tabs cannot be changed while the tool panel is locked.
    if (!toolPanel_->isEnabledTo(this)) {
      // Qt has already switched the tab when the signal arrives, so the refusal consists of going
      // back to currentTab_, the last one SelectMainTab took.
      selectingTab_ = true;
      tabControl1_->setCurrentIndex(currentTab_);
      selectingTab_ = false;
      return;
    }
    SelectMainTab(index);
  });

  // Only the summary is shown before a file is open.
  for (QWidget* p : {txthTab_, binhTab_, trchTab_, trcdTab_, specTab_}) SetPageVisible(p, false);

  // The display controls across the top, above the panels.
  controls_ = new TDisplayControls(*seisWin_, *this, colorTable_, updating_, panel2_);
  // The controls show the view's state whoever changed it.
  connect(seisWin_, &TSeisWinTmp::DisplayChanged, controls_, &TDisplayControls::DisplayChanged);
  // The hooks are called when a control changes the display; the lambdas look up the window's
  // methods at that time, so it does not matter that the hardcopy and the header list are made
  // later.
  controls_->SetHooks(
      {[this] { HardcopyRefresh(); }, [this] { HardcopyOutline(); }, [this] { RefreshHdrList(); }});
  optPanel_ = controls_;
  // The controls are made after the splitter is in the column, so they have to be inserted at
  // index 0 to stand above it.
  column->insertWidget(0, controls_);
  // The wheel over the main window's own controls is seen here.
  qApp->installEventFilter(this);
}

// ----- first show and close -----

void TMain::showEvent(QShowEvent* event) {
  // Show events come again when a hidden window returns, but the settings must be loaded once. The
  // flag is set before the call, so a show event caused inside FormShow does not start it a second
  // time.
  QMainWindow::showEvent(event);
  if (!shown_) {
    shown_ = true;
    FormShow();
  }
}

void TMain::FormShow() {
  setWindowTitle(startCaption());
  LoadSettings();
  DialogsAfterSettings();
  // Copies the view's state into the controls, so it has to follow LoadSettings, which may change
  // that state.
  SyncDisplayControls();
  HardcopySync();
  // mid(1) drops the program's own name. Only the first of the remaining arguments is opened.
  const QStringList args = startArgsSet_ ? startArgs_ : QCoreApplication::arguments().mid(1);
  if (!args.isEmpty()) {
    // Opened once the window is on the screen, so that an alert appears over it.
    const QString path = args.first();
    QMetaObject::invokeMethod(
        this, [this, path] { OpenSeismicFile(path, true); }, Qt::QueuedConnection);
  }
}

// Asks about edits in either header before the window goes. Yes closes only if the write succeeds,
// No drops the edits, and Cancel keeps the window open. A hook that is not set counts as "not
// modified". The settings are saved only once the closing is certain.
void TMain::closeEvent(QCloseEvent* event) {
  headerPanels_->Closing();
  const bool textModified = hooks_.textModified && hooks_.textModified();
  const bool binaryModified = hooks_.binaryModified && hooks_.binaryModified();
  if (textModified || binaryModified) {
    const auto answer = Confirm(QStringLiteral("File has been modified. Do you want to save changes?"));
    if (answer == QMessageBox::Cancel) {
      event->ignore();
      return;
    }
    // Edits that could not be written are not dropped by closing.
    if (answer == QMessageBox::Yes && hooks_.writeBack && !hooks_.writeBack()) {
      event->ignore();
      return;
    }
  }
  SaveSettings();
  event->accept();
}

// A confirm_ function, when set, answers instead of the message box. Escape in the box gives
// Cancel, which the callers take as leaving things as they are.
QMessageBox::StandardButton TMain::Confirm(const QString& question) {
  if (confirm_) return confirm_(question);
  return QMessageBox::question(this, QStringLiteral("Confirm"), question,
                               QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
}

// Runs when the window becomes active. It returns true only if the file was opened again and
// matches the disk. A version the user declined is known by its stamp and not asked about again; a
// further change on disk gives another stamp and so a new question.
bool TMain::CheckFileOnDisk() {
  SeisFile* f = File();
  if (checkingDisk_ || !f || !f->isOpen() || !f->changedOnDisk()) return false;
  FileStamp now;
  f->currentStamp(now);
  if (now == declinedStamp_) return false;
  return OfferToReopen(now);
}

// Tells a writer whether it may go on. If the file has changed on disk the answer is false even
// after a successful reopen, so that a write prepared from the earlier contents does not land in
// the new ones. Unlike CheckFileOnDisk it takes no notice of a declined stamp and asks again at
// each write. With no file open it returns true.
bool TMain::ReadyToWrite() {
  SeisFile* f = File();
  if (!f || !f->isOpen() || !f->changedOnDisk()) return true;
  if (checkingDisk_) {
    // A write asked for while the file is being opened again (the pending text-header edits):
    // the edits stay where they are, and the user is told why.
    ShowAlert(f->changedOnDiskMessage());
    return false;
  }
  FileStamp now;
  f->currentStamp(now);
  if (!OfferToReopen(now)) ShowStatus(f->changedOnDiskMessage());
  return false;
}

bool TMain::OfferToReopen(const FileStamp& now) {
  checkingDisk_ = true;  // the question box activates the window again
  const auto answer = Confirm(changedOnDiskQuestion());
  if (answer != QMessageBox::Yes) {
    checkingDisk_ = false;
    // Remembers which version was refused, so that merely coming back to the window does not
    // repeat the question.
    declinedStamp_ = now;
    return false;
  }
  declinedStamp_ = FileStamp{};
  // checkingDisk_ is still set here. The open may ask about text-header edits and try to write
  // them, and ReadyToWrite then refuses at once instead of putting a second question on top of
  // this one.
  OpenSeismicFile(fileName_, false, true);
  checkingDisk_ = false;
  // Cancelled at the question about unsaved text-header edits: the old file stays open.
  const SeisFile* f = File();
  return f && f->isOpen() && !f->changedOnDisk();
}

void TMain::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // The event also comes when the window loses activation. Only the return matters, since another
  // program may have changed the file in the meantime.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) CheckFileOnDisk();
}

// A true result means the open file may be replaced: nothing was modified, the user chose No, or
// the edits were written. A missing writeBack hook does not hold the user back.
bool TMain::ConfirmPendingChanges() {
  if (!(hooks_.textModified && hooks_.textModified())) return true;
  const auto answer = Confirm(QStringLiteral("Text header has been modified. Do you want to save changes?"));
  if (answer == QMessageBox::Cancel) return false;
  // Edits that could not be written keep the file open.
  if (answer == QMessageBox::Yes && hooks_.writeBack && !hooks_.writeBack()) return false;
  return true;
}

// ----- opening files -----

void TMain::MnOpenClick() {
  if (!ConfirmPendingChanges()) return;
  if (!openDialog1_) {
    openDialog1_ = new QFileDialog(this);
    openDialog1_->setObjectName(QStringLiteral("OpenDialog1"));
    openDialog1_->setFileMode(QFileDialog::ExistingFile);
    openDialog1_->setAcceptMode(QFileDialog::AcceptOpen);
    openDialog1_->setNameFilters({QStringLiteral("Any file (*)"), QStringLiteral("SEG-Y file (*.sgy)"),
                                  QStringLiteral("SEG-Y file (*.segy)"), QStringLiteral("CST file (*.cst)")});
    openDialog1_->setDefaultSuffix(QStringLiteral("sgy"));
  }
  // Set before each showing, because openDialogDir_ moves to the folder of every local file that
  // opens, by whichever way it was chosen.
  if (!openDialogDir_.isEmpty()) openDialog1_->setDirectory(openDialogDir_);
  if (openDialog1_->exec() != QDialog::Accepted) return;
  const QStringList chosen = openDialog1_->selectedFiles();
  // The question about unsaved edits was put at the top, so askFirst is false here; otherwise it
  // would come twice.
  if (!chosen.isEmpty()) OpenSeismicFile(chosen.first(), true, false);
}

// The question comes before anything is released, so a Cancel leaves the old file open with its
// edits intact. Callers that have already asked pass askFirst as false.
void TMain::OpenSeismicFile(const QString& path, bool syncDirectory, bool askFirst) {
  if (askFirst && !ConfirmPendingChanges()) return;
  OpenFile(path, syncDirectory);
}

// The interval is kept twice, in milliseconds for the settings and the Summary page and in seconds
// for the opener: 4 ms is stored as 4 and as 0.004. A file already open is not affected until it
// is opened again.
void TMain::SetOpenOptions(IbmWordOrder order, double suIntervalMs) {
  openOptions_.ibmWordOrder = order;
  suIntervalMs_ = suIntervalMs;
  openOptions_.suIntervalSeconds = suIntervalMs / 1000.0;
  info_->ShowOpenChoices(order, suIntervalMs);
}

// Text that cannot be used as an interval is reported and leaves the earlier options in force.
// With no file open the new choices simply wait for the next open.
void TMain::ReopenWithChoices() {
  double ms = 0;
  const std::string refused = parseSuIntervalMs(info_->SuIntervalText().toStdString(), ms);
  if (!refused.empty()) {
    ShowAlert("SU interval (ms): " + refused);
    return;
  }
  SetOpenOptions(info_->IbmOrderChoice(), ms);
  if (!fileName_.isEmpty()) OpenSeismicFile(fileName_, false, true);
}

// Opens a file without asking and brings the window in line with the outcome. A negative result is
// a failure or recovery mode; any other is a set of flags. Old state is saved and released before
// the load, since afterwards the old file and perhaps its header catalogue are gone.
void TMain::OpenFile(const QString& givenPath, bool syncDirectory) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  struct CursorRestore {
    // Override cursors are stacked, so each one set needs one restore. The destructor does it on
    // every way out, an exception included.
    ~CursorRestore() { QApplication::restoreOverrideCursor(); }
  } restore;

  // A web address is named without its credentials everywhere (caption, recent files, settings);
  // the address as given stays in memory only, for opening.
  const bool remote = isRemoteAddress(givenPath.toStdString());
  // A local path is made absolute so that reopening it later does not depend on the current
  // folder. An empty path is passed on unchanged, because absoluteFilePath() is not defined for
  // it.
  const QString path = remote ? QString::fromStdString(addressWithoutCredentials(givenPath.toStdString()))
                       : givenPath.isEmpty() ? givenPath
                                             : QFileInfo(givenPath).absoluteFilePath();
  // The same file opened again by its clean name (Reopen, the Summary page's "Re&open") keeps the
  // credentials it was opened with in this session.
  const bool again =
      remote && !remoteAddress_.isEmpty() &&
      QString::fromStdString(addressWithoutCredentials(remoteAddress_.toStdString())) == givenPath;
  // A local file clears the address, and LoadIntoView takes an empty address to mean a local file.
  // If the same web file comes back under its clean name, the fuller address must stay, or the
  // reopen would go out without credentials.
  if (!again) remoteAddress_ = remote ? givenPath : QString();
  remoteReads_->ForgetShownFault();

  // The shown catalogue's custom headers, checked headers and header labels are kept before the
  // catalogue may be replaced.
  SaveHeaderSettings();
  headerPanels_->BeforeOpen();
  // The survey windows let go of the file before it is replaced.
  surveyTools_->BeforeOpen();

  const int result = LoadIntoView(path);
  // The sign is tested first because only a result of zero or more carries flag bits; in a
  // negative number the bits would mean nothing.
  readOnly_ = result >= 0 && (result & kOpenWritable) == 0;
  recovery_ = result == kOpenRecovery;
  // Recovery mode keeps the name although its result is negative. As readOnly_ is false then,
  // RefreshUpdateBar treats the file as editable and offers to load a text header.
  fileName_ = result >= kOpenRecovery ? path : QString();

  if (result < 0) {
    info_->ShowNotOpened();
    // Every page except the summary goes first; the recovery branch then brings back the two it
    // needs.
    for (QWidget* p : {txthTab_, binhTab_, trchTab_, trcdTab_, specTab_}) SetPageVisible(p, false);
    if (result == kOpenCannotOpen) {
      ShowAlert(openMessage_.toStdString());
      setWindowTitle(noFileCaption());
    } else if (result == kOpenTooShort) {
      ShowAlert(openMessage_.toStdString());
    } else {
      // The text and binary headers are what has to be mended in recovery mode, so the panel with
      // their pages is brought up even if the user had hidden it.
      ShowHeaderPanel(true);
      setWindowTitle(path + QStringLiteral("(Invalid File Format  - Recovery mode)"));
      info_->ShowSummary(File(), true);
      SetPageVisible(txthTab_, true);
      SetPageVisible(binhTab_, true);
    }
  } else {
    // The notes add up in a fixed order. A read-only file with the little-endian and SU flags is
    // shown as "/data/a.su (read only) (Little Endian byte order) (SU File)".
    QString caption = path;
    if (readOnly_) caption += QStringLiteral(" (read only)");
    if (fileKind_ == SeisFileKind::Segy || fileKind_ == SeisFileKind::Su) {
      // An SU file has no text header, so its page stays hidden.
      SetPageVisible(txthTab_, (result & kOpenSu) == 0);
      for (QWidget* p : {binhTab_, trchTab_, trcdTab_, specTab_}) SetPageVisible(p, true);
      if (result & kOpenCggStage) caption += QStringLiteral(" (SEG-Y CGG stage)");
      if (result & kOpenLittleEndian) caption += QStringLiteral(" (Little Endian byte order)");
      if (result & kOpenSu) caption += QStringLiteral(" (SU File)");
    } else if (fileKind_ == SeisFileKind::Cst) {
      caption += QStringLiteral(" (CGG CST)");
      SetPageVisible(txthTab_, false);
      SetPageVisible(binhTab_, false);
      for (QWidget* p : {trchTab_, trcdTab_, specTab_}) SetPageVisible(p, true);
    }
    setWindowTitle(caption);
    ShowStatus((QStringLiteral("File: ") + path + QStringLiteral(" traces: ") +
                QString::number(static_cast<qlonglong>(File()->displayCount())))
                   .toStdString());
    info_->ShowSummary(File(), false);
    // Only a local file has a folder that the open dialog could start in.
    if (!remote) openDialogDir_ = QFileInfo(path).absolutePath();
    AfterRemoteOpen();
    updatePan_->setVisible(false);
    updateBtn_->setVisible(false);
  }
  headerPanels_->AfterOpen(result);
  FitInfoTabs();

  // Has to follow the lines that set fileName_ and readOnly_, since it decides from them what may
  // be edited.
  RefreshUpdateBar();
  RefreshHdrList();

  // Recovery mode falls under this branch too, so the save, export and import commands are off
  // until the file opens properly.
  if (result < 0) {
    for (QAction* a : {saveTextHeader_, loadTextHeader_, mnSaveAs_, mnSaveTrcHdrs_, mnLoadTrcHdrs_})
      SetCommandEnabled(a, false);
    SetCommandEnabled(sbSaveAs_, false);
  } else {
    SetCommandEnabled(loadTextHeader_, true);
    SetCommandEnabled(saveTextHeader_, true);
    // Save As is offered for SEG-Y and SU files only, while the trace-header commands further down
    // are also offered for CST files.
    const bool segy = fileKind_ == SeisFileKind::Segy || fileKind_ == SeisFileKind::Su;
    SetCommandEnabled(mnSaveAs_, segy);
    SetCommandEnabled(sbSaveAs_, segy);
    SetCommandEnabled(mnSaveTrcHdrs_, true);
    SetCommandEnabled(mnLoadTrcHdrs_, true);
    ResetOutputDialogs();
    // The list gets the cleaned path, not givenPath, so a web address appears there without its
    // credentials.
    AddRecentFile(path);
    FitReadoutPanels();
    if (!FitFirstFile()) FitSmallSection();
    if (syncDirectory && !remote) {
      const QString dir = withoutTrailingSeparator(QFileInfo(path).absolutePath());
      // A second file from the same folder leaves the directory panel alone. Both sides lose their
      // trailing separators first, so "/data/" and "/data" do not look like a change.
      if (dir != withoutTrailingSeparator(dirDialogDir_)) {
        dirDialogDir_ = dir;
        DirectoryFollowsFile(path);
      }
    }
  }
  HardcopyFileOpened(result >= 0, path);
  fileCaption_ = windowTitle();
  surveyTools_->FileOpened(result >= 0);
  LineShown(QString(), QString());
}

// Opens the file, hands it over to the view and returns the view's result code. The old file is
// still in the view while the opener runs and is passed along, and the opener reports whether the
// header catalogue was replaced.
int TMain::LoadIntoView(const QString& path) {
  // The opener needs the address with its credentials, while the view below is told only the clean
  // path. Local names are put into the encoding the file system uses.
  const std::string address =
      !remoteAddress_.isEmpty() ? remoteAddress_.toStdString() : QFile::encodeName(path).toStdString();
  OpenedSeisFile opened = openSeisFile(address, CatalogueUse::OfKindAndCustom, File(), openOptions_);
  // A new catalogue brings the checked headers and labels stored for its kind; the view takes the
  // labels as it shows the file. From here on the window names headers by that catalogue.
  std::optional<std::vector<HeaderLabel>> labels;
  if (opened.catalogueReplaced && opened.file) {
    // The view still shows the old file at this point. SharedCatalogue() therefore has to answer
    // with the new catalogue, or the checked headers and labels would be read for the wrong one.
    openingCatalogue_ = opened.file->sharedHdrDescr();
    LoadCheckedHeaders();
    labels = settings_->ReadAxisLabels();
  }
  fileKind_ = opened.kind;
  openMessage_ = QFile::decodeName(QByteArray::fromStdString(opened.message));
  // The file is moved into the view, so opened.file must not be used after this call. A null
  // pointer for the labels says that no new ones were read.
  const int result = seisWin_->ShowOpenedFile(QFile::encodeName(path).toStdString(), std::move(opened.file),
                                              opened.result, labels ? &*labels : nullptr);
  // From now on the view's own file supplies the catalogue. Left set, the pointer would hide the
  // catalogue of the next file.
  openingCatalogue_.reset();
  return result;
}

// Null while the window is being built, before the view exists, and whenever the view holds no
// file, so callers must be ready for null.
SeisFile* TMain::File() const { return seisWin_ ? seisWin_->File() : nullptr; }

// Call this only during a load or with a file open, since outside a load the view's file is used
// without a check.
std::shared_ptr<SeisHdrDescr> TMain::SharedCatalogue() const {
  if (openingCatalogue_) return openingCatalogue_;
  return seisWin_->File()->sharedHdrDescr();
}

// Connects the view's reports to the window. Panel 4, which starts as "ALL", takes the selection
// text; for other texts the view names the panel itself, and SetStatusText drops an index outside
// 0 to 5.
void TMain::ConnectSeisWin() {
  seisWin_->OnSelectionStatus = [this](const std::string& text) {
    SetStatusText(4, QString::fromStdString(text));
  };
  seisWin_->OnCurrentTrace = [this](int n) { ShowCurrentTrace(n); };
  seisWin_->OnScalesChanged = [this] { UpdateScaleEdits(); };
  seisWin_->OnStatusText = [this](int panel, const std::string& text) {
    SetStatusText(panel, QString::fromStdString(text));
  };
  seisWin_->SetColorTable(colorTable_);
}

// A negative number means there is no current trace and gives "Trc# N/A". The survey tools are
// made later in the constructor than the view, hence the test before they are told.
void TMain::ShowCurrentTrace(int n) {
  const QString text = n < 0 ? QStringLiteral("Trc# N/A") : QStringLiteral("Trc# ") + QString::number(n);
  for (QLabel* label : trcNoLab_) label->setText(text);
  if (surveyTools_) surveyTools_->CurrentTraceChanged(n);
}

// Text that parseInt refuses counts as a step of 1, so the trace buttons go on working whatever is
// in the edit.
int TMain::TraceStep() const {
  try {
    return parseInt(edStp_->text().toStdString());
  } catch (const Error&) {
    return 1;
  }
}

// Picks one of three zoom modes by the checked scaling button. Zooming in calls this with 4, 8 and
// 10, so with ckV_ checked the view gets 10, and with neither ckH_ nor ckV_ checked it gets 4.
int TMain::ScalingMode(int both, int horizontal, int vertical) const {
  if (ckH_->isChecked()) return horizontal;
  if (ckV_->isChecked()) return vertical;
  return both;
}

// ----- recent files -----

void TMain::AddRecentFile(const QString& path) {
  // Names are compared without regard to case or outer spaces, so opening "/data/A.sgy" takes out
  // an entry "/data/a.sgy" and puts the new spelling first. The loop ends at the first match, so
  // the index is not used after the removal.
  const QString key = path.trimmed();
  for (qsizetype i = 0; i < recentFiles_.size(); ++i) {
    if (recentFiles_[i].compare(key, Qt::CaseInsensitive) == 0) {
      recentFiles_.removeAt(i);
      break;
    }
  }
  recentFiles_.prepend(path);
  RebuildReopenMenu();
}

void TMain::SetRecentFiles(const QStringList& files) {
  recentFiles_ = files;
  RebuildReopenMenu();
}

void TMain::RebuildReopenMenu() {
  // An item may be the one whose click runs this rebuild: the old items go once it has returned.
  for (QAction* old : mnReopen_->actions()) {
    mnReopen_->removeAction(old);
    old->deleteLater();
  }
  for (const QString& file : recentFiles_) {
    QString caption = file;
    caption.replace(QLatin1Char('&'), QStringLiteral("&&"));  // a path is no accelerator
    QAction* a = mnReopen_->addAction(caption);
    // The caption may hold doubled ampersands, so the action carries the real path as its data.
    a->setData(file);
    // The lambda holds its own copy of the path, because opening the file changes recentFiles_ and
    // rebuilds this menu while the click is still being handled.
    connect(a, &QAction::triggered, this, [this, file] { OpenSeismicFile(file, true); });
  }
}

// ----- panels and tabs -----

void TMain::ShowHeaderPanel(bool visible) {
  // The width is noted before the change, since a hidden panel no longer has one. If the panel is
  // hidden already, PanelWidth hands back the remembered value.
  hdrWidth_ = PanelWidth(hdrPanel_, hdrWidth_);
  hdrPanel_->setVisible(visible);
  mnHdrs_->setChecked(visible);
  setGlyph(sbHdr_, visible ? "HDROF" : "HDRON");
  const QString hint =
      visible ? QStringLiteral("Hide Info Window (Headers)") : QStringLiteral("Show Info Window (Headers)");
  SetHint(sbHdr_, hint);
  if (visible) FitInfoTabs();
}

void TMain::ShowDirectoryPanel(bool visible) {
  if (visible && dirPanel_->isHidden()) ListDirectoryPanel();  // the listing comes first
  // Taken before the panel is hidden, as for the header panel, so that the settings still get the
  // last width the user saw.
  dirWidth_ = PanelWidth(dirPanel_, dirWidth_);
  dirPanel_->setVisible(visible);
  mnDir_->setChecked(visible);
  setGlyph(sbDir_, visible ? "DIROF" : "DIRON");
  const QString hint = visible ? QStringLiteral("Hide Directory Browser Window")
                               : QStringLiteral("Show Directory Browser Window");
  SetHint(sbDir_, hint);
}

// Does not touch the check mark of mnOpts_, unlike the methods for the other two panels. A caller
// that changes the panel sets the mark itself, as the menu and button handlers do.
void TMain::ShowOptionsPanel(bool visible) {
  optPanel_->setVisible(visible);
  setGlyph(sbOptPanel_, visible ? "OPTPOF" : "OPTPON");
  const QString hint =
      visible ? QStringLiteral("Hide Display Options Panel") : QStringLiteral("Show Display Options Panel");
  SetHint(sbOptPanel_, hint);
}

// Makes a tab current and records it as the one to go back to while the controls are locked. An
// index with no tab is ignored. The window zoom is a command of the seismic tab alone, so its
// button follows the tab.
void TMain::SelectMainTab(int index) {
  if (index < 0 || index >= tabControl1_->count()) return;
  if (tabControl1_->currentIndex() != index) {
    selectingTab_ = true;
    tabControl1_->setCurrentIndex(index);
    selectingTab_ = false;
  }
  currentTab_ = index;
  seisPanel_->setVisible(index == 0);
  SetCommandEnabled(sbZoomW_, index == 0);
}

// Decides from the file name, the read-only flag and the modified hooks what may be edited, so it
// has to be called after any of them changes. While the binary header holds invalid values the
// Update button is hidden, but Reset stays, so the user can still go back.
void TMain::RefreshUpdateBar() {
  const bool editable = !fileName_.isEmpty() && !readOnly_;
  getTxtPan_->setVisible(editable);
  getTxtBtn_->setVisible(editable);
  rptTxtBtn_->setVisible(editable);
  const bool modified = editable && ((hooks_.binaryModified && hooks_.binaryModified()) ||
                                     (hooks_.textModified && hooks_.textModified()));
  if (modified) {
    updatePan_->setVisible(true);
    resetBtn_->setVisible(true);
    updateBtn_->setVisible(!(hooks_.binaryInvalid && hooks_.binaryInvalid()));
  } else {
    updateBtn_->setVisible(false);
    updatePan_->setVisible(false);
  }
  UpdateDirGridEnabled();
}

bool TMain::PageVisible(QWidget* page) const {
  const int i = infoTabs_->indexOf(page);
  return i >= 0 && infoTabs_->isTabVisible(i);
}

// A hidden tab keeps its place and its page, so showing it again does not change the order. A
// widget that is not one of the pages is ignored.
void TMain::SetPageVisible(QWidget* page, bool visible) {
  const int i = infoTabs_->indexOf(page);
  if (i >= 0) infoTabs_->setTabVisible(i, visible);
}

void TMain::OpenHelpFile(const QString& name) {
  const QString path = GuideFile(name);
  const QUrl url = QUrl::fromLocalFile(path);
  // An OpenUrl function, when set, takes the place of the desktop's own handler. Either one
  // returns true when the guide was opened, and nothing more is shown then.
  if (OpenUrl ? OpenUrl(url) : QDesktopServices::openUrl(url)) return;
  // Nothing opened it: say where the guide is, with the path to copy.
  const std::string text = GuideNotOpenedText(QFile::encodeName(path).toStdString(), QFileInfo::exists(path));
  auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("User Manual"),
                              QString::fromStdString(text), QMessageBox::Close, this);
  box->setObjectName(QStringLiteral("GuideLocationBox"));
  // open() returns at once and nothing here waits for the answer, so the box has to delete itself.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  QPushButton* copy = box->addButton(QStringLiteral("&Copy Path"), QMessageBox::ActionRole);
  copy->setObjectName(QStringLiteral("BtnCopyPath"));
  copy->setAccessibleName(QStringLiteral("Copy Path"));
  // Copying leaves the box open.
  copy->disconnect();
  // With the box's own connection removed above, a click does nothing but this. The box is the
  // context object, so the connection ends with it.
  connect(copy, &QPushButton::clicked, box, [path] { QGuiApplication::clipboard()->setText(path); });
  box->open();
}

// ----- message services -----

void TMain::ShowAlert(const std::string& text) {
  // The status panel is written before the services are called, as they may wait for the user. The
  // text then stays there once the alert is gone.
  SetStatusText(0, QString::fromStdString(text));
  services_->ShowAlert(text);
}

void TMain::ShowWarning(const std::string& text) {
  SetStatusText(0, QString::fromStdString(text));
  services_->ShowWarning(text);
}

void TMain::ShowWait(const std::string& text) {
  SetStatusText(0, QString::fromStdString(text));
  services_->ShowWait(text);
}

void TMain::ShowStatus(const std::string& text) {
  SetStatusText(0, QString::fromStdString(text));
  services_->ShowStatus(text);
}

void TMain::ShowProgress(int percent) { services_->ShowProgress(percent); }

// Locks the window during long work. The Help menu is left out and stays usable. The disabled tool
// panel is also the sign by which the tab handler refuses to change tabs, so it must be switched
// here even if its buttons did not matter. The call is passed on to the services last.
void TMain::LockControls(bool busy) {
  optPanel_->setEnabled(!busy);
  toolPanel_->setEnabled(!busy);
  for (QMenu* m : {fileMenu_, viewMenu_, procMenu_, surveyMenu_}) m->menuAction()->setEnabled(!busy);
  surveyTools_->SetLocked(busy);
  services_->LockControls(busy);
}

// Unlike LockControls this covers the Help menu as well, and it leaves the panels alone.
void TMain::EnableMenus(bool enabled) {
  for (QMenu* m : {fileMenu_, viewMenu_, procMenu_, surveyMenu_, helpMenu_})
    m->menuAction()->setEnabled(enabled);
  services_->EnableMenus(enabled);
}

void TMain::FitInfoTabs() {
  // Once a session, when the pages of a file first show: the information panel is widened, up to
  // half the window, so that every page tab is seen rather than scrolled to.
  if (infoTabsFitted_ || hdrPanel_->isHidden() || !isVisible() || !PageVisible(specTab_)) return;
  // Set before anything is measured, so the one try is used up even when the tabs already fit. A
  // width the user chooses afterwards is therefore left alone.
  infoTabsFitted_ = true;
  const int needed = infoTabs_->tabBar()->sizeHint().width() + 8;
  const int width = hdrPanel_->width();
  if (width >= needed) return;
  QList<int> sizes = splitHdr_->sizes();
  if (sizes.size() < 2) return;
  // With 500 pixels needed and sizes of 250 and 600, half of the total is 425, so both sides end
  // at 425. What the first side gains the second loses, and the total stays the same.
  const int wanted = std::min(needed, (sizes[0] + sizes[1]) / 2);
  if (wanted <= sizes[0]) return;
  sizes[1] -= wanted - sizes[0];
  sizes[0] = wanted;
  splitHdr_->setSizes(sizes);
  hdrWidth_ = wanted;
}

void TMain::FitReadoutPanels() {
  SeisFile* f = File();
  if (!f) return;
  // The whole length of a trace, from which the widest time text is worked out.
  const double duration = static_cast<double>(f->sampleCount(true)) * f->sampleInterval();
  const WidestReadouts widest = WidestReadoutTexts(f->traceCount(), duration);
  auto fit = [this](int panel, const std::string& text) {
    QLabel* label = statusPanels_[static_cast<size_t>(panel)];
    // The frame and the label's margins on both sides, and one digit to spare.
    const int needed = label->fontMetrics().horizontalAdvance(QString::fromStdString(text + "0")) +
                       2 * label->frameWidth() + 2 * label->margin() + 6;
    // The width from the table is the lower bound: if 84 pixels are needed, panel 1 grows from 70
    // to 84, and if 60 are needed it stays at 70. A panel widened for one file therefore shrinks
    // again for the next.
    label->setFixedWidth(std::max(kStatusWidths[panel], needed));
  };
  fit(1, widest.trace);
  fit(2, widest.time);
}

QString TMain::StatusText(int panel) const {
  if (panel < 0 || panel >= 6) return {};
  return statusPanels_[static_cast<size_t>(panel)]->text();
}

void TMain::SetStatusText(int panel, const QString& text) {
  if (panel < 0 || panel >= 6) return;
  // A message replaces a hint shown meanwhile, and stays when the pointer leaves the control.
  if (panel == 0) hintShown_ = false;
  statusPanels_[static_cast<size_t>(panel)]->setText(text);
}

// ----- command states -----

bool TMain::CommandWanted(const QObject* command) {
  const QVariant v = command->property(kWantedProperty);
  return !v.isValid() || v.toBool();
}

bool TMain::CommandAvailable(const QObject* command) {
  const QVariant v = command->property(kAvailableProperty);
  return !v.isValid() || v.toBool();
}

// The wish is stored even when it cannot be met. If Save As is wanted for a new file but not
// available, it stays grey, and a later SetCommandAvailable enables it without asking about the
// file again.
void TMain::SetCommandEnabled(QAction* command, bool on) {
  command->setProperty(kWantedProperty, on);
  command->setEnabled(on && CommandAvailable(command));
}

void TMain::SetCommandEnabled(QWidget* command, bool on) {
  command->setProperty(kWantedProperty, on);
  command->setEnabled(on && CommandAvailable(command));
}

// Takes a QObject because actions and widgets have only that base in common. The stored wish
// decides whether the command really lights up, so making it available does not enable it while no
// file is open.
void TMain::SetCommandAvailable(QObject* command, bool available) {
  command->setProperty(kAvailableProperty, available);
  const bool on = available && CommandWanted(command);
  if (auto* a = qobject_cast<QAction*>(command))
    a->setEnabled(on);
  else if (auto* w = qobject_cast<QWidget*>(command))
    w->setEnabled(on);
}

}  // namespace lumbra

namespace lumbra {

// ----- settings -----

void TMain::LoadSettings() { settings_->LoadSettings(); }
void TMain::SaveSettings() { settings_->SaveSettings(); }
void TMain::SaveRecentFiles() { settings_->SaveRecentFiles(); }
void TMain::LoadRecentFiles() { settings_->LoadRecentFiles(); }
void TMain::SaveAxisLabels() { settings_->SaveAxisLabels(); }
void TMain::SaveCheckedHeaders() { settings_->SaveCheckedHeaders(); }
void TMain::LoadCheckedHeaders() { settings_->LoadCheckedHeaders(); }
void TMain::SaveHeaderSettings() { settings_->SaveHeaderSettings(); }

// A hidden panel, or one not yet laid out, has no usable width of its own, so the remembered one
// is returned in its place.
int TMain::PanelWidth(QWidget* panel, int remembered) const {
  return panel->isVisible() && panel->width() > 0 ? panel->width() : remembered;
}

// Gives the first pane the wanted width and the second the rest. In a splitter no wider than 1024,
// sizes of 164 and 860 with a width of 300 become 300 and 724.
void TMain::ApplyPanelWidth(QSplitter* splitter, int width) {
  QList<int> sizes = splitter->sizes();
  if (sizes.size() < 2) return;
  int total = 0;
  for (int s : sizes) total += s;
  // The sizes can add up to less than the splitter's width, for instance while a pane is hidden,
  // so the larger of the two is shared out.
  total = std::max(total, splitter->width());
  sizes[0] = width;
  // A width larger than the whole would leave the second pane nothing or less, so it keeps at
  // least 1 pixel.
  sizes[1] = std::max(1, total - width);
  splitter->setSizes(sizes);
  (splitter == splitHdr_ ? hdrWidth_ : dirWidth_) = width;
}

WindowSettings TMain::KeptSettings() const {
  WindowSettings s;
  s.left = x();
  s.top = y();
  s.width = width();
  s.height = height();
  const Qt::WindowStates state = windowState();
  // Stored as 1 for minimized, 2 for maximized and 0 otherwise. A window that is both counts as
  // minimized, since that test comes first.
  s.state = state.testFlag(Qt::WindowMinimized) ? 1 : state.testFlag(Qt::WindowMaximized) ? 2 : 0;
  // isHidden() gives the panel's own setting. isVisible() would be false for all of them whenever
  // the window itself is not shown.
  s.optVisible = !optPanel_->isHidden();
  s.hdrVisible = !hdrPanel_->isHidden();
  s.dirVisible = !dirPanel_->isHidden();
  s.hdrWidth = PanelWidth(hdrPanel_, hdrWidth_);
  s.dirWidth = PanelWidth(dirPanel_, dirWidth_);
  s.openDialogDir = openDialogDir_;
  s.txtOpenDir = txtOpenDir_;
  s.txtSaveDir = txtSaveDir_;
  s.saveAsDir = saveAsDir_;
  s.dirSortOrder = dirSortOrder_;
  s.prnOrient = prnOrient_;
  s.prnLabel = prnLabel_;
  s.ibmWordOrder = openOptions_.ibmWordOrder;
  s.suIntervalMs = suIntervalMs_;
  s.remote = remoteChoice_;
  return s;
}

void TMain::ApplyKeptSettings(const WindowSettings& s) {
  openDialogDir_ = s.openDialogDir;
  // The folder and the sort order are set before ShowDirectoryPanel further down, which makes the
  // listing when it brings the panel up.
  dirDialogDir_ = s.openDialogDir;
  SetDirSortOrder(s.dirSortOrder);
  txtOpenDir_ = s.txtOpenDir;
  txtSaveDir_ = s.txtSaveDir;
  saveAsDir_ = s.saveAsDir;
  mnOpts_->setChecked(s.optVisible);
  ShowOptionsPanel(s.optVisible);
  ShowHeaderPanel(s.hdrVisible);
  ShowDirectoryPanel(s.dirVisible);
  // A width of 0 or less means that none was stored, and the present one stays. The widths come
  // after the Show calls, which note the current width of a visible panel and would otherwise do
  // so with the old layout.
  if (s.hdrWidth > 0) ApplyPanelWidth(splitHdr_, s.hdrWidth);
  if (s.dirWidth > 0) ApplyPanelWidth(splitDir_, s.dirWidth);
  // Anything but 0 is taken as 1, so an odd number in the settings cannot become a third
  // orientation.
  prnOrient_ = s.prnOrient != 0 ? 1 : 0;
  prnLabel_ = s.prnLabel;
  SetOpenOptions(s.ibmWordOrder, s.suIntervalMs);
  SetRemoteChoice(s.remote);
  // Without a stored width the position is not used either, and the window stays as the
  // constructor or the system placed it.
  if (s.width > 0) {
    move(s.left, s.top);
    resize(s.width, s.height);
  }
}

// The arrangement for a start without stored settings. It is the reverse of what the constructor
// leaves: the display controls are shown and the information pages hidden. fitFirstFile_ is only
// recorded here, as no file is open yet.
void TMain::ApplyFirstRun(int left, int top, int width, int height) {
  prnOrient_ = 0;
  ShowOptionsPanel(true);
  mnOpts_->setChecked(true);
  ShowHeaderPanel(false);
  PlaceFirstRunWindow(left, top, width, height);
  fitFirstFile_ = true;
}

// ----- display controls -----

SeisDisplay& TMain::View() const { return *seisWin_; }

QString TMain::PaletteName() const { return QString::fromStdString(seisWin_->Display().paletteName); }

void TMain::SyncDisplayControls() { controls_->SyncDisplayControls(); }

void TMain::UpdateScaleEdits() { controls_->UpdateScaleEdits(); }

// Changes a copy of the display state and hands it back in one call, so the view does not pass
// through half-changed states. AutoGain comes after that, so that it works with the new state, and
// the controls are told last, when the gains are final.
void TMain::SeismicDefaultsClick() {
  DisplayState d = seisWin_->Display();
  d.paletteName.clear();
  d.palette = PaletteStore().LoadPalette(d.paletteName);
  d.gainLinked = true;
  seisWin_->SetDisplay(d);
  seisWin_->AutoGain(3);
  controls_->DefaultsShown();
}

// Switches off the wiggles and four processing steps that would alter the values the colours stand
// for. Unlike the seismic defaults no AutoGain follows, so both gains stay at 0.0001.
void TMain::VelocityDefaultsClick() {
  DisplayState d = seisWin_->Display();
  d.wiggles = false;
  d.colorGain = 0.0001;
  d.wiggleGain = 0.0001;
  d.paletteName = kVelocityPaletteName;
  d.palette = PaletteStore().LoadPalette(kVelocityPaletteName);
  d.densityMode = 2;
  d.processing.agcOn = false;
  d.processing.normOn = false;
  d.processing.bandPassOn = false;
  d.processing.inversionOn = false;
  seisWin_->SetDisplay(d);
  controls_->DefaultsShown();
}

// The trace-headers list follows the direction (its window does not exist yet: does nothing).
// ----- events -----

bool TMain::event(QEvent* event) {
  // Hints borrow panel 0. The text below is saved only at the first hint, since the pointer can go
  // from one button straight to the next: after "File: a", "Zoom in" and "Zoom out", the empty tip
  // brings back "File: a". If a message arrives meanwhile, SetStatusText clears hintShown_ and the
  // empty tip changes nothing.
  if (event->type() == QEvent::StatusTip) {
    // Not the status bar's temporary message, which would hide every panel.
    const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
    QLabel* panel0 = statusPanels_[0];
    if (!tip.isEmpty()) {
      if (!hintShown_) textUnderHint_ = panel0->text();
      hintShown_ = true;
      panel0->setText(tip);
    } else if (hintShown_) {
      hintShown_ = false;
      panel0->setText(textUnderHint_);
    }
    // Returning true keeps the event from QMainWindow, which would show the tip as a temporary
    // message.
    return true;
  }
  return QMainWindow::event(event);
}

// Installed on the application, so it sees the events of all windows and has to pass on, through
// the base class, whatever it does not handle.
bool TMain::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Wheel && watched->isWidgetType()) {
    // The wheel over the main window's own controls; the windows placed into it (the view, the
    // information pages, the lists) keep their own wheel handling.
    auto* w = static_cast<QWidget*>(watched);
    // isAncestorOf() does not count a widget as its own ancestor, so the three containers are
    // compared by themselves as well. The test on window() leaves out dialogs and other top-level
    // windows.
    if (w->window() == this && !tabControl1_->isAncestorOf(w) && !hdrPanel_->isAncestorOf(w) &&
        !dirPanel_->isAncestorOf(w) && w != tabControl1_ && w != hdrPanel_ && w != dirPanel_) {
      auto* wheel = static_cast<QWheelEvent*>(event);
      // The result is not used: the wheel is taken even when no gain or scale edit is under the
      // pointer. A closed combo box in the controls therefore does not change its choice when the
      // wheel turns over it.
      controls_->MouseWheel(wheel->angleDelta().y(), wheel->globalPosition().toPoint());
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace lumbra
