/*
 * Runs the survey commands of a main window: a menu and a line bar choose between every trace,
 * inlines, crosslines and gathers, and the map, time slice and key field windows follow the
 * choice. A request for a line ends in Show, which puts the line on the file's display first and
 * then updates line_, mode_, the controls and the windows. The survey geometry is looked for on
 * first need and kept until another file or other keys replace it; gathers are kept per key field.
 * SyncControls and SyncWindows derive what they set from the stored state, so that state has to
 * change before they are called.
 */
#include "survey_win/t_survey_tools.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "data/seis_file.h"
#include "codec/header_field.h"
#include "headers/seis_hdr_descr.h"
#include "plot/display_state.h"
#include "survey/survey_key_rules.h"
#include "survey_win/survey_view_rules.h"
#include "survey/time_slice.h"
#include "survey_win/t_key_fields_dlg.h"
#include "survey_win/t_survey_map.h"
#include "survey_win/t_time_slice.h"
#include "util/message_services.h"
#include "util/text_util.h"
#include "view/seis_display.h"

namespace lumbra {

namespace {

// The gather key before the user chose one: the field record number.
constexpr SurveyKeyField kDefaultGatherKey{9, 4};

// Window events run at most this often (milliseconds) during a pass over the headers.
constexpr qint64 kEventInterval = 30;

// An empty choice compares unequal to both kinds, so "every trace" and gathers both give None:
// neither has a line on the grid.
MapLine mapLineOf(const std::optional<SurveyLineKind>& kind) {
  if (kind == SurveyLineKind::Inline) return MapLine::Inline;
  if (kind == SurveyLineKind::Crossline) return MapLine::Crossline;
  return MapLine::None;
}

}  // namespace

// The three windows are made once, hidden, so the other methods use map_, slice_ and keysDlg_
// without a null test. Their callbacks ask for the file and the view at the moment of the call, so
// they need no renewal when another file is opened.
TSurveyTools::TSurveyTools(Host host, QObject* parent) : QObject(parent), host_(std::move(host)) {
  // Shared by the map and the slice. Any kind other than Crossline opens an inline.
  const auto openLine = [this](MapLine kind, int64_t value) {
    OpenLine({kind == MapLine::Crossline ? SurveyLineKind::Crossline : SurveyLineKind::Inline,
              static_cast<double>(value)});
  };
  TSurveyMap::Host mapHost;
  mapHost.file = [this] { return File(); };
  mapHost.progress = [this](const QString& what) { return BeginPass(what); };
  mapHost.done = [this] { EndPass(); };
  mapHost.openLine = openLine;
  // k counts from 0 in the file, while selectTrace takes a number from 1 in what is displayed.
  // With a line of traces 40, 41 and 42 shown, k = 41 is found at position 1 and selects display
  // trace 2.
  mapHost.showTrace = [this](int64_t k) {
    if (!host_.selectTrace) return;
    if (mode_) {
      const auto at = std::find(line_.traces.begin(), line_.traces.end(), k);
      if (at != line_.traces.end()) {
        host_.selectTrace(static_cast<int>(at - line_.traces.begin()) + 1);
        return;
      }
      // A trace outside the line shown: every trace again, then that one.
      ShowAllTraces();
    }
    host_.selectTrace(static_cast<int>(k) + 1);
  };
  map_ = new TSurveyMap(std::move(mapHost), host_.window);
  map_->hide();

  TTimeSlice::Host sliceHost;
  sliceHost.file = [this] { return File(); };
  sliceHost.colours = [this] {
    return host_.view ? DensityColours(host_.view->Display()) : std::array<PalEntry, 256>{};
  };
  sliceHost.colourGain = [this] { return host_.view ? host_.view->Display().colorGain : 1.0; };
  sliceHost.busy = [this] { return locked_; };
  sliceHost.openLine = openLine;
  slice_ = new TTimeSlice(std::move(sliceHost), host_.window);
  slice_->hide();

  TKeyFieldsDlg::Host keysHost;
  keysHost.file = [this] { return File(); };
  keysHost.geometry = [this] { return Geometry(); };
  keysHost.remembered = [this] { return File() && rememberedSurveyKeys(File()->fullPath()).has_value(); };
  keysHost.find = [this](const std::optional<SurveyKeys>& keys, const Progress& progress) {
    return FindGeometryWith(keys, progress);
  };
  keysDlg_ = new TKeyFieldsDlg(std::move(keysHost), host_.window);
  keysDlg_->hide();
}

// Qt deletes the windows together with their parent, host_.window.
TSurveyTools::~TSurveyTools() = default;

// The one test for a usable file: null stands for no view, no file in it, or a file that is not
// open. Callers take null as "nothing to do".
SeisFile* TSurveyTools::File() const {
  if (!host_.view || !host_.view->HasFile()) return nullptr;
  SeisFile* f = host_.view->File();
  return f && f->isOpen() ? f : nullptr;
}

// The order of the calls below is the order of the entries in the menu. The line bar need not
// exist yet: what touches it tests for it first.
QMenu* TSurveyTools::CreateMenu(QMenuBar* bar) {
  menu_ = bar->addMenu(QStringLiteral("&Survey"));
  menu_->setObjectName(QStringLiteral("MnSurvey"));
  auto action = [this](const char* name, const QString& caption) {
    QAction* a = menu_->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    return a;
  };
  mnMap_ = action("MnSurveyMap", QStringLiteral("Survey &Map"));
  mnKeys_ = action("MnKeyFields", QStringLiteral("&Key Fields..."));
  menu_->addSeparator();
  // An action group is exclusive by default, so checking one mode unchecks the others;
  // SyncControls relies on that and checks just the current one.
  modes_ = new QActionGroup(this);
  mnAll_ = action("MnAllTraces", QStringLiteral("&All Traces"));
  mnInlines_ = action("MnInlines", QStringLiteral("&Inlines"));
  mnCrosslines_ = action("MnCrosslines", QStringLiteral("&Crosslines"));
  mnGathers_ = action("MnGathers", QStringLiteral("&Gathers"));
  for (QAction* a : {mnAll_, mnInlines_, mnCrosslines_, mnGathers_}) {
    a->setCheckable(true);
    modes_->addAction(a);
  }
  mnAll_->setChecked(true);
  menu_->addSeparator();
  mnPrev_ = action("MnPrevLine", QStringLiteral("&Previous Line"));
  mnPrev_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp));
  mnNext_ = action("MnNextLine", QStringLiteral("&Next Line"));
  mnNext_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown));
  mnGoTo_ = action("MnGoToLine", QStringLiteral("&Go to Line"));
  mnGoTo_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
  menu_->addSeparator();
  mnSlice_ = action("MnTimeSlice", QStringLiteral("&Time Slice"));
  mnClearCache_ = action("MnClearSliceCache", QStringLiteral("C&lear Slice Caches"));
  mnBudget_ = action("MnSliceBudget", QStringLiteral("Slice Cache &Budget..."));

  // The commands hang on triggered, which setChecked does not emit. SyncControls can therefore
  // check a mode without starting that mode's command again.
  connect(mnMap_, &QAction::triggered, this, [this] { ShowMap(); });
  connect(mnKeys_, &QAction::triggered, this, [this] { ShowKeyFields(); });
  connect(mnAll_, &QAction::triggered, this, [this] { ShowAllTraces(); });
  connect(mnInlines_, &QAction::triggered, this, [this] { ShowLines(SurveyLineKind::Inline); });
  connect(mnCrosslines_, &QAction::triggered, this, [this] { ShowLines(SurveyLineKind::Crossline); });
  connect(mnGathers_, &QAction::triggered, this, [this] { ShowLines(SurveyLineKind::Ensemble); });
  connect(mnPrev_, &QAction::triggered, this, [this] { StepLine(-1); });
  connect(mnNext_, &QAction::triggered, this, [this] { StepLine(1); });
  connect(mnGoTo_, &QAction::triggered, this, [this] {
    // lineBox_ is null until CreateLineBar has run.
    if (!mode_ || !lineBox_) return;
    lineBox_->setFocus(Qt::ShortcutFocusReason);
    lineBox_->selectAll();
  });
  connect(mnSlice_, &QAction::triggered, this, [this] { ShowSlice(); });
  connect(mnClearCache_, &QAction::triggered, this, [this] { ClearSliceCaches(); });
  connect(mnBudget_, &QAction::triggered, this, [this] { SetSliceBudget(); });
  SyncControls();
  return menu_;
}

QToolBar* TSurveyTools::CreateLineBar(QWidget* parent) {
  lineBar_ = new QToolBar(QStringLiteral("Lines"), parent);
  lineBar_->setObjectName(QStringLiteral("LineBar"));
  lineBar_->setAccessibleName(QStringLiteral("Lines"));
  lineBar_->setMovable(false);
  modeBox_ = new QComboBox(lineBar_);
  modeBox_->setObjectName(QStringLiteral("LineModeBox"));
  modeBox_->setAccessibleName(QStringLiteral("Lines shown"));
  // The order is fixed by two other places: the activated handler below and SyncControls both take
  // 0 as all traces, 1 as inlines, 2 as crosslines and 3 as gathers.
  modeBox_->addItems({QStringLiteral("All traces"), QStringLiteral("Inlines"), QStringLiteral("Crosslines"),
                      QStringLiteral("Gathers")});
  keyBox_ = new QComboBox(lineBar_);
  keyBox_->setObjectName(QStringLiteral("GatherKeyBox"));
  keyBox_->setAccessibleName(QStringLiteral("Gather key"));
  keyBox_->setToolTip(QStringLiteral("The header field that tells the gathers apart"));
  keyBox_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  keyBox_->setMaxVisibleItems(20);
  prevBtn_ = new QToolButton(lineBar_);
  prevBtn_->setObjectName(QStringLiteral("PrevLine"));
  prevBtn_->setText(QStringLiteral("<"));
  prevBtn_->setToolTip(QStringLiteral("Previous line (Ctrl+Page Up)"));
  prevBtn_->setAccessibleName(QStringLiteral("Previous line"));
  lineBox_ = new LineSpinBox(lineBar_);
  lineBox_->setObjectName(QStringLiteral("LineBox"));
  lineBox_->setAccessibleName(QStringLiteral("Line number"));
  lineBox_->setToolTip(QStringLiteral("The line shown: type a number and press Enter (Ctrl+G)"));
  lineBox_->setKeyboardTracking(false);
  lineBox_->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  // Room for a minus sign and ten digits, the longest value of a 32-bit int (-2147483648), plus 24
  // pixels for the frame and the buttons.
  lineBox_->setMinimumWidth(lineBox_->fontMetrics().horizontalAdvance(QStringLiteral("-0000000000")) + 24);
  nextBtn_ = new QToolButton(lineBar_);
  nextBtn_->setObjectName(QStringLiteral("NextLine"));
  nextBtn_->setText(QStringLiteral(">"));
  nextBtn_->setToolTip(QStringLiteral("Next line (Ctrl+Page Down)"));
  nextBtn_->setAccessibleName(QStringLiteral("Next line"));
  countLab_ = new QLabel(lineBar_);
  countLab_->setObjectName(QStringLiteral("LineCount"));
  auto* modeLab = new QLabel(QStringLiteral(" &Lines "), lineBar_);
  modeLab->setBuddy(modeBox_);
  lineBar_->addWidget(modeLab);
  lineBar_->addWidget(modeBox_);
  // The action is kept because SyncControls hides and shows the key box through it.
  keyAction_ = lineBar_->addWidget(keyBox_);
  lineBar_->addSeparator();
  lineBar_->addWidget(prevBtn_);
  lineBar_->addWidget(lineBox_);
  lineBar_->addWidget(nextBtn_);
  lineBar_->addWidget(countLab_);

  // activated comes from a choice by the user, not from setCurrentIndex, and it also comes when
  // the same entry is picked again.
  connect(modeBox_, &QComboBox::activated, this, [this](int i) {
    if (syncing_) return;
    if (i == 0)
      ShowAllTraces();
    else
      ShowLines(i == 1   ? SurveyLineKind::Inline
                : i == 2 ? SurveyLineKind::Crossline
                         : SurveyLineKind::Ensemble);
  });
  // A new key takes effect at once while gathers are shown. In the other modes it just stays in
  // the box, where GatherKey reads it the next time gathers are asked for.
  connect(keyBox_, &QComboBox::activated, this, [this] {
    if (!syncing_ && mode_ == SurveyLineKind::Ensemble) ShowLines(SurveyLineKind::Ensemble);
  });
  connect(prevBtn_, &QToolButton::clicked, this, [this] { StepLine(-1); });
  connect(nextBtn_, &QToolButton::clicked, this, [this] { StepLine(1); });
  lineBox_->stepped = [this](int steps) { StepLine(steps); };
  // SyncControls calls setValue, which also emits valueChanged; syncing_ keeps that from being
  // taken for a number the user entered.
  connect(lineBox_, &QSpinBox::valueChanged, this, [this](int v) {
    if (!syncing_) GoToLine(v);
  });
  SyncControls();
  return lineBar_;
}

QAction* TSurveyTools::ModeCommand(std::optional<SurveyLineKind> kind) const {
  if (!kind) return mnAll_;
  switch (*kind) {
    case SurveyLineKind::Inline: return mnInlines_;
    case SurveyLineKind::Crossline: return mnCrosslines_;
    case SurveyLineKind::Ensemble: break;
  }
  return mnGathers_;
}

// The index of the box is also the index into keyFields_, which FillKeyBox fills in step with it.
// With no box, no entry or no selection the default key is returned.
SurveyKeyField TSurveyTools::GatherKey() const {
  const int i = keyBox_ ? keyBox_->currentIndex() : -1;
  return i >= 0 && i < static_cast<int>(keyFields_.size()) ? keyFields_[static_cast<size_t>(i)]
                                                           : kDefaultGatherKey;
}

// keyFields_, keyNames_ and the entries of the box grow together, one push each, because GatherKey
// and GatherKeyName look up all of them by the same index. Without a file all three stay empty.
void TSurveyTools::FillKeyBox() {
  if (!keyBox_) return;
  keyFields_.clear();
  keyNames_.clear();
  keyBox_->clear();
  SeisFile* f = File();
  if (!f) return;
  // Every stored field of the file's catalogue that lies inside its trace header.
  const SeisHdrDescr& d = f->hdrDescr();
  for (int i = 0; i < d.fieldCount(); ++i) {
    const SurveyKeyField key{d.position(i), d.typeCode(i)};
    if (key.position <= 0 || !surveyKeyFieldProblem(key, f->headerRecordSize()).empty()) continue;
    keyFields_.push_back(key);
    keyNames_.push_back(QString::fromStdString(trimText(d.fieldName(i))));
    keyBox_->addItem(QStringLiteral("%1 (byte %2)")
                         .arg(QString::fromStdString(trimText(d.fieldName(i))))
                         .arg(key.position));
    keyBox_->setItemData(keyBox_->count() - 1,
                         QString::fromStdString(plainFieldDescription(d.description(i))), Qt::ToolTipRole);
  }
  // The key chosen for this file last time (here or by the batch program), else the default.
  const std::optional<SurveyKeyField> remembered = rememberedEnsembleKey(f->fullPath());
  const SurveyKeyField want = remembered.value_or(kDefaultGatherKey);
  auto at = std::find(keyFields_.begin(), keyFields_.end(), want);
  // Only a remembered key is added this way, and only when it fits the trace header of this file.
  // A default key that the catalogue lacks is not added; the first entry is selected instead.
  if (at == keyFields_.end() && remembered && surveyKeyFieldProblem(want, f->headerRecordSize()).empty()) {
    // A field the catalogue does not name.
    keyFields_.push_back(want);
    keyNames_.push_back(QStringLiteral("byte %1").arg(want.position));
    keyBox_->addItem(QStringLiteral("Byte %1 (%2)")
                         .arg(want.position)
                         .arg(QString::fromLatin1(headerTypeName(want.type))));
    // push_back may move the vector's storage, so the iterator found earlier is no longer valid
    // and is taken anew.
    at = keyFields_.end() - 1;
  }
  // Setting the index in code does not emit activated, so filling the box never starts a search
  // for gathers.
  keyBox_->setCurrentIndex(at != keyFields_.end() ? static_cast<int>(at - keyFields_.begin()) : 0);
}

QString TSurveyTools::GatherKeyName() const {
  const int i = keyBox_ ? keyBox_->currentIndex() : -1;
  return i >= 0 && i < static_cast<int>(keyNames_.size()) ? keyNames_[static_cast<size_t>(i)] : QString();
}

QString TSurveyTools::LineCaption() const {
  if (!mode_) return {};
  QString caption = QString::fromStdString(line_.caption());
  // A gather names the field it is told apart by.
  if (*mode_ == SurveyLineKind::Ensemble && !GatherKeyName().isEmpty())
    caption += QStringLiteral(" (") + GatherKeyName() + QStringLiteral(")");
  return caption;
}

// Starts a long pass and returns its progress callback. Each call needs an EndPass afterwards,
// also when the pass gave no result, or the controls stay locked.
Progress TSurveyTools::BeginPass(const QString& what) {
  if (host_.messages) {
    host_.messages->ShowStatus(what.toStdString() + " ...");
    host_.messages->LockControls(true);
  }
  lastEvents_ = QDateTime::currentMSecsSinceEpoch();
  // Lets the status text and the locked controls be painted before the pass takes over the thread.
  QCoreApplication::processEvents();
  return Progress{[this](int percent) {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Calls that come sooner than kEventInterval after the last update do nothing, so a pass that
    // reports often does not spend its time on window events.
    if (now - lastEvents_ >= kEventInterval) {
      // At least 1 is shown, since 0 is what EndPass sends when the pass is over.
      if (host_.messages) host_.messages->ShowProgress(std::max(1, percent));
      QCoreApplication::processEvents();
      lastEvents_ = now;
    }
    return true;
  }};
}

// Callers run this before they test the result of the pass, so the controls are released whether
// it succeeded or not.
void TSurveyTools::EndPass() {
  if (!host_.messages) return;
  host_.messages->ShowProgress(0);
  host_.messages->LockControls(false);
}

// A geometry without a grid is kept as well: later calls return false at once and do not read the
// file again. A search that gives no result at all leaves geometry_ empty, so the next call
// searches again.
bool TSurveyTools::EnsureGeometry() {
  if (geometry_) return geometry_->found;
  SeisFile* f = File();
  if (!f) return false;
  SurveyGeometryOptions options;
  options.keys = rememberedSurveyKeys(f->fullPath());
  std::optional<SurveyGeometry> g =
      findSurveyGeometry(*f, options, BeginPass(QStringLiteral("Finding the survey geometry")));
  EndPass();
  if (!g) return false;
  AdoptGeometry(std::move(*g));
  return geometry_->found;
}

// Takes over a search result, with or without a grid. The mode is copied first because
// ShowAllTraces resets mode_, and the copy is what brings the same kind of line back at the end.
void TSurveyTools::AdoptGeometry(SurveyGeometry g) {
  // A line of the old grid goes; gathers do not depend on it.
  const std::optional<SurveyLineKind> mode = mode_;
  const bool gridLine = mode && *mode != SurveyLineKind::Ensemble;
  // This must come before geometry_ and grid_ change: line_ belongs to the old grid, and
  // SyncWindows would look its value up on the axes of the new one.
  if (gridLine && geometry_) ShowAllTraces();
  geometry_ = std::move(g);
  // The windows share this copy of the grid, so it does not depend on geometry_, which may be
  // replaced while they hold it.
  grid_ = geometry_->found ? std::make_shared<SurveyGrid>(geometry_->grid) : nullptr;
  // Makes the SyncWindows below hand the survey to the windows again; otherwise they would keep
  // the earlier one.
  windowsHaveSurvey_ = false;
  if (host_.messages) host_.messages->ShowStatus(geometry_->summary());
  SyncWindows();
  // geometry_ is already set, so the EnsureGeometry inside ShowLines returns at once. The display
  // starts again at the first line with a trace, not at the line shown before.
  if (gridLine && grid_) ShowLines(*mode);
  // A negative sample means that none was shown yet; the slice then starts at sample 0.
  if (slice_->isVisible() && grid_) slice_->ShowSample(slice_->Sample() >= 0 ? slice_->Sample() : 0);
}

// With keys, the search uses them and the result is adopted and remembered only if it has a grid;
// otherwise the present geometry stays in use. Without keys, the remembered ones are dropped and
// the result is adopted even when it has no grid. nullopt means there is no file or the search was
// stopped.
std::optional<SurveyGeometry> TSurveyTools::FindGeometryWith(const std::optional<SurveyKeys>& keys,
                                                             const Progress& progress) {
  SeisFile* f = File();
  if (!f) return std::nullopt;
  // The keys are forgotten before the search, so they stay forgotten even if the search is then
  // stopped.
  if (!keys && !rememberSurveyKeys(f->fullPath(), std::nullopt) && host_.messages)
    host_.messages->ShowStatus("The keys remembered for the file could not be forgotten");
  SurveyGeometryOptions options;
  options.keys = keys;
  if (host_.messages) {
    host_.messages->ShowStatus("Finding the survey geometry ...");
    host_.messages->LockControls(true);
  }
  // Wraps the caller's progress: the percentage goes to the main window and to the caller, and the
  // caller's answer is passed back to the search.
  std::optional<SurveyGeometry> g = findSurveyGeometry(*f, options, Progress{[&](int percent) {
    if (host_.messages) host_.messages->ShowProgress(std::max(1, percent));
    return progress(percent);
  }});
  EndPass();
  if (!g || (keys && !g->found)) {
    if (host_.messages) host_.messages->ShowStatus(g ? g->summary() : std::string("Stopped"));
    return g;
  }
  if (keys && !rememberSurveyKeys(f->fullPath(), keys) && host_.messages)
    host_.messages->ShowStatus("The keys could not be remembered for the file");
  // Passed as a copy because the result is also returned to the caller.
  AdoptGeometry(*g);
  return g;
}

void TSurveyTools::ShowKeyFields() {
  if (!File()) return;
  if (!geometry_) EnsureGeometry();
  keysDlg_->Refresh();
  keysDlg_->show();
  keysDlg_->raise();
  keysDlg_->activateWindow();
}

// Returns the gathers of the key now chosen, searching the file once per pair of position and
// type, so going back to an earlier key costs no new pass. The result points into ensembles_ and
// is lost when BeforeOpen clears it. Null means no file or a search without a result, and nothing
// is stored then.
const SurveyEnsembles* TSurveyTools::EnsureEnsembles() {
  const SurveyKeyField key = GatherKey();
  if (auto it = ensembles_.find({key.position, key.type}); it != ensembles_.end()) return &it->second;
  SeisFile* f = File();
  if (!f) return nullptr;
  std::optional<SurveyEnsembles> e =
      findSurveyEnsembles(*f, key, BeginPass(QStringLiteral("Finding the gathers")));
  EndPass();
  if (!e) return nullptr;
  return &ensembles_.emplace(std::make_pair(key.position, key.type), std::move(*e)).first->second;
}

// Drops everything that belongs to the present file, the windows' hold on the survey included. The
// controls are not updated here; FileOpened does that once the new state is known.
void TSurveyTools::BeforeOpen() {
  windowsHaveSurvey_ = false;
  slice_->Reset();
  map_->SetSurvey(nullptr, {}, {});
  geometry_.reset();
  grid_.reset();
  ensembles_.clear();
  mode_.reset();
  line_ = SurveyLine{};
  values_.clear();
}

// Clears the state itself, so it does not depend on an earlier BeforeOpen. The key box is filled
// before the controls are synced, and the search for a geometry waits for its first use unless the
// map or the slice is open.
void TSurveyTools::FileOpened(bool opened) {
  BeforeOpen();
  FillKeyBox();
  SyncControls();
  if (keysDlg_->isVisible()) keysDlg_->Refresh();
  // The open windows follow the new file at once.
  if (opened && (map_->isVisible() || slice_->isVisible())) {
    EnsureGeometry();
    if (slice_->isVisible() && grid_) slice_->ShowSample(slice_->Sample() >= 0 ? slice_->Sample() : 0);
  }
}

// Puts a line on the display. Until showSurveyLine has accepted it no state changes, so after a
// failure line_ and mode_ still describe what was shown before.
bool TSurveyTools::Show(SurveyLine line) {
  SeisFile* f = File();
  if (!f) return false;
  if (!line.ok()) {
    if (host_.messages) host_.messages->ShowStatus(line.problem);
    return false;
  }
  if (!showSurveyLine(*f, line)) {
    if (host_.messages) host_.messages->ShowStatus(line.caption() + " cannot be shown");
    return false;
  }
  // Compared before mode_ is overwritten. Going from inline 100 to inline 101 gives false; going
  // to a crossline, or coming from every trace, gives true.
  const bool firstOfKind = mode_ != line.choice.kind;
  line_ = std::move(line);
  // Read from line_, since line was moved from just above.
  mode_ = line_.choice.kind;
  SyncControls();
  SyncWindows();
  if (host_.lineShown) host_.lineShown(LineCaption(), QString::fromStdString(line_.status()), firstOfKind);
  return true;
}

// Collects the lines of one kind and shows the first. On failure SyncControls sets the menu and
// the mode box back to mode_, because the user's click has already changed them.
bool TSurveyTools::ShowLines(SurveyLineKind kind) {
  if (!File()) return false;
  std::vector<double> values;
  SurveyLine first;
  if (kind == SurveyLineKind::Ensemble) {
    const SurveyEnsembles* e = EnsureEnsembles();
    if (!e) {
      SyncControls();
      return false;
    }
    values = surveyLineValues(*e);
    if (values.empty()) {
      if (host_.messages) host_.messages->ShowStatus("The file has no gathers");
      SyncControls();
      return false;
    }
    first = surveyLine(*e, {kind, values.front()});
    rememberEnsembleKey(File()->fullPath(), GatherKey());
  } else {
    if (!EnsureGeometry()) {
      if (host_.messages && geometry_) host_.messages->ShowStatus(geometry_->summary());
      SyncControls();
      return false;
    }
    values = surveyLineValues(*grid_, kind);
    // Start at the first line that holds a trace.
    for (const double v : values) {
      // If no line holds a trace, first ends up as the last one tried, and Show reports its
      // problem.
      first = surveyLine(*grid_, {kind, v});
      if (first.ok()) break;
    }
  }
  // Set before Show, whose SyncControls needs the list for the "n of m" text and for enabling the
  // step buttons.
  values_ = std::move(values);
  if (!Show(std::move(first))) {
    SyncControls();
    return false;
  }
  return true;
}

// The state is cleared even without a file. The display and lineShown are touched only if a line
// was shown before, which is why wasLine is taken ahead of the reset.
void TSurveyTools::ShowAllTraces() {
  SeisFile* f = File();
  const bool wasLine = mode_.has_value();
  mode_.reset();
  line_ = SurveyLine{};
  values_.clear();
  SyncControls();
  SyncWindows();
  if (!f || !wasLine) return;
  showAllTraces(*f);
  if (host_.lineShown) host_.lineShown(QString(), QString(), true);
}

// Moves through values_ by a number of lines, not by line numbers. The first move takes the full
// step; if it lands on a line without a trace, the search goes on one line at a time in the same
// direction. A step of 5 onto an empty line thus tries the sixth line next, then the seventh.
bool TSurveyTools::StepLine(int64_t steps) {
  if (!mode_ || values_.empty()) return false;
  double v = line_.choice.value;
  // Lines without a trace are passed over in the direction of the step.
  for (int guard = 0; guard < static_cast<int>(values_.size()); ++guard) {
    const double next = surveyLineStep(values_, v, steps);
    // No further value, or no movement, means the end of the list is reached; the line shown
    // stays.
    if (std::isnan(next) || next == v) return false;
    v = next;
    SurveyLine line = *mode_ == SurveyLineKind::Ensemble ? surveyLine(*EnsureEnsembles(), {*mode_, v})
                                                         : surveyLine(*grid_, {*mode_, v});
    if (line.ok()) return Show(std::move(line));
    // Only the direction is kept for the moves after the first.
    steps = steps < 0 ? -1 : 1;
  }
  return false;
}

// Goes to the line that a typed number stands for. A step of 0 turns the number into a value of
// the list, and NaN means there is none.
bool TSurveyTools::GoToLine(double value) {
  if (!mode_ || values_.empty()) return false;
  const double v = surveyLineStep(values_, value, 0);
  if (std::isnan(v)) return false;
  SurveyLine line = *mode_ == SurveyLineKind::Ensemble ? surveyLine(*EnsureEnsembles(), {*mode_, v})
                                                       : surveyLine(*grid_, {*mode_, v});
  // The line is shown already, but the box may hold another number that led to the same line, so
  // the controls are set back without redrawing.
  if (v == line_.choice.value && line.ok()) {
    SyncControls();
    return false;
  }
  const bool shown = Show(std::move(line));
  if (!shown) SyncControls();
  return shown;
}

// Opens a line of any kind, whatever is shown now. For a gather, values_ must hold the gathers
// before GoToLine can search it, so ShowLines runs first if the mode is a different one.
bool TSurveyTools::OpenLine(const SurveyLineChoice& choice) {
  if (choice.kind == SurveyLineKind::Ensemble) {
    if (mode_ != SurveyLineKind::Ensemble && !ShowLines(SurveyLineKind::Ensemble)) return false;
    return GoToLine(choice.value);
  }
  if (!EnsureGeometry()) return false;
  // Within the same kind the list is already the right one; for another kind it is rebuilt so that
  // Show counts and steps through the new lines.
  if (mode_ != choice.kind) values_ = surveyLineValues(*grid_, choice.kind);
  return Show(surveyLine(*grid_, choice));
}

// For a display order that was changed elsewhere: the line is forgotten, but unlike ShowAllTraces
// this neither calls showAllTraces nor reports through lineShown, so the new order stays.
void TSurveyTools::SelectionReplaced() {
  mode_.reset();
  line_ = SurveyLine{};
  values_.clear();
  SyncControls();
  SyncWindows();
}

// The display number counts from 1 and the map wants the file index, from 0. With a line of traces
// 40, 41 and 42 shown, number 2 becomes position 1 and then file index 41. Numbers below 1 clear
// the mark on the map.
void TSurveyTools::CurrentTraceChanged(int displayNumber) {
  SeisFile* f = File();
  if (!f || displayNumber < 1) {
    map_->SetCurrentTrace(-1);
    return;
  }
  map_->SetCurrentTrace(f->fileTraceIndex(displayNumber - 1));
}

// The window is shown before the search, so it is on screen while the pass runs, and AdoptGeometry
// then fills it. A geometry without a grid is enough here, as the header graph needs none.
void TSurveyTools::ShowMap() {
  if (!File()) return;
  const bool was = map_->isVisible();
  map_->show();
  map_->raise();
  map_->activateWindow();
  if (!geometry_) EnsureGeometry();
  if (!was && !geometry_) SyncWindows();
}

void TSurveyTools::ShowSlice() {
  if (!File()) return;
  if (!EnsureGeometry()) {
    // geometry_ is empty when the search gave no result, and then there is no summary to show.
    if (host_.messages && geometry_) host_.messages->ShowStatus("No time slices: " + geometry_->summary());
    return;
  }
  slice_->show();
  slice_->raise();
  slice_->activateWindow();
  // The first time, the slice opens in the middle: with 1001 slices that is sample 500. Later it
  // returns to the sample last shown.
  slice_->ShowSample(slice_->Sample() >= 0 ? slice_->Sample() : sliceCount(*File()) / 2);
  slice_->StartCache();
}

// Sets the menu and the line bar from mode_, line_ and values_. Each part is tested on its own
// because CreateMenu and CreateLineBar both end with this call, and the other part may not exist
// yet.
void TSurveyTools::SyncControls() {
  const bool file = File() != nullptr;
  syncing_ = true;
  if (menu_) {
    for (QAction* a : {mnMap_, mnKeys_, mnAll_, mnInlines_, mnCrosslines_, mnGathers_, mnSlice_})
      a->setEnabled(file);
    ModeCommand(mode_)->setChecked(true);
    mnPrev_->setEnabled(file && mode_.has_value());
    mnNext_->setEnabled(file && mode_.has_value());
    mnGoTo_->setEnabled(file && mode_.has_value());
  }
  if (lineBar_) {
    lineBar_->setEnabled(file && !locked_);
    modeBox_->setCurrentIndex(!mode_                                ? 0
                              : *mode_ == SurveyLineKind::Inline    ? 1
                              : *mode_ == SurveyLineKind::Crossline ? 2
                                                                    : 3);
    // A widget of a tool bar shows and hides through its action.
    keyAction_->setVisible(mode_ == SurveyLineKind::Ensemble || !mode_);
    const bool lines = mode_.has_value() && !values_.empty();
    prevBtn_->setEnabled(lines);
    nextBtn_->setEnabled(lines);
    lineBox_->setEnabled(lines);
    if (lines) {
      // The box holds whole numbers, so the value is rounded for display only; line_ keeps the
      // exact one.
      lineBox_->setValue(static_cast<int>(std::llround(line_.choice.value)));
      // The binary search counts only if the values are sorted; otherwise a linear search finds
      // the position. For values 100, 102 and 104 with 102 shown, n is 1 and the label reads "2 of
      // 3".
      const auto at = std::lower_bound(values_.begin(), values_.end(), line_.choice.value);
      const bool sorted = std::is_sorted(values_.begin(), values_.end());
      const int64_t n = sorted
                            ? at - values_.begin()
                            : std::find(values_.begin(), values_.end(), line_.choice.value) - values_.begin();
      countLab_->setText(QStringLiteral(" %1 of %2 ").arg(n + 1).arg(values_.size()));
    } else {
      // No number while every trace is shown.
      lineBox_->setSpecialValueText(QStringLiteral(" "));
      // A spin box shows its special text in place of the number when its value is the minimum, so
      // this blanks the box.
      lineBox_->setValue(lineBox_->minimum());
      countLab_->setText(file ? QStringLiteral(" every trace ") : QString());
    }
  }
  syncing_ = false;
}

void TSurveyTools::SyncWindows() {
  // The map and the slice take the geometry once it was looked for (with or without a grid: the
  // header graph works either way); the line follows every change.
  if (geometry_ && !windowsHaveSurvey_) {
    // Stays set until AdoptGeometry or BeforeOpen clears it, so a mere change of line does not
    // hand the whole survey over again.
    windowsHaveSurvey_ = true;
    std::vector<std::pair<int, QString>> fields;
    const SeisFile* file = File();
    const SeisHdrDescr& d = file ? file->hdrDescr() : SeisHdrDescr::none();
    for (int i = 1; i < d.fieldCount(); ++i) fields.emplace_back(i, QString::fromStdString(d.fieldName(i)));
    map_->SetSurvey(grid_, geometry_->keys, fields);
    slice_->SetSurvey(grid_, cacheFolder_, cacheBudget_);
  }
  // Stays -1 for gathers, for every trace and without a grid. A negative index, also from a value
  // that is not on the axis, marks no line in either window.
  int64_t index = -1;
  if (grid_ && mode_ == SurveyLineKind::Inline)
    index = grid_->inlineAxis().indexOf(std::llround(line_.choice.value));
  if (grid_ && mode_ == SurveyLineKind::Crossline)
    index = grid_->crosslineAxis().indexOf(std::llround(line_.choice.value));
  map_->SetCurrentLine(index >= 0 ? mapLineOf(mode_) : MapLine::None, index);
  slice_->SetCurrentLine(index >= 0 ? mapLineOf(mode_) : MapLine::None, index);
}

void TSurveyTools::ClearSliceCaches() {
  // The cache of the open file goes too: the slice window reads directly until it is built again.
  std::shared_ptr<const SurveyGrid> grid = grid_;
  // The visibility and the grid are noted first, to restore the slice window after the reset.
  const bool shown = slice_->isVisible();
  slice_->Reset();
  // The result is in bytes, or negative on failure. The division drops the fraction: 3500000 bytes
  // are reported as 3 MiB.
  const int64_t freed = clearSliceCaches(cacheFolder_);
  if (host_.messages)
    host_.messages->ShowStatus(freed < 0 ? std::string("A slice cache could not be removed")
                                         : "Slice caches cleared: " + std::to_string(freed / (1024 * 1024)) +
                                               " MiB freed");
  if (grid) slice_->SetSurvey(grid, cacheFolder_, cacheBudget_);
  if (shown && grid) slice_->ShowSample(slice_->Sample() >= 0 ? slice_->Sample() : 0);
}

// The budget is stored in bytes and edited in whole GiB, rounded down: 1610612736 bytes appear as
// 1. Cancelling leaves the stored budget as it is.
void TSurveyTools::SetSliceBudget() {
  bool ok = false;
  const int64_t gib = int64_t{1} << 30;
  const int now = static_cast<int>(std::max<int64_t>(0, sliceCacheBudget() / gib));
  const int v =
      QInputDialog::getInt(host_.window, QStringLiteral("Slice cache budget"),
                           QStringLiteral("Disk space for all slice caches (GiB):"), now, 0, 100000, 1, &ok);
  if (!ok) return;
  // Widened to 64 bits before multiplying, since even 2 GiB is beyond a 32-bit int.
  setSliceCacheBudget(int64_t{v} * gib);
}

}  // namespace lumbra
