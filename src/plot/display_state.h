#pragma once

// The display settings of a seismic section in one value: scales, trace modes, gains, colours, the
// density palette, time lines, direction, processing, the header delay switch and the header
// labels. The view holds one; the settings, the controls, the dialogs, the hardcopy page and
// `lumbra-cli render` edit a copy and hand it back, or draw a section page from it.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/processing.h"
#include "graphics/pal_entry.h"
#include "graphics/palette.h"

namespace lumbra {

class GfxSeisSection;
class SeisHdrDescr;
class SettingsStore;
class TRegistry;
class bitArray;

// A row of header labels over the traces: a catalogue field index, and the first value and step
// that choose which traces carry a label (a step below 1 labels every trace).
struct HeaderLabel {
  int header = 0;
  int from = 0;
  int step = 0;
  bool operator==(const HeaderLabel&) const = default;
};

// The values of a first run (nothing stored yet); the batch program draws with them where its
// options say nothing.
struct DisplayState {
  static constexpr int kMaxLabels = 100;
  static constexpr double kFirstTracesPerCm = 5;
  static constexpr double kFirstCmPerSec = 5;

  // Millimetres per trace and per second (the edits show traces per cm and cm per second).
  double traceScale = 10.0 / kFirstTracesPerCm;
  double timeScale = 10.0 * kFirstCmPerSec;
  double wiggleGain = 1;
  double colorGain = 1;
  // The two gains move together.
  bool gainLinked = true;
  // Density 0 none, 1 grey, 2 colour; wiggles on or off; fill 0 none, 1 positive, 2 negative.
  int densityMode = 0;
  bool wiggles = true;
  int fillMode = 1;
  // Indices into the 16 drawing colours.
  int wiggleColor = 15;
  int fillColor = 15;
  int selectedColor = 3;
  bool timeLines = true;
  double timeAxisStepMs = 100;
  bool reversed = false;
  // The traces are shifted by their header delay.
  bool useDelay = false;
  // The display processing handed to the file.
  ProcessingParams processing{10, 20, 100, 150, false, 1000.0, false, false, false, false};
  // The density palette by its stored name (empty: the seismic default) and its points.
  std::string paletteName;
  PalettePoints palette = SeismicDefaultPalette();
  std::vector<HeaderLabel> labels;

  double TracesPerCm() const { return 10.0 / traceScale; }
  // 0 stands for 10 traces per cm.
  void SetTracesPerCm(double x) { traceScale = 10.0 / (x == 0 ? 10 : x); }
  double CmPerSec() const { return timeScale * 0.1; }
  void SetCmPerSec(double x) { timeScale = 10.0 * x; }

  bool operator==(const DisplayState&) const = default;
};

// The 239 density colours the state draws with: the grey ramp in grey mode, its palette otherwise.
std::array<PalEntry, 256> DensityColours(const DisplayState& state);
// The trace panel's mode bits (wiggles, interpolated density).
int32_t TraceModeBits(const DisplayState& state);
// The section page's orientation bits for the state's direction.
int32_t SectionFlags(const DisplayState& state, bool vertical);

// Hands the state's scales, modes, fill, time step and lines, palette, gains (a gain of 0 keeps the
// section's amplitude) and colours to a section page; with marks (one per label row: the traces
// that may carry a label) also its header labels. The file, resolution, window, orientation and
// title stay the caller's.
void ApplyDisplayState(const DisplayState& state, GfxSeisSection& section, const bitArray* marks = nullptr);

// Reads the state from the settings under key into state. Missing or damaged values fall back to
// sound ones (out-of-range modes and colours to the first-run values, a gain or scale that is not a
// positive number to 1, 4 traces per cm or 5 cm per second, a time step below 0.01 ms to 100, a
// filter whose corners do not rise switched off, a window that is not positive to 1000 ms with the
// AGC off). A value of another kind raises SettingsError: what was read before it stays in state.
// The palette is loaded by its name from the palettes in store. The labels are not read here.
void ReadDisplayState(const std::shared_ptr<SettingsStore>& store, const std::string& key,
                      DisplayState& state);
// Writes the state's values (not the labels) into the key open in reg.
void WriteDisplayState(TRegistry& reg, const DisplayState& state);

// The header labels stored under key ("Header<n>" subkeys in the order of n, each with Name, From
// and Step), by their names in catalogue; names the catalogue does not hold are skipped, at most
// kMaxLabels are read, and a value of another kind ends the reading with the labels read so far.
std::vector<HeaderLabel> ReadHeaderLabels(const std::shared_ptr<SettingsStore>& store, const std::string& key,
                                          const SeisHdrDescr& catalogue);
// Writes labels under key as "Header1", "Header2", ... (key is expected to be empty).
void WriteHeaderLabels(TRegistry& reg, const std::string& key, const SeisHdrDescr& catalogue,
                       const std::vector<HeaderLabel>& labels);

}  // namespace lumbra
