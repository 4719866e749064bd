#pragma once

#include <cstdint>

namespace lumbra {

// 64-bit file positioning over a POSIX file descriptor. These live in namespace lumbra; the C
// library's own ::lseek64 (declared with large-file support) is a different function.

// Moves the position of handle: whence 0 from the start, 1 from the current position, 2 from the
// end. Returns the new position, or -1 for any other whence. When the system call fails it writes
// one diagnostic line naming the call to the standard error stream, sets errno to 29 and returns
// -1.
int64_t lseek64(int handle, int64_t offset, int whence);

// The current position: lseek64(handle, 0, 1).
int64_t tell64(int handle);

// The size of the open file, found by seeking to the end and back to where the position was.
// -1 when a seek fails.
int64_t lgetfilesz64(int handle);

// The size of the file named by path, from its attributes, without opening it; -1 for a null path
// or a file that cannot be queried.
int64_t getfilesz64(const char* path);

}  // namespace lumbra
