#pragma once

#include <QDialog>
#include <QImage>
#include <array>
#include <functional>

#include "graphics/pal_entry.h"
#include "graphics/palette_markers.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QToolButton;

namespace lumbra {

class MessageServices;
class SeisDisplay;

// The palette editor ("Palette"): the expanded palette as a strip, its markers beside it and in a
// list, a hue-saturation field and a lightness bar to compose colours, and the named palettes of the
// settings store. The view takes the palette only on "&OK" or "&Apply".
class TPalette : public QDialog {
  Q_OBJECT

 public:
  // messages: status panel 0 receives "No room for insertion!" and store errors.
  // view: the view whose palette (and its name, empty for the seismic default) is shown at every
  // showing and set on apply.
  TPalette(SeisDisplay& view, MessageServices& messages, QWidget* parent = nullptr);
  // After the view took the palette (the hardcopy preview repaints).
  std::function<void()> OnApplied;

  // Refills the list of stored palettes and loads the current one (every showing does this).
  void Activate();
  // Chooses list entry index: 0 the seismic default, 1 the velocity palette, later ones stored.
  void ChoosePalette(int index);
  void SelectMarker(int i);
  // The buttons.
  void AssignColorClick();
  void MiddleColorClick();
  void ToCenterClick();
  void AddMarkerClick();
  void DeleteMarkerClick();
  void SavePaletteClick();
  void DeletePaletteClick();
  void ApplyClick();
  void OkClick();
  // The pickers, in their own coordinates (0 ... 240).
  void SetHueSaturation(int hue, int saturation);
  void SetLightness(int lightness);
  // A marker drag in the marker column, by pointer y (for tests and the mouse).
  void MarkerPress(int y);
  void MarkerMove(int y);
  void MarkerRelease(int y);

  const PaletteMarkers& Markers() const { return markers_; }
  bool Modified() const { return modified_; }
  bool Dragging() const { return dragging_; }
  int Hue() const { return hue_; }
  int Lightness() const { return lightness_; }
  int Saturation() const { return saturation_; }
  uint32_t CurrentColour() const;
  const std::array<PalEntry, 256>& Expanded() const { return expanded_; }
  const QImage& HsImage() const { return hsImage_; }

  QComboBox* PalList() const { return palList_; }
  QListWidget* MrkList() const { return mrkList_; }
  QPushButton* Button(const char* objectName) const;
  QLabel* HsLab() const { return hsLab_; }
  QLabel* BrLab() const { return brLab_; }
  QWidget* PaletteBox() const { return paletteBox_; }
  QWidget* MrkBox() const { return mrkBox_; }
  QWidget* HsBox() const { return hsBox_; }
  QWidget* LBox() const { return lBox_; }
  QWidget* CurClr() const { return curClr_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  friend class PaletteStripWidget;
  friend class MarkerColumnWidget;
  friend class HsFieldWidget;
  friend class LightnessBarWidget;

  void Rebuild();
  void SetModified();
  void UpdateButtons();
  void UpdateColourViews();
  void LoadNamed(const std::string& name);
  QString ChosenName() const;
  std::vector<std::string> ListedNames() const;

  SeisDisplay& view_;
  MessageServices& messages_;
  PaletteMarkers markers_;
  std::array<PalEntry, 256> expanded_{};
  QImage hsImage_;
  int hue_ = 120, lightness_ = 120, saturation_ = 120;
  bool dragging_ = false;
  bool modified_ = false;
  bool filling_ = false;
  int chosen_ = 0;  // list entry loaded last; -1 after it was deleted

  QWidget* paletteBox_ = nullptr;
  QWidget* mrkBox_ = nullptr;
  QListWidget* mrkList_ = nullptr;
  QWidget* curClr_ = nullptr;
  QComboBox* palList_ = nullptr;
  QWidget* hsPanel_ = nullptr;
  QWidget* hsBox_ = nullptr;
  QWidget* lPanel_ = nullptr;
  QWidget* lBox_ = nullptr;
  QLabel* hsLab_ = nullptr;
  QLabel* brLab_ = nullptr;
};

}  // namespace lumbra
