#pragma once

#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "data/segy_file.h"
#include "data/seis_file.h"
#include "remote/http_source.h"

namespace lumbra {

// The kinds of seismic file the program reads. SU files are read by the SEG-Y file object; the
// open result tells them apart.
enum class SeisFileKind { None, Segy, Su, Cst };

// Which header catalogue an opening gives the file (SeisFile::hdrDescr). A file keeps its catalogue
// whatever is opened after it; no other file's catalogue changes.
enum class CatalogueUse {
  OfKind,          // the built-in catalogue of the file's kind (SEG-Y or CST)
  OfKindAndCustom  // that catalogue with the user's custom headers of that kind
};

struct OpenedSeisFile {
  // The file object that was opened; null when `current` was opened again in its place.
  std::unique_ptr<SeisFile> file;
  // The kind of the opened file; None when it could not be opened at all.
  SeisFileKind kind = SeisFileKind::None;
  // The open result (kOpenCannotOpen ... or the bits kOpenWritable, kOpenCggStage, ...).
  int result = kOpenCannotOpen;
  // What to tell the user: the alert of a file that cannot be opened, the recovery-mode line
  // followed by why, the warnings of a file that opened with doubtful headers, or empty when the
  // file opened normally.
  std::string message;
  // Whether the file got a new catalogue (false when a CST file object was reused with its own).
  bool catalogueReplaced = false;
  // Whether the custom headers of the new catalogue could not all be read.
  bool customHeadersIncomplete = false;
};

// Opens a seismic file of any kind from the bytes source gives, named name (what the file object's
// fullPath() and the messages show): tests once whether the contents are a CST file, makes the file
// object of that kind with the catalogue asked for and opens the file. A null source gives
// kOpenCannotOpen.
//
// current is the file object open so far (may be null). A CST file opened after a CST file reuses
// that object and keeps its catalogue with its custom headers, as the desktop program always has;
// every other opening makes a new object.
// options reach a SEG-Y or SU file object before it opens.
OpenedSeisFile openSeisFile(std::unique_ptr<ByteSource> source, const std::string& name,
                            CatalogueUse catalogue, SeisFile* current = nullptr,
                            const SegyOpenOptions& options = {});
// The same for the local file at path (a LocalFileSource; the file object is named by the absolute
// path, the messages by path as given), or for the file at an http:// or https:// address (an
// HttpSource with remoteReading()'s options; the file object and the messages name the address
// without its credentials, and a network fault at the opening is the message).
OpenedSeisFile openSeisFile(const std::string& path, CatalogueUse catalogue, SeisFile* current = nullptr,
                            const SegyOpenOptions& options = {});

// How files at web addresses are read (process-wide): the source's options, the wait callback of
// reads that take long (progress and stopping), and the listener told of every read that failed
// (the window shows it, lumbra-cli prints it and fails; an empty message: reads work again). The defaults:
// the options of HttpOptions, with $LUMBRA_HTTP_CACHE_MB the memory cache, $LUMBRA_HTTP_DISK_CACHE_MB the
// on-disk cache in defaultHttpCacheFolder() (none when unset or 0) and $LUMBRA_HTTP_TIMEOUT_S the stall time.
struct RemoteReading {
  HttpOptions options;
  HttpWait wait;
  std::function<void(const std::string& message)> fault;
};
RemoteReading& remoteReading();

// What the user chose for reading files on web servers (the window's settings). The units are those
// of the environment variables; a value outside its range keeps the default.
struct RemoteCacheChoice {
  double memoryMb = 64;  // the memory cache: 4 .. 65536 MB
  double diskMb = 0;     // the on-disk cache in defaultHttpCacheFolder(): 0 (none) .. 10^7 MB
  double timeoutS = 20;  // a request without a byte is given up: 1 .. 3600 s
};
// The options with choice applied, except for the values whose environment variable
// ($LUMBRA_HTTP_CACHE_MB, $LUMBRA_HTTP_DISK_CACHE_MB, $LUMBRA_HTTP_TIMEOUT_S) env gives: those win,
// so that tests and batch runs set them whatever the settings say.
HttpOptions remoteOptionsFor(const RemoteCacheChoice& choice,
                             const std::function<const char*(const char*)>& env = std::getenv);
// Which of the three values an environment variable sets (memory, disk, time-out).
std::array<bool, 3> remoteChoicesFromEnvironment(
    const std::function<const char*(const char*)>& env = std::getenv);

// "SEG-Y", "SU", "CST" or "" for None.
const char* seisFileKindName(SeisFileKind kind);

}  // namespace lumbra
