// lumbra-cli slice FILE (--inline N | --crossline N | --ensemble V | --time MS) -o OUT: one line or
// one time slice of a survey as SEG-Y, SU, text or a picture, as the name of OUT says.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "cli/cli_file.h"
#include "cli/cli_line.h"
#include "graphics/image_file_writer.h"
#include "graphics/palette.h"
#include "output/save_as.h"
#include "platform/settings_store.h"
#include "survey/survey_geometry.h"
#include "survey/survey_line.h"
#include "survey/time_slice.h"

namespace lumbra::cli {

namespace {

// What is written, as decided by the ending of the output name; it also limits which other options
// are allowed.
enum class OutKind { Segy, Su, Text, Picture };

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Compares the case as given, so the caller passes a name already in lower case.
bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Called before the input file is opened, so an output name with another ending fails at once.
// LINE.SEGY counts as SEG-Y because the comparison is made on a lower-case copy.
OutKind outKindOf(const std::string& out) {
  const std::string l = lower(out);
  if (endsWith(l, ".sgy") || endsWith(l, ".segy")) return OutKind::Segy;
  if (endsWith(l, ".su")) return OutKind::Su;
  if (endsWith(l, ".txt") || endsWith(l, ".text")) return OutKind::Text;
  if (endsWith(l, ".png") || endsWith(l, ".bmp")) return OutKind::Picture;
  throw UsageError{"option -o: the name must end in .sgy, .segy, .su, .txt, .png or .bmp: " + out};
}

// Writes the traces through Save As: a line, or the one-sample traces of a time slice.
int saveTraces(SeisFile& file, const std::vector<int64_t>& traces, OutKind kind, bool ibm,
               const std::string& out, std::optional<double> timeSeconds) {
  SaveAsParams params;
  // The traces are handed over as an explicit list instead of a range or an expression.
  params.choice.listed = true;
  params.choice.traces = traces;
  if (timeSeconds) {
    // Equal limits reduce each trace to the one sample at that time. The value is in seconds.
    params.choice.wholeTraces = false;
    params.choice.tmin = params.choice.tmax = *timeSeconds;
  }
  // ibm matters only when the kind is neither SU nor text. A picture would fall through to SEG-Y
  // here, but runSlice never calls this function for one.
  params.kind = kind == OutKind::Su     ? SaveKind::Su
                : kind == OutKind::Text ? SaveKind::Text
                : ibm                   ? SaveKind::IbmSegy
                                        : SaveKind::IeeeSegy;
  params.path = out;
  TerminalProgress progress("Saving");
  SaveAs saver(file, params);
  const OutputResult result = saver.Save(progress.progress());
  progress.finish();
  return reportOutcome(result.finished(), result.message);
}

// The slice as text: a comment line, then "inline crossline value" per cell in inline-major
// order, NaN for a cell without a trace.
int writeSliceText(const TimeSlice& s, const SurveyGrid& g, double ms, const std::string& out) {
  ReplacementFile file;
  // f stays null when the file cannot be created, so the one test below covers that case.
  std::FILE* f = file.create(out) ? file.stream() : nullptr;
  if (!f) {
    std::fprintf(stderr, "lumbra-cli slice: cannot create %s\n", out.c_str());
    return kExitFailed;
  }
  std::string text = "# inline crossline amplitude at " + std::to_string(ms) + " ms (sample " +
                     std::to_string(s.sample) + "); NaN: no trace in the cell\n";
  // Two 64-bit numbers of at most 20 characters each and a value of about 15 fit with room to
  // spare.
  char line[96];
  bool ok = true;
  // ok is part of the loop condition, so the first failed write ends the work on the remaining
  // rows.
  for (int64_t r = 0; r < s.rows && ok; ++r) {
    for (int64_t c = 0; c < s.columns; ++c) {
      // Rows follow the inline axis and columns the crossline axis. valueAt turns the index into
      // the survey's own line number.
      const long long il = g.inlineAxis().valueAt(r), xl = g.crosslineAxis().valueAt(c);
      // Nine significant digits are enough to read a 32-bit float back exactly.
      if (s.hole(r, c))
        std::snprintf(line, sizeof line, "%lld %lld NaN\n", il, xl);
      else
        std::snprintf(line, sizeof line, "%lld %lld %.9g\n", il, xl, static_cast<double>(s.at(r, c)));
      text += line;
    }
    // Tested once per row, so the buffer can exceed 1 MiB by up to one row of text.
    if (text.size() > (1u << 20)) {
      ok = ioFwrite(text.data(), text.size(), f) == text.size();
      text.clear();
    }
  }
  // The remaining text is written before the commit, and the chain stops at the first failure, so
  // a file with a failed write is not committed. An empty remainder passes, as 0 bytes asked and 0
  // written are equal.
  ok = ok && ioFwrite(text.data(), text.size(), f) == text.size() && file.commit();
  if (!ok) {
    std::fprintf(stderr, "lumbra-cli slice: cannot write %s\n", out.c_str());
    return kExitFailed;
  }
  std::printf("%s: %lld inlines x %lld crosslines at %g ms\n", out.c_str(), static_cast<long long>(s.rows),
              static_cast<long long>(s.columns), ms);
  return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
}

// The slice as a picture: inlines from the top down, crosslines from the left, each cell
// cellPixels square, in the seismic palette scaled to the largest amplitude (or clip), holes grey.
int writeSlicePicture(const TimeSlice& s, double clip, int cellPixels, const std::string& out) {
  constexpr int kSteps = 254;  // palette entries 0..253; 255 is the hole colour
  PalEntry ramp[256];
  CreatePalette(SeismicDefaultPalette(), ramp);
  // The 254 steps are spread over the 239 filled ramp entries, so some colours occur twice: step 0
  // takes entry 0, step 127 entry 119 and step 253 entry 238.
  PalEntry colours[256];
  // The ramp fills entries 0 ... 238.
  for (int i = 0; i < kSteps; ++i) colours[i] = ramp[i * 238 / (kSteps - 1)];
  colours[254] = colours[255] = PalEntry::FromColour(0x808080);
  // A clip of 0 from the caller means that the scale is to be found from the data. Holes and
  // values that are not finite are left out of the search.
  if (!(clip > 0)) {
    clip = 0;
    for (size_t i = 0; i < s.values.size(); ++i)
      if (s.filled[i] && std::isfinite(s.values[i])) clip = std::max(clip, std::fabs(double{s.values[i]}));
    // A slice of zeros has no largest amplitude. Using 1 avoids a division by zero, and such cells
    // then get the middle colour.
    if (!(clip > 0)) clip = 1;
  }
  const int64_t width = s.columns * cellPixels, height = s.rows * cellPixels;
  const ImageFileFormat format = ImageFileWriter::FormatFor(out, false);
  // The size is checked before the pixel buffer is allocated and before width and height are
  // narrowed to 32 bits further down.
  if (const std::string why = ImageFileWriter::SizeProblem(format, width, height); !why.empty()) {
    std::fprintf(stderr, "lumbra-cli slice: %s\n", why.c_str());
    return kExitFailed;
  }
  // One byte per pixel, an index into colours, with the whole picture held in memory.
  std::vector<uint8_t> pixels(static_cast<size_t>(width * height));
  for (int64_t r = 0; r < s.rows; ++r)
    for (int64_t c = 0; c < s.columns; ++c) {
      // A cell keeps this index, the grey of a hole, unless it has a trace.
      uint8_t index = 255;
      if (!s.hole(r, c)) {
        const double v = s.at(r, c);
        // Maps -clip to 0, zero to 0.5 and +clip to 1. With a clip of 2, the value -2 gets index
        // 0, 0 gets 127, and both 2 and 5 get 253. A value that is not finite takes the middle,
        // since NaN would pass through clamp.
        const double x = std::isfinite(v) ? std::clamp((v / clip + 1) / 2, 0.0, 1.0) : 0.5;
        index = static_cast<uint8_t>(std::lround(x * (kSteps - 1)));
      }
      // Fills the cell's square row by row. With 4 pixels per cell and a width of 40, the cell in
      // row 1 and column 2 starts at offset 4 * 40 + 8 = 168.
      for (int64_t y = 0; y < cellPixels; ++y)
        std::fill_n(pixels.begin() + (r * cellPixels + y) * width + c * cellPixels, cellPixels, index);
    }
  ImageFileWriter w;
  // The block only points at pixels and colours, so both must last until CopyPixels has run. The
  // stride equals the width because the rows have no padding.
  PixelBlock block;
  block.pixels = pixels.data();
  block.stride = static_cast<int32_t>(width);
  block.width = static_cast<int32_t>(width);
  block.height = static_cast<int32_t>(height);
  block.colours = colours;
  // The picture is written as a single band of its full height. The calls have to keep the order
  // open, begin band, copy, end band, close, and each depends on the success of those before it.
  bool ok = w.Open(out, format, block.width, block.height, 72, colours) && w.BeginBand(block.height);
  if (ok) w.CopyPixels(block);
  ok = ok && w.EndBand() && w.Close();
  if (!ok) {
    std::fprintf(stderr, "lumbra-cli slice: %s\n", w.LastError().c_str());
    return kExitFailed;
  }
  std::printf("%s: %lld x %lld pixels, amplitudes to +-%g\n", out.c_str(), static_cast<long long>(width),
              static_cast<long long>(height), clip);
  return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
}

// Once the options agree with one another, there are three ways on: a line as a picture goes to
// the render command, any other line goes through findCliLine and saveTraces, and a time slice
// needs the survey grid first. For the slice, SEG-Y and SU are again saved as traces, while text
// and pictures are made from the cell values.
int runSlice(const std::vector<std::string>& argv) {
  std::vector<std::string> valueOptions = kLineOptions;
  valueOptions.insert(valueOptions.end(), {"-o", "--time", "--format", "--clip", "--cell-pixels"});
  const CliArgs args(argv, valueOptions, {"--cache"});
  const std::string& path = args.require(0, "FILE");
  if (args.positional().size() > 1) throw UsageError{"unexpected argument " + args.positional()[1]};
  const auto out = args.value("-o");
  if (!out) throw UsageError{"missing -o OUT (.sgy, .segy, .su, .txt, .png or .bmp)"};
  const OutKind kind = outKindOf(*out);
  const std::optional<SurveyLineChoice> line = parseLineChoice(args);
  // The two sides are equal when both or neither are given, so exactly one of a line and --time
  // gets past this test.
  if (line.has_value() == args.has("--time"))
    throw UsageError{"give one of --inline N, --crossline N, --ensemble V and --time MS"};
  // Filled in from --format here, or from the input file's own format once that is open.
  bool ibm = false;
  const auto format = args.value("--format");
  if (format) {
    if (*format != "ibm" && *format != "ieee")
      throw UsageError{"option --format: expected ibm or ieee, got " + *format};
    if (kind != OutKind::Segy) throw UsageError{"--format goes with a SEG-Y output (.sgy, .segy)"};
    ibm = *format == "ibm";
  }
  // The scale and the cell size have a meaning only for the picture of a time slice; a line's
  // picture is drawn by render.
  if ((args.has("--clip") || args.has("--cell-pixels")) && !(args.has("--time") && kind == OutKind::Picture))
    throw UsageError{"--clip and --cell-pixels go with --time and a picture"};
  if (args.has("--cache") && !args.has("--time")) throw UsageError{"--cache goes with --time"};

  // A line as a picture is the section of that line, as render draws it.
  if (line && kind == OutKind::Picture) {
    // The arguments are passed on unchanged, so render has to accept whatever can reach this
    // point. The checks above have already refused --format, --clip, --cell-pixels and --cache
    // here, which leaves FILE, -o and the line options, all known to render.
    std::vector<std::string> renderArgs;
    for (size_t i = 0; i < argv.size(); ++i) renderArgs.push_back(argv[i]);
    return CliRegistry::find("render")->run(renderArgs);
  }

  CliFile opened = openCliFile(
      "slice", path, kind == OutKind::Picture ? CatalogueUse::OfKind : CatalogueUse::OfKindAndCustom);
  if (opened.exitCode) return *opened.exitCode;
  SeisFile& file = *opened.file;
  // An input with format code 1 is written with IBM samples again; all other codes give IEEE. SU
  // and text outputs take no notice of this.
  if (!format) ibm = file.formatCode() == 1;

  if (line) {
    SurveyLine found;
    if (auto stop = findCliLine("slice", file, args, *line, found)) return *stop;
    return saveTraces(file, found.traces, kind, ibm, *out, std::nullopt);
  }

  // A time slice.
  const double ms = parseDoubleOption("--time", *args.value("--time"));
  // A negative index means that the time lies outside the traces. The message then gives the times
  // of the first and the last sample.
  const int64_t sample = sliceSampleAt(file, ms);
  if (sample < 0) {
    std::fprintf(stderr, "lumbra-cli slice: %g ms lies outside the traces (%g to %g ms)\n", ms,
                 sliceTimeMs(file, 0), sliceTimeMs(file, std::max<int64_t>(0, sliceCount(file) - 1)));
    return kExitFailed;
  }
  SurveyGeometryOptions options;
  // The keys that span the grid may come from the command line, so the arguments are passed along
  // with the file.
  options.keys = gridKeysFor(args, file);
  TerminalProgress progress("Reading the trace headers");
  const std::optional<SurveyGeometry> g = findSurveyGeometry(file, options, progress.progress());
  progress.finish();
  // No result at all ends the run without a message from here. A result without a grid carries a
  // summary saying why, which is printed below.
  if (!g) return kExitFailed;
  if (!g->found) {
    std::fprintf(stderr, "lumbra-cli slice: %s\n", g->summary().c_str());
    return kExitFailed;
  }
  const SurveyGrid& grid = g->grid;
  // The time of the chosen sample, which can differ from the requested ms. The outputs use and
  // print this one.
  const double sliceMs = sliceTimeMs(file, sample);

  if (kind == OutKind::Segy || kind == OutKind::Su) {
    // One-sample traces, one per filled cell in inline-major order.
    std::vector<int64_t> traces;
    // Empty cells have a negative trace index and are left out, so the output can hold fewer
    // traces than the grid has cells.
    for (int64_t i = 0; i < grid.inlineAxis().count; ++i)
      for (int64_t j = 0; j < grid.crosslineAxis().count; ++j)
        if (const int64_t t = grid.cellTrace(i, j); t >= 0) traces.push_back(t);
    return saveTraces(file, traces, kind, ibm, *out, sliceMs / 1000.0);
  }

  // The cache object is passed to timeSlice with or without --cache. The option only decides
  // whether the cache is built first.
  SliceCache cache(file);
  if (args.has("--cache") && !cache.ready()) {
    TerminalProgress building("Building the slice cache");
    // A failed build is no reason to stop: it is reported and the slice is read directly. A build
    // that ends early in another state goes on without a message.
    if (!cache.build(building.progress()) && cache.state() == SliceCache::State::Failed)
      std::fprintf(stderr, "lumbra-cli slice: %s; reading directly\n", cache.message().c_str());
    building.finish();
  }
  TimeSlice s;
  TerminalProgress reading("Reading the slice");
  const bool read = timeSlice(file, grid, &cache, sample, s, reading.progress());
  reading.finish();
  if (!read) {
    std::fprintf(stderr, "lumbra-cli slice: the slice could not be read\n");
    return kExitFailed;
  }
  if (kind == OutKind::Text) return writeSliceText(s, grid, sliceMs, *out);
  // Zero tells writeSlicePicture to find the scale itself, which is why a --clip of 0 is refused
  // and not passed on.
  double clip = 0;
  if (auto v = args.value("--clip")) {
    clip = parseDoubleOption("--clip", *v);
    if (!(clip > 0) || !std::isfinite(clip)) throw UsageError{"option --clip: must be above 0"};
  }
  // Aims at a longer side of up to 512 pixels: a grid of 100 x 200 cells gets 512 / 200 = 2 pixels
  // per cell and is 400 pixels on its longer side. Above 512 cells each cell is one pixel. The
  // inner maximum avoids a division by zero for an empty slice.
  int cellPixels =
      static_cast<int>(std::max<int64_t>(1, 512 / std::max<int64_t>(1, std::max(s.rows, s.columns))));
  if (auto v = args.value("--cell-pixels")) {
    cellPixels = parseIntOption("--cell-pixels", *v);
    if (cellPixels < 1 || cellPixels > 64)
      throw UsageError{"option --cell-pixels: must lie between 1 and 64"};
  }
  return writeSlicePicture(s, clip, cellPixels, *out);
}

const CliRegistration registration(
    {"slice",
     "slice FILE (--inline N | --crossline N | --ensemble V [--ensemble-key FIELD] | --time MS) -o OUT "
     "[--inline-byte B[:TYPE] --crossline-byte B[:TYPE]] [--format ibm|ieee] [--cache] [--clip A] "
     "[--cell-pixels N]",
     "write one inline, crossline or ensemble, or the time slice at MS, as SEG-Y (.sgy, .segy), SU (.su), text "
     "(.txt) or a picture (.png, .bmp: a line as render draws it, a time slice with inlines down and crosslines "
     "across, holes grey); --cache builds the slice cache first (time slices come from it once it is built)",
     runSlice});

// Both options may be given together. The budget is set first, then the caches are cleared, and
// the budget is printed last, also when no option is given.
int runSliceCache(const std::vector<std::string>& argv) {
  const CliArgs args(argv, {"--budget-mib"}, {"--clear"});
  if (!args.positional().empty()) throw UsageError{"unexpected argument " + args.positional()[0]};
  if (args.has("--budget-mib")) {
    // Read as 64 bits, so that a number beyond the int range reaches the test below and its
    // message.
    const long long mibValue = parseInt64Option("--budget-mib", *args.value("--budget-mib"));
    if (mibValue < 0 || mibValue > 2147483647)
      throw UsageError{"option --budget-mib: must lie between 0 and 2147483647"};
    try {
      // From MiB to bytes. The largest accepted value stays below 2^51 after the shift, well
      // within 64 bits.
      setSliceCacheBudget(static_cast<int64_t>(mibValue) << 20);
    } catch (const SettingsError& e) {
      std::fprintf(stderr, "lumbra-cli slice-cache: %s\n", e.what());
      return kExitFailed;
    }
  }
  if (args.has("--clear")) {
    // A negative result stands for a failed removal; otherwise it is the number of bytes freed.
    const int64_t freed = clearSliceCaches();
    if (freed < 0) {
      std::fprintf(stderr, "lumbra-cli slice-cache: some caches could not be removed\n");
      return kExitFailed;
    }
    std::printf("Slice caches cleared: %.1f MiB freed\n", static_cast<double>(freed) / 1048576.0);
  }
  // Asked back from the store rather than taken from the option, and rounded down to whole MiB.
  std::printf("Slice cache budget: %lld MiB\n", static_cast<long long>(sliceCacheBudget() >> 20));
  return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
}

// A second command registered from the same file, so the object needs a name of its own.
const CliRegistration cacheRegistration({"slice-cache", "slice-cache [--clear] [--budget-mib N]",
                                         "clear the time-slice caches of every file, set their disk budget, "
                                         "and print the budget",
                                         runSliceCache});

}  // namespace

}  // namespace lumbra::cli
