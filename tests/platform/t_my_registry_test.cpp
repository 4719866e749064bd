/*
 * Exercises TRegistry and TMyRegistry, handles that remember an open key and read and write values
 * relative to it in the default SettingsStore. Each handle has its own open key but shares the
 * stored data, so tests write through one and check through another or through a SettingsStore
 * directly. A handle must be created after LUMBRA_SETTINGS is set, which the fixture sees to.
 */
#include "platform/t_my_registry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>

#include "support/test_paths.h"

namespace lumbra {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Every registry below uses the default store, which LUMBRA_SETTINGS points into a temporary folder.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied before setenv can invalidate the pointer; an empty saved_ later means that the
    // variable has to be removed again.
    if (const char* old = getenv("LUMBRA_SETTINGS")) saved_ = old;
    file_ = tmp_.file("settings.json");
    setenv("LUMBRA_SETTINGS", file_.c_str(), 1);
  }
  void TearDown() override {
    if (saved_)
      setenv("LUMBRA_SETTINGS", saved_->c_str(), 1);
    else
      unsetenv("LUMBRA_SETTINGS");
  }

  test::TempDir tmp_;
  std::string file_;
  std::optional<std::string> saved_;
};

TEST_F(RegistryTest, OpenKeyIsAbsoluteWithABackslashAndRelativeWithout) {
  TRegistry reg;
  EXPECT_EQ(reg.Store().path(), file_);
  EXPECT_EQ(reg.CurrentPath(), "");
  EXPECT_FALSE(reg.OpenKey("\\software\\VEK", false));  // missing, not created
  // A failed OpenKey leaves the handle where it was.
  EXPECT_EQ(reg.CurrentPath(), "");

  ASSERT_TRUE(reg.OpenKey("\\software\\VEK\\", true));
  // CurrentPath drops the leading and trailing backslashes.
  EXPECT_EQ(reg.CurrentPath(), "software\\VEK");
  ASSERT_TRUE(reg.OpenKey("lumbra\\1", true));  // below the open key
  EXPECT_EQ(reg.CurrentPath(), "software\\VEK\\lumbra\\1");
  reg.WriteInteger("MNleft", 80);

  EXPECT_FALSE(reg.OpenKey("software", false));  // relative: software\VEK\lumbra\1\software
  EXPECT_EQ(reg.CurrentPath(), "software\\VEK\\lumbra\\1");
  ASSERT_TRUE(reg.OpenKey("\\SOFTWARE", false));
  // The path keeps the caller's spelling, not the stored one, while the key list below shows the
  // stored "VEK".
  EXPECT_EQ(reg.CurrentPath(), "SOFTWARE");
  EXPECT_TRUE(reg.KeyExists("vek\\LUMBRA"));
  EXPECT_TRUE(reg.KeyExists("\\software\\vek"));
  // The leading backslash starts the search at the root, where there is no vek, although the open
  // key has one.
  EXPECT_FALSE(reg.KeyExists("\\vek"));
  EXPECT_THAT(reg.GetKeyNames(), ElementsAre("VEK"));

  reg.CloseKey();
  EXPECT_EQ(reg.CurrentPath(), "");
  ASSERT_TRUE(reg.OpenKey("software\\vek\\lumbra\\1", false));  // relative to the root again
  EXPECT_EQ(reg.ReadInteger("mnleft"), 80);
  EXPECT_THAT(reg.GetValueNames(), ElementsAre("MNleft"));
  EXPECT_THAT(reg.GetKeyNames(), IsEmpty());
}

TEST_F(RegistryTest, DeleteKeyAndValuesRelativeToTheOpenKey) {
  TRegistry reg;
  // Creates the missing keys along the path, so HdrAxisLabs exists without being opened itself.
  ASSERT_TRUE(reg.OpenKey("\\software\\VEK\\lumbra\\1\\HdrAxisLabs\\Header1", true));
  reg.WriteString("Name", "CDP");
  reg.WriteFloat("From", 1);
  ASSERT_TRUE(reg.OpenKey("\\software\\VEK\\lumbra\\1\\HdrAxisLabs\\Header2", true));
  reg.WriteString("Name", "FFID");
  ASSERT_TRUE(reg.OpenKey("\\software\\VEK\\lumbra\\1", false));
  reg.WriteBool("UseAgc", true);

  EXPECT_TRUE(reg.ValueExists("useagc"));
  EXPECT_TRUE(reg.DeleteValue("UseAgc"));
  EXPECT_FALSE(reg.ValueExists("UseAgc"));
  // Found below the open key and in another case; Header1 and Header2 are removed with it, while
  // the open key stays.
  EXPECT_TRUE(reg.DeleteKey("hdraxislabs"));
  EXPECT_FALSE(reg.KeyExists("HdrAxisLabs"));
  EXPECT_FALSE(reg.KeyExists("\\software\\VEK\\lumbra\\1\\HdrAxisLabs\\Header2"));
  EXPECT_FALSE(reg.DeleteKey("HdrAxisLabs"));
  EXPECT_TRUE(reg.KeyExists("\\software\\VEK\\lumbra\\1"));
}

TEST_F(RegistryTest, MyRegistryGivesDefaultsForMissingValuesOnly) {
  TMyRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\software\\VEK\\lumbra\\1", true));
  EXPECT_EQ(reg.ReadStr("Palette"), "");
  // The largest 32-bit int stands for a missing value, so a stored 0 can be told apart, as checked
  // further down. For the other three kinds the default equals a possible stored value, and only
  // ValueExists can tell the difference.
  EXPECT_EQ(reg.ReadInt("CType"), 2147483647);
  EXPECT_FALSE(reg.ReadBool("UseAgc"));
  EXPECT_EQ(reg.ReadFloat("Gain"), 0.0);

  reg.WriteString("Palette", "Sea");
  reg.WriteInteger("CType", 0);
  reg.WriteBool("UseAgc", true);
  reg.WriteFloat("Gain", 2.75);
  reg.WriteInteger("Ckg", 7);
  TMyRegistry again;
  // A new handle starts at the root, so it has to open the key for itself.
  ASSERT_TRUE(again.OpenKey("\\software\\VEK\\lumbra\\1", false));
  EXPECT_EQ(again.ReadStr("palette"), "Sea");
  EXPECT_EQ(again.ReadInt("ctype"), 0);
  EXPECT_TRUE(again.ReadBool("useagc"));
  EXPECT_EQ(again.ReadFloat("gain"), 2.75);
  EXPECT_TRUE(again.ReadBool("Ckg"));     // an integer reads as a boolean
  EXPECT_EQ(again.ReadInt("UseAgc"), 1);  // and a boolean as an integer

  // The defaults cover missing values only: a value of the wrong kind raises and is not hidden
  // behind a default.
  const struct {
    const char* what;
    std::function<void()> read;
  } wrong[] = {
      {"text as int", [&] { again.ReadInt("Palette"); }}, {"float as int", [&] { again.ReadInt("Gain"); }},
      {"float as bool", [&] { again.ReadBool("Gain"); }}, {"int as float", [&] { again.ReadFloat("CType"); }},
      {"float as text", [&] { again.ReadStr("Gain"); }},  {"bool as text", [&] { again.ReadStr("UseAgc"); }},
  };
  for (const auto& w : wrong) {
    SCOPED_TRACE(w.what);
    EXPECT_THROW(w.read(), SettingsError);
  }

  // The plain registry raises for missing values.
  TRegistry plain;
  ASSERT_TRUE(plain.OpenKey("\\software\\VEK\\lumbra\\1", false));
  EXPECT_THROW(plain.ReadString("Missing"), SettingsError);
  EXPECT_THROW(plain.ReadInteger("Missing"), SettingsError);
  EXPECT_THROW(plain.ReadBool("Missing"), SettingsError);
  EXPECT_THROW(plain.ReadFloat("Missing"), SettingsError);
  EXPECT_EQ(plain.ReadString("Palette"), "Sea");
}

TEST_F(RegistryTest, RecentFilesComeBackInTheOrderWritten) {
  const std::string key = "\\software\\VEK\\lumbra\\1\\RecentFiles";
  const std::vector<std::string> files = {"/d/z.sgy", "/d/a.sgy", "/d/m.su"};
  for (int round = 0; round < 2; ++round) {  // the second round replaces the first
    TMyRegistry reg;
    // Overwriting would keep the old places in the list and any surplus names from a longer list,
    // so the key is removed first.
    if (reg.KeyExists(key)) reg.DeleteKey(key);
    // Counts down 2, 1, 0, testing before the decrement because an unsigned index cannot go below
    // zero. File1 is therefore /d/m.su and File3 is /d/z.sgy.
    for (size_t i = files.size(); i-- > 0;) {
      // The path is absolute, so opening it on each pass does not nest; the first pass creates the
      // key again.
      ASSERT_TRUE(reg.OpenKey(key, true));
      reg.WriteString("File" + std::to_string(files.size() - i), files[i]);
    }
  }
  TMyRegistry reg;
  ASSERT_TRUE(reg.OpenKey(key, false));
  std::vector<std::string> read;
  // The order comes from GetValueNames alone, which lists values as first written; the digits in
  // the names are not looked at.
  for (const std::string& name : reg.GetValueNames()) read.push_back(reg.ReadStr(name));
  EXPECT_THAT(read, ElementsAre("/d/m.su", "/d/a.sgy", "/d/z.sgy"));
}

TEST_F(RegistryTest, ABatchCoversEveryHandleOfTheDefaultStore) {
  TMyRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\software\\VEK\\lumbra\\1", true));
  {
    // The batch belongs to the store's path, not to this handle. A second handle that tried to
    // take the lock for itself would wait for its own thread.
    SettingsStore::Batch batch(reg.Store());
    reg.WriteInteger("MNleft", 80);
    TMyRegistry other;  // its own handle, as the custom headers keep one; it must not wait
    ASSERT_TRUE(other.OpenKey("\\software\\VEK\\lumbra\\1\\CustomHeaders\\Header1", true));
    other.WriteString("Name", "X");
    EXPECT_EQ(other.ReadStr("name"), "X");
    EXPECT_EQ(reg.ReadInt("mnleft"), 80);
    batch.commit();
  }
  // Read the file through a store that shares nothing with the handles above.
  SettingsStore file(tmp_.file("./settings.json"));
  EXPECT_EQ(file.readInt("\\software\\VEK\\lumbra\\1", "MNleft"), 80);
  EXPECT_EQ(file.readString("\\software\\VEK\\lumbra\\1\\CustomHeaders\\Header1", "Name"), "X");
}

TEST_F(RegistryTest, UnwritableStoreRaisesAnErrorCallersCanShow) {
  std::ofstream(tmp_.file("blocker")) << "x";
  // Replaces the fixture's setting before the handle is made. A regular file stands where the
  // folder should be, so nothing can be created below it.
  setenv("LUMBRA_SETTINGS", tmp_.file("blocker/settings.json").c_str(), 1);
  TMyRegistry reg;
  EXPECT_FALSE(reg.OpenKey("\\software\\VEK\\lumbra\\1", false));
  // Reading still works and gives the default, as for an empty store.
  EXPECT_EQ(reg.ReadInt("CType"), 2147483647);
  try {
    // Creating a key has to write the file, so this raises where opening without creation just
    // returned false.
    reg.OpenKey("\\software\\VEK\\lumbra\\1", true);
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_THAT(e.what(), ::testing::HasSubstr(tmp_.file("blocker")));
  }
  EXPECT_THROW(reg.WriteInteger("CType", 1), SettingsError);
}

}  // namespace
}  // namespace lumbra
