/*
 * Builds the text, binary, trace header, trace data and spectrum panels into the main window's
 * pages and connects them to the window's buttons, menu commands and view. The panels share one
 * context of callbacks, so they ask the window for the file, catalogue and current trace when they
 * need them. Opening a file runs BeforeOpen, then AfterOpen with the result, which decides what is
 * filled and whether the editors accept input. Later the view's trace changes refill the trace
 * pages, while edits flow back through WriteBack, which the main window also reaches by a hook.
 */
#include "app/t_main_header_panels.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include "app/t_main.h"
#include "data/header_write_back.h"
#include "data/seis_file.h"
#include "panels/t_bin_header.h"
#include "panels/t_spec_win.h"
#include "panels/t_text_header.h"
#include "panels/t_trc_data.h"
#include "panels/t_trc_header.h"
#include "view/t_seis_win_tmp.h"

namespace lumbra {

namespace {

// Puts a panel into its page in place of the page's trailing stretch.
void placeInto(QWidget* page, QWidget* panel) {
  // The user may narrow the header panel below what a panel would like: it is then clipped, and
  // the widths kept in the settings hold.
  QSizePolicy policy = panel->sizePolicy();
  policy.setHorizontalPolicy(QSizePolicy::Ignored);
  panel->setSizePolicy(policy);
  QLayout* layout = page->layout();
  // A stretch left at the end would compete with the panel for the page's space. takeAt hands over
  // ownership of the item, hence the delete.
  if (layout && layout->count() > 0 && layout->itemAt(layout->count() - 1)->spacerItem())
    delete layout->takeAt(layout->count() - 1);
  // Only a box layout accepts a stretch factor; with 1 the panel takes the space that unstretched
  // neighbours leave.
  if (auto* box = qobject_cast<QBoxLayout*>(layout))
    box->addWidget(panel, 1);
  else if (layout)
    layout->addWidget(panel);
}

// Finds a widget or action by object name anywhere below the main window. The result is null when
// no object of type T has that name, so the names used here must match those given where the
// window is built.
template <typename T>
T* child(TMain* main, const char* name) {
  return main->findChild<T*>(QString::fromLatin1(name));
}

}  // namespace

// The pages, the tabs, the named buttons and actions and the view must exist before this runs,
// because all of them are used here without a null test. As a child of the main window, this
// object is deleted with it.
HeaderPanels::HeaderPanels(TMain* main) : QObject(main), main_(main) {
  HeaderPanelContext ctx;
  // Evaluated at each call, so a panel gets null once the window has no file name and need not
  // keep a pointer across a reopen.
  ctx.file = [main] { return main->FileName().isEmpty() ? nullptr : main->File(); };
  ctx.catalogue = [main] { return &main->ShownCatalogue(); };
  ctx.readOnly = [main] { return main->FileReadOnly(); };
  ctx.currentTrace = [main] { return main->SeisWin() ? main->SeisWin()->CurrentTrace() : -1; };
  ctx.services = main;

  text_ = new TTextHeader(main->TxthTab());
  bin_ = new TBinHeader(main->BinhTab());
  trcHeader_ = new TTrcHeader(main->TrchTab());
  trcData_ = new TTrcData(main->TrcdTab());
  spec_ = new TSpecWin(main->SpecTab());
  text_->SetContext(ctx);
  bin_->SetContext(ctx);
  trcHeader_->SetContext(ctx);
  trcData_->SetContext(ctx);
  spec_->SetContext(ctx);
  placeInto(main->TxthTab(), text_);
  placeInto(main->BinhTab(), bin_);
  placeInto(main->TrchTab(), trcHeader_);
  placeInto(main->TrcdTab(), trcData_);
  placeInto(main->SpecTab(), spec_);
  // The header panel keeps the width the user or the settings give it, however narrow: the
  // panels are clipped (or scroll) rather than widening it.
  for (QWidget* panel : std::initializer_list<QWidget*>{text_, bin_, trcHeader_, trcData_, spec_})
    panel->setMinimumSize(40, 40);
  spec_->PageShown = [main] { return main->InfoTabs()->currentWidget() == main->SpecTab(); };

  // Through these the main window learns of pending edits without knowing the panels;
  // UpdateDirGridEnabled, for one, disables the directory grid while textModified returns true.
  TMain::HeaderEditHooks hooks;
  hooks.textModified = [this] { return text_->Modified(); };
  hooks.binaryModified = [this] { return bin_->Modified(); };
  hooks.binaryInvalid = [this] { return bin_->HasErrors(); };
  hooks.writeBack = [this] { return WriteBack(); };
  main->SetHeaderEditHooks(hooks);

  connect(text_, &TTextHeader::Changed, this, [main] { main->RefreshUpdateBar(); });
  connect(bin_, &TBinHeader::Changed, this, [main] { main->RefreshUpdateBar(); });
  // The section spectrum is asked for when its page comes to the front, not on every tab change.
  connect(main->InfoTabs(), &QTabWidget::currentChanged, this, [this, main] {
    if (main->InfoTabs()->currentWidget() == main->SpecTab()) spec_->ComputeSection();
  });

  auto* updateBtn = child<QPushButton>(main, "UpdateBtn");
  auto* resetBtn = child<QPushButton>(main, "ResetBtn");
  auto* getTxtBtn = child<QPushButton>(main, "GetTxtBtn");
  auto* rptTxtBtn = child<QPushButton>(main, "RptTxtBtn");
  auto* loadText = child<QAction>(main, "LoadTextHeader");
  auto* saveText = child<QAction>(main, "SaveTextHeader");
  connect(updateBtn, &QPushButton::clicked, this, [this] { UpdateBtnClick(); });
  connect(resetBtn, &QPushButton::clicked, this, [this] { ResetBtnClick(); });
  connect(getTxtBtn, &QPushButton::clicked, this, [this] { LoadTextHeaderClick(true); });
  connect(rptTxtBtn, &QPushButton::clicked, this, [this] { RptTxtBtnClick(); });
  connect(loadText, &QAction::triggered, this, [this] { LoadTextHeaderClick(false); });
  connect(saveText, &QAction::triggered, this, [this] { SaveTextHeaderClick(); });
  for (QWidget* w : {static_cast<QWidget*>(updateBtn), static_cast<QWidget*>(resetBtn),
                     static_cast<QWidget*>(getTxtBtn), static_cast<QWidget*>(rptTxtBtn)})
    main->SetCommandAvailable(w, true);
  main->SetCommandAvailable(loadText, true);
  main->SetCommandAvailable(saveText, true);
  for (QPushButton* b : {updateBtn, resetBtn, getTxtBtn, rptTxtBtn}) b->setAccessibleName(b->toolTip());
  // Must follow the loop above, which gives this button its tooltip as accessible name like the
  // others.
  rptTxtBtn->setAccessibleName(QStringLiteral("Load Text Header from previous file"));
  rptTxtBtn->setFixedWidth(36);

  // The current trace is pushed to the trace pages; the read-out marks its sample.
  TSeisWinTmp* view = main->SeisWin();
  // The view has a single handler slot, so the earlier handler is kept by value and called first.
  // Assigning without this chaining would silence whoever registered before.
  auto previous = view->OnCurrentTrace;
  view->OnCurrentTrace = [this, previous](int n) {
    if (previous) previous(n);
    FollowTrace(n);
  };
  auto previousSample = view->OnSampleMarked;
  view->OnSampleMarked = [this, previousSample](int j) {
    if (previousSample) previousSample(j);
    trcData_->SelectSample(j);
  };

  // Cancelling, or accepting with nothing selected, gives an empty string, which the callers take
  // as "do nothing".
  ChooseTextFile = [main](bool save, const QString& startDir) {
    QFileDialog dialog(main);
    dialog.setObjectName(save ? QStringLiteral("TxtHdrSaveDialog") : QStringLiteral("TxtHdrOpenDialog"));
    dialog.setNameFilters({QStringLiteral("Text files (*.txt)"), QStringLiteral("All files (*)")});
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (save) dialog.setDefaultSuffix(QStringLiteral("txt"));
    if (!startDir.isEmpty()) dialog.setDirectory(startDir);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().first();
  };
  EnableEditors(false);
}

void HeaderPanels::EnableEditors(bool on) {
  text_->Editor()->setEnabled(on);
  bin_->Grid()->setEnabled(on);
}

void HeaderPanels::BeforeOpen() {
  EnableEditors(false);
  spec_->Clear();
  bin_->Clear();
}

// A negative result is a failed open, and kOpenRecovery is one of these, compared as a whole
// value. Any other result is a set of flags tested bit by bit.
void HeaderPanels::AfterOpen(int result) {
  SeisFile* file = main_->FileName().isEmpty() ? nullptr : main_->File();
  if (result < 0) {
    text_->Clear();
    bin_->Clear();
    trcHeader_->ClearValues();
    trcData_->ClearTrace();
    text_->SetModified(false);
    // In recovery the headers are still shown and can be edited, so the clearing above is followed
    // by a refill with the recovery argument true. Other failures leave the pages empty and the
    // editors as BeforeOpen left them, disabled.
    if (result == kOpenRecovery && file) {
      text_->Show(true);
      bin_->Show(true);
      trcHeader_->Rebuild();
      trcHeader_->ShowValues(true);
      EnableEditors(true);
    }
    return;
  }
  text_->Show(false);
  bin_->Show(false);
  // The catalogue may have changed with the kind of file.
  trcHeader_->Rebuild();
  spec_->Reset();
  // Both conditions count: a result carrying kOpenWritable together with kOpenSu still leaves the
  // editors disabled.
  const bool writable = (result & kOpenWritable) != 0 && (result & kOpenSu) == 0;
  EnableEditors(writable);
}

void HeaderPanels::Closing() { spec_->Stop(); }

void HeaderPanels::SelectionChanged() { spec_->Reset(); }

void HeaderPanels::CatalogueChanged() {
  trcHeader_->Rebuild();
  // Uses the same argument as AfterOpen does for a recovery open, so the rebuilt list is filled in
  // that mode again.
  if (main_->RecoveryMode()) trcHeader_->ShowValues(true);
}

// Negative n means no trace and empties the trace pages; 0 leaves them as they are; a positive n
// refills them. The number itself is not passed on, since the panels read the current trace
// through their context.
void HeaderPanels::FollowTrace(int n) {
  if (n < 0) {
    trcHeader_->ClearValues();
    trcData_->ClearTrace();
    spec_->ClearTraceSpectrum();
    return;
  }
  if (n == 0) return;
  trcHeader_->ShowValues(false);
  trcData_->ShowTrace();
  spec_->ShowTraceSpectrum();
}

// True also when there is no file or nothing was modified, so a caller may go on; false means that
// edits are still pending.
bool HeaderPanels::WriteBack() {
  SeisFile* file = main_->FileName().isEmpty() ? nullptr : main_->File();
  if (!file) return true;
  const bool text = text_->Modified();
  const bool bin = bin_->Modified();
  if (!text && !bin) return true;
  // Edits of headers read before another program changed the file are not written over it.
  if (!main_->ReadyToWrite()) return false;
  // Both blocks are copied before anything is refilled. An unmodified header is passed as null, so
  // only the edited ones are handed over for writing.
  const auto textBytes = text_->EditedTextHeader();
  const auto binBytes = bin_->EditedBinaryHeader();
  const std::vector<std::string> failures =
      writeHeadersBack(*file, text ? textBytes.data() : nullptr, bin ? binBytes.data() : nullptr);
  bool textFailed = false, binFailed = false;
  // Failures are told apart by their exact text, so these strings must stay equal to those
  // writeHeadersBack returns. If only "Cannot Save Bin Header" comes back, the text panel is
  // refilled and the binary panel keeps its edits.
  for (const std::string& failure : failures) {
    textFailed = textFailed || failure == "Cannot Save Text Header";
    binFailed = binFailed || failure == "Cannot Save Bin Header";
    main_->ShowAlert(failure);
  }
  // What was written is shown as the file now holds it; what failed stays as the user typed it.
  if (text && !textFailed) text_->Show(text_->Recovery());
  if (bin && !binFailed) bin_->Show(bin_->Recovery());
  if (failures.empty()) main_->ShowStatus("Headers saved: " + main_->FileName().toStdString());
  return failures.empty();
}

void HeaderPanels::UpdateBtnClick() {
  text_->Editor()->setFocus();
  WriteBack();
  main_->RefreshUpdateBar();
}

void HeaderPanels::ResetBtnClick() {
  text_->Editor()->setFocus();
  text_->Show(text_->Recovery());
  bin_->Show(bin_->Recovery());
  text_->SetModified(false);
  main_->RefreshUpdateBar();
}

// An unset ChooseTextFile counts as a cancelled dialog. The chosen path is remembered before
// loading, for the repeat button, and its folder becomes the next start folder.
void HeaderPanels::LoadTextHeaderClick(bool refreshOnCancel) {
  const QString path = ChooseTextFile ? ChooseTextFile(false, main_->TxtOpenDir()) : QString();
  if (path.isEmpty()) {
    if (refreshOnCancel) main_->RefreshUpdateBar();
    return;
  }
  lastTextFile_ = path;
  main_->SetTxtOpenDir(QFileInfo(path).absolutePath());
  text_->LoadFromTextFile(path);
  main_->RefreshUpdateBar();
}

// Loads the last file again without asking; if none was chosen yet, or it is gone or unreadable,
// the dialog opens instead.
void HeaderPanels::RptTxtBtnClick() {
  const QFileInfo last(lastTextFile_);
  if (!lastTextFile_.isEmpty() && last.isFile() && last.isReadable()) {
    text_->LoadFromTextFile(lastTextFile_);
    main_->RefreshUpdateBar();
    return;
  }
  LoadTextHeaderClick(true);
}

// The save folder is kept apart from the open folder, and saving does not change which file the
// repeat button loads.
void HeaderPanels::SaveTextHeaderClick() {
  const QString path = ChooseTextFile ? ChooseTextFile(true, main_->TxtSaveDir()) : QString();
  if (!path.isEmpty()) {
    main_->SetTxtSaveDir(QFileInfo(path).absolutePath());
    text_->SaveToTextFile(path);
  }
  main_->RefreshUpdateBar();
}

}  // namespace lumbra
