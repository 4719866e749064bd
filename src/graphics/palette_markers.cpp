/*
 * Applies the palette editor's edits to two parallel vectors, positions and colours, where one
 * index stands for one marker. Add, Delete, Middle and Center ask their Can method first and
 * change nothing when it refuses; both vectors grow and shrink together. A pointer row becomes a
 * position, HitTest finds the marker there, Select makes it current, and the edits then act on
 * that selection. Points hands the result back as a copy.
 */
#include "graphics/palette_markers.h"

#include <algorithm>
#include <cstdlib>

#include "util/text_util.h"

namespace lumbra {

PaletteMarkers::PaletteMarkers() { Assign(SeismicDefaultPalette()); }

// Count() measures the colours alone, so points must carry at least as many positions. Nothing is
// sorted here; the order given becomes the marker order.
void PaletteMarkers::Assign(const PalettePoints& points) {
  const int n = std::min(points.Count(), kMaxMarkers);
  positions_.assign(points.positions.begin(), points.positions.begin() + n);
  colours_.assign(points.colours.begin(), points.colours.begin() + n);
  if (selected_ >= Count()) selected_ = 0;
}

PalettePoints PaletteMarkers::Points() const {
  PalettePoints p;
  p.colours = colours_;
  p.positions = positions_;
  return p;
}

// An empty list is handled apart because clamp needs an upper limit that is not below 0.
void PaletteMarkers::Select(int i) { selected_ = Count() == 0 ? 0 : std::clamp(i, 0, Count() - 1); }

bool PaletteMarkers::CanAdd() const {
  if (Count() >= kAddLimit || Count() < 2) return false;
  // Marker 0 has no left neighbour, so the gap to marker 1 is used. Positions 10 and 11 leave no
  // room, 10 and 12 leave 11.
  const int m = selected_ == 0 ? 1 : selected_;
  return Position(m) - Position(m - 1) > 1;
}

bool PaletteMarkers::CanCenter() const {
  // Both comparisons are strict, so the marker still lies between its neighbours at 127; a
  // neighbour already on 127 refuses the move.
  return IsInner(selected_) && Position(selected_ - 1) < kCenterPosition &&
         Position(selected_ + 1) > kCenterPosition;
}

bool PaletteMarkers::Add() {
  if (!CanAdd()) return false;
  const int m = selected_ == 0 ? 1 : selected_;
  const int32_t p = Position(m - 1);
  const int32_t q = Position(m);
  // Summed in 64 bits so that large positions cannot overflow. Markers at 10 and 15 give 12.
  int32_t at = static_cast<int32_t>((static_cast<int64_t>(p) + q) / 2);
  if (at == p) at = p + 1;
  const uint32_t colour = midrgb(Colour(m - 1), Colour(m));
  positions_.insert(positions_.begin() + m, at);
  colours_.insert(colours_.begin() + m, colour);
  selected_ = m;
  return true;
}

bool PaletteMarkers::Delete() {
  if (!CanDelete()) return false;
  positions_.erase(positions_.begin() + selected_);
  colours_.erase(colours_.begin() + selected_);
  // Only an inner marker gets here, so the selection stays at 0 or above.
  --selected_;
  return true;
}

bool PaletteMarkers::Middle() {
  if (!CanMiddle()) return false;
  colours_[static_cast<size_t>(selected_)] = midrgb(Colour(selected_ - 1), Colour(selected_ + 1));
  return true;
}

bool PaletteMarkers::Center() {
  if (!CanCenter()) return false;
  positions_[static_cast<size_t>(selected_)] = kCenterPosition;
  return true;
}

void PaletteMarkers::SetColour(uint32_t colour) {
  if (Count() > 0) colours_[static_cast<size_t>(selected_)] = colour;
}

int32_t PaletteMarkers::MoveSelected(int32_t position) {
  if (!IsInner(selected_)) return Count() > 0 ? Position(selected_) : 0;
  // With neighbours at 50 and 60, a request for 75 gives 59.
  const int32_t p = std::clamp(position, LowestPosition(selected_), HighestPosition(selected_));
  positions_[static_cast<size_t>(selected_)] = p;
  return p;
}

int PaletteMarkers::HitTest(int32_t position, int32_t tolerance) const {
  int best = -1;
  int64_t bestDistance = 0;
  for (int i = 0; i < Count(); ++i) {
    const int64_t d = std::llabs(static_cast<int64_t>(Position(i)) - position);
    if (d <= tolerance && (best < 0 || d < bestDistance)) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

// Position 238 is a share of 1, so at gain 2 the text shows 100.0 % and 0.5; positions below 119
// come out negative.
std::string MarkerLevelText(int32_t position, double colourGain) {
  const double share = (position - 119) / 119.0;
  return formatText("%6.1f %%", share * 100.0) + formatText(" %g", share / colourGain);
}

int32_t MarkerPositionFromY(int y) {
  if (y < 7) return 1;
  return std::min(y - 6, 254);
}

int ClampHls(int value) { return std::clamp(value, 0, 240); }

// 3 gives 0, 4 gives 1, 242 gives 239 and 243 gives 240.
int FramedPickerValue(int panelCoordinate) {
  if (panelCoordinate <= 3) return 0;
  if (panelCoordinate >= 243) return 240;
  return panelCoordinate - 3;
}

// Gaps are filled first: with New-0 and New-2 taken, the result is New-1.
std::string FirstFreePaletteName(const std::vector<std::string>& names) {
  for (int d = 0; d < 100; ++d) {
    const std::string name = "New-" + std::to_string(d);
    if (std::find(names.begin(), names.end(), name) == names.end()) return name;
  }
  return "New-100";
}

}  // namespace lumbra
