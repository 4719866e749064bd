// Desktop behaviour of the first run: a window that shows every control, and a first file that is
// seen at once (fitted, auto gain) rather than as a band at gain 1.

#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>

#include "app/t_display_controls.h"
#include "app/t_main.h"
#include "plot/section_fit.h"
#include "util/window_fit.h"
#include "view/t_s_pnt_box.h"
#include "view/t_seis_win_tmp.h"
#include "view/t_vek_scroll_bar.h"
#include "view/t_vek_scroll_box.h"

namespace lumbra {

void TMain::PlaceFirstRunWindow(int left, int top, int width, int height) {
  // What the tool panel and the display controls need, with room for a section below them.
  constexpr int kSectionRoom = 260;
  const int neededWidth = toolPanel_->sizeHint().width() + controls_->minimumSizeHint().width() +
                          std::max(0, controls_->sizeHint().width() - controls_->minimumSizeHint().width()) +
                          8;
  const int columnHeight =
      std::max(toolPanel_->sizeHint().height(), controls_->sizeHint().height() + kSectionRoom);
  const int neededHeight =
      menuBar()->sizeHint().height() + statusBar()->sizeHint().height() + columnHeight + 8;
  WindowBox screen;
  if (QScreen* s = this->screen()) {
    const QRect r = s->availableGeometry();
    // The window frame is not part of the client size asked for here.
    const int frameW = frameGeometry().width() - geometry().width();
    const int frameH = frameGeometry().height() - geometry().height();
    screen = {r.left(), r.top(), r.width() - std::max(0, frameW), r.height() - std::max(0, frameH)};
  }
  const WindowBox box = FitFirstRunWindow({left, top, width, height}, neededWidth, neededHeight, screen);
  move(box.left, box.top);
  resize(box.width, box.height);
}

bool TMain::FitFirstFile() {
  if (!fitFirstFile_) return false;
  fitFirstFile_ = false;
  // As "Set Seismic View Defaults" and "Fit" would: the default palette, both gains from the
  // first trace, the whole section in the window.
  SeismicDefaultsClick();
  // Not a file on a web server larger than the memory cache: the whole section would download it
  // whole (and again at every redraw).
  SeisFile* file = File();
  const bool large = file && file->isRemote() && file->byteSource() &&
                     file->byteSource()->size() > remoteReading().options.cacheBytes;
  if (!large) seisWin_->Zoom(1);
  controls_->UpdateScaleEdits();
  HardcopyRefresh();
  return true;
}

void TMain::FitSmallSection() {
  const TSeisWinTmp& v = *seisWin_;
  const TVekScrollBox& box = *v.ScrollBox();
  if (!SectionWantsFit(box.HorzBar()->Range(), box.VertBar()->Range(), box.PaintBox()->width(),
                       box.PaintBox()->height()))
    return;
  seisWin_->Zoom(1);
  controls_->UpdateScaleEdits();
  HardcopyRefresh();
  // The file line stays; the note says why the scales changed.
  ShowStatus(StatusText(0).toStdString() + " (fitted to the window: too small at the previous scales)");
}

}  // namespace lumbra
