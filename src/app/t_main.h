#pragma once

#include <QMainWindow>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "app/settings_window.h"
#include "data/seis_file_opener.h"
#include "util/message_services.h"

class QAction;

class QUrl;
class QCheckBox;
class QComboBox;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSplitter;
class QTabWidget;
class QToolButton;

namespace lumbra {

class HeaderPanels;
class SeisFile;
class RemoteReadWait;
class SettingsStore;
class TAbout;
class TDisplayControls;
class TInfo;
class TLoadTrcHdrsDlg;
class THdrList;
class TMainSettings;
class TSaveAsDlg;
class TSaveTrcHdrsDlg;
class TPrintWin;
class TOptions;
class TPalette;
class TProc;
class SeisDisplay;
class TSeisWinTmp;
class TSelection;
class TSurveyTools;
class TUpdateTrcHdrsDlg;
class TDirBrowser;
class TWarn;
class WarnMessageServices;

// The main window: menus, tool panel, status bar, the information pages and the tabs that host the
// seismic view, the trace-headers list and the hardcopy window. It opens seismic files, decides
// which kind of file object and which header catalogue is current, and offers the message services
// that every other window uses.
//
// Commands whose windows are not part of the program yet are present and disabled. Each command
// keeps the enabled state the file state asks for ("wanted"), so it follows the open file as soon
// as its window is made available with SetCommandAvailable.
class TMain : public QMainWindow, public MessageServices, public SettingsWindow {
  Q_OBJECT

 public:
  // With services null the main window shows its own message box (TWarn); tests pass a recorder
  // so that no modal box ever blocks.
  explicit TMain(MessageServices* services = nullptr, QWidget* parent = nullptr);
  ~TMain() override;

  // The caption shown before any file is opened.
  static QString startCaption();
  static QString noFileCaption() { return QStringLiteral("No file is open"); }

  // The arguments the program was started with, without the program name; the first one is opened
  // at the first showing. Without a call, the application's own arguments are used.
  void SetStartArguments(const QStringList& args);

  // ----- opening files -----

  // The open workflow: asks about unsaved header edits first (unless askFirst is false because
  // the caller already asked), then opens path. syncDirectory is true for the command line, the
  // open dialog and the recent-file menu, false for the directory browser.
  void OpenSeismicFile(const QString& path, bool syncDirectory, bool askFirst = true);

  // The choices every SEG-Y or SU file is opened with (the IBM byte order, the interval of SU files
  // whose traces give none), as the Summary page shows them and the settings keep them.
  const SegyOpenOptions& OpenOptions() const { return openOptions_; }
  double SuIntervalMs() const { return suIntervalMs_; }
  void SetOpenOptions(IbmWordOrder order, double suIntervalMs);
  // "Re&open" of the Summary page: takes its choices (a refused interval text is an alert and
  // changes nothing) and opens the current file again with them.
  void ReopenWithChoices();

  // When another program changed the open file on the disk since it was read (its size or
  // modification time, or another file under its name), asks whether to open it again, and does
  // so on Yes. Run when the window becomes active; the question comes once per change of the
  // file. True when the file was opened again. Whatever the answer, nothing is written from the
  // stale headers: the file object refuses.
  bool CheckFileOnDisk();
  // The check every write runs first (update and undo, import, the trace headers list's edit, the
  // header panels' write-back, Save As, header export): true when the open file is still the one
  // that was read (or none is open). Otherwise it asks the same question, every time, opens the
  // file again on Yes, says in status panel 0 that nothing was written on No, and gives false:
  // the write does not go ahead, since what it would write was computed from the old headers.
  bool ReadyToWrite();
  static QString changedOnDiskQuestion() {
    return QStringLiteral(
        "The file has been changed on the disk by another program. Do you want to open it again?");
  }

  // The prompt about unsaved text-header edits: Yes writes them back and gives true (false when
  // they could not be written, so that they are not lost), No gives true, Cancel false; without
  // edits true at once.
  bool ConfirmPendingChanges();

  // What the header panels tell the main window about their unsaved edits. Hooks left empty count
  // as "nothing modified".
  struct HeaderEditHooks {
    std::function<bool()> textModified;    // the text header panel holds unsaved edits
    std::function<bool()> binaryModified;  // the binary header panel holds unsaved edits
    std::function<bool()> binaryInvalid;   // the binary header panel holds a value that does not parse
    std::function<bool()> writeBack;       // writes both panels' edits into the open file; false
                                           // when something could not be written (nothing closes)
  };
  void SetHeaderEditHooks(HeaderEditHooks hooks) { hooks_ = std::move(hooks); }

  // The Yes/No/Cancel confirmation box; replaceable so that tests answer without a modal box.
  using ConfirmBox = std::function<QMessageBox::StandardButton(const QString& question)>;
  void SetConfirmBox(ConfirmBox box) { confirm_ = std::move(box); }

  // The open file object (owned by the seismic view); FileName() is empty when no file is open
  // (the object may still exist after a failed open).
  SeisFile* File() const;
  // The header catalogue every list, label and dialog of this window names headers by: the view's
  // file object's (the window's own SEG-Y catalogue before any file opens), or, while a file is
  // being opened, that file's from the moment it has its catalogue.
  std::shared_ptr<SeisHdrDescr> SharedCatalogue() const;
  SeisHdrDescr& ShownCatalogue() const override { return *SharedCatalogue(); }
  const QString& FileName() const { return fileName_; }
  bool FileReadOnly() const { return readOnly_; }
  bool RecoveryMode() const { return recovery_; }
  // The kind of the open file (None when no file is open or it could not be opened).
  SeisFileKind FileKind() const { return fileKind_; }

  // ----- recent files -----

  // Moves path to the top of the list (an entry equal without regard to letter case is dropped)
  // and rebuilds the "&Reopen" submenu.
  void AddRecentFile(const QString& path);
  const QStringList& RecentFiles() const override { return recentFiles_; }
  // Replaces the whole list (most recent first) and rebuilds the submenu.
  void SetRecentFiles(const QStringList& files) override;

  // ----- panels and tabs -----

  void ShowHeaderPanel(bool visible);
  void ShowDirectoryPanel(bool visible);
  void ShowOptionsPanel(bool visible);
  void SelectMainTab(int index);
  // Shows or hides the text-header buttons and the update bar by the file state and the header
  // panels' edits.
  void RefreshUpdateBar();

  // ----- message services (status panel 0 and the message box) -----

  void ShowAlert(const std::string& text) override;
  void ShowWarning(const std::string& text) override;
  void ShowWait(const std::string& text) override;
  void ShowStatus(const std::string& text) override;  // also the settings' status line
  void ShowProgress(int percent) override;
  void LockControls(bool busy) override;
  void EnableMenus(bool enabled) override;
  MessageServices& Services() { return *services_; }

  // Status bar panel i (0..5).
  QString StatusText(int panel) const;
  void SetStatusText(int panel, const QString& text);

  // ----- command states -----

  void SetCommandEnabled(QAction* command, bool on);
  void SetCommandEnabled(QWidget* command, bool on);
  void SetCommandAvailable(QObject* command, bool available);
  static bool CommandWanted(const QObject* command);
  static bool CommandAvailable(const QObject* command);

  // ----- state used by the other windows -----

  // The 16 drawing colours, red + 256 * green + 65536 * blue.
  const std::array<uint32_t, 16>& ColorTable() const { return colorTable_; }
  bool Updating() const { return updating_; }
  void SetUpdating(bool on) { updating_ = on; }
  // The stored name of the view's palette (empty: the seismic default).
  QString PaletteName() const;
  int DirSortOrder() const { return dirSortOrder_; }
  void SetDirSortOrder(int order) { dirSortOrder_ = order < 0 ? -1 : 1; }
  // Start folders of the open dialog and of the directory dialog.
  const QString& OpenDialogDir() const { return openDialogDir_; }
  void SetOpenDialogDir(const QString& dir) { openDialogDir_ = dir; }
  const QString& DirDialogDir() const { return dirDialogDir_; }
  void SetDirDialogDir(const QString& dir) { dirDialogDir_ = dir; }

  // ----- directory browser (t_main_dir.cpp) -----
  TDirBrowser* DirBrowser() const { return dirBrowser_; }
  // The folder chooser of "Open &Directory"; replaceable so that tests answer without a dialog.
  using DirectoryChooser = std::function<QString(const QString& start)>;
  void SetDirectoryChooser(DirectoryChooser chooser) { dirChooser_ = std::move(chooser); }

  // ----- display controls -----

  // Fills every display control from the view's state (handlers do not react meanwhile).
  void SyncDisplayControls();
  // TrEd, TmEd, GwEd and GcEd show the view's traces per cm, cm per second and the two gains.
  void UpdateScaleEdits();

  // ----- settings -----

  // The key all settings live under.
  static constexpr const char* kSettingsKey = lumbra::kSettingsKey;
  // The window's own part of the settings (TMainSettings reads and writes it).
  WindowSettings KeptSettings() const override;
  void ApplyKeptSettings(const WindowSettings& s) override;
  void ApplyFirstRun(int left, int top, int width, int height) override;
  // Reads the settings at the first showing (first-run defaults when none are stored); a value of
  // the wrong kind ends the reading where it stands, silently.
  void LoadSettings();
  // Writes the settings at close; a store error is shown in status panel 0.
  void SaveSettings();
  void SaveRecentFiles();
  void LoadRecentFiles();
  // The view's header labels and the checked headers, under the keys of the shown catalogue's
  // kind (SEG-Y and SU files, or CST files).
  void SaveAxisLabels();
  void SaveCheckedHeaders();
  void LoadCheckedHeaders();

  // Catalogue indices of the headers checked in the trace-headers list (from 1); the list keeps them.
  std::set<int> CheckedHeaders() const override;
  void SetCheckedHeaders(const std::set<int>& indices) override;
  bool HeaderChecked(int index) const;
  void SetHeaderChecked(int index, bool on);

  // Kept for the hardcopy window: its orientation setting (0 or 1) and its label box.
  int PrnOrient() const { return prnOrient_; }
  void SetPrnOrient(int orientation) { prnOrient_ = orientation; }
  bool PrnLabel() const { return prnLabel_; }
  void SetPrnLabel(bool on) { prnLabel_ = on; }
  // Start folders of the text-header open and save dialogs and of the Save As file dialog.
  const QString& TxtOpenDir() const { return txtOpenDir_; }
  void SetTxtOpenDir(const QString& dir) { txtOpenDir_ = dir; }
  const QString& TxtSaveDir() const { return txtSaveDir_; }
  void SetTxtSaveDir(const QString& dir) { txtSaveDir_ = dir; }
  const QString& SaveAsDir() const { return saveAsDir_; }
  void SetSaveAsDir(const QString& dir) { saveAsDir_ = dir; }

  // ----- controls the other windows are placed into -----

  TInfo* Info() const { return info_; }
  // The axes, processing, palette and About dialogs (t_main_dialogs.cpp).
  TOptions* Options() const { return options_; }
  TProc* Proc() const { return proc_; }
  TPalette* PaletteEditor() const { return palette_; }
  TAbout* About() const { return about_; }
  // Where the Help items look for the guides, and the home page (the English guide's start).
  static QString GuideFile(const QString& name);
  // The text header, binary header, trace header, trace data and spectrum panels.
  HeaderPanels* HeaderPanelsOf() const { return headerPanels_; }
  TWarn* Warn() const { return warn_; }
  QWidget* ToolPanel() const { return toolPanel_; }
  QWidget* OptPanel() const { return optPanel_; }
  QWidget* DirPanel() const { return dirPanel_; }
  QWidget* HdrPanel() const { return hdrPanel_; }
  QWidget* SeisPanel() const { return seisPanel_; }
  TSeisWinTmp* SeisWin() const { return seisWin_; }
  // The view as the other windows see it: its display state, file and commands.
  SeisDisplay& View() const override;
  QTabWidget* InfoTabs() const { return infoTabs_; }
  QTabWidget* TabControl1() const { return tabControl1_; }
  QWidget* InfoTab() const { return infoTab_; }
  QWidget* TxthTab() const { return txthTab_; }
  QWidget* BinhTab() const { return binhTab_; }
  QWidget* TrchTab() const { return trchTab_; }
  QWidget* TrcdTab() const { return trcdTab_; }
  QWidget* SpecTab() const { return specTab_; }
  QWidget* HdrListPage() const { return hdrListPage_; }
  THdrList* HdrList() const { return hdrList_; }
  QWidget* HardcopyPage() const { return hardcopyPage_; }
  TPrintWin* PrintWin() const { return printWin_; }
  QWidget* UpdatePan() const { return updatePan_; }
  QWidget* GetTxtPan() const { return getTxtPan_; }
  QLabel* TrcNoLab(int i) const { return trcNoLab_[i]; }  // 0..2

  // Whether the information page is shown in InfoTabs.
  bool PageVisible(QWidget* page) const;

  // ----- output dialogs (t_main_output.cpp) -----

  TSelection* Selection() const { return selection_; }
  TSaveAsDlg* SaveAsDlg() const { return saveAsDlg_; }
  TSaveTrcHdrsDlg* SaveTrcHdrsDlg() const { return saveTrcHdrsDlg_; }
  TLoadTrcHdrsDlg* LoadTrcHdrsDlg() const { return loadTrcHdrsDlg_; }
  TUpdateTrcHdrsDlg* UpdateTrcHdrsDlg() const { return updateTrcHdrsDlg_; }
  // What the windows that do not exist yet hook in: the views that follow a new selection
  // (trace headers list, spectrum, hardcopy) and changed trace headers, and the trace headers
  // list's ShowExportDialog (without it the export takes the checked headers directly).
  struct OutputHooks {
    std::function<void()> selectionChanged;
    std::function<void()> headersChanged;
    std::function<void()> showExportDialog;
  };
  void SetOutputHooks(OutputHooks hooks) { outputHooks_ = std::move(hooks); }
  // The selection dialog's "&OK" and the imports and updates end here: the views follow.
  void SelectionChanged();
  void TraceHeadersChanged();

  // ----- survey (t_main_survey.cpp) -----

  // The "&Survey" menu, the line bar and the survey windows.
  TSurveyTools* SurveyTools() const { return surveyTools_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // Becoming the active window: CheckFileOnDisk.
  void changeEvent(QEvent* event) override;
  // Wheel events over the main window's own controls, and the scale edits losing the focus.
  bool eventFilter(QObject* watched, QEvent* event) override;
  // A hovered control's hint goes into status panel 0 only (the read-out panels stay), and panel 0
  // gets its text back when the pointer leaves.
  bool event(QEvent* event) override;
  // Seismic files dropped on the window are opened.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void CreateMenus();
  void CreateToolPanel();
  void CreateStatusBar();
  void CreatePanels();
  QToolButton* SpeedButton(QWidget* parent, const char* name, const QString& hint, const QString& glyph);
  void SetPageVisible(QWidget* page, bool visible);
  void SetTabChangeAllowed();
  void FormShow();
  void MnOpenClick();
  void RebuildReopenMenu();

  // ----- files on web servers (t_main_remote.cpp) -----
  // File > "Open &URL...": asks for an address and opens it.
  void MnOpenUrlClick();
  // View > "Read &All Trace Headers", File > "&Web Server Settings..." and the view's progress of a
  // pass over every header of a file on a web server (a box with "&Stop").
  void CreateRemoteCommands();
  void ReadAllTraceHeadersClick();
  void RemoteSettingsClick();
  // After a file was shown: the note and command of a header pass left for later.
  void AfterRemoteOpen();
  void SetRemoteChoice(const RemoteCacheChoice& choice);
  void OpenHelpFile(const QString& name);

 public:
  // Opens a guide in the desktop's browser; tests replace it (false: nothing could open it).
  std::function<bool(const QUrl& url)> OpenUrl;

 private:
  // The dialogs and their commands; after the settings were read, what the dialogs take from them.
  void CreateDialogs();
  void DialogsAfterSettings();
  // First run (t_main_desktop.cpp): the window at the wanted box grown to its controls and kept on
  // the screen; the first file opened is fitted with auto gain.
  void PlaceFirstRunWindow(int left, int top, int width, int height);
  // The first file opened in a session is fitted into the window; true when this was it.
  bool FitFirstFile();
  // A file whose section at the kept scales would fill less than a quarter of the window in either
  // direction is fitted too, and the status bar says so.
  void FitSmallSection();
  // Status panels 1 and 2 wide enough for the open file's largest trace number and time.
  void FitReadoutPanels();
  // The information panel wide enough for its page tabs (see the definition).
  void FitInfoTabs();
  QMessageBox::StandardButton Confirm(const QString& question);
  // The question of CheckFileOnDisk and ReadyToWrite; true when the file was opened again.
  bool OfferToReopen(const FileStamp& now);

  // ----- display controls -----
  void SeismicDefaultsClick();
  void VelocityDefaultsClick();
  // The hardcopy preview follows the display (t_main_hardcopy.cpp): a repaint, or only the page
  // outline while a slider is dragged; the trace-headers list follows the direction.
  void HardcopyRefresh();
  void HardcopyOutline();
  void CreateHardcopy();
  // The hardcopy settings kept by the main window go to the page (after the settings are read).
  void HardcopySync();
  // After an open: the print and export buttons, the title and the region follow the file.
  void HardcopyFileOpened(bool opened, const QString& path);
  // The trace-headers list is rebuilt when next shown (after an open or a change of direction).
  void RefreshHdrList();
  // The trace-headers list in its tab page, tied to the view (t_main_hdr_list.cpp).
  void CreateHdrList();
  // A custom header was deleted: the view's header labels on it go, later ones move down.
  void DropDeletedHeaderLabels(int index);

  // ----- output dialogs (t_main_output.cpp) -----
  void CreateOutputDialogs();
  bool HasOpenFile() const;
  // After a file is opened: the selection and Save As dialogs take the new file's ranges.
  void ResetOutputDialogs();
  void ShowSaveAs();
  void ShowSelection();
  void ShowExport();
  void ShowImport();
  // ----- survey (t_main_survey.cpp) -----
  void CreateSurvey();
  // The section shows another line (caption empty: every trace again): caption and status follow.
  void LineShown(const QString& caption, const QString& status);
  TSurveyTools* surveyTools_ = nullptr;
  QString fileCaption_;  // the caption of the open file without the line
  // ----- directory browser (t_main_dir.cpp) -----
  void CreateDirBrowser();
  // Lists the browser's folder (the directory dialog's start folder) as the panel is shown.
  void ListDirectoryPanel();
  // After a file opened from elsewhere: the browser follows the file's folder.
  void DirectoryFollowsFile(const QString& path);
  // The browser's grid is disabled while the text header holds unsaved edits.
  void UpdateDirGridEnabled();
  QString ChooseDirectory(const QString& start);

  // ----- settings -----
  std::unique_ptr<TMainSettings> settings_;
  // Gives the header or directory panel's splitter this width for the panel.
  void ApplyPanelWidth(QSplitter* splitter, int width);
  // Before a file is opened: the shown catalogue's custom headers, checked headers and header
  // labels are stored.
  void SaveHeaderSettings();
  // Width of the header or directory panel: its own while shown, else the last one it had.
  int PanelWidth(QWidget* panel, int remembered) const;

  // ----- file currently open -----
  // OpenFile runs the whole open workflow after the prompt: the CST test and the file object of
  // that kind with its header catalogue, the open result turned into alerts, caption suffixes,
  // pages, menus and the summary.
  void OpenFile(const QString& path, bool syncDirectory);
  // Makes the file object (and catalogue) fit the kind of path and opens it in the view; the open
  // result.
  int LoadIntoView(const QString& path);
  void ConnectSeisWin();
  void ShowCurrentTrace(int n);
  // The trace step of EdStp; a text that does not parse counts as 1.
  int TraceStep() const;
  // The zoom mode of a tool-panel zoom button by the scaling radios (both, horizontal, vertical).
  int ScalingMode(int both, int horizontal, int vertical) const;
  QString fileName_;  // empty when no file is open; an address without its credentials
  // The catalogue of the file being opened, until the view shows that file.
  std::shared_ptr<SeisHdrDescr> openingCatalogue_;
  QString remoteAddress_;  // the address of an open remote file as given (credentials kept in memory only)
  // The wait box of reads from a web server and the report of those that failed (a child).
  RemoteReadWait* remoteReads_ = nullptr;
  SeisFileKind fileKind_ = SeisFileKind::None;
  QString openMessage_;  // the opener's message for the last opening
  bool readOnly_ = false;
  bool recovery_ = false;
  bool infoTabsFitted_ = false;
  bool hintShown_ = false;  // panel 0 shows a control's hint
  QString textUnderHint_;   // what panel 0 showed before it

  // ----- output dialogs -----
  TSelection* selection_ = nullptr;
  TSaveAsDlg* saveAsDlg_ = nullptr;
  TSaveTrcHdrsDlg* saveTrcHdrsDlg_ = nullptr;
  TLoadTrcHdrsDlg* loadTrcHdrsDlg_ = nullptr;
  TUpdateTrcHdrsDlg* updateTrcHdrsDlg_ = nullptr;
  OutputHooks outputHooks_;

  // ----- message services -----
  std::unique_ptr<TWarn> ownedWarn_;
  std::unique_ptr<WarnMessageServices> ownedServices_;
  TWarn* warn_ = nullptr;
  MessageServices* services_ = nullptr;
  ConfirmBox confirm_;
  FileStamp declinedStamp_;  // the state of the file whose reopening the user declined
  bool checkingDisk_ = false;
  HeaderEditHooks hooks_;

  // ----- state -----
  std::array<uint32_t, 16> colorTable_{};
  QStringList recentFiles_;
  bool updating_ = false;
  int dirSortOrder_ = 1;
  QString openDialogDir_;
  QString dirDialogDir_;
  QStringList startArgs_;
  TPrintWin* printWin_ = nullptr;
  int prnOrient_ = 0;
  bool prnLabel_ = false;
  QString txtOpenDir_;
  QString txtSaveDir_;
  QString saveAsDir_;
  int hdrWidth_ = 340;  // last widths of the header and directory panels while shown
  int dirWidth_ = 164;
  bool startArgsSet_ = false;
  bool shown_ = false;
  bool selectingTab_ = false;
  int currentTab_ = 0;

  // ----- menus -----
  QMenu* fileMenu_ = nullptr;
  QMenu* viewMenu_ = nullptr;
  QMenu* procMenu_ = nullptr;
  QMenu* surveyMenu_ = nullptr;
  QMenu* helpMenu_ = nullptr;
  QMenu* mnReopen_ = nullptr;
  QAction* mnOpen_ = nullptr;
  QAction* mnOpenUrl_ = nullptr;
  QAction* mnRemoteSettings_ = nullptr;
  QAction* mnReadAllHeaders_ = nullptr;
  bool headerPassNoteShown_ = false;
  RemoteCacheChoice remoteChoice_;
  QAction* mnOpenDirectory_ = nullptr;
  QAction* mnSaveAs_ = nullptr;
  QAction* traceSelection1_ = nullptr;
  QAction* loadTextHeader_ = nullptr;
  QAction* saveTextHeader_ = nullptr;
  QAction* mnSaveTrcHdrs_ = nullptr;
  QAction* mnLoadTrcHdrs_ = nullptr;
  QAction* mnExit_ = nullptr;
  QAction* mnSeisPal_ = nullptr;
  QAction* mnVelPal_ = nullptr;
  QAction* mnViewOpts_ = nullptr;
  QAction* mnPalette_ = nullptr;
  QAction* mnOpts_ = nullptr;
  QAction* mnHdrs_ = nullptr;
  QAction* mnDir_ = nullptr;
  QAction* procMn_ = nullptr;
  QAction* mnAbout_ = nullptr;
  QAction* userManualEng_ = nullptr;
  QAction* userManualRus_ = nullptr;
  QAction* mnHomePg_ = nullptr;

  // ----- tool panel -----
  QWidget* toolPanel_ = nullptr;
  QWidget* seisCtrls_ = nullptr;
  QToolButton* sbOptPanel_ = nullptr;
  QToolButton* sbOpen_ = nullptr;
  QToolButton* sbSaveAs_ = nullptr;
  QLineEdit* edStp_ = nullptr;
  QToolButton* sbPrev_ = nullptr;
  QToolButton* sbNext_ = nullptr;
  QRadioButton* ckA_ = nullptr;
  QRadioButton* ckH_ = nullptr;
  QRadioButton* ckV_ = nullptr;
  QToolButton* sbZoomA_ = nullptr;
  QToolButton* sbZoomW_ = nullptr;
  QToolButton* sbZoomP_ = nullptr;
  QToolButton* sbZoomIn_ = nullptr;
  QToolButton* sbZoomOut_ = nullptr;
  QToolButton* sbProc_ = nullptr;
  QToolButton* sbOpts_ = nullptr;
  QToolButton* sbPalette_ = nullptr;
  QToolButton* sbHdr_ = nullptr;
  QToolButton* sbDir_ = nullptr;
  QToolButton* sbSelect_ = nullptr;
  QToolButton* exportView_ = nullptr;

  // ----- status bar -----
  std::array<QLabel*, 6> statusPanels_{};

  // ----- panels -----
  QWidget* panel2_ = nullptr;
  QWidget* optPanel_ = nullptr;
  QSplitter* splitDir_ = nullptr;
  QSplitter* splitHdr_ = nullptr;
  QWidget* dirPanel_ = nullptr;
  QWidget* hdrPanel_ = nullptr;
  QTabWidget* infoTabs_ = nullptr;
  QWidget* infoTab_ = nullptr;
  QWidget* txthTab_ = nullptr;
  QWidget* binhTab_ = nullptr;
  QWidget* trchTab_ = nullptr;
  QWidget* trcdTab_ = nullptr;
  QWidget* specTab_ = nullptr;
  std::array<QLabel*, 3> trcNoLab_{};
  QWidget* getTxtPan_ = nullptr;
  QPushButton* getTxtBtn_ = nullptr;
  QPushButton* rptTxtBtn_ = nullptr;
  QWidget* updatePan_ = nullptr;
  QPushButton* resetBtn_ = nullptr;
  QPushButton* updateBtn_ = nullptr;
  QTabWidget* tabControl1_ = nullptr;
  QWidget* seisPanel_ = nullptr;
  TSeisWinTmp* seisWin_ = nullptr;
  QWidget* hdrListPage_ = nullptr;
  THdrList* hdrList_ = nullptr;
  QWidget* hardcopyPage_ = nullptr;
  TInfo* info_ = nullptr;
  SegyOpenOptions openOptions_;
  double suIntervalMs_ = 1.0;
  TOptions* options_ = nullptr;
  TProc* proc_ = nullptr;
  TPalette* palette_ = nullptr;
  TAbout* about_ = nullptr;
  bool fitFirstFile_ = false;
  HeaderPanels* headerPanels_ = nullptr;
  QFileDialog* openDialog1_ = nullptr;
  TDirBrowser* dirBrowser_ = nullptr;
  DirectoryChooser dirChooser_;

  // ----- display controls -----
  TDisplayControls* controls_ = nullptr;
};

}  // namespace lumbra
