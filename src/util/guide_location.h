#pragma once

#include <functional>
#include <string>
#include <vector>

namespace lumbra {

// File names of the bundled user guides.
inline constexpr const char* kGuideEnglish = "Lumbra User Guide (Eng).htm";
inline constexpr const char* kGuideRussian = "Lumbra User Guide (Rus).htm";

// The folders the guide is looked for in, for a program in programDir: "html" beside the program
// (the build tree and a copied program), then "../share/lumbra/html" (an installed program).
std::vector<std::string> GuideFolders(const std::string& programDir);

// The first existing guide file of that name in GuideFolders (exists decides); when there is none,
// the path in the first folder, so that the desktop's handler reports the missing file.
std::string FindGuideFile(const std::string& programDir, const std::string& name,
                          const std::function<bool(const std::string&)>& exists);

// What the program says when the desktop could not open the guide at path (no web browser, or no
// handler for the file): where the guide is, or where it belongs when the file is missing.
std::string GuideNotOpenedText(const std::string& path, bool exists);

}  // namespace lumbra
