/*
 * Builds candidate paths for a guide from the program's folder, picks one through the caller's
 * existence test, and words the message for a guide that did not open.
 */
#include "util/guide_location.h"

namespace lumbra {

namespace {

// Turns "/opt/x//" into "/opt/x" but keeps a lone "/".
std::string withoutTrailingSlash(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

}  // namespace

std::vector<std::string> GuideFolders(const std::string& programDir) {
  const std::string dir = withoutTrailingSlash(programDir.empty() ? std::string(".") : programDir);
  return {dir + "/html", dir + "/../share/lumbra/html"};
}

std::string FindGuideFile(const std::string& programDir, const std::string& name,
                          const std::function<bool(const std::string&)>& exists) {
  const std::vector<std::string> folders = GuideFolders(programDir);
  for (const std::string& folder : folders) {
    const std::string path = folder + "/" + name;
    // Calling an empty std::function would throw, so without a test the first folder's path is
    // returned.
    if (exists && exists(path)) return path;
  }
  return folders.front() + "/" + name;
}

std::string GuideNotOpenedText(const std::string& path, bool exists) {
  if (!exists) return "The user guide is not installed. It belongs at:\n" + path;
  return "No web browser could open the user guide. Open this file in a browser:\n" + path;
}

}  // namespace lumbra
