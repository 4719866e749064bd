#include "graphics/palette_store.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <optional>

#include "platform/t_my_registry.h"
#include "support/test_paths.h"

namespace lumbra {
namespace {

// The palette store uses the default settings store, which LUMBRA_SETTINGS points into a
// temporary folder.
class PaletteStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = getenv("LUMBRA_SETTINGS")) saved_ = old;
    setenv("LUMBRA_SETTINGS", tmp_.file("settings.json").c_str(), 1);
  }
  void TearDown() override {
    if (saved_)
      setenv("LUMBRA_SETTINGS", saved_->c_str(), 1);
    else
      unsetenv("LUMBRA_SETTINGS");
  }
  static bool keyExists(const std::string& key) { return SettingsStore().keyExists(key); }

  test::TempDir tmp_;
  std::optional<std::string> saved_;
};

TEST_F(PaletteStoreTest, SavedPalettesLoadBackUnderTheirKeys) {
  PaletteStore store;
  PalettePoints p;
  p.Add(MakeColour(1, 2, 3), 0);
  p.Add(MakeColour(200, 100, 50), 77);
  p.Add(MakeColour(9, 9, 9), 238);
  std::string error;
  ASSERT_TRUE(store.SavePalette("Sea", p, &error)) << error;

  // The values as the store keeps them.
  TMyRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\software\\VEK\\lumbra\\1\\Palettes\\Sea", false));
  EXPECT_EQ(reg.GetValueNames(), (std::vector<std::string>{"color[0]", "value[0]", "color[1]", "value[1]",
                                                           "color[2]", "value[2]"}));
  EXPECT_EQ(reg.ReadInteger("color[1]"), int32_t(MakeColour(200, 100, 50)));
  EXPECT_EQ(reg.ReadInteger("value[1]"), 77);

  std::vector<uint32_t> colours;
  std::vector<int32_t> positions;
  ASSERT_EQ(store.LoadPalette("Sea", colours, positions), 3);
  EXPECT_EQ(colours, p.colours);
  EXPECT_EQ(positions, p.positions);
  // Names match without regard to case, as the store's keys do.
  EXPECT_EQ(store.LoadPalette("SEA").colours, p.colours);

  // Saving again replaces every earlier point.
  PalettePoints shorter;
  shorter.Add(MakeColour(5, 5, 5), 0);
  shorter.Add(MakeColour(6, 6, 6), 238);
  ASSERT_TRUE(store.SavePalette("Sea", shorter));
  EXPECT_EQ(store.LoadPalette("Sea").colours, shorter.colours);
}

TEST_F(PaletteStoreTest, ShortDamagedAndUnendedPalettesLoadSensibly) {
  PaletteStore store;
  const PalettePoints seismic = SeismicDefaultPalette();
  {
    TMyRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\software\\VEK\\lumbra\\1\\Palettes\\One", true));
    reg.WriteInteger("color[0]", 255);
    reg.WriteInteger("value[0]", 0);
    ASSERT_TRUE(reg.OpenKey("\\software\\VEK\\lumbra\\1\\Palettes\\To200", true));
    reg.WriteInteger("color[0]", 255);
    reg.WriteInteger("value[0]", 0);
    reg.WriteInteger("color[1]", 65280);
    reg.WriteInteger("value[1]", 200);
    ASSERT_TRUE(reg.OpenKey("\\software\\VEK\\lumbra\\1\\Palettes\\NoValue", true));
    reg.WriteInteger("color[0]", 1);
    reg.WriteInteger("value[0]", 0);
    reg.WriteInteger("color[1]", 2);  // its position is missing
    ASSERT_TRUE(reg.OpenKey("\\software\\VEK\\lumbra\\1\\Palettes\\Text", true));
    reg.WriteInteger("color[0]", 1);
    reg.WriteInteger("value[0]", 0);
    reg.WriteString("color[1]", "blue");
    reg.WriteInteger("value[1]", 238);
  }
  PalettePoints one = store.LoadPalette("One");
  EXPECT_EQ(one.colours, seismic.colours);
  EXPECT_EQ(one.positions, seismic.positions);

  PalettePoints to200 = store.LoadPalette("To200");
  EXPECT_EQ(to200.positions, (std::vector<int32_t>{0, 200, 238}));
  EXPECT_EQ(to200.colours, (std::vector<uint32_t>{255, 65280, 65280}));

  PalettePoints noValue = store.LoadPalette("NoValue");
  EXPECT_EQ(noValue.positions, (std::vector<int32_t>{0, 2147483647, 238}));
  EXPECT_EQ(noValue.colours, (std::vector<uint32_t>{1, 2, 2}));

  PalettePoints text = store.LoadPalette("Text");  // damaged: the seismic default
  EXPECT_EQ(text.colours, seismic.colours);

  // The built-in velocity palette never reads or creates a key.
  PalettePoints velocity = store.LoadPalette(kVelocityPaletteName);
  EXPECT_EQ(velocity.Count(), 13);
  EXPECT_EQ(velocity.positions, VelocityPalette().positions);
  EXPECT_FALSE(keyExists("\\software\\VEK\\lumbra\\1\\Palettes\\Velocity (Default)"));

  // The empty name is the seismic default.
  EXPECT_EQ(store.LoadPalette("").colours, seismic.colours);

  // A full palette that does not end at 238 still gets its end point, without overrunning.
  PalettePoints full;
  for (int i = 0; i < 239; ++i) full.Add(uint32_t(i), i);
  full.positions.back() = 237;
  ASSERT_TRUE(store.SavePalette("Full", full));
  PalettePoints fullBack = store.LoadPalette("Full");
  ASSERT_EQ(fullBack.Count(), 240);
  EXPECT_EQ(fullBack.positions.back(), 238);
  EXPECT_EQ(fullBack.colours.back(), 238u);
}

TEST_F(PaletteStoreTest, ListAndDelete) {
  PaletteStore store;
  std::vector<std::string> names{"left over"};
  ASSERT_TRUE(store.ListPalettes(names));
  EXPECT_TRUE(names.empty());

  ASSERT_TRUE(store.SavePalette("b", SeismicDefaultPalette()));
  ASSERT_TRUE(store.SavePalette("A", GreyPalette()));
  // Loading a name never stored creates its key, which is listed from then on.
  store.LoadPalette("never stored");
  ASSERT_TRUE(store.ListPalettes(names));
  EXPECT_EQ(names, (std::vector<std::string>{"A", "b", "never stored"}));

  std::string error;
  ASSERT_TRUE(store.DeletePalette("b", &error)) << error;
  ASSERT_TRUE(store.ListPalettes(names));
  EXPECT_EQ(names, (std::vector<std::string>{"A", "never stored"}));
  // The grey palette ends at 255, so it comes back with an end point at 238.
  const PalettePoints a = store.LoadPalette("A");
  EXPECT_EQ(a.colours, (std::vector<uint32_t>{MakeColour(255, 255, 255), 0, 0}));
  EXPECT_EQ(a.positions, (std::vector<int32_t>{0, 255, 238}));
}

TEST_F(PaletteStoreTest, StoreErrorsAreReturnedWithTheirMessage) {
  // A settings file below a regular file can never be written.
  const std::string blocker = tmp_.file("blocker");
  std::ofstream(blocker) << "x";
  setenv("LUMBRA_SETTINGS", (blocker + "/settings.json").c_str(), 1);
  PaletteStore store;
  std::string error;
  EXPECT_FALSE(store.SavePalette("Sea", SeismicDefaultPalette(), &error));
  EXPECT_FALSE(error.empty());
  error.clear();
  std::vector<std::string> names;
  EXPECT_FALSE(store.ListPalettes(names, &error));
  EXPECT_FALSE(error.empty());
  // Loading falls back to the seismic default.
  EXPECT_EQ(store.LoadPalette("Sea").colours, SeismicDefaultPalette().colours);
}

}  // namespace
}  // namespace lumbra
