#include "bench_render.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "graphics/gfx.h"
#include "graphics/palette.h"
#include "plot/gfx_trace_file.h"

namespace lumbra::bench {

namespace {

constexpr int kCanvasWidth = 1920;
constexpr int kCanvasHeight = 1080;
constexpr double kPixelsPerMm = GfxSeisObj::kDefaultPixelsPerMm;  // 100 dots per inch
constexpr int kFirstVisibleTrace = 500;                           // the view is scrolled into the section
constexpr int kMinFrames = 5;
constexpr double kCaseBudgetMs = 1000;

struct Case {
  const char* name;
  int mode;
  int fill;
  bool colour;
};
constexpr Case kCases[] = {{"wiggle with fill", GfxSeisObj::kModeWiggle, 1, false},
                           {"grey density", GfxSeisObj::kModeDensity, 0, false},
                           {"colour density, interpolated", GfxSeisObj::kModeInterpolated, 0, true}};
constexpr double kSpacings[] = {0.5, 2.0, 20.0};

std::string caseLabel(const Case& c, double pixelsPerTrace) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%s, %g px/trace", c.name, pixelsPerTrace);
  return buf;
}

// Pixels that are not background: a picture that is almost empty means nothing was drawn.
double drawnShare(const Gfx& gfx) {
  int64_t drawn = 0;
  for (int32_t r = 0; r < gfx.Height(); ++r) {
    const uint8_t* row = gfx.Row(r);
    for (int32_t x = 0; x < gfx.Width(); ++x) drawn += row[x] != 0;
  }
  return double(drawn) / (double(gfx.Width()) * gfx.Height());
}

// The canvas as a binary PPM file through its colour table.
void writePicture(const Gfx& gfx, const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + path);
  std::fprintf(f, "P6\n%d %d\n255\n", gfx.Width(), gfx.Height());
  std::vector<uint8_t> rgb(static_cast<size_t>(gfx.Width()) * 3);
  for (int32_t r = 0; r < gfx.Height(); ++r) {
    const uint8_t* row = gfx.Row(r);
    for (int32_t x = 0; x < gfx.Width(); ++x) {
      const PalEntry& e = gfx.ColourTable()[row[x]];
      rgb[3 * static_cast<size_t>(x)] = e.red;
      rgb[3 * static_cast<size_t>(x) + 1] = e.green;
      rgb[3 * static_cast<size_t>(x) + 2] = e.blue;
    }
    std::fwrite(rgb.data(), 1, rgb.size(), f);
  }
  if (std::fclose(f) != 0) throw std::runtime_error("cannot write " + path);
}

}  // namespace

std::vector<RenderOutcome> measureRendering(SeisFile& file, int frames, const std::string& pictures,
                                            const std::string& only) {
  std::vector<RenderOutcome> out;
  PalEntry grey[256], colour[256];
  CreatePalette(GreyPalette(), grey);
  CreatePalette(SeismicDefaultPalette(), colour);
  const double duration = file.sampleCount() * file.sampleInterval();
  for (const Case& c : kCases) {
    for (double spacing : kSpacings) {
      if (!only.empty() && caseLabel(c, spacing).find(only) == std::string::npos) continue;
      RenderOutcome o{caseLabel(c, spacing), false, "", {}};
      Gfx gfx;
      gfx.SetPalette(c.colour ? colour : grey);
      GfxTraceFile panel;
      panel.SetFile(&file);
      // The whole trace length fills the canvas height; traces are `spacing` pixels apart.
      panel.SetGeometry(0.0, kCanvasHeight / kPixelsPerMm / duration, 0.0, spacing / kPixelsPerMm,
                        kPixelsPerMm, kPixelsPerMm);
      panel.SetSteps(panel.PixelsPerTrace());
      panel.SetMode(c.mode);
      panel.SetFill(c.fill);
      panel.SetWiggleAmp(2000.0);
      panel.SetDensityAmp(2000.0);
      const int x0 = static_cast<int>(std::lround(kFirstVisibleTrace * spacing));
      // The first picture brings the visible traces into an emptied trace cache. At most about
      // 1950 traces are drawn (one per pixel column, plus the wiggle clip at each side), fewer
      // than the cache's 2048 slots, so that load evicts nothing and every timed frame finds all
      // its traces in the cache. (A cache still holding another scale's traces would evict, first
      // in first out, some of the traces this picture needs, and the next frames would decode
      // them again.)
      file.resetCache();
      gfx.SetViewPort(x0, 0, kCanvasWidth, kCanvasHeight);
      panel.Draw(gfx);
      // `frames` frames, but no more than about kCaseBudgetMs of drawing once kMinFrames are in,
      // so that a slow case cannot stretch the run.
      double spent = 0;
      for (int f = 0; f < frames && (f < kMinFrames || spent < kCaseBudgetMs); ++f) {
        const Run r = timeRun([&] {
          gfx.SetViewPort(x0, 0, kCanvasWidth, kCanvasHeight);
          panel.Draw(gfx);
        });
        o.frames.add(r);
        spent += r.wallMs;
      }
      if (!pictures.empty()) {
        char name[64];
        std::snprintf(name, sizeof name, "/render-%d-%g.ppm", c.mode, spacing);
        writePicture(gfx, pictures + name);
      }
      if (drawnShare(gfx) < 0.01) {
        o.frames = {};
        o.reason = "not measured: the picture stayed empty, so no time is reported";
      } else {
        o.measured = true;
      }
      out.push_back(std::move(o));
    }
  }
  return out;
}

Timings measureWheelSteps(SeisFile& file, int steps) {
  PalEntry grey[256];
  CreatePalette(GreyPalette(), grey);
  const double duration = file.sampleCount() * file.sampleInterval();
  Gfx gfx;
  gfx.SetPalette(grey);
  GfxTraceFile panel;
  panel.SetFile(&file);
  panel.SetMode(GfxSeisObj::kModeWiggle);
  panel.SetFill(1);
  panel.SetWiggleAmp(2000.0);
  // The trace under the middle of the canvas stays there while the scale changes.
  const double middleTrace = std::min<double>(file.traceCount() / 2.0, 20000.0);
  double spacing = 2.0;
  const auto draw = [&] {
    panel.SetGeometry(0.0, kCanvasHeight / kPixelsPerMm / duration, 0.0, spacing / kPixelsPerMm, kPixelsPerMm,
                      kPixelsPerMm);
    panel.SetSteps(panel.PixelsPerTrace());
    gfx.SetViewPort(static_cast<int>(std::lround(middleTrace * spacing)) - kCanvasWidth / 2, 0, kCanvasWidth,
                    kCanvasHeight);
    panel.Draw(gfx);
  };
  file.resetCache();
  draw();
  Timings t;
  for (int s = 0; s < steps; ++s) {
    spacing /= 1.12;
    t.add(timeRun(draw));
  }
  return t;
}

}  // namespace lumbra::bench
