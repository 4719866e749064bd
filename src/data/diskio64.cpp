/*
 * Wraps POSIX seeking and stat with 64-bit offsets; the position query and the open-file size both
 * go through the one seek function and so share its error reporting.
 */
#include "data/diskio64.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace lumbra {

int64_t lseek64(int handle, int64_t offset, int whence) {
  int method;
  switch (whence) {
    case 0: method = SEEK_SET; break;
    case 1: method = SEEK_CUR; break;
    case 2: method = SEEK_END; break;
    default: return -1;
  }
  // A narrower off_t would cut large offsets in the cast below, so such a build stops here.
  static_assert(sizeof(off_t) >= sizeof(int64_t), "64-bit file offsets required");
  const off_t result = ::lseek(handle, static_cast<off_t>(offset), method);
  if (result == static_cast<off_t>(-1)) {
    // Saved first, since fprintf may itself change errno.
    const int code = errno;
    std::fprintf(stderr, "lseek(%d, %lld, %d) returned %lld failcode %d\n", handle,
                 static_cast<long long>(offset), method, static_cast<long long>(result), code);
    errno = 29;
    return -1;
  }
  return static_cast<int64_t>(result);
}

int64_t tell64(int handle) { return lseek64(handle, 0, 1); }

int64_t lgetfilesz64(int handle) {
  const int64_t here = tell64(handle);
  if (here < 0) return -1;
  const int64_t size = lseek64(handle, 0, 2);
  if (size < 0) return -1;
  // The size is reported only once the caller's position is back in place.
  if (lseek64(handle, here, 0) < 0) return -1;
  return size;
}

int64_t getfilesz64(const char* path) {
  if (!path) return -1;
  struct stat st;
  if (::stat(path, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

}  // namespace lumbra
