// The survey commands in the main window: the "&Survey" menu and the line bar, tied to the view.
// Showing a line makes it the file's selection, so the views that follow a selection follow it.

#include <QFontMetrics>
#include <QLabel>
#include <QMenuBar>
#include <QToolBar>

#include "app/t_main.h"
#include "dialogs/t_save_as_dlg.h"
#include "hardcopy/t_print_win.h"
#include "survey_win/t_survey_map.h"
#include "survey_win/t_survey_tools.h"
#include "survey_win/t_time_slice.h"
#include "view/t_seis_win_tmp.h"

namespace lumbra {

void TMain::CreateSurvey() {
  TSurveyTools::Host host;
  host.view = seisWin_;
  host.messages = this;
  host.window = this;
  host.lineShown = [this](const QString& caption, const QString& status, bool firstOfKind) {
    LineShown(caption, status);
    SelectionChanged();
    // A line of a few traces at the scales of the whole file would be a sliver: the first line of
    // a mode (and every trace again) is fitted when it would fill less than a quarter of the
    // window; stepping along the lines keeps the scales.
    if (firstOfKind) FitSmallSection();
  };
  host.currentTrace = [this] { return seisWin_->CurrentTrace(); };
  host.selectTrace = [this](int n) { seisWin_->SelectTrace(n); };
  surveyTools_ = new TSurveyTools(std::move(host), this);
  surveyMenu_ = surveyTools_->CreateMenu(menuBar());
  // Before "&Help", as the last of the working menus.
  menuBar()->insertMenu(helpMenu_->menuAction(), surveyMenu_);
  QToolBar* bar = surveyTools_->CreateLineBar(this);
  addToolBar(Qt::TopToolBarArea, bar);
  // Save As offers the line shown.
  saveAsDlg_->SetLineSource([this]() -> std::optional<TSaveAsDlg::ShownLine> {
    if (!surveyTools_->Mode()) return std::nullopt;
    return TSaveAsDlg::ShownLine{surveyTools_->LineCaption(), surveyTools_->Line().traces};
  });
  // The slice takes the section's palette and gain as they change.
  connect(seisWin_, &TSeisWinTmp::DisplayChanged, surveyTools_->Slice(), &TTimeSlice::Recolour);
}

void TMain::LineShown(const QString& caption, const QString& status) {
  // The hardcopy title names the line too.
  printWin_->SetShownLine(caption);
  QLabel* panel = statusPanels_[5];
  if (caption.isEmpty()) {
    setWindowTitle(fileCaption_);
    panel->setText(QString());
    panel->setFixedWidth(50);
    return;
  }
  setWindowTitle(fileCaption_ + QStringLiteral(" - ") + caption);
  panel->setText(caption);
  panel->setFixedWidth(std::max(50, panel->fontMetrics().horizontalAdvance(caption) + 12));
  ShowStatus(status.toStdString());
}

}  // namespace lumbra
