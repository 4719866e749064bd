#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "remote/block_cache.h"
#include "util/byte_source.h"

namespace lumbra {

// How a file on a web server is read.
struct HttpOptions {
  int64_t blockSize = int64_t{1} << 20;    // bytes of one cached block (1 to 4 MiB)
  int64_t cacheBytes = int64_t{64} << 20;  // memory for blocks held and in flight
  int readAheadBlocks = 4;                 // blocks fetched ahead in the direction of reading
  int maxInFlight = 4;                     // requests at once
  int maxRunBlocks = 8;                    // blocks merged into one request at most
  // The opening request and small reads that do not go on in a direction fetch pieces of this
  // size instead of whole blocks (a divisor of blockSize; 0 or blockSize: whole blocks only).
  int64_t pieceSize = int64_t{16} << 10;
  // With the opening request goes a second one, at the same time, for the file's last bytes (a
  // suffix range, which needs no size): the last record of a file, which opening reads, usually
  // lies there. Both answers must give the same size and entity tag. 0: no such request (also
  // when there are no pieces).
  int64_t tailBytes = int64_t{16} << 10;
  long connectTimeoutMs = 10000;  // to reach the server
  long stallTimeoutMs = 20000;    // with no byte received a request is given up
  long maxRedirects = 5;
  // After a read failed (or was stopped), reads that need the server fail at once with the same
  // message for this long, so that drawing a screen of traces waits for a dead server once.
  long retryAfterMs = 2000;
  // An on-disk copy of the blocks read, in this folder (empty: none), kept below diskCacheBytes
  // by removing the files used longest ago.
  std::string diskCacheFolder;
  int64_t diskCacheBytes = int64_t{1} << 30;
};

// Called about ten times a second while a read waits for the server, with the bytes received and
// the bytes the read waits for; returns false to stop the read.
using HttpWait = std::function<bool(int64_t received, int64_t wanted)>;

// What a source has done, for the benchmarks and tests.
struct HttpStats {
  int64_t requests = 0;       // requests sent
  int64_t bytesReceived = 0;  // body bytes received
  int64_t diskHits = 0;       // blocks taken from the on-disk cache
  int64_t peakHeldBytes = 0;  // most bytes held in blocks and requests in flight at once
};

// A file on a web server, read through HTTP range requests (libcurl) into a memory-bounded cache
// of blocks: neighbouring missing blocks go in one request, blocks ahead in the direction of
// reading are asked for while the caller works on, and several requests run at once. Every
// response must give the size and entity tag the file had when it was opened; a file that
// changed on the server is refused from then on. Never writes.
class HttpSource : public ByteSource {
 public:
  // Opens address (http:// or https://, credentials included as given) with one request for its
  // first block. Null, with error the message to show (naming the address without credentials),
  // when the server cannot be reached, refuses, does not serve byte ranges, or times out.
  static std::unique_ptr<HttpSource> open(const std::string& address, const HttpOptions& options,
                                          std::string& error, const HttpWait& wait = {});
  ~HttpSource() override;

  int64_t size() override { return size_; }
  // A short count when the server fails, the file changed or the wait callback stopped the read;
  // lastError() then says why.
  int64_t readAt(void* dst, size_t n, int64_t offset) override;

  // Why the last read that came short failed; empty after a read that worked.
  const std::string& lastError() const { return lastError_; }
  // Whether the file was found changed on the server (every later read fails).
  bool changedOnServer() const { return changed_; }
  // The address without credentials, as messages name it.
  const std::string& displayAddress() const { return display_; }
  const std::string& entityTag() const { return etag_; }
  void setWait(HttpWait wait) { wait_ = std::move(wait); }
  // Told the message of every read that comes short through a fault (lastError()), and an empty
  // message at the first read that brings bytes after such a fault.
  void setFaultListener(std::function<void(const std::string&)> listener) {
    faultListener_ = std::move(listener);
  }
  const HttpStats& stats() const { return stats_; }
  const HttpOptions& options() const { return options_; }

  struct Transfer;

 private:
  HttpSource(const std::string& address, const HttpOptions& options);

  // readAt without telling the fault listener.
  int64_t readBlocks(void* dst, size_t n, int64_t offset);
  // Starts a request for a run of blocks; null when it cannot be made.
  // unit: the bytes of one block of run (blockSize, or pieceSize_ for pieces).
  Transfer* start(const BlockRun& run, bool ahead, int64_t unit = 0);
  // Starts the request for the last options_.tailBytes bytes of the file; null when it cannot.
  Transfer* startTail();
  // Hands t to libcurl asking for range ("a-b" or "-n"); null when it cannot be made.
  Transfer* launch(std::unique_ptr<Transfer> t, const std::string& range);
  // Keeps the answer to the request for the file's last bytes when it came right.
  void takeTail(Transfer* t, int code);
  // A small read that does not go on in a direction, served from blocks or pieces held and one
  // request for the missing pieces; the bytes copied.
  int64_t readPieces(uint8_t* out, int64_t offset, int64_t end);
  // Drives the requests until t has finished, failed or the wait callback said stop; true when it
  // brought its bytes.
  bool await(Transfer* t);
  bool cooling();
  // Drives the requests until every block of [first, last] is held, one of them failed or the
  // wait callback said stop; true when all are held.
  bool fetch(int64_t first, int64_t last, int direction);
  // Takes the finished requests' blocks, or their faults.
  void collect();
  // Lets libcurl send and receive what it can now.
  void drive();
  // Gives up the requests that received no byte for the stall time (of the time they were driven).
  void giveUpStalled();
  void finish(Transfer* t, int code);
  // Asks for the blocks ahead of [first, last] in the direction of reading.
  void readAhead(int64_t first, int64_t last, int direction);
  // Held and in flight, in blocks.
  int64_t blocksInFlight() const;
  bool inFlight(int64_t block) const;
  void noteHeld();
  void drop(Transfer* t);
  bool diskLoad(int64_t block);
  void diskStore(int64_t block, const std::vector<uint8_t>& bytes);
  // Removes the on-disk cache's files used longest ago down to its limit; the bytes left.
  int64_t trimDiskCache();

  std::string address_;  // as given, credentials included: never shown
  std::string display_;
  HttpOptions options_;
  HttpWait wait_;
  std::function<void(const std::string&)> faultListener_;
  void* multi_ = nullptr;  // CURLM
  int64_t size_ = -1;
  std::string etag_;
  bool changed_ = false;
  bool faulted_ = false;  // the last read that needed the server failed
  std::string lastError_;
  std::string lastTransferFault_;  // the fault of the last request that failed
  std::string coolingFault_;       // the fault reads fail with until coolingUntil_
  std::chrono::steady_clock::time_point coolingUntil_{};
  std::chrono::steady_clock::time_point lastDrive_ = std::chrono::steady_clock::now();
  BlockCache cache_;
  BlockCache pieces_;      // pieces of pieceSize_ bytes, by piece number
  int64_t pieceSize_ = 0;  // 0: no pieces
  int64_t transferIds_ = 0;
  int64_t lastFaultId_ = -1;  // the request whose fault lastTransferFault_ is
  int64_t budgetBlocks_ = 0;
  std::vector<std::unique_ptr<Transfer>> transfers_;
  int64_t lastStart_ = -1;
  int64_t lastEnd_ = -1;
  int streakDirection_ = 0;  // the direction of the reads in a row so far
  int64_t streakBytes_ = 0;  // the bytes they read
  int streakReads_ = 0;      // and how many they are
  int64_t diskHeld_ = 0;     // bytes in the on-disk cache's folder
  // The file's last bytes, fetched with the opening request: they start at tailStart_ (-1: none
  // held) of a file of tailTotal_ bytes that the server named tailEtag_.
  std::vector<uint8_t> tail_;
  int64_t tailStart_ = -1;
  int64_t tailTotal_ = -1;
  std::string tailEtag_;
  std::string diskPrefix_;  // the on-disk cache files' path without the block number
  HttpStats stats_;
};

// The on-disk block cache's folder: $XDG_CACHE_HOME/lumbra/http, else ~/.cache/lumbra/http.
std::string defaultHttpCacheFolder();

}  // namespace lumbra
