#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "util/progress.h"

namespace lumbra {

class ByteSource;

// What a listed entry is; also the image index the directory browser shows for it.
enum DirEntryKind : int {
  kDirEntryNone = -1,  // not listed: no seismic file, or not a regular file
  kDirEntryDirectory = 0,
  kDirEntrySegy = 1,
  kDirEntrySu = 2,
  kDirEntryCst = 3,
};

// One listed entry: its name as the file system spells it (bytes, not necessarily UTF-8) and kind.
struct DirEntry {
  std::string name;
  int kind = kDirEntryNone;

  friend bool operator==(const DirEntry&, const DirEntry&) = default;
};

// A folder's sub-folders (".." included) and seismic files, in the order the folder gave them.
struct DirListing {
  std::vector<DirEntry> entries;
  bool readable = false;      // the folder could be opened for listing
  bool aborted = false;       // the progress callback asked to stop; entries hold what was found so far
  std::string error;          // why the folder could not be read
  int64_t filesExamined = 0;  // regular files whose kind was tested
  int64_t skipped = 0;        // entries left out unopened: devices, FIFOs, sockets, broken links
};

// The kind of the file at path by the file model's own tests, in this order: a CST file, a SEG-Y
// file, an SU file; kDirEntryNone for anything else (or when a test fails). The second form tests
// the bytes of source.
int seismicFileKind(const std::string& path);
int seismicFileKind(ByteSource& source);

// Lists the folder dir: every sub-folder (and ".."; other names starting with "." are hidden
// entries and left out) with kind kDirEntryDirectory, then every regular file whose kind
// seismicFileKind finds. Symbolic links count as what they point to. Devices, FIFOs, sockets and
// broken links are never opened (opening a FIFO blocks until a writer comes). Only regular files
// are read, and only their first bytes. progress gets k * 100 / n before the k-th of n files is
// tested (and 0 now and then while the folder is read); when it answers false the listing stops.
DirListing listDirectory(const std::string& dir, const Progress& progress = {});

// The order of two rows of the browser: ".." before every other name; then the lower kind
// (folders, SEG-Y, SU, CST files); within one kind the names byte by byte (upper case before
// lower case), ascending for order +1 and descending for order -1. Negative, zero or positive.
int compareDirEntries(const DirEntry& a, const DirEntry& b, int order);

// The folder path names as seen from the folder current: a relative path is taken relative to
// current (to the working folder when current is empty); the result is absolute, with "." and ".." resolved
// by name and no trailing "/" (except the root itself).
std::string resolveDirectory(const std::string& current, const std::string& path);

// The last name of a path ("" for the root); trailing "/" are ignored.
std::string lastPathComponent(const std::string& path);

// Whether path names a folder (following links).
bool isDirectoryPath(const std::string& path);

// dir + "/" + name, without doubling a "/" that ends dir.
std::string joinPath(const std::string& dir, const std::string& name);

}  // namespace lumbra
