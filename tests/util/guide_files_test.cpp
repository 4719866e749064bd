// The user guide as shipped (doc/guide): both languages declare and are valid UTF-8, every local
// link and image exists, every in-page link has its target, the two languages have the same sections
// and screenshots, and no screenshot is so large that a browser would shrink it past reading.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "util/guide_location.h"

namespace lumbra {
namespace {

namespace fs = std::filesystem;

const fs::path kGuide = fs::path(LUMBRA_SOURCE_DIR) / "doc" / "guide";

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whether text is well-formed UTF-8 (no overlong forms, no surrogates, nothing beyond U+10FFFF).
bool validUtf8(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    int extra = 0;
    uint32_t cp = 0;
    if (b < 0x80) {
      ++i;
      continue;
    } else if ((b & 0xE0) == 0xC0) {
      extra = 1, cp = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      extra = 2, cp = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      extra = 3, cp = b & 0x07;
    } else {
      return false;
    }
    if (i + static_cast<size_t>(extra) >= text.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      const auto c = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    static const uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += static_cast<size_t>(extra) + 1;
  }
  return true;
}

std::vector<std::string> matches(const std::string& text, const std::regex& pattern) {
  std::vector<std::string> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
    found.push_back((*it)[1].str());
  return found;
}

// Width and height from a PNG's header, or 0 x 0 when it is none.
std::pair<uint32_t, uint32_t> pngSize(const std::string& bytes) {
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
  auto be32 = [&](size_t at) {
    uint32_t v = 0;
    for (size_t k = 0; k < 4; ++k) v = (v << 8) | static_cast<unsigned char>(bytes[at + k]);
    return v;
  };
  return {be32(16), be32(20)};
}

TEST(GuideFilesTest, Utf8ValidityIsChecked) {
  struct Case {
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"plain", true},
      {"\xd0\xa0\xd1\x83\xd1\x81", true},       // "Рус"
      {"\xcf\xf3\xf1", false},                  // the same word in Windows-1251
      {"\xc0\xaf", false},                      // an overlong "/"
      {"\xed\xa0\x80", false},                  // a surrogate
      {"\xd0", false},                          // cut short
      {"\xe2\x80\x94 \xf0\x9f\x99\x82", true},  // a dash and an emoji
  };
  for (const Case& c : cases) EXPECT_EQ(validUtf8(c.text), c.valid) << c.text;
}

TEST(GuideFilesTest, BothLanguagesAreWholeAndAlike) {
  const std::regex ids(R"re(\sid="([^"]+)")re");
  const std::regex links(R"re(\s(?:href|src)="([^"]+)")re");
  const std::regex images(R"re(<img\s[^>]*src="([^"]+)")re");
  std::vector<std::vector<std::string>> idsOf, imagesOf;
  for (const char* name : {kGuideEnglish, kGuideRussian}) {
    SCOPED_TRACE(name);
    const std::string page = readAll(kGuide / name);
    ASSERT_FALSE(page.empty()) << (kGuide / name);
    EXPECT_TRUE(validUtf8(page));
    EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);

    const std::vector<std::string> pageIds = matches(page, ids);
    const std::set<std::string> idSet(pageIds.begin(), pageIds.end());
    EXPECT_EQ(idSet.size(), pageIds.size()) << "an id given twice";
    for (const std::string& link : matches(page, links)) {
      if (link.rfind("http://", 0) == 0 || link.rfind("https://", 0) == 0 || link.rfind("mailto:", 0) == 0)
        continue;
      if (link[0] == '#') {
        EXPECT_TRUE(idSet.count(link.substr(1))) << "no target for " << link;
        continue;
      }
      const std::string file = link.substr(0, link.find('#'));
      EXPECT_TRUE(fs::is_regular_file(kGuide / file)) << "missing " << file;
    }
    // The other language is one click away.
    EXPECT_NE(page.find(std::string("href=\"") +
                        (std::string(name) == kGuideEnglish ? kGuideRussian : kGuideEnglish)),
              std::string::npos);

    const std::vector<std::string> pageImages = matches(page, images);
    EXPECT_GE(pageImages.size(), 5u);
    for (const std::string& image : pageImages) {
      // A screenshot of the whole screen (1600 x 1000 by default under Xvfb) would be scaled down
      // in the reader's window until the captions in it cannot be read.
      const auto [w, h] = pngSize(readAll(kGuide / image));
      EXPECT_GT(w, 0u) << image << " is no PNG";
      EXPECT_LE(w, 1320u) << image;
      EXPECT_LE(h, 1000u) << image;
    }
    idsOf.push_back(pageIds);
    imagesOf.push_back(pageImages);
  }
  ASSERT_EQ(idsOf.size(), 2u);
  EXPECT_EQ(idsOf[0], idsOf[1]) << "the two languages have different sections";
  EXPECT_EQ(imagesOf[0], imagesOf[1]) << "the two languages show different screenshots";
}

}  // namespace
}  // namespace lumbra
