/*
 * Exercises the editable marker list behind a palette: positions and colours kept side by side,
 * plus the index of one selected marker. The editing calls act on that selected marker, so the
 * tests first shape the list with Assign where the default will not do, then Select, then edit and
 * read the points back. Free helpers for pointer positions, level texts and palette names are
 * checked from small value tables. A fixture at the end writes sound and damaged palettes to a
 * temporary settings file and has PaletteStore judge them.
 */
#include "graphics/palette_markers.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>

#include "graphics/palette_store.h"
#include "platform/t_my_registry.h"
#include "support/test_paths.h"

namespace lumbra {
namespace {

PalettePoints points(std::initializer_list<std::pair<uint32_t, int32_t>> list) {
  PalettePoints p;
  for (const auto& [colour, position] : list) p.Add(colour, position);
  return p;
}

std::vector<int32_t> positions(const PaletteMarkers& m) { return m.Points().positions; }

const uint32_t kRed = MakeColour(255, 0, 0);
const uint32_t kWhite = MakeColour(255, 255, 255);
const uint32_t kBlue = MakeColour(0, 0, 255);

TEST(PaletteMarkersTest, StartsAsTheSeismicDefaultWithTheFirstMarkerSelected) {
  PaletteMarkers m;
  EXPECT_EQ(positions(m), (std::vector<int32_t>{0, 119, 238}));
  EXPECT_EQ(m.Points().colours, (std::vector<uint32_t>{kRed, kWhite, kBlue}));
  EXPECT_EQ(m.Selected(), 0);
}

TEST(PaletteMarkersTest, AddInsertsHalfwayInTheMeanColourAndSelectsIt) {
  PaletteMarkers m;
  ASSERT_TRUE(m.Add());  // marker 0 selected: the gap before marker 1 decides
  // The gap 0 to 119 is halved and cut to 59, and each colour channel likewise: (255 + 0) / 2
  // gives 127 for green and blue.
  EXPECT_EQ(positions(m), (std::vector<int32_t>{0, 59, 119, 238}));
  EXPECT_EQ(m.Colour(1), MakeColour(255, 127, 127));
  EXPECT_EQ(m.Selected(), 1);
  // With marker 3 selected the new one goes between 119 and 238.
  m.Select(3);
  // (119 + 238) / 2 = 178.5 is cut to 178. The new marker takes index 3 and pushes the old one to
  // 4, so the selected index stays 3 but now means the new marker.
  ASSERT_TRUE(m.Add());
  EXPECT_EQ(positions(m), (std::vector<int32_t>{0, 59, 119, 178, 238}));
  EXPECT_EQ(m.Selected(), 3);
  EXPECT_EQ(m.Colour(3), MakeColour(127, 127, 255));
}

TEST(PaletteMarkersTest, AddNeedsAGapOfMoreThanOneAndFewerThan254Markers) {
  PaletteMarkers m;
  m.Assign(points({{kRed, 0}, {kWhite, 1}, {kBlue, 238}}));
  // Selections 0 and 1 both look at the gap from 0 to 1, as the first marker has no gap before it.
  for (int selected : {0, 1}) {
    m.Select(selected);
    EXPECT_FALSE(m.CanAdd()) << selected;
    EXPECT_FALSE(m.Add()) << selected;
  }
  m.Select(2);
  EXPECT_TRUE(m.CanAdd());
  // Gap of 2 inserts at p + 1.
  m.Assign(points({{kRed, 0}, {kWhite, 2}, {kBlue, 238}}));
  m.Select(1);
  ASSERT_TRUE(m.Add());
  EXPECT_EQ(positions(m), (std::vector<int32_t>{0, 1, 2, 238}));

  PalettePoints many;
  for (int i = 0; i < 253; ++i) many.Add(kRed, i);
  // With the last marker selected the gap runs from 252 to 900, so only the count can be the
  // reason for refusing.
  many.Add(kBlue, 900);  // a wide last gap
  m.Assign(many);
  m.Select(253);
  EXPECT_FALSE(m.CanAdd());  // 254 markers
  many.positions.pop_back();
  many.colours.pop_back();
  // After the removal the last marker sits at 252, one past its neighbour. Moving it to 900
  // reopens the gap, which would otherwise refuse the insertion by itself.
  many.positions.back() = 900;
  m.Assign(many);  // 253 markers
  m.Select(252);
  EXPECT_TRUE(m.CanAdd());
}

TEST(PaletteMarkersTest, InnerMarkerRules) {
  PaletteMarkers m;
  m.Assign(points({{kRed, 0}, {MakeColour(10, 20, 30), 60}, {kWhite, 119}, {kBlue, 238}}));
  struct Case {
    int selected;
    bool del, middle, center;
  };
  // Marker 1 lies between 0 and 119: both neighbours below 127 -> no "To Center".
  // Marker 2 lies between 60 and 238 -> "To Center" allowed.
  for (const Case& c : {Case{0, false, false, false}, Case{1, true, true, false}, Case{2, true, true, true},
                        Case{3, false, false, false}}) {
    m.Select(c.selected);
    EXPECT_EQ(m.CanDelete(), c.del) << c.selected;
    EXPECT_EQ(m.CanMiddle(), c.middle) << c.selected;
    EXPECT_EQ(m.CanCenter(), c.center) << c.selected;
  }
  // The first and last are never deleted nor recoloured from their neighbours.
  m.Select(0);
  EXPECT_FALSE(m.Delete());
  EXPECT_FALSE(m.Middle());
  EXPECT_EQ(m.Count(), 4);

  m.Select(2);
  ASSERT_TRUE(m.Center());
  EXPECT_EQ(m.Position(2), 127);
  ASSERT_TRUE(m.Middle());
  // Middle takes the mean of the neighbours' colours, not of their positions: (10, 20, 30) and (0,
  // 0, 255) give (5, 10, 142).
  EXPECT_EQ(m.Colour(2), midrgb(MakeColour(10, 20, 30), kBlue));
  ASSERT_TRUE(m.Delete());
  EXPECT_EQ(positions(m), (std::vector<int32_t>{0, 60, 238}));
  // Deleting an inner marker selects the one before it, here 1 after deleting 2.
  EXPECT_EQ(m.Selected(), 1);
  m.SetColour(kWhite);
  EXPECT_EQ(m.Colour(1), kWhite);
}

TEST(PaletteMarkersTest, DraggingStopsOneShortOfTheNeighbours) {
  PaletteMarkers m;
  m.Select(1);
  // MoveSelected returns the position actually reached, so a caller can tell that a drag was cut
  // short: 0 + 1 below and 238 - 1 above.
  EXPECT_EQ(m.MoveSelected(-50), 1);
  EXPECT_EQ(m.MoveSelected(500), 237);
  EXPECT_EQ(m.MoveSelected(100), 100);
  EXPECT_EQ(positions(m), (std::vector<int32_t>{0, 100, 238}));
  m.Select(0);
  EXPECT_EQ(m.MoveSelected(50), 0);  // the ends do not move
  m.Select(2);
  EXPECT_EQ(m.MoveSelected(50), 238);
}

// The picker frame is 3 wide: FramedPickerValue takes 3 off and holds the result in 0 ... 240, so
// 123 gives 120 and 400 gives 240.
TEST(PaletteMarkersTest, PointerMapping) {
  // Pointer y to marker position: y - 6, 1 above row 7, at most 254.
  for (auto [y, p] : std::initializer_list<std::pair<int, int32_t>>{
           {-5, 1}, {0, 1}, {6, 1}, {7, 1}, {8, 2}, {125, 119}, {260, 254}, {1000, 254}})
    EXPECT_EQ(MarkerPositionFromY(y), p) << y;
  // Frame presses around the pickers.
  for (auto [v, out] : std::initializer_list<std::pair<int, int>>{
           {-2, 0}, {3, 0}, {4, 1}, {123, 120}, {242, 239}, {243, 240}, {400, 240}})
    EXPECT_EQ(FramedPickerValue(v), out) << v;
  EXPECT_EQ(ClampHls(-1), 0);
  EXPECT_EQ(ClampHls(241), 240);
  EXPECT_EQ(ClampHls(77), 77);

  PaletteMarkers m;
  // A marker is hit up to 3 away on either side, 116 ... 122 for the one at 119; -1 means no
  // marker is within reach.
  EXPECT_EQ(m.HitTest(3), 0);
  EXPECT_EQ(m.HitTest(4), -1);
  EXPECT_EQ(m.HitTest(116), 1);
  EXPECT_EQ(m.HitTest(122), 1);
  EXPECT_EQ(m.HitTest(235), 2);
  // Two markers within reach: the nearer wins.
  m.Assign(points({{kRed, 0}, {kWhite, 2}, {kBlue, 238}}));
  EXPECT_EQ(m.HitTest(2), 1);
  EXPECT_EQ(m.HitTest(0), 0);
}

// Position 119 is level zero and 119 steps make 100 %. The second number is that fraction divided
// by the gain: 178 is 59 / 119 = 49.6 %, and 0.4958 / 0.5 = 0.991597.
TEST(PaletteMarkersTest, LevelTexts) {
  EXPECT_EQ(MarkerLevelText(119, 1.0), "   0.0 % 0");
  EXPECT_EQ(MarkerLevelText(238, 1.0), " 100.0 % 1");
  EXPECT_EQ(MarkerLevelText(0, 2.0), "-100.0 % -0.5");
  EXPECT_EQ(MarkerLevelText(178, 0.5), "  49.6 % 0.991597");
}

TEST(PaletteMarkersTest, FirstFreeName) {
  EXPECT_EQ(FirstFreePaletteName({}), "New-0");
  // Names are compared with regard to case here, so "new-2" does not take "New-2".
  EXPECT_EQ(FirstFreePaletteName({"New-0", "New-1", "new-2", "Mine"}), "New-2");
  std::vector<std::string> all;
  for (int d = 0; d < 100; ++d) all.push_back("New-" + std::to_string(d));
  EXPECT_EQ(FirstFreePaletteName(all), "New-100");
}

TEST(PaletteMarkersTest, AssignKeepsAValidSelectionOnly) {
  PaletteMarkers m;
  m.Select(2);
  m.Assign(VelocityPalette());
  EXPECT_EQ(m.Selected(), 2);
  EXPECT_EQ(m.Count(), 13);
  m.Select(12);
  m.Assign(SeismicDefaultPalette());
  // Index 12 does not exist among three markers, so the selection falls back to the first.
  EXPECT_EQ(m.Selected(), 0);
}

// Damaged stored palettes are told apart from sound ones.
class PaletteCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The value is copied because setenv may invalidate the pointer getenv returned.
    if (const char* old = getenv("LUMBRA_SETTINGS")) saved_ = old;
    setenv("LUMBRA_SETTINGS", tmp_.file("settings.json").c_str(), 1);
  }
  void TearDown() override {
    if (saved_)
      setenv("LUMBRA_SETTINGS", saved_->c_str(), 1);
    else
      unsetenv("LUMBRA_SETTINGS");
  }
  test::TempDir tmp_;
  // Empty when the variable was not set at all, in which case TearDown removes it instead of
  // restoring a value.
  std::optional<std::string> saved_;
};

TEST_F(PaletteCheckTest, DamagedPalettesAreReported) {
  PaletteStore store;
  ASSERT_TRUE(store.SavePalette("good", points({{kRed, 0}, {kBlue, 238}})));
  // Saving accepts these damaged palettes, so it is CheckPalette that has to find the fault.
  ASSERT_TRUE(store.SavePalette("single", points({{kRed, 0}})));
  ASSERT_TRUE(store.SavePalette("outside", points({{kRed, 0}, {kBlue, 400}})));
  {
    TMyRegistry reg;
    ASSERT_TRUE(reg.OpenKey(PaletteStore::KeyOf("texty"), true));
    // A colour stored as text, and below a second colour without its position, cannot come from
    // SavePalette and are written by hand.
    reg.WriteString("color[0]", "red");
    reg.WriteInteger("value[0]", 0);
    reg.CloseKey();
    ASSERT_TRUE(reg.OpenKey(PaletteStore::KeyOf("nopos"), true));
    reg.WriteInteger("color[0]", 1);
    reg.WriteInteger("value[0]", 0);
    reg.WriteInteger("color[1]", 2);
    reg.CloseKey();
  }
  std::string error;
  EXPECT_TRUE(store.CheckPalette("good", &error)) << error;
  EXPECT_TRUE(store.CheckPalette(kVelocityPaletteName, &error));
  for (const char* bad : {"single", "outside", "texty", "nopos", "never-stored"}) {
    // Cleared each time so that the message of the previous palette cannot pass for this one's.
    error.clear();
    EXPECT_FALSE(store.CheckPalette(bad, &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
  // Checking creates nothing.
  std::vector<std::string> names;
  // LoadPalette creates the key of an unknown name, which would then be listed; CheckPalette must
  // leave the store as it was.
  ASSERT_TRUE(store.ListPalettes(names));
  EXPECT_EQ(std::count(names.begin(), names.end(), "never-stored"), 0);
}

}  // namespace
}  // namespace lumbra
