// lumbra-cli render FILE -o OUT.png|OUT.bmp: the hardcopy picture of a section as an image file,
// rendered band by band so that pages of any size need no more memory than one band.

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "cli/cli_file.h"
#include "cli/cli_line.h"
#include "data/auto_gain.h"
#include "graphics/gfx.h"
#include "graphics/image_file_writer.h"
#include "graphics/palette.h"
#include "graphics/palette_store.h"
#include "headers/seis_hdr_descr.h"
#include "plot/display_state.h"
#include "plot/gfx_seis_section.h"
#include "plot/section_export.h"
#include "plot/t_pick_set.h"
#include "util/bit_array.h"
#include "util/error.h"
#include "util/text_util.h"

namespace lumbra::cli {

namespace {

// Used when --dpi is not given.
constexpr int kDefaultDpi = 300;

// Canvas tiles and output bands: tiles of at most 2048 x 2048 pixels; a band of full-width rows is
// kept below about 64 MiB of pixels.
constexpr int32_t kTileSize = 2048;
constexpr int64_t kBandBytes = int64_t{64} << 20;

// Truncated toward zero into the int range (NaN gives 0).
int truncToInt(double value) {
  // NaN would pass through clamp unchanged, and converting it to int is undefined, so it is
  // handled first. Otherwise 2.9 gives 2, -2.9 gives -2 and 1e12 gives 2147483647.
  if (std::isnan(value)) return 0;
  return static_cast<int>(std::clamp(std::trunc(value), -2147483648.0, 2147483647.0));
}

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// plain char can hold for bytes above 127.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool endsWith(const std::string& s, const std::string& tail) {
  // The size test comes first so that the subtraction cannot wrap round for a name shorter than
  // the tail.
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// "A:B" into two numbers.
std::pair<double, double> parseRange(const std::string& option, const std::string& text) {
  // The split is at the first colon, and the order of the two numbers is not checked here; the
  // caller does that.
  const size_t colon = text.find(':');
  if (colon == std::string::npos) throw UsageError{"option " + option + ": expected FIRST:LAST, got " + text};
  return {parseDoubleOption(option, text.substr(0, colon)),
          parseDoubleOption(option, text.substr(colon + 1))};
}

// The fallback is returned as it is, without the range test. Only a value from the command line
// has to be positive and finite.
double positiveOption(const CliArgs& args, const std::string& option, double fallback) {
  const auto v = args.value(option);
  if (!v) return fallback;
  const double x = parseDoubleOption(option, *v);
  // Written as !(x > 0) so that NaN, for which every comparison is false, is refused as well.
  if (!(x > 0) || !std::isfinite(x)) throw UsageError{"option " + option + ": must be above 0"};
  return x;
}

// The two built-in names are tested before the store is read, so they work without it and win over
// a stored palette of the same name. An empty name, which is what a missing --palette becomes,
// gives the seismic default.
PalettePoints userPalette(const std::string& name) {
  if (name.empty() || name == kSeismicPaletteLabel) return SeismicDefaultPalette();
  if (name == kVelocityPaletteName) return VelocityPalette();
  PaletteStore store;
  std::vector<std::string> names;
  std::string error;
  if (!store.ListPalettes(names, &error))
    throw UsageError{"option --palette: cannot read the stored palettes: " + error};
  // Looking the name up in the list first means LoadPalette is only asked for a palette the store
  // has listed.
  if (std::find(names.begin(), names.end(), name) == names.end())
    throw UsageError{"option --palette: no palette named \"" + name + "\" (stored: " +
                     std::to_string(names.size()) + ", plus \"" + kVelocityPaletteName + "\")"};
  return store.LoadPalette(name);
}

// Traces that may carry a label: every trace for a step below 1, else those whose header value v
// makes (v - from) / step a whole number.
bitArray labelMarks(SeisFile& file, const HeaderLabel& label) {
  // Marks are indexed by int, so at most 2147483647 traces are considered.
  const int64_t n = std::min<int64_t>(file.traceCount(), 2147483647);
  bitArray marks(static_cast<int>(n));
  // Steps of zero or less end here too, so the division further down never has a zero divisor.
  if (label.step < 1) {
    marks.Fill(1);
    return marks;
  }
  SeisHdrDescr& catalogue = currentHdrDescr();
  // At least 256 + 64 = 320 bytes, and more when the catalogue describes a longer header.
  std::vector<uint8_t> header(static_cast<size_t>(std::max(catalogue.headerLength(), 256)) + 64, 0);
  for (int64_t i = 0; i < n; ++i) {
    // Cleared for each trace, so that bytes left from the previous header cannot be taken for this
    // one's.
    std::fill(header.begin(), header.end(), 0);
    // An unreadable header does not stop the scan; the trace is just passed over.
    if (!file.readTraceHeader(i, header.data())) continue;
    const double v = catalogue.fieldValue(label.header, header.data(), i + 1, n, file.isBigEndian());
    // With from 100 and step 10, a header value of 130 gives 3 and is marked, while 135 gives 3.5
    // and is not. A value of 90 gives -1 and is marked too, since from fixes the phase of the
    // labels and not their start.
    const double x = (v - label.from) / label.step;
    if (std::isfinite(x) && x == std::floor(x)) marks.Set(1, static_cast<int>(i));
  }
  return marks;
}

// Checks run from cheap to costly: options that need no file, then opening the file, then the
// options judged against its contents. After that the display state, the marks and the picks are
// gathered into a GfxSeisSection, and ExportSection draws it into the image. A bad option is
// thrown as UsageError; a file or page that cannot be drawn prints a message and returns
// kExitFailed.
int runRender(const std::vector<std::string>& argv) {
  std::vector<std::string> valueOptions = {
      "-o",      "--dpi",        "--mode",    "--fill", "--traces-per-cm", "--cm-per-sec",
      "--gain",  "--color-gain", "--palette", "--time", "--traces",        "--tick",
      "--title", "--label",      "--picks",   "--agc",  "--filter"};
  // The options that choose one survey line are shared between commands, so they are appended from
  // kLineOptions rather than listed again.
  valueOptions.insert(valueOptions.end(), kLineOptions.begin(), kLineOptions.end());
  const CliArgs args(argv, valueOptions,
                     {"--vertical", "--reverse", "--no-timelines", "--normalize", "--invert", "--weight"});
  (void)parseLineChoice(args);  // a malformed line choice is reported before the file is read
  const std::string& path = args.require(0, "FILE");
  if (args.positional().size() > 1) throw UsageError{"unexpected argument " + args.positional()[1]};
  const auto out = args.value("-o");
  if (!out) throw UsageError{"missing -o OUT.png or -o OUT.bmp"};
  // Only the test of the ending ignores case. The image is written under the name as it was typed.
  const std::string outLower = lower(*out);
  if (!endsWith(outLower, ".png") && !endsWith(outLower, ".bmp"))
    throw UsageError{"option -o: the image name must end in .png or .bmp: " + *out};

  // ----- options that need no file -----
  int dpi = kDefaultDpi;
  if (auto v = args.value("--dpi")) {
    dpi = parseIntOption("--dpi", *v);
    if (dpi < 1) throw UsageError{"option --dpi: must be at least 1"};
  }
  // The first-run display, changed by the options.
  DisplayState display;
  // Only gray and color on their own switch the wiggles off. The three modes with wiggle in their
  // name leave display.wiggles at its initial value.
  if (auto v = args.value("--mode")) {
    if (*v == "wiggle") {
      display.densityMode = 0;
    } else if (*v == "gray" || *v == "grey") {
      display.densityMode = 1, display.wiggles = false;
    } else if (*v == "color" || *v == "colour") {
      display.densityMode = 2, display.wiggles = false;
    } else if (*v == "wiggle+gray" || *v == "wiggle+grey") {
      display.densityMode = 1;
    } else if (*v == "wiggle+color" || *v == "wiggle+colour") {
      display.densityMode = 2;
    } else {
      throw UsageError{"option --mode: expected wiggle, gray, color, wiggle+gray or wiggle+color, got " + *v};
    }
  }
  if (auto v = args.value("--fill")) {
    if (*v == "none")
      display.fillMode = 0;
    else if (*v == "positive")
      display.fillMode = 1;
    else if (*v == "negative")
      display.fillMode = 2;
    else
      throw UsageError{"option --fill: expected none, positive or negative, got " + *v};
  }
  // The display's current value is the fallback, so without the option the setter just puts the
  // same value back.
  display.SetTracesPerCm(positiveOption(args, "--traces-per-cm", display.TracesPerCm()));
  display.SetCmPerSec(positiveOption(args, "--cm-per-sec", display.CmPerSec()));
  // Without --gain (--color-gain) the gain is found from the first trace drawn, by the rule of the
  // view's auto-gain buttons, so that an integer file is not drawn as a black block.
  display.wiggleGain = positiveOption(args, "--gain", display.wiggleGain);
  display.colorGain = positiveOption(args, "--color-gain", display.colorGain);
  if (auto v = args.value("--tick")) {
    display.timeAxisStepMs = parseDoubleOption("--tick", *v);
    // The negated comparison also refuses NaN.
    if (!(display.timeAxisStepMs >= 0.01) || !std::isfinite(display.timeAxisStepMs))
      throw UsageError{"option --tick: must be at least 0.01 ms"};
  }
  display.timeLines = !args.has("--no-timelines");
  display.reversed = args.has("--reverse");
  const ProcessingOptions processing = parseProcessingOptions(args);
  const auto labelTexts = args.values("--label");
  // Only the number of labels can be checked at this point. Their names are looked up in the
  // header catalogue once the file is open.
  if (static_cast<int>(labelTexts.size()) > DisplayState::kMaxLabels)
    throw UsageError{"option --label: at most " + std::to_string(DisplayState::kMaxLabels) + " rows"};
  // Palettes first, so that a bad name is reported before the file is read (grey draws with its
  // own ramp).
  if (display.densityMode != 1) display.palette = userPalette(args.value("--palette").value_or(""));

  // ----- the file -----
  CliFile opened = openCliFile("render", path, CatalogueUse::OfKind);
  if (opened.exitCode) return *opened.exitCode;
  // opened keeps ownership. The section is given this plain pointer, so opened has to live until
  // the export is over.
  SeisFile* file = opened.file.get();
  // One line of a survey: the section shows its traces.
  if (auto stop = applyLineChoice("render", *file, args)) return *stop;
  // Taken after the line choice, because the limits of --traces below are checked against this
  // count.
  const int64_t traces = file->displayCount();
  const int samples = file->sampleCount(true);
  const double interval = file->sampleInterval();
  // The interval test is negated so that NaN counts as nothing to draw, like zero or a negative
  // interval.
  if (traces < 1 || samples < 1 || !(interval > 0)) {
    std::fprintf(stderr, "lumbra-cli render: %s holds no traces to draw\n", shownName(path).c_str());
    return kExitFailed;
  }

  // Region: times in ms, traces 1-based, as the hardcopy page checks them.
  const double T = samples * interval;
  // The default end is the time of the last sample, one interval before T. For 1001 samples at 2
  // ms it is 2000 ms while T is 2002 ms, and --time may reach up to T.
  double t0 = 0, t1 = (samples - 1) * interval;
  if (auto v = args.value("--time")) {
    const auto [a, b] = parseRange("--time", *v);
    // The option is in milliseconds, the section's window in seconds.
    t0 = a / 1000, t1 = b / 1000;
    // Equal times are refused as well, and so is NaN, for which the comparison is false.
    if (!(t1 > t0)) throw UsageError{"option --time: Tmax should be greater then Tmin"};
    if (t0 < 0 || t0 > T)
      throw UsageError{"option --time: Tmin should be >= 0 and <= " + formatText("%g ms", T * 1000)};
    if (t1 < 0 || t1 > T)
      throw UsageError{"option --time: Tmax should be >=  0 and < " + formatText("%g ms", T * 1000)};
  }
  // Both numbers are 1-based and inclusive. They become 0-based only where the file is read.
  int64_t k0 = 1, k1 = traces;
  if (auto v = args.value("--traces")) {
    const size_t colon = v->find(':');
    if (colon == std::string::npos) throw UsageError{"option --traces: expected FIRST:LAST, got " + *v};
    k0 = parseInt64Option("--traces", v->substr(0, colon));
    k1 = parseInt64Option("--traces", v->substr(colon + 1));
    // Equal numbers pass this test, so 5:5 draws the single trace 5.
    if (k1 < k0) throw UsageError{"option --traces: 'To tr.' should be > 'From tr.'"};
    if (k0 < 1 || k1 > traces)
      throw UsageError{"option --traces: 'From tr.' should be > 0 and < " + std::to_string(traces + 1)};
  }

  SeisHdrDescr& catalogue = currentHdrDescr();
  for (const std::string& text : labelTexts) {
    // NAME:FROM:STEP, split at the last two colons (names may hold any character).
    const size_t second = text.rfind(':');
    // A colon at position 0 leaves no room for another one, and second - 1 would wrap round and
    // search the whole text again. For "A:B:100:10" the colons found are at 7 and 3, which gives
    // the name "A:B", from 100 and step 10.
    const size_t first =
        second == std::string::npos || second == 0 ? std::string::npos : text.rfind(':', second - 1);
    if (first == std::string::npos) throw UsageError{"option --label: expected NAME:FROM:STEP, got " + text};
    HeaderLabel label;
    const std::string name = text.substr(0, first);
    label.header = catalogue.findByName(name);
    if (label.header < 0) throw UsageError{"option --label: no header named \"" + name + "\""};
    // Whole numbers, as the view keeps them.
    label.from = truncToInt(parseDoubleOption("--label", text.substr(first + 1, second - first - 1)));
    // The cut to a whole number matters for small steps: 0.5 becomes 0, which labelMarks takes as
    // every trace.
    label.step = truncToInt(parseDoubleOption("--label", text.substr(second + 1)));
    display.labels.push_back(label);
  }

  // Declared ahead of the section because SetPicks is given its address; it has to last until the
  // export has finished.
  TPickSet picks;
  if (auto v = args.value("--picks")) {
    // LoadPicks reports success as 0, and the reason for anything else is in LastError.
    if (picks.LoadPicks(*v) != 0) throw UsageError{"option --picks: " + picks.LastError()};
    if (args.has("--vertical"))
      std::fprintf(stderr, "lumbra-cli render: pick lines are not drawn in the vertical orientation\n");
  }

  // Display processing, as the view hands it to the file.
  processing.applyTo(display.processing);
  // The processing is set before the trace for the automatic gain is fetched below; keep this
  // order when moving either step.
  file->setProcessing(display.processing);
  // The trace is fetched only if at least one gain is left to be found. With --gain 2 alone, the
  // wiggle gain stays 2 and the colour gain becomes the automatic one.
  if (!args.has("--gain") || !args.has("--color-gain")) {
    const double automatic =
        AutoGainFor(file->traceSamples(k0 - 1, args.has("--reverse")), file->sampleCount(true));
    if (!args.has("--gain")) display.wiggleGain = automatic;
    if (!args.has("--color-gain")) display.colorGain = automatic;
  }

  // ----- the section -----
  std::vector<bitArray> marks;
  // One set of marks per label row, in the order of display.labels. Each call reads the headers of
  // the file again, so every further --label costs another pass, except those with a step below 1.
  for (const HeaderLabel& label : display.labels) marks.push_back(labelMarks(*file, label));
  // The section works with pointers to the file, the marks and the picks, so all of these must
  // outlive the export. For --traces 10:20 its window below runs from 9 to 21, which leaves a
  // margin of one trace on either side.
  GfxSeisSection section;
  section.SetFile(file);
  ApplyDisplayState(display, section, marks.data());
  // The resolution has to be known before the page size in pixels is asked for further down.
  section.SetResolution(dpi, dpi);
  // One trace spacing beyond the first and the last trace.
  section.SetWindow(t0, t1, static_cast<double>(k0 - 1), static_cast<double>(k1 + 1));
  section.SetFlags(SectionFlags(display, args.has("--vertical")));
  section.SetTitle(args.value("--title").value_or(""));
  // Without picks the section is never given a pick set.
  if (picks.Count() > 0) section.SetPicks(&picks);

  // The page size is read only after the window, the flags, the title and the resolution have been
  // set.
  const double widthMm = section.PageWidthMm(), heightMm = section.PageHeightMm();
  const int64_t widthPx = section.PageWidthPx(), heightPx = section.PageHeightPx();
  // The limit is one tile below the largest 32-bit number, 2147481599 pixels, so that a pixel
  // position plus a whole tile still fits into 32 bits.
  if (widthPx < 1 || heightPx < 1 || widthPx > 2147483647 - kTileSize || heightPx > 2147483647 - kTileSize) {
    std::fprintf(stderr, "lumbra-cli render: the page of %.1f x %.1f mm is too large at %d dpi\n", widthMm,
                 heightMm, dpi);
    return kExitFailed;
  }

  // The image: the fixed drawing colours and the density colours, written band by band.
  SectionExportOptions options;
  options.format = ImageFileWriter::FormatFor(*out, false);
  options.dpi = dpi;
  // The array from DensityColours is a temporary that lives to the end of this statement, long
  // enough for the call that reads it through the pointer.
  options.colours = SectionColourTable(DensityColours(display).data());
  options.tile = kTileSize;
  options.bandBytes = kBandBytes;
  // Progress is drawn only when stderr is a terminal, so a log file does not fill up with carriage
  // returns.
  const bool showProgress = isatty(2) != 0;
  // Starts at a value no percentage has, so that 0% is shown too.
  int shown = -1;
  Progress progress;
  if (showProgress)
    progress.step = [&shown](int percent) {
      // The assignment inside the argument both prints the new percentage and remembers it, so
      // repeated reports of the same value print nothing. The carriage return overwrites the line
      // before.
      if (percent != shown) std::fprintf(stderr, "\rRendering %3d%%", shown = percent);
      return true;
    };
  const SectionExportResult result = ExportSection(section, *out, options, progress);
  // Ends the line that the carriage returns kept rewriting, so that a message after it starts on a
  // line of its own.
  if (showProgress) std::fprintf(stderr, "\n");
  if (result.status != SectionExportResult::Status::Done) {
    std::fprintf(stderr, "lumbra-cli render: %s\n", result.message.c_str());
    return kExitFailed;
  }
  // The pixel size printed is the one the export reports, while the millimetres are those asked
  // from the section before it.
  const int32_t width = result.width, height = result.height;
  std::printf("%s: %.1f x %.1f mm, %d x %d pixels at %d dpi\n", out->c_str(), widthMm, heightMm, width,
              height, dpi);
  return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
}

// The option list in this text is kept by hand. What is accepted is decided by the lists given to
// CliArgs in runRender, so a new option has to be added in both places.
const CliRegistration registration(
    {"render", "render FILE -o OUT.png|OUT.bmp [options]",
     "draw the hardcopy page of a section into a PNG or BMP image; options --dpi N, "
     "--mode wiggle|gray|color|wiggle+gray|wiggle+color, --fill none|positive|negative, "
     "--traces-per-cm X, --cm-per-sec Y, --gain G, --color-gain G (without them: auto gain from "
     "the first trace drawn, as the view's auto-gain buttons), --palette NAME, --time T0:T1 "
     "(ms), --traces K0:K1, --vertical, --reverse, --no-timelines, --tick MS, --title TEXT, "
     "--label NAME:FROM:STEP (repeatable), --picks FILE, --agc MS, --normalize, --invert, "
     "--weight, --filter F1,F2,F3,F4; one line of a survey: --inline N, --crossline N or --ensemble V "
     "(--ensemble-key FIELD, default FFID), with --inline-byte B[:TYPE] --crossline-byte B[:TYPE]",
     runRender});

}  // namespace

}  // namespace lumbra::cli
