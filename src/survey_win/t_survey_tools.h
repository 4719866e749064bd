#pragma once

#include <QObject>
#include <QSpinBox>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "survey/survey_geometry.h"
#include "survey/survey_line.h"
#include "util/progress.h"

class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QMenu;
class QMenuBar;
class QToolBar;
class QToolButton;
class QWidget;

namespace lumbra {

class MessageServices;
class SeisDisplay;
class SeisFile;
class TKeyFieldsDlg;
class TSurveyMap;
class TTimeSlice;

// The spin box of the line bar: its arrows and Up / Down step through the lines themselves (the
// values of the axis or the gathers), typing a value goes to that line.
class LineSpinBox : public QSpinBox {
 public:
  using QSpinBox::QSpinBox;
  std::function<void(int steps)> stepped;
  void stepBy(int steps) override {
    if (stepped) stepped(steps);
  }

 protected:
  StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }
};

// The survey commands of the main window: the "&Survey" menu (the map, the line modes, previous /
// next / go-to line, the time slice, the slice cache), the line bar, and the survey windows. It
// finds the geometry of the open file when a command first needs it (one pass with progress),
// and shows one inline, crossline or gather at a time by making the line the file's selection, so
// that the section, the headers list, the header panels, the spectrum, Save As, export and
// hardcopy all work on the line shown; the view's scales, gains and processing stay.
class TSurveyTools : public QObject {
  Q_OBJECT

 public:
  struct Host {
    SeisDisplay* view = nullptr;
    MessageServices* messages = nullptr;
    QWidget* window = nullptr;  // the parent of the survey windows
    // The file's selection changed to another line (caption empty: every trace again), with the
    // line's status text: the views follow it. firstOfKind: the first line after another mode
    // (the section may want fitting), not a step along the lines.
    std::function<void(const QString& caption, const QString& status, bool firstOfKind)> lineShown;
    // The view's current trace (1-based display number, or below 1 for none) and moving it.
    std::function<int()> currentTrace;
    std::function<void(int displayNumber)> selectTrace;
  };

  TSurveyTools(Host host, QObject* parent = nullptr);
  ~TSurveyTools() override;

  // The "&Survey" menu in bar and the line bar (a tool bar the main window places).
  QMenu* CreateMenu(QMenuBar* bar);
  QToolBar* CreateLineBar(QWidget* parent);

  // Before the file is closed or another one opened: the windows let go of the file.
  void BeforeOpen();
  // After an open (opened false: no file): the geometry is found again when next needed.
  void FileOpened(bool opened);

  // The line modes. Lines(kind) shows the first line of the kind (or the line holding the current
  // trace), finding the geometry or the gathers first; false, with a status message saying why,
  // when the file has none.
  bool ShowLines(SurveyLineKind kind);
  void ShowAllTraces();
  // Previous / next (steps < 0 / > 0) line of the present mode, held at the first and last one.
  bool StepLine(int64_t steps);
  // The line of that value (or the nearest below it) in the present mode.
  bool GoToLine(double value);
  // Shows that line, switching the mode to its kind.
  bool OpenLine(const SurveyLineChoice& choice);
  // The user's own trace selection replaced the line: the mode becomes every trace (the selection
  // stays the user's).
  void SelectionReplaced();
  // The view's current trace changed (1-based display number).
  void CurrentTraceChanged(int displayNumber);
  // While the main window's controls are locked the line bar is too.
  void SetLocked(bool locked) {
    locked_ = locked;
    SyncControls();
  }

  void ShowMap();
  void ShowSlice();
  // "&Key Fields...": the dialog of the inline and crossline key fields.
  void ShowKeyFields();
  // Looks for the geometry with the user's keys (nullopt: forgets the remembered ones and tries
  // the usual pairs), in one pass with the main window locked; a result with a grid (and any
  // result without keys) becomes the window's geometry, its keys remembered for the file. Nullopt
  // when progress stopped the pass.
  std::optional<SurveyGeometry> FindGeometryWith(const std::optional<SurveyKeys>& keys,
                                                 const Progress& progress);

  // State, for the main window and tests.
  std::optional<SurveyLineKind> Mode() const { return mode_; }
  const SurveyLine& Line() const { return line_; }
  const std::vector<double>& LineValues() const { return values_; }
  // The geometry found (null before it was looked for, or when the look was stopped).
  const SurveyGeometry* Geometry() const { return geometry_ ? &*geometry_ : nullptr; }
  TSurveyMap* Map() const { return map_; }
  TTimeSlice* Slice() const { return slice_; }
  TKeyFieldsDlg* KeyFields() const { return keysDlg_; }
  QToolBar* LineBar() const { return lineBar_; }
  QComboBox* ModeBox() const { return modeBox_; }
  QComboBox* KeyBox() const { return keyBox_; }
  LineSpinBox* LineBox() const { return lineBox_; }
  QLabel* LineCount() const { return countLab_; }
  // The menu's commands.
  QAction* MapCommand() const { return mnMap_; }
  QAction* KeyFieldsCommand() const { return mnKeys_; }
  QAction* ModeCommand(std::optional<SurveyLineKind> kind) const;
  QAction* PreviousCommand() const { return mnPrev_; }
  QAction* NextCommand() const { return mnNext_; }
  QAction* GoToCommand() const { return mnGoTo_; }
  QAction* SliceCommand() const { return mnSlice_; }
  // The gather key: any field of the file's catalogue (or one the user gave by position and
  // type), remembered per file; its name in the line bar.
  SurveyKeyField GatherKey() const;
  QString GatherKeyName() const;
  // The caption of the line shown ("Inline 105", "Ensemble 7 (FFID)"); empty for every trace.
  QString LineCaption() const;
  // Where the slice cache goes and its budget (tests use a folder of their own).
  void SetSliceCache(std::string folder, int64_t budget) {
    cacheFolder_ = std::move(folder);
    cacheBudget_ = budget;
  }

 private:
  SeisFile* File() const;
  bool EnsureGeometry();
  // The geometry found becomes the window's: the windows take it, a line of the old grid goes.
  void AdoptGeometry(SurveyGeometry g);
  const SurveyEnsembles* EnsureEnsembles();
  std::shared_ptr<const SurveyGrid> Grid() const { return grid_; }
  // A progress for a pass over the headers, in the main window's status bar; EndPass closes it.
  Progress BeginPass(const QString& what);
  void EndPass();
  // Shows line_ in the file and tells the host and the windows.
  bool Show(SurveyLine line);
  void SyncControls();
  void SyncWindows();
  // The gather key box: the fields of the open file's catalogue, the remembered one chosen.
  void FillKeyBox();
  void ClearSliceCaches();
  void SetSliceBudget();

  Host host_;
  std::optional<SurveyGeometry> geometry_;
  std::shared_ptr<const SurveyGrid> grid_;
  std::map<std::pair<int, int>, SurveyEnsembles> ensembles_;  // by key position and type
  std::vector<SurveyKeyField> keyFields_;                     // the gather key box's fields
  std::vector<QString> keyNames_;                             // and their short names
  std::optional<SurveyLineKind> mode_;
  SurveyLine line_;
  std::vector<double> values_;
  bool syncing_ = false;
  bool locked_ = false;
  bool windowsHaveSurvey_ = false;  // the map and the slice were handed the geometry found
  std::string cacheFolder_;
  int64_t cacheBudget_ = -1;
  qint64 lastEvents_ = 0;

  TSurveyMap* map_ = nullptr;
  TTimeSlice* slice_ = nullptr;
  TKeyFieldsDlg* keysDlg_ = nullptr;
  QMenu* menu_ = nullptr;
  QAction* mnMap_ = nullptr;
  QAction* mnKeys_ = nullptr;
  QActionGroup* modes_ = nullptr;
  QAction* mnAll_ = nullptr;
  QAction* mnInlines_ = nullptr;
  QAction* mnCrosslines_ = nullptr;
  QAction* mnGathers_ = nullptr;
  QAction* mnPrev_ = nullptr;
  QAction* mnNext_ = nullptr;
  QAction* mnGoTo_ = nullptr;
  QAction* mnSlice_ = nullptr;
  QAction* mnClearCache_ = nullptr;
  QAction* mnBudget_ = nullptr;
  QToolBar* lineBar_ = nullptr;
  QComboBox* modeBox_ = nullptr;
  QComboBox* keyBox_ = nullptr;
  QAction* keyAction_ = nullptr;  // the key box's place in the line bar
  QToolButton* prevBtn_ = nullptr;
  QToolButton* nextBtn_ = nullptr;
  LineSpinBox* lineBox_ = nullptr;
  QLabel* countLab_ = nullptr;
};

}  // namespace lumbra
