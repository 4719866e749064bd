/*
 * Checks where the user guide is looked for, html beside the program and then the installed share
 * folder, and the message shown when it does not open. FindGuideFile gets its file check as a
 * callback, so each case is a set of present paths and no disk is needed.
 */
#include "util/guide_location.h"

#include <gtest/gtest.h>

#include <set>

namespace lumbra {
namespace {

TEST(GuideLocationTest, BesideTheProgramThenTheInstalledShareFolder) {
  EXPECT_EQ(GuideFolders("/opt/lumbra/bin/"),
            (std::vector<std::string>{"/opt/lumbra/bin/html", "/opt/lumbra/bin/../share/lumbra/html"}));
  struct Case {
    std::set<std::string> present;
    std::string found;
  };
  const std::string eng = kGuideEnglish;
  const Case cases[] = {
      {{"/usr/bin/html/" + eng, "/usr/bin/../share/lumbra/html/" + eng}, "/usr/bin/html/" + eng},
      {{"/usr/bin/../share/lumbra/html/" + eng}, "/usr/bin/../share/lumbra/html/" + eng},
      // none: the first place, so that the handler names the missing file
      {{}, "/usr/bin/html/" + eng},
      {{"/usr/bin/html/" + std::string(kGuideRussian)}, "/usr/bin/html/" + eng},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindGuideFile("/usr/bin", eng, [&](const std::string& p) { return c.present.count(p) > 0; }),
              c.found);
  }
  // An empty program folder becomes "." so the path stays relative instead of starting at the
  // root, and a null callback is accepted.
  EXPECT_EQ(FindGuideFile("", eng, nullptr), "./html/" + eng);
}

TEST(GuideLocationTest, NotOpenedTextNamesThePath) {
  const std::string path = "/opt/lumbra/share/lumbra/html/" + std::string(kGuideEnglish);
  const std::string found = GuideNotOpenedText(path, true);
  const std::string missing = GuideNotOpenedText(path, false);
  // The path must end both messages exactly, with nothing after it.
  EXPECT_EQ(found.substr(found.size() - path.size()), path);
  EXPECT_EQ(missing.substr(missing.size() - path.size()), path);
  EXPECT_NE(found.find("browser"), std::string::npos);
  EXPECT_NE(missing.find("not installed"), std::string::npos);
}

}  // namespace
}  // namespace lumbra
