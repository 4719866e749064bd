#pragma once

#include <QImage>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "graphics/pal_entry.h"
#include "survey/survey_grid.h"
#include "survey/time_slice.h"
#include "survey_win/survey_view_rules.h"

class QLabel;
class QPainter;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTimer;
class QToolButton;

namespace lumbra {

class SeisFile;
class SurveyPictureArea;

// The time-slice window: the amplitude at one sample over the whole grid in the section's density
// palette and colour gain, stepped sample by sample (the spin box, its arrows, Page Up / Page Down
// and the two buttons), with the read-out of the cell under the pointer. Until the slice cache of
// the file is ready each slice is read straight from the file in short steps from the event loop
// (a few milliseconds each, never a nested loop and never a lock of the main window), so that
// every window stays usable meanwhile; a new sample asked for meanwhile drops the read and starts
// the new one, closing the window or another file stops it. The cache is built in the background
// in steps of one block between events, and once it is ready every slice comes from it. A cache
// that cannot be written leaves direct reading working and says why.
class TTimeSlice : public QWidget {
  Q_OBJECT

 public:
  struct Host {
    std::function<SeisFile*()> file;
    // The section's density colours (239, DensityColours) and colour gain.
    std::function<std::array<PalEntry, 256>()> colours;
    std::function<double()> colourGain;
    // True while the main window runs a long task of its own (its controls locked): the direct
    // read and the cache build wait for it rather than read the file in its nested event loop.
    std::function<bool()> busy;
    // A click on the slice: open the inline (or crossline) through the cell.
    std::function<void(MapLine kind, int64_t value)> openLine;
  };

  explicit TTimeSlice(Host host, QWidget* parent = nullptr);
  ~TTimeSlice() override;

  // A new file (grid null or invalid: nothing to show); the cache of the old file is dropped.
  // cacheFolder empty: the user's cache folder; budget negative: the stored budget.
  void SetSurvey(std::shared_ptr<const SurveyGrid> grid, std::string cacheFolder = {}, int64_t budget = -1);
  // Forgets the file (before it is closed): stops a read and the cache build.
  void Reset();
  // Shows sample index s (clamped to the traces); the read runs at once.
  void ShowSample(int64_t s);
  int64_t Sample() const { return shown_.sample; }
  // The line the section shows, drawn across the slice.
  void SetCurrentLine(MapLine kind, int64_t axisIndex);
  // Starts building the slice cache in the background (nothing when it is ready or building).
  void StartCache();
  // Repaints with the section's present colours and gain.
  void Recolour();

  // State, for the drawing area and tests.
  const SurveyGrid* Grid() const { return grid_.get(); }
  const TimeSlice& Shown() const { return shown_; }
  const QImage& Picture() const { return picture_; }
  SliceCache* Cache() const { return cache_.get(); }
  bool Reading() const { return reader_ != nullptr; }
  // Cells a step of the direct read takes at most (0: as many as a few milliseconds allow); for
  // tests that need a read of many steps on a small grid.
  void SetCellsPerStep(int64_t cells) { cellsPerStep_ = cells; }
  // Where the last slice came from: 0 none, 1 the file, 2 the cache.
  int Source() const { return source_; }
  MapLine CurrentMapLine() const { return lineKind_; }
  int64_t CurrentLineIndex() const { return lineIndex_; }
  QString ReadoutAt(double x, double y) const;
  void ShowReadout(const QString& text);
  void Clicked(double x, double y);
  SurveyPictureArea* Area() const { return area_; }
  // Where the grid's cells lie in the drawing area at its present size.
  MapLayout Layout() const;
  QSpinBox* SampleBox() const { return sampleBox_; }
  QLabel* StateLabel() const { return state_; }
  QLabel* TimeLabel() const { return timeLab_; }
  QLabel* Readout() const { return readout_; }
  QProgressBar* ProgressBar() const { return progress_; }
  QPushButton* CacheButton() const { return cacheBtn_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // Reads the wanted sample: from the cache when it is ready, else starts a direct read (the
  // first step at once, the others from the event loop); a read under way for another sample is
  // dropped.
  void ReadWanted();
  // One step of the direct read; shows the slice when it is complete.
  void ReadStep();
  // Drops a direct read under way.
  void StopReading();
  void CacheStep();
  void ShowState();
  void Paint(QPainter& p) const;

  Host host_;
  std::shared_ptr<const SurveyGrid> grid_;
  std::unique_ptr<SliceCache> cache_;
  TimeSlice shown_;
  QImage picture_;
  int64_t wanted_ = 0;
  std::unique_ptr<TimeSliceReader> reader_;  // the direct read under way
  int64_t cellsPerStep_ = 0;
  int source_ = 0;
  int percent_ = 0;
  MapLine lineKind_ = MapLine::None;
  int64_t lineIndex_ = -1;
  QTimer* buildTimer_ = nullptr;
  QTimer* readTimer_ = nullptr;

  SurveyPictureArea* area_ = nullptr;
  QSpinBox* sampleBox_ = nullptr;
  QToolButton* prevBtn_ = nullptr;
  QToolButton* nextBtn_ = nullptr;
  QLabel* timeLab_ = nullptr;
  QLabel* state_ = nullptr;
  QLabel* readout_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPushButton* cacheBtn_ = nullptr;
};

}  // namespace lumbra
