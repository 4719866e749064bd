// lumbra-cli render FILE -o OUT.png|OUT.bmp, run as a separate program; the images it writes are
// decoded here (PNG through libpng, BMP by hand) and inspected.

#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "graphics/palette_store.h"
#include "support/fixture_writer.h"
#include "support/test_paths.h"

namespace lumbra {
namespace {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // 3 bytes per pixel, rows top down
  int ppmX = 0, ppmY = 0;    // pixels per metre recorded in the file
  uint32_t at(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return rgb[i] | (rgb[i + 1] << 8) | (rgb[i + 2] << 16);
  }
};

uint32_t be32(const uint8_t* p) { return (p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }
uint32_t le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24); }

Image readPng(const std::string& path) {
  Image im;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return im;
  png.format = PNG_FORMAT_RGB;
  im.rgb.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, im.rgb.data(), 0, nullptr)) return Image{};
  im.width = static_cast<int>(png.width);
  im.height = static_cast<int>(png.height);
  // The resolution chunk.
  const auto bytes = test::readFileBytes(path);
  for (size_t i = 8; i + 12 <= bytes.size();) {
    const uint32_t length = be32(&bytes[i]);
    if (std::memcmp(&bytes[i + 4], "pHYs", 4) == 0 && length == 9) {
      im.ppmX = static_cast<int>(be32(&bytes[i + 8]));
      im.ppmY = static_cast<int>(be32(&bytes[i + 12]));
    }
    i += 12 + length;
  }
  return im;
}

Image readBmp(const std::string& path) {
  Image im;
  const auto b = test::readFileBytes(path);
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return im;
  const uint32_t offset = le32(&b[10]);
  const int width = static_cast<int>(le32(&b[18]));
  const int height = static_cast<int>(le32(&b[22]));
  const int bits = b[28] | (b[29] << 8);
  if (bits != 8 || width <= 0 || height <= 0) return im;
  im.ppmX = static_cast<int>(le32(&b[38]));
  im.ppmY = static_cast<int>(le32(&b[42]));
  const size_t stride = (static_cast<size_t>(width) + 3) / 4 * 4;
  if (b.size() < offset + stride * height) return im;
  im.width = width;
  im.height = height;
  im.rgb.resize(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = &b[offset + stride * (height - 1 - y)];  // bottom-up
    for (int x = 0; x < width; ++x) {
      const uint8_t* entry = &b[54 + 4 * row[x]];  // blue, green, red, 0
      uint8_t* out = &im.rgb[(static_cast<size_t>(y) * width + x) * 3];
      out[0] = entry[2], out[1] = entry[1], out[2] = entry[0];
    }
  }
  return im;
}

// Pixel counts of an image region by kind.
struct Census {
  int white = 0, black = 0, grey = 0, coloured = 0;
  std::set<uint32_t> colours;
};
Census census(const Image& im, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) {
  if (x1 < 0) x1 = im.width;
  if (y1 < 0) y1 = im.height;
  Census c;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint32_t v = im.at(x, y);
      const int r = v & 0xFF, g = (v >> 8) & 0xFF, b = (v >> 16) & 0xFF;
      c.colours.insert(v);
      if (v == 0xFFFFFF)
        ++c.white;
      else if (v == 0)
        ++c.black;
      else if (r == g && g == b)
        ++c.grey;
      else
        ++c.coloured;
    }
  return c;
}

// "OUT: 148.1 x 46.7 mm, 1750 x 552 pixels at 300 dpi"
struct PageLine {
  double widthMm = 0, heightMm = 0;
  int width = 0, height = 0, dpi = 0;
};
PageLine parsePageLine(const std::string& out, const std::string& path) {
  PageLine p;
  const std::string prefix = path + ": ";
  if (out.rfind(prefix, 0) != 0) return p;
  std::sscanf(out.c_str() + prefix.size(), "%lf x %lf mm, %d x %d pixels at %d dpi", &p.widthMm, &p.heightMm,
              &p.width, &p.height, &p.dpi);
  return p;
}

class RenderCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_ = dir_.file("settings.json");
    setenv("LUMBRA_SETTINGS", settings_.c_str(), 1);
    // 60 traces of 400 samples at 2 ms: an event that dips across the section on a weak ripple.
    test::SeismicFixture f;
    f.format = 5;
    f.traces = 60;
    f.samples = 400;
    f.intervalUs = 2000;
    f.value = [](int64_t k, int i) {
      const double t = i - (100 + 2.0 * static_cast<double>(k));
      return std::exp(-t * t / 20.0) * std::cos(t * 0.6) + 0.05 * std::sin(0.3 * i);
    };
    input_ = dir_.file("line.sgy");
    f.write(input_);
  }
  void TearDown() override { unsetenv("LUMBRA_SETTINGS"); }

  test::CommandResult render(const std::string& out, const std::string& options = "",
                             const std::string& input = "") {
    return test::runCommand("'" + test::cliPath() + "' render '" + (input.empty() ? input_ : input) +
                            "' -o '" + out + "' " + options);
  }

  test::TempDir dir_;
  std::string settings_;
  std::string input_;
};

TEST_F(RenderCommandTest, DefaultsGiveTheFirstRunPageAt300Dpi) {
  const std::string out = dir_.file("page.png");
  const auto r = render(out);
  ASSERT_EQ(r.status, 0) << r.err;
  const PageLine page = parsePageLine(r.out, out);
  // 5 traces per cm: 61 trace spacings of 2 mm plus 26 mm of axes and margins; 5 cm per second:
  // 0.798 s is 39.9 mm, plus 6.8 mm for the (empty) title and the margin.
  EXPECT_NEAR(page.widthMm, 122 + 26, 0.2) << r.out;
  EXPECT_NEAR(page.heightMm, 39.9 + 6.8, 0.2) << r.out;
  EXPECT_EQ(page.dpi, 300);
  EXPECT_NEAR(page.width, page.widthMm * 300 / 25.4, 2);
  EXPECT_NEAR(page.height, page.heightMm * 300 / 25.4, 2);
  const Image im = readPng(out);
  ASSERT_EQ(im.width, page.width);
  ASSERT_EQ(im.height, page.height);
  EXPECT_EQ(im.ppmX, 11811);
  EXPECT_EQ(im.ppmY, 11811);

  // Wiggles with black positive fill, black text and dark grey time lines; no colour.
  const Census all = census(im);
  EXPECT_EQ(all.coloured, 0);
  EXPECT_GT(all.black, im.width * im.height / 50);
  EXPECT_GT(all.grey, 0);
  // The dipping event is drawn where it lies: at trace 30 (coordinate 30, 60 mm into the traces)
  // around 0.32 s (16 mm), and not at 0.7 s.
  const double ppm = 300 / 25.4;
  const int x = static_cast<int>((14 + 60) * ppm);
  const Census event = census(im, x - 20, static_cast<int>((6.8 + 16) * ppm) - 20, x + 20,
                              static_cast<int>((6.8 + 16) * ppm) + 20);
  const Census quiet = census(im, x - 20, static_cast<int>((6.8 + 35) * ppm) - 20, x + 20,
                              static_cast<int>((6.8 + 35) * ppm) + 20);
  EXPECT_GT(event.black, 3 * quiet.black + 50);
}

TEST_F(RenderCommandTest, BitmapRecordsItsResolutionAndDrawsTheModes) {
  const struct {
    std::string mode;
    bool colour;  // coloured pixels expected
    bool grey;    // many grey levels expected
  } cases[] = {{"wiggle", false, false},
               {"gray", false, true},
               {"color", true, false},
               {"wiggle+gray", false, true},
               {"wiggle+color", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    const std::string out = dir_.file("mode.bmp");
    const auto r = render(out, "--dpi 150 --mode " + c.mode);
    ASSERT_EQ(r.status, 0) << r.err;
    const Image im = readBmp(out);
    ASSERT_GT(im.width, 0);
    EXPECT_EQ(im.ppmX, 5906);  // R(150 / 0.0254)
    EXPECT_EQ(im.ppmY, 5906);
    const Census all = census(im);
    EXPECT_EQ(all.coloured > im.width * im.height / 4, c.colour) << all.coloured;
    EXPECT_EQ(all.colours.size() > 40, c.grey || c.colour) << all.colours.size();
  }
}

TEST_F(RenderCommandTest, WindowScalesAndOrientationChangeThePage) {
  const struct {
    std::string options;
    double widthMm, heightMm;
  } cases[] = {
      {"--traces 1:10", 22 + 26, 39.9 + 6.8},
      {"--time 100:300", 122 + 26, 10 + 6.8},
      {"--traces-per-cm 10 --cm-per-sec 10", 61 + 26, 79.8 + 6.8},
      // Time across and traces down: 39.9 mm of time beside an empty title, 122 mm of traces
      // between two 12 mm time axes.
      {"--vertical", 2 + 39.9, 2 * 12 + 122 + 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    const std::string out = dir_.file("w.png");
    const auto r = render(out, "--dpi 100 " + c.options);
    ASSERT_EQ(r.status, 0) << r.err;
    const PageLine page = parsePageLine(r.out, out);
    const double titleWidth = c.options == "--vertical" ? 4.8 : 0;
    EXPECT_NEAR(page.widthMm, c.widthMm + titleWidth, 0.4) << r.out;
    EXPECT_NEAR(page.heightMm, c.heightMm, 0.4) << r.out;
    const Image im = readPng(out);
    EXPECT_EQ(im.width, page.width);
    EXPECT_EQ(im.height, page.height);
  }
}

TEST_F(RenderCommandTest, ProcessingAndDisplaySwitchesChangeThePicture) {
  const std::string base = dir_.file("base.png");
  ASSERT_EQ(render(base, "--dpi 100").status, 0);
  const auto reference = readPng(base).rgb;
  ASSERT_FALSE(reference.empty());
  for (const std::string options :
       {"--invert", "--agc 100", "--normalize", "--filter 5,10,40,60", "--gain 3", "--fill negative",
        "--fill none", "--reverse", "--no-timelines", "--tick 50", "--title Line", "--label CDP:0:10"}) {
    SCOPED_TRACE(options);
    const std::string out = dir_.file("changed.png");
    const auto r = render(out, "--dpi 100 " + options);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(readPng(out).rgb, reference);
  }
  // The same options give the same picture.
  const std::string again = dir_.file("again.png");
  ASSERT_EQ(render(again, "--dpi 100").status, 0);
  EXPECT_EQ(readPng(again).rgb, reference);
}

TEST_F(RenderCommandTest, PicksAreDrawnInTheirColour) {
  const std::string picks = dir_.file("picks.txt");
  std::ofstream(picks) << "->Event                    1          1\n"
                          "         10         0.2 0\n"
                          "         50         0.4 1\n";
  const std::string with = dir_.file("with.png"), without = dir_.file("without.png");
  ASSERT_EQ(render(without, "--dpi 100").status, 0);
  const auto r = render(with, "--dpi 100 --picks '" + picks + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  const Image a = readPng(with), b = readPng(without);
  ASSERT_EQ(a.width, b.width);
  // Palette index 1 of the drawing colours.
  const Census ca = census(a), cb = census(b);
  EXPECT_EQ(cb.coloured, 0);
  EXPECT_GT(ca.coloured, 200);
  // At the first point: 14 mm + 10 traces x 2 mm across, 6.8 mm + 0.2 s x 50 mm/s down.
  const double ppm = 100 / 25.4;
  const uint32_t v = a.at(static_cast<int>(34 * ppm + 0.5), static_cast<int>(16.8 * ppm + 0.5));
  EXPECT_NE(v & 0xFF, (v >> 16) & 0xFF) << std::hex << v;  // not grey: the pick colour
}

TEST_F(RenderCommandTest, StoredPalettesAreFoundByName) {
  {
    PaletteStore store;
    PalettePoints greens;
    greens.Add(0x00FF00, 0);
    greens.Add(0x003300, 238);
    std::string error;
    ASSERT_TRUE(store.SavePalette("Greens", greens, &error)) << error;
  }
  const std::string out = dir_.file("greens.png");
  const auto r = render(out, "--dpi 100 --mode color --palette Greens");
  ASSERT_EQ(r.status, 0) << r.err;
  const Image im = readPng(out);
  int green = 0;
  for (int y = 0; y < im.height; ++y)
    for (int x = 0; x < im.width; ++x) {
      const uint32_t v = im.at(x, y);
      green += (v & 0xFF) == 0 && ((v >> 16) & 0xFF) == 0 && ((v >> 8) & 0xFF) > 0x30;
    }
  EXPECT_GT(green, im.width * im.height / 4);
  EXPECT_EQ(render(dir_.file("v.png"), "--dpi 100 --mode color --palette 'Velocity (Default)'").status, 0);
}

TEST_F(RenderCommandTest, LargePagesAreWrittenInBands) {
  // 300 dpi, 20 traces at 1 trace per cm and 40 cm per second: about 236 x 326 mm, more than
  // 2048 pixels each way, so the page takes several bands and tiles.
  const std::string out = dir_.file("large.bmp");
  const auto r = render(out, "--dpi 300 --traces 1:20 --traces-per-cm 1 --cm-per-sec 40");
  ASSERT_EQ(r.status, 0) << r.err;
  const PageLine page = parsePageLine(r.out, out);
  ASSERT_GT(page.width, 2048);
  ASSERT_GT(page.height, 2048);
  const Image im = readBmp(out);
  ASSERT_EQ(im.width, page.width);
  ASSERT_EQ(im.height, page.height);
  // Traces are drawn in every quarter of the trace area, across band and tile edges.
  const double ppm = 300 / 25.4;
  const int left = static_cast<int>(14 * ppm), top = static_cast<int>(6.8 * ppm);
  const int right = im.width - static_cast<int>(12 * ppm), bottom = im.height;
  const int mx = (left + right) / 2, my = (top + bottom) / 2;
  for (auto [x0, y0, x1, y1] : std::vector<std::array<int, 4>>{
           {left, top, mx, my}, {mx, top, right, my}, {left, my, mx, bottom}, {mx, my, right, bottom}}) {
    const Census c = census(im, x0, y0, x1, y1);
    EXPECT_GT(c.black, (x1 - x0) * (y1 - y0) / 400) << x0 << "," << y0;
  }
}

TEST_F(RenderCommandTest, BadOptionsAreOneLineNamingTheOption) {
  const std::string out = dir_.file("bad.png");
  const struct {
    std::string options;
    std::string mentions;
  } cases[] = {
      {"--dpi 0", "--dpi"},
      {"--dpi x", "--dpi"},
      {"--mode stripes", "--mode"},
      {"--fill both", "--fill"},
      {"--traces-per-cm 0", "--traces-per-cm"},
      {"--cm-per-sec -2", "--cm-per-sec"},
      {"--gain 0", "--gain"},
      {"--color-gain nan", "--color-gain"},
      {"--palette Nowhere --mode color", "--palette"},
      {"--time 500:500", "Tmax should be greater then Tmin"},
      {"--time 0:9000", "--time"},
      {"--time 100", "--time"},
      {"--traces 0:5", "--traces"},
      {"--traces 5:4", "--traces"},
      {"--traces 1:61", "'From tr.' should be > 0 and < 61"},
      {"--tick 0", "--tick"},
      {"--label NOSUCH:0:1", "--label"},
      {"--label CDP", "--label"},
      {"--picks '" + dir_.file("missing.txt") + "'", "--picks"},
      {"--agc 0", "--agc"},
      {"--filter 10,5,20,30", "--filter"},
      {"--filter 1,2,3", "--filter"},
      {"--sharpen", "--sharpen"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    const auto r = render(out, c.options);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_FALSE(std::filesystem::exists(out));

  // The image name and the input file.
  auto r = render(dir_.file("page.jpg"));
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("-o"), std::string::npos) << r.err;
  r = test::runCommand("'" + test::cliPath() + "' render '" + input_ + "'");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("-o"), std::string::npos) << r.err;
  r = render(out, "", dir_.file("nothing.sgy"));
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("Cannot open file"), std::string::npos) << r.err;
}

TEST_F(RenderCommandTest, AnImageThatCannotBeWrittenFails) {
  const auto r = render(dir_.file("no/such/folder/page.png"), "--dpi 50");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("lumbra-cli render"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace lumbra

namespace lumbra {
namespace {

// A 16-bit integer survey: at gain 1 every trace swings thousands of spacings and the page is a
// black block; without --gain the auto gain of the view's buttons scales it to two spacings.
TEST_F(RenderCommandTest, WithoutAGainTheAutoGainScalesIntegerFiles) {
  test::SeismicFixture f;
  f.format = 3;
  f.traces = 40;
  f.samples = 200;
  f.intervalUs = 2000;
  f.value = [](int64_t k, int i) {
    const double t = i - (60 + 2.0 * static_cast<double>(k));
    return std::round(30000.0 * std::exp(-t * t / 20.0) * std::cos(t * 0.6));
  };
  const std::string input = dir_.file("int16.sgy");
  f.write(input);
  const std::string automatic = dir_.file("auto.png");
  const std::string unity = dir_.file("unity.png");
  ASSERT_EQ(render(automatic, "", input).status, 0);
  ASSERT_EQ(render(unity, "--gain 1", input).status, 0);
  const Census a = census(readPng(automatic));
  const Census u = census(readPng(unity));
  const Image im = readPng(unity);
  EXPECT_GT(u.black, im.width * im.height / 10) << "gain 1 should draw the pulses as black bands";
  EXPECT_LT(a.black, u.black / 3);
}

}  // namespace
}  // namespace lumbra
