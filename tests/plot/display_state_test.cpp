// The display state: its values in the settings store both ways (round trips, hand-edited and
// damaged values, a value of another kind), the header labels in the store, and what it hands to a
// section page.

#include "plot/display_state.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "graphics/palette_store.h"
#include "headers/segy_hdr_descr.h"
#include "platform/settings_store.h"
#include "platform/t_my_registry.h"
#include "plot/gfx_seis_obj.h"
#include "plot/gfx_seis_section.h"
#include "support/test_paths.h"
#include "util/bit_array.h"

namespace lumbra {
namespace {

// The label test appends "HdrAxisLabs" to this path with no separator, so the header labels live
// in a key beside this one, not below it. Values of the display state and rows of labels therefore
// do not mix.
const std::string kKey = "\\software\\VEK\\lumbra\\1";
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// gtest builds a new fixture for each test, so the temporary directory and the round counter start
// afresh. Within one test, a different file name gives an independent store.
class DisplayStateStoreTest : public ::testing::Test {
 protected:
  // A call makes a new SettingsStore object over the named file, so a test that writes and then
  // reads keeps the returned pointer and hands the same object to both sides.
  std::shared_ptr<SettingsStore> store(const std::string& name = "settings.json") {
    return std::make_shared<SettingsStore>(dir_.file(name));
  }
  // The state written under the key of a fresh store, then read into a default state.
  DisplayState roundTrip(const DisplayState& s) {
    // The counter is raised before use, so the first trip writes round1.json and the next
    // round2.json; no trip finds values left by an earlier one.
    auto st = store("round" + std::to_string(++rounds_) + ".json");
    {
      // The inner block ends the registry object before the read starts. The store outlives it
      // because st still shares ownership.
      TRegistry reg(st);
      reg.OpenKey(kKey, true);
      WriteDisplayState(reg, s);
    }
    // Reading into a default state makes a forgotten value visible: a field that the writer or
    // reader skips stays at its default and differs from the changed one in s.
    DisplayState back;
    ReadDisplayState(st, kKey, back);
    return back;
  }

  test::TempDir dir_;
  int rounds_ = 0;
};

TEST_F(DisplayStateStoreTest, EveryValueComesBackFromTheStore) {
  // The low byte of a colour is red (0x102030 gives red 0x30 in the section test below), so these
  // points run red, green, blue. The lambda of the last case captures this object by reference, so
  // it has to stay alive through the loop.
  PalettePoints stored;
  stored.Add(0x0000FF, 0);
  stored.Add(0x00FF00, 100);
  stored.Add(0xFF0000, 238);
  struct Case {
    const char* name;
    std::function<void(DisplayState&)> change;
  } cases[] = {
      {"first run", [](DisplayState&) {}},
      {"scales and gains",
       [](DisplayState& s) {
         // 12.5, 3.25, 0.125 and 7.5 are exact binary fractions, so exact equality is a fair test.
         // The link must be off here: with linked gains the reader would replace the colour gain
         // 7.5 by the wiggle gain 0.125.
         s.SetTracesPerCm(12.5);
         s.SetCmPerSec(3.25);
         s.wiggleGain = 0.125;
         s.colorGain = 7.5;
         s.gainLinked = false;
       }},
      {"grey density without wiggles, negative fill",
       [](DisplayState& s) {
         // Wiggles can be off here because a density mode is on. With density mode 0 the reader
         // would turn the wiggles on again and the states would differ.
         s.densityMode = 1;
         s.wiggles = false;
         s.fillMode = 2;
       }},
      {"colour density with wiggles, no fill, other colours",
       [](DisplayState& s) {
         s.densityMode = 2;
         s.fillMode = 0;
         s.wiggleColor = 0;
         s.fillColor = 9;
         s.selectedColor = 12;
       }},
      {"time lines off, reversed, delay, a fine time step",
       [](DisplayState& s) {
         s.timeLines = false;
         s.reversed = true;
         s.useDelay = true;
         s.timeAxisStepMs = 0.5;
       }},
      {"every processing switch",
       [](DisplayState& s) {
         // The values have to pass the reader's own checks to come back unchanged: corners that
         // rise and a positive AGC window. Four equal corners, or a window of -5, would be read
         // with the filter or the AGC switched off.
         s.processing = ProcessingParams{2.5f, 7, 55.5f, 90, true, 250, true, true, true, true};
       }},
      {"a stored palette by its name",
       [&stored](DisplayState& s) {
         s.paletteName = "Mine";
         s.palette = stored;
       }},
  };
  for (const Case& c : cases) {
    auto st = store("palettes" + std::to_string(rounds_) + ".json");
    DisplayState s;
    c.change(s);
    if (!s.paletteName.empty()) {
      // The palette is stored apart, by name: write both into one store.
      ASSERT_TRUE(PaletteStore(st).SavePalette(s.paletteName, s.palette));
      {
        TRegistry reg(st);
        reg.OpenKey(kKey, true);
        WriteDisplayState(reg, s);
      }
      DisplayState back;
      ReadDisplayState(st, kKey, back);
      EXPECT_EQ(back, s) << c.name;
      // Skips roundTrip, whose fresh store holds no palettes: there the name would come back, but
      // with the seismic default palette in place of the stored one.
      continue;
    }
    EXPECT_EQ(roundTrip(s), s) << c.name;
  }
}

// Compares the stored names and kinds with literals. A value renamed in both the writer and the
// reader would still pass the round trip above, but fails here, where a store written earlier
// would lose it.
TEST_F(DisplayStateStoreTest, TheStoredKeysAndKindsStayAsTheyWere) {
  DisplayState s;
  s.wiggles = false;
  s.densityMode = 2;
  s.processing.agcWindowMs = 300;
  auto st = store();
  {
    TRegistry reg(st);
    reg.OpenKey(kKey, true);
    WriteDisplayState(reg, s);
  }
  // The comparison covers order and number as well as spelling, so a new stored value also needs
  // its entry here, at the place where valueNames reports it.
  const std::vector<std::string> expected = {
      "CType",    "WType",       "WFill",    "Gain",     "CGain",    "Ckg",       "TrcCm",
      "CmSec",    "NoTimeLines", "Revers",   "Palette",  "Vcolor",   "Wcolor",    "Scolor",
      "TmAxStep", "FilterF1",    "FilterF2", "FilterF3", "FilterF4", "UseFilter", "AgcWin",
      "UseAgc",   "UseNrm",      "UseInv",   "UseWgt",   "UseDelay"};
  EXPECT_EQ(st->valueNames(kKey), expected);
  EXPECT_EQ(st->valueKind(kKey, "CType"), SettingsKind::Int);
  // Switches are stored in two kinds: Ckg, the link of the gains, is an Int while NoTimeLines is a
  // Bool. The kind matters because reading a value of another kind can throw, as the test with the
  // text time step shows.
  EXPECT_EQ(st->valueKind(kKey, "Ckg"), SettingsKind::Int);
  EXPECT_EQ(st->valueKind(kKey, "Gain"), SettingsKind::Float);
  EXPECT_EQ(st->valueKind(kKey, "NoTimeLines"), SettingsKind::Bool);
  EXPECT_EQ(st->valueKind(kKey, "Palette"), SettingsKind::Text);
  TMyRegistry reg(st);
  reg.OpenKey(kKey, false);
  EXPECT_EQ(reg.ReadInt("WType"), 0);
  // These are the scales of a default DisplayState. The 5 traces per cm differ from the 4 that the
  // reader gives for an empty key.
  EXPECT_DOUBLE_EQ(reg.ReadFloat("TrcCm"), 5);
  EXPECT_DOUBLE_EQ(reg.ReadFloat("CmSec"), 5);
  EXPECT_DOUBLE_EQ(reg.ReadFloat("AgcWin"), 300);
  EXPECT_FALSE(reg.ReadBool("NoTimeLines"));
}

TEST_F(DisplayStateStoreTest, HandEditedValuesFallBackToSoundOnes) {
  struct Case {
    const char* name;
    std::function<void(SettingsStore&)> write;
    std::function<void(const DisplayState&)> check;
  } cases[] = {
      {"an empty key is the first run, at 4 traces per cm and with no filter corners",
       [](SettingsStore& s) { s.createKey(kKey); },
       [](const DisplayState& d) {
         // An existing but empty key is not the same as a default state: the reader replaces the
         // default scale of 5 traces per cm by 4 and sets the filter corners to 0. A key that does
         // not exist leaves the state alone.
         DisplayState first;
         first.SetTracesPerCm(4);
         first.processing.f1 = first.processing.f2 = first.processing.f3 = first.processing.f4 = 0;
         EXPECT_EQ(d, first);
       }},
      {"modes and colours out of range",
       [](SettingsStore& s) {
         // Values just past an end and far past it fall back alike: colour 16 is one beyond the
         // highest index, 15, and 99 is far beyond. The fallback is 3 for the selected colour and
         // 15 for the other two.
         s.writeInt(kKey, "CType", 3);
         s.writeInt(kKey, "WType", -1);
         s.writeInt(kKey, "WFill", 7);
         s.writeInt(kKey, "Scolor", 16);
         s.writeInt(kKey, "Vcolor", -1);
         s.writeInt(kKey, "Wcolor", 99);
       },
       [](const DisplayState& d) {
         EXPECT_EQ(d.densityMode, 0);
         EXPECT_TRUE(d.wiggles);
         EXPECT_EQ(d.fillMode, 1);
         EXPECT_EQ(d.selectedColor, 3);
         EXPECT_EQ(d.fillColor, 15);
         EXPECT_EQ(d.wiggleColor, 15);
       }},
      {"no wiggles and no density turns the wiggles on",
       [](SettingsStore& s) {
         // With neither wiggles nor density there would be nothing to draw, so the reader restores
         // the wiggles. The next case shows that a density mode lifts this rule.
         s.writeInt(kKey, "CType", 0);
         s.writeInt(kKey, "WType", 0);
       },
       [](const DisplayState& d) { EXPECT_TRUE(d.wiggles); }},
      {"no wiggles over grey stays so",
       [](SettingsStore& s) {
         s.writeInt(kKey, "CType", 1);
         s.writeInt(kKey, "WType", 0);
       },
       [](const DisplayState& d) {
         EXPECT_FALSE(d.wiggles);
         EXPECT_EQ(d.densityMode, 1);
       }},
      {"linked gains take the wiggle gain",
       [](SettingsStore& s) {
         s.writeFloat(kKey, "Gain", 2.5);
         s.writeInt(kKey, "Ckg", 1);
         // The 9 must be ignored: with Ckg at 1 the colour gain follows the wiggle gain, 2.5.
         s.writeFloat(kKey, "CGain", 9);
       },
       [](const DisplayState& d) {
         EXPECT_DOUBLE_EQ(d.colorGain, 2.5);
         EXPECT_TRUE(d.gainLinked);
       }},
      {"unlinked gains without a colour gain become linked",
       [](SettingsStore& s) {
         // Ckg asks for separate gains, but -2 is no usable colour gain, so the reader copies the
         // wiggle gain 3 and turns the link on.
         s.writeFloat(kKey, "Gain", 3);
         s.writeInt(kKey, "Ckg", 0);
         s.writeFloat(kKey, "CGain", -2);
       },
       [](const DisplayState& d) {
         EXPECT_DOUBLE_EQ(d.wiggleGain, 3);
         EXPECT_DOUBLE_EQ(d.colorGain, 3);
         EXPECT_TRUE(d.gainLinked);
       }},
      {"gains and scales that are not positive numbers",
       [](SettingsStore& s) {
         // Numbers that are not finite go another way than the -2 above: NaN and infinity become
         // 1, and the gains stay unlinked. The scales fall back to 4 traces per cm and 5 cm per
         // second.
         s.writeFloat(kKey, "Gain", kNan);
         s.writeInt(kKey, "Ckg", 0);
         s.writeFloat(kKey, "CGain", kInf);
         s.writeFloat(kKey, "TrcCm", -3);
         s.writeFloat(kKey, "CmSec", kInf);
       },
       [](const DisplayState& d) {
         EXPECT_DOUBLE_EQ(d.wiggleGain, 1);
         EXPECT_DOUBLE_EQ(d.colorGain, 1);
         EXPECT_FALSE(d.gainLinked);
         EXPECT_DOUBLE_EQ(d.TracesPerCm(), 4);
         EXPECT_DOUBLE_EQ(d.CmPerSec(), 5);
       }},
      {"a time step below 0.01 ms, or not a number",
       [](SettingsStore& s) { s.writeFloat(kKey, "TmAxStep", 0.001); },
       [](const DisplayState& d) { EXPECT_DOUBLE_EQ(d.timeAxisStepMs, 100); }},
      {"filter corners that do not rise switch the filter off",
       [](SettingsStore& s) {
         // Equal corners count as not rising. The corner values are kept, so f4 is still 10, and
         // just the switch is cleared.
         for (const char* k : {"FilterF1", "FilterF2", "FilterF3", "FilterF4"}) s.writeFloat(kKey, k, 10);
         s.writeBool(kKey, "UseFilter", true);
       },
       [](const DisplayState& d) {
         EXPECT_FALSE(d.processing.bandPassOn);
         EXPECT_FLOAT_EQ(d.processing.f4, 10);
       }},
      {"rising corners keep the filter on; a huge corner becomes the largest float",
       [](SettingsStore& s) {
         s.writeFloat(kKey, "FilterF1", 0);
         s.writeFloat(kKey, "FilterF2", 1);
         s.writeFloat(kKey, "FilterF3", 2);
         // 1e300 does not fit a float, whose largest value is about 3.4e38, so it is limited
         // before the conversion. The corners 0, 1, 2, FLT_MAX still rise and the filter stays on.
         s.writeFloat(kKey, "FilterF4", 1e300);
         s.writeBool(kKey, "UseFilter", true);
       },
       [](const DisplayState& d) {
         EXPECT_TRUE(d.processing.bandPassOn);
         EXPECT_EQ(d.processing.f4, FLT_MAX);
       }},
      {"an AGC window that is not positive is 1000 ms with the AGC off",
       [](SettingsStore& s) {
         s.writeFloat(kKey, "AgcWin", -5);
         s.writeBool(kKey, "UseAgc", true);
         s.writeBool(kKey, "UseNrm", true);
       },
       [](const DisplayState& d) {
         EXPECT_DOUBLE_EQ(d.processing.agcWindowMs, 1000);
         EXPECT_FALSE(d.processing.agcOn);
         EXPECT_TRUE(d.processing.normOn);
       }},
      {"an AGC window is kept in single precision",
       [](SettingsStore& s) {
         s.writeFloat(kKey, "AgcWin", 0.1);
         s.writeBool(kKey, "UseAgc", true);
       },
       [](const DisplayState& d) {
         // The double 0.1 and the float 0.1 widened to double differ from about the ninth decimal,
         // so this exact comparison fails if the value skips single precision.
         EXPECT_EQ(d.processing.agcWindowMs, static_cast<double>(0.1f));
         EXPECT_TRUE(d.processing.agcOn);
       }},
      {"a palette name that is not stored gives the seismic default",
       [](SettingsStore& s) { s.writeString(kKey, "Palette", "Gone"); },
       [](const DisplayState& d) {
         // The missing name is kept beside the fallback palette, so the state still tells which
         // palette was asked for.
         EXPECT_EQ(d.paletteName, "Gone");
         EXPECT_EQ(d.palette, SeismicDefaultPalette());
       }},
  };
  int n = 0;
  for (const Case& c : cases) {
    auto st = store("edited" + std::to_string(++n) + ".json");
    c.write(*st);
    DisplayState d;
    ReadDisplayState(st, kKey, d);
    SCOPED_TRACE(c.name);
    c.check(d);
  }
}

// The reader fills the state as it goes and does not roll back when it throws. A caller that
// catches SettingsError holds a mixture: here the stored colour 5 next to the old direction, scale
// and mode.
TEST_F(DisplayStateStoreTest, AValueOfAnotherKindKeepsWhatWasReadBeforeIt) {
  // The colours come before the time step; the direction, scales and modes after it.
  auto st = store();
  st->writeInt(kKey, "Scolor", 5);
  st->writeString(kKey, "TmAxStep", "a hundred");
  st->writeBool(kKey, "Revers", true);
  st->writeFloat(kKey, "TrcCm", 2);
  st->writeInt(kKey, "CType", 2);
  DisplayState d;
  d.SetTracesPerCm(4);
  EXPECT_THROW(ReadDisplayState(st, kKey, d), SettingsError);
  EXPECT_EQ(d.selectedColor, 5);
  EXPECT_FALSE(d.reversed);
  EXPECT_DOUBLE_EQ(d.TracesPerCm(), 4);
  EXPECT_EQ(d.densityMode, 0);

  // No key: nothing changes.
  DisplayState untouched;
  // A gain other than the default shows that a missing key leaves the state alone instead of
  // resetting it to first-run values.
  untouched.wiggleGain = 3;
  DisplayState copy = untouched;
  ReadDisplayState(store("none.json"), kKey, copy);
  EXPECT_EQ(copy, untouched);
}

// Rows are ordered by the number in their key name, not by the order of writing or of the text. As
// text, "Header10" would sort before "header2"; as numbers the result is 1, 2, 10.
TEST_F(DisplayStateStoreTest, HeaderLabelsByNameInTheOrderOfTheirNumbers) {
  const SegyHdrDescr catalogue;
  const int ffid = catalogue.findByName("FFID");
  const int cdp = catalogue.findByName("CDP");
  const int offset = catalogue.findByName("DSREG");
  ASSERT_GE(ffid, 0);
  ASSERT_GE(cdp, 0);
  ASSERT_GE(offset, 0);
  const std::string key = kKey + "HdrAxisLabs";

  // Written and read back.
  const std::vector<HeaderLabel> labels = {{cdp, 1001, 10}, {ffid, 0, 0}, {offset, -5, 2}};
  auto st = store();
  {
    TRegistry reg(st);
    WriteHeaderLabels(reg, key, catalogue, labels);
  }
  EXPECT_EQ(ReadHeaderLabels(st, key, catalogue), labels);
  EXPECT_EQ(st->subKeyNames(key), (std::vector<std::string>{"Header1", "Header2", "Header3"}));

  // Hand-made: numbers out of order and of any letter case, names the catalogue does not hold,
  // keys that are not "Header<n>", fractions truncated, a value of another kind ending the list.
  auto hand = store("hand.json");
  auto put = [&](const std::string& sub, const std::string& name, double from, double step) {
    hand->writeString(key + "\\" + sub, "Name", name);
    hand->writeFloat(key + "\\" + sub, "From", from);
    hand->writeFloat(key + "\\" + sub, "Step", step);
  };
  // Truncation goes towards zero: 3.9 becomes 3 and -2.7 becomes -2, where rounding down would
  // give -3.
  put("Header10", "DSREG", 3.9, -2.7);
  put("header2", "CDP", 1, 1);
  put("HEADER3", "NoSuchField", 0, 0);
  put("Other", "FFID", 0, 0);
  // Numbers that an int32 cannot hold are replaced: NaN becomes 0 and 1e12 becomes 2147483647, the
  // largest int32.
  put("Header1", "FFID", kNan, 1e12);
  EXPECT_EQ(ReadHeaderLabels(hand, key, catalogue),
            (std::vector<HeaderLabel>{{ffid, 0, 2147483647}, {cdp, 1, 1}, {offset, 3, -2}}));
  // Unlike ReadDisplayState, this reader does not throw on a wrong kind. It stops at that row and
  // returns the rows before it, so the sound Header10 is lost as well.
  hand->writeString(key + "\\Header2", "Step", "one");
  EXPECT_EQ(ReadHeaderLabels(hand, key, catalogue), (std::vector<HeaderLabel>{{ffid, 0, 2147483647}}));

  // At most 100 rows are read.
  auto many = store("many.json");
  for (int i = 1; i <= 105; ++i) {
    many->writeString(key + "\\Header" + std::to_string(i), "Name", "CDP");
    // From holds the row's own number, so a last value of 100 proves that rows 1 to 100 were kept
    // in numeric order and 101 to 105 were dropped.
    many->writeFloat(key + "\\Header" + std::to_string(i), "From", i);
  }
  const auto read = ReadHeaderLabels(many, key, catalogue);
  ASSERT_EQ(read.size(), 100u);
  EXPECT_EQ(read.back().from, 100);
  EXPECT_TRUE(ReadHeaderLabels(store("empty.json"), key, catalogue).empty());
}

TEST(DisplayStateSection, TheSectionDrawsWithTheState) {
  PalettePoints custom;
  custom.Add(0x102030, 0);
  custom.Add(0x405060, 238);
  struct Case {
    const char* name;
    std::function<void(DisplayState&)> change;
    // The expected values are in the panel's terms. Density adds the interpolated mode to the
    // wiggle mode as a flag, and fill modes 0, 1 and 2 become 0, 1 and -1.
    int32_t mode;
    int32_t fill;
  } cases[] = {
      {"first run: wiggles, positive fill", [](DisplayState&) {}, GfxSeisObj::kModeWiggle, 1},
      {"grey only, no fill",
       [](DisplayState& s) {
         s.densityMode = 1;
         s.wiggles = false;
         s.fillMode = 0;
       },
       GfxSeisObj::kModeInterpolated, 0},
      {"wiggles over colour, negative fill, own palette and colours, reversed",
       [&custom](DisplayState& s) {
         s.densityMode = 2;
         s.fillMode = 2;
         s.palette = custom;
         s.wiggleColor = 4;
         s.fillColor = 7;
         s.reversed = true;
         s.timeLines = false;
         s.timeAxisStepMs = 250;
         s.SetTracesPerCm(8);
         s.SetCmPerSec(2);
         s.wiggleGain = 4;
         s.colorGain = 0.5;
       },
       GfxSeisObj::kModeWiggle | GfxSeisObj::kModeInterpolated, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DisplayState s;
    c.change(s);
    GfxSeisSection section;
    ApplyDisplayState(s, section);
    GfxTraceFile& panel = section.TracePanel();
    EXPECT_EQ(panel.Mode(), c.mode);
    EXPECT_EQ(panel.Fill(), c.fill);
    EXPECT_EQ(panel.LineIndex(), s.wiggleColor);
    EXPECT_EQ(panel.FillIndex(), s.fillColor);
    // Amplitudes are the reciprocals of the gains: a wiggle gain of 4 gives 0.25 and a colour gain
    // of 0.5 gives 2.
    EXPECT_DOUBLE_EQ(panel.WiggleAmp(), 1 / s.wiggleGain);
    EXPECT_DOUBLE_EQ(panel.DensityAmp(), 1 / s.colorGain);
    const SeisGeometry g = section.TopGroup().GetGeometry();
    // The state counts in centimetres and the section in millimetres: 8 traces per cm give 1.25 mm
    // per trace, and 2 cm per second give 20 mm per second.
    EXPECT_DOUBLE_EQ(g.mmPerTrace, 10 / s.TracesPerCm());
    EXPECT_DOUBLE_EQ(g.mmPerTime, 10 * s.CmPerSec());
    EXPECT_EQ(section.TimeLines().LinesOn(), s.timeLines);
    EXPECT_DOUBLE_EQ(section.LeftTimeAxis().TickStep(), s.timeAxisStepMs / 1000);
    EXPECT_EQ(SectionFlags(s, true),
              GfxSeisSection::kVertical | (s.reversed ? GfxSeisSection::kReversedTraces : 0));
    EXPECT_EQ(SectionFlags(s, false), s.reversed ? GfxSeisSection::kReversedTraces : 0);

    std::array<PalEntry, 256> expected{};
    // CreatePalette is given room for 256 entries, but the palette points run from 0 to 238, so
    // the loop compares just those 239 colours.
    CreatePalette(s.densityMode == 1 ? GreyPalette() : s.palette, expected.data());
    const auto colours = DensityColours(s);
    for (int i = 0; i < 239; ++i) {
      EXPECT_EQ(colours[i].red, expected[i].red);
      EXPECT_EQ(colours[i].green, expected[i].green);
      EXPECT_EQ(colours[i].blue, expected[i].blue);
    }
  }
  // Grey mode draws the grey ramp whatever the palette is; colour mode the palette.
  DisplayState grey;
  grey.densityMode = 1;
  grey.palette = custom;
  EXPECT_EQ(DensityColours(grey)[0].red, 255);
  EXPECT_LT(DensityColours(grey)[238].red, 2);
  grey.densityMode = 2;
  EXPECT_EQ(DensityColours(grey)[0].red, 0x30);
}

// A zero gain has no reciprocal, so applying it must leave the panel's amplitudes as they were.
// The first call sets 1/2 and 1/4, which the second call, with both gains at 0, has to preserve.
TEST(DisplayStateSection, AZeroGainKeepsTheAmplitudeAndLabelsNeedTheirMarks) {
  GfxSeisSection section;
  DisplayState s;
  s.wiggleGain = 2;
  s.colorGain = 4;
  ApplyDisplayState(s, section);
  s.wiggleGain = 0;
  s.colorGain = 0;
  ApplyDisplayState(s, section);
  EXPECT_DOUBLE_EQ(section.TracePanel().WiggleAmp(), 0.5);
  EXPECT_DOUBLE_EQ(section.TracePanel().DensityAmp(), 0.25);
  EXPECT_TRUE(std::isfinite(section.TracePanel().WiggleAmp()));

  const SegyHdrDescr catalogue;
  s.labels = {{catalogue.findByName("CDP"), 0, 0}, {catalogue.findByName("FFID"), 0, 0}};
  ApplyDisplayState(s, section);
  EXPECT_EQ(section.HeaderAxis().RowCount(), 0);
  // The call receives a bare pointer to the first element, so the array must hold one bitArray per
  // label, in the order of the labels. Without the pointer the same two labels give no rows.
  std::vector<bitArray> marks(2);
  for (bitArray& m : marks) {
    m.Reset(4);
    m.Fill(1);
  }
  ApplyDisplayState(s, section, marks.data());
  EXPECT_EQ(section.HeaderAxis().RowCount(), 2);
}

}  // namespace
}  // namespace lumbra
