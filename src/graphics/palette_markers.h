#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/palette.h"

namespace lumbra {

// The palette editor's control points ("markers") and the rules of every edit on them, without
// any window: inner markers always stay strictly between their neighbours and the first and last
// are never removed, so no edit can produce an invalid palette.
class PaletteMarkers {
 public:
  static constexpr int kMaxMarkers = 256;
  // "&Add Marker" is offered only below this count.
  static constexpr int kAddLimit = 254;
  // Position of amplitude zero; markers on either side of it can be moved "To &Center" (127).
  static constexpr int kZeroPosition = 119;
  static constexpr int kCenterPosition = 127;

  PaletteMarkers();  // the seismic default, marker 0 selected

  // Takes a loaded palette (limited to kMaxMarkers points); the selection is kept when it still
  // exists, else marker 0 is selected.
  void Assign(const PalettePoints& points);
  PalettePoints Points() const;

  int Count() const { return static_cast<int>(positions_.size()); }
  int32_t Position(int i) const { return positions_.at(static_cast<size_t>(i)); }
  uint32_t Colour(int i) const { return colours_.at(static_cast<size_t>(i)); }
  int Selected() const { return selected_; }
  // Selects marker i (limited to the markers there are).
  void Select(int i);
  bool IsInner(int i) const { return i > 0 && i < Count() - 1; }

  // Which buttons apply to the selected marker.
  bool CanAdd() const;
  bool CanDelete() const { return IsInner(selected_); }
  bool CanMiddle() const { return IsInner(selected_); }
  bool CanCenter() const;

  // The edits; each returns false and changes nothing when it does not apply.
  // Inserts a marker halfway between marker m - 1 and m (m the selection, 1 for marker 0) in the
  // mean colour of the two, and selects it.
  bool Add();
  // Removes the selected inner marker and selects the one before it.
  bool Delete();
  // The selected inner marker takes the mean colour of its neighbours.
  bool Middle();
  // The selected inner marker moves to kCenterPosition when its neighbours lie on either side.
  bool Center();
  // The selected marker takes the colour.
  void SetColour(uint32_t colour);
  // Moves the selected inner marker to position, limited to one past its neighbours; returns the
  // position it got (its old one for the first and last marker).
  int32_t MoveSelected(int32_t position);
  // The limits a drag of inner marker i keeps to.
  int32_t LowestPosition(int i) const { return Position(i - 1) + 1; }
  int32_t HighestPosition(int i) const { return Position(i + 1) - 1; }

  // The marker whose position lies within tolerance of position (the nearest, the first on a
  // tie), or -1.
  int HitTest(int32_t position, int32_t tolerance = 3) const;

 private:
  std::vector<int32_t> positions_;
  std::vector<uint32_t> colours_;
  int selected_ = 0;
};

// The marker list's level text of a position: its share of the full amplitude as "%6.1f %%",
// followed by the amplitude it stands for at the view's colour gain, " %g".
std::string MarkerLevelText(int32_t position, double colourGain);

// The marker column is drawn 6 pixels below the palette rows: the position a pointer y gives,
// y - 6, 1 above row 7 and at most 254.
int32_t MarkerPositionFromY(int y);

// Hue, lightness and saturation are limited to 0 ... 240.
int ClampHls(int value);
// A press on the 3-pixel frame around a picker: 3 and less give 0, from 243 on 240, and the
// picker's own coordinates in between.
int FramedPickerValue(int panelCoordinate);

// The first name "New-0" ... "New-99" not among names (compared exactly); "New-100" when all are.
std::string FirstFreePaletteName(const std::vector<std::string>& names);

}  // namespace lumbra
