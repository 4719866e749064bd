/*
 * Reads a remote file in place through HTTP range requests and keeps what arrives in memory and,
 * for files with an entity tag, on disk. Opening fetches the beginning, and possibly the end, to
 * learn size and tag; later reads are served from the tail, from small pieces or from whole
 * blocks. Requests share one libcurl multi handle and advance when drive runs. The callbacks fill
 * a Transfer, finish checks it and fills the caches, and drop frees it. A fault travels as text
 * through lastError_ and holds off new requests for a while; a changed file ends reading for good.
 */
#include "remote/http_source.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <unordered_set>

#include "remote/remote_address.h"
#include "util/file_io.h"

namespace lumbra {

namespace {

void initCurlOnce() {
  // libcurl's global setup has to come before its other calls; call_once keeps sources opened on
  // several threads from running it twice.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string lower(std::string s) {
  // tolower is undefined for negative values, hence the cast to unsigned char first.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

// "bytes a-b/total" (total may be '*'); false when it does not parse.
bool parseContentRange(const std::string& v, int64_t& a, int64_t& b, int64_t& total) {
  long long x = -1, y = -1, t = -1;
  char star = 0;
  if (std::sscanf(v.c_str(), "bytes %lld-%lld/%lld", &x, &y, &t) == 3) {
    a = x;
    b = y;
    total = t;
    return true;
  }
  if (std::sscanf(v.c_str(), "bytes */%lld", &t) == 1) {
    a = b = -1;
    total = t;
    return true;
  }
  if (std::sscanf(v.c_str(), "bytes %lld-%lld/%c", &x, &y, &star) == 3 && star == '*') {
    a = x;
    b = y;
    total = -1;
    return true;
  }
  return false;
}

// The result becomes part of the file names in the disk cache: after a change here, blocks stored
// earlier are no longer found.
uint64_t fnv1a(const std::string& s) {
  uint64_t h = 1469598103934665603ull;
  for (const unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace

// One request and all that has come in for it. libcurl holds this object's address as callback
// data, private pointer and error buffer, so the object must not move or go before drop has
// removed the handle. transfers_ holds it by unique_ptr, which keeps it in place when the vector
// grows.
struct HttpSource::Transfer {
  HttpSource* owner = nullptr;
  CURL* easy = nullptr;
  BlockRun run;
  int64_t start = 0;   // first byte asked for
  int64_t length = 0;  // bytes asked for (the size is not known yet for the first request)
  int64_t unit = 0;    // the bytes of one block of run: a whole block or a piece
  // Outlives the object: await and open compare the number when the transfer itself may be freed
  // already.
  int64_t id = 0;
  bool ahead = false;
  // Set when a read waits for this request. Progress counts only such requests, and stopping a
  // read in fetch drops them and leaves the read-ahead running.
  bool needed = false;
  bool probe = false;
  bool tail = false;     // the request for the file's last bytes (its start is known from the answer)
  bool checked = false;  // the response's status and headers were found right
  std::vector<uint8_t> body;
  long status = 0;
  int64_t rangeStart = -1, rangeEnd = -1, rangeTotal = -1;
  int64_t contentLength = -1;
  bool hasEtag = false;
  std::string etag;
  std::string fault;
  bool changed = false;  // the fault is a changed file
  curl_slist* headers = nullptr;
  std::chrono::steady_clock::time_point lastActivity = std::chrono::steady_clock::now();
  char errorText[CURL_ERROR_SIZE] = {};

  // Whether the response may be taken; sets fault when not.
  bool check();
  // The body bytes expected.
  int64_t expected() const {
    // size_ is not known before the first request has finished, so that request uses the total
    // from its own answer. If 65,536 bytes are asked for and the file has 1,000, then 1,000 are
    // expected.
    const int64_t total = probe ? rangeTotal : owner->size_;
    if (tail) return rangeEnd - rangeStart + 1;
    if (probe && status == 200) return contentLength;
    return std::min(length, total - start);
  }
};

// Runs from onBody with each part and once more from finish, because an answer without a body
// never reaches onBody. checked makes the repeats cheap, and a fault once set is final.
bool HttpSource::Transfer::check() {
  if (checked) return true;
  if (!fault.empty()) return false;
  if (tail) {
    // Only a part that ends the file is taken; anything else (no ranges, no suffix ranges, an
    // empty file) is left to the reads that need those bytes. Never shown.
    if (status != 206 || rangeStart < 0 || rangeTotal <= 0 || rangeEnd != rangeTotal - 1 ||
        rangeEnd < rangeStart) {
      fault = "no usable end of the file";
      return false;
    }
    checked = true;
    return true;
  }
  const std::string& at = owner->display_;
  if (status == 200 && probe && contentLength >= 0 &&
      contentLength <= std::max(length, owner->options_.blockSize)) {
    // A file smaller than the first block may come whole.
    rangeStart = 0;
    // From here on a whole file is treated like a range that starts at 0 and covers everything.
    rangeTotal = contentLength;
  } else if (status == 200) {
    fault =
        "The server does not send parts of files (byte ranges), so the file cannot be read in place: " + at;
    return false;
  } else if (status == 416 && !probe) {
    // The request began inside the size known from opening, so a 416 is taken to mean that the
    // file has changed.
    changed = true;
  } else if (status == 416 && rangeTotal == 0) {
    rangeStart = 0;
  } else if (status != 206) {
    if (status == 401)
      fault = "The server asks for a user name and password (HTTP 401): " + at;
    else if (status == 403)
      fault = "The server refuses access to the file (HTTP 403): " + at;
    else if (status == 404 || status == 410)
      fault = "The file is not on the server (HTTP " + std::to_string(status) + "): " + at;
    else if (status >= 300 && status < 400)
      fault = "The server sends the file elsewhere without saying where (HTTP " + std::to_string(status) +
              "): " + at;
    else if (status >= 500)
      fault = "The server failed (HTTP " + std::to_string(status) + "): " + at;
    else
      fault = "The server answered HTTP " + std::to_string(status) + ": " + at;
    return false;
  }
  if (!changed && status == 206) {
    if (rangeTotal < 0 && probe) {
      fault = "The server does not tell the size of the file: " + at;
      return false;
    }
    if (rangeStart != start) {
      fault = "The server sent another part of the file than asked: " + at;
      return false;
    }
  }
  // Later answers are compared with the first one. A missing total is accepted, since the size is
  // known, but when the first answer had a tag, one without a tag counts as a change.
  if (!probe && !changed) {
    if (rangeTotal >= 0 && rangeTotal != owner->size_) changed = true;
    if (!owner->etag_.empty() && etag != owner->etag_) changed = true;
  }
  if (changed) {
    fault = "The file has changed on the server since it was opened; open it again: " + at;
    return false;
  }
  checked = true;
  return true;
}

namespace {

// libcurl passes one header line at a time, without a terminating null. Returning anything but the
// full count would abort the transfer.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<HttpSource::Transfer*>(user);
  const size_t n = size * count;
  t->lastActivity = std::chrono::steady_clock::now();
  const std::string line(data, n);
  if (line.rfind("HTTP/", 0) == 0) {
    // A new response (after a redirect or an interim answer): forget the previous one's fields.
    t->status = 0;
    const size_t sp = line.find(' ');
    // In "HTTP/1.1 206 Partial Content" the number after the first blank is read, and strtol stops
    // at the next one.
    if (sp != std::string::npos) t->status = std::strtol(line.c_str() + sp + 1, nullptr, 10);
    t->rangeStart = t->rangeEnd = t->rangeTotal = -1;
    t->contentLength = -1;
    t->hasEtag = false;
    t->etag.clear();
    return n;
  }
  const size_t colon = line.find(':');
  if (colon == std::string::npos) return n;
  // Header names may come in either case, so they are compared in lower case.
  const std::string name = lower(trim(line.substr(0, colon)));
  const std::string value = trim(line.substr(colon + 1));
  if (name == "content-range") {
    parseContentRange(value, t->rangeStart, t->rangeEnd, t->rangeTotal);
  } else if (name == "content-length") {
    t->contentLength = std::strtoll(value.c_str(), nullptr, 10);
  } else if (name == "etag") {
    t->hasEtag = true;
    t->etag = value;
  }
  return n;
}

// Judges the answer before its first bytes are stored, so that a refused or oversized one is
// stopped early and not received in full. A return of 0 makes libcurl end the transfer with a
// write error; finish then keeps the fault set here.
size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<HttpSource::Transfer*>(user);
  const size_t n = size * count;
  t->lastActivity = std::chrono::steady_clock::now();
  // The body of a redirect that is followed (or that ends a loop of them) is no part of the file.
  if (t->status >= 300 && t->status < 400) return n;
  if (!t->check()) return 0;  // stops the transfer
  const int64_t want = t->expected();
  if (static_cast<int64_t>(t->body.size() + n) > want) {
    t->fault = "The server sent more bytes than asked: " + t->owner->displayAddress();
    return 0;
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(data);
  t->body.insert(t->body.end(), bytes, bytes + n);
  return n;
}

std::string curlFault(CURLcode code, const std::string& at, const char* detail) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST: return "Cannot find the server: " + at;
    case CURLE_COULDNT_CONNECT: return "Cannot connect to the server: " + at;
    case CURLE_OPERATION_TIMEDOUT: return "The server did not answer in time: " + at;
    case CURLE_TOO_MANY_REDIRECTS: return "The server redirects the request round in a loop: " + at;
    case CURLE_PARTIAL_FILE: return "The server sent fewer bytes than asked: " + at;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING: return "The connection to the server was broken off: " + at;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CACERT_BADFILE: return "The server's certificate cannot be trusted: " + at;
    case CURLE_UNSUPPORTED_PROTOCOL: return "Only http:// and https:// addresses can be read: " + at;
    default: break;
  }
  // The detail is what libcurl wrote for this request; the general text for the code stands in
  // when there is none.
  std::string why = detail != nullptr && detail[0] != '\0' ? detail : curl_easy_strerror(code);
  return "Cannot read from the server (" + why + "): " + at;
}

}  // namespace

std::string defaultHttpCacheFolder() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  // Only an absolute XDG_CACHE_HOME counts. With neither variable usable the result is empty, and
  // a source given an empty folder keeps nothing on disk.
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/lumbra/http";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.cache/lumbra/http";
  return {};
}

HttpSource::HttpSource(const std::string& address, const HttpOptions& options)
    : address_(address),
      display_(addressWithoutCredentials(address)),
      options_(options),
      cache_(1),
      pieces_(1) {
  // Offsets are divided by the block size throughout, so it must never be 0 or negative.
  options_.blockSize = std::clamp<int64_t>(options_.blockSize, 4096, int64_t{64} << 20);
  options_.maxInFlight = std::max(1, options_.maxInFlight);
  options_.maxRunBlocks = std::max(1, options_.maxRunBlocks);
  // Pieces take at most a sixteenth of the cache, so that a small cache keeps its blocks.
  constexpr int64_t kPiecesHeld = 16;
  const int64_t p = options_.pieceSize;
  // A block must be a whole number of pieces, so that each piece lies inside one block and k * p /
  // b names that block. With pieces of 64 KiB, the last condition asks for a cache of at least 16
  // * 16 * 64 KiB = 16 MiB.
  if (p >= 1024 && p < options_.blockSize && options_.blockSize % p == 0 &&
      kPiecesHeld * kPiecesHeld * p <= options_.cacheBytes) {
    pieceSize_ = p;
    pieces_ = BlockCache(static_cast<size_t>(kPiecesHeld));
  }
  // The tail is only fetched when pieces are in use, and it is never longer than one piece.
  if (pieceSize_ == 0) options_.tailBytes = 0;
  options_.tailBytes = std::clamp<int64_t>(options_.tailBytes, 0, pieceSize_);
  // The blocks get what the pieces and the tail leave. A cache of 64 MiB with blocks of 1 MiB and
  // pieces and tail of 64 KiB has room for 62 blocks. The minimum of 4 applies even to a smaller
  // cache and keeps the quarter and half budgets used below above zero.
  budgetBlocks_ = std::max<int64_t>(
      4, (options_.cacheBytes - (pieceSize_ > 0 ? kPiecesHeld * pieceSize_ : 0) - options_.tailBytes) /
             options_.blockSize);
  cache_ = BlockCache(static_cast<size_t>(budgetBlocks_));
  initCurlOnce();
  multi_ = curl_multi_init();
  curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, static_cast<long>(options_.maxInFlight));
}

// The easy handles have to leave the multi handle before it is cleaned up.
HttpSource::~HttpSource() {
  while (!transfers_.empty()) drop(transfers_.back().get());
  curl_multi_cleanup(multi_);
}

std::unique_ptr<HttpSource> HttpSource::open(const std::string& address, const HttpOptions& options,
                                             std::string& error, const HttpWait& wait) {
  error.clear();
  if (!isRemoteAddress(address)) {
    error = "Only http:// and https:// addresses can be read: " + addressWithoutCredentials(address);
    return nullptr;
  }
  std::unique_ptr<HttpSource> s(new HttpSource(address, options));
  s->wait_ = wait;
  // A piece is enough for the size, the tag and the file's first headers.
  Transfer* t = s->start({0, 1}, false, s->pieceSize_ > 0 ? s->pieceSize_ : s->options_.blockSize);
  if (t == nullptr) {
    error = "Cannot read from the server: " + s->display_;
    return nullptr;
  }
  // Setting these after the start is early enough: nothing is transferred before drive runs.
  t->probe = true;
  t->needed = true;
  // Sent at the same time, so that reading the last record costs no second round trip.
  Transfer* tail = s->options_.tailBytes > 0 ? s->startTail() : nullptr;
  // Waiting for the first request also drives this one and may finish and free it. The id is
  // therefore noted now and looked up before the pointer is used again.
  const int64_t tailId = tail != nullptr ? tail->id : -1;
  auto running = [&s](int64_t id) {
    return std::any_of(s->transfers_.begin(), s->transfers_.end(),
                       [id](const std::unique_ptr<Transfer>& p) { return p->id == id; });
  };
  // With pieces the first request is awaited directly; without them it is block 0 in flight, and
  // fetch finds it there. A tail the server refused is no failure, as takeTail reports none.
  if ((s->pieceSize_ > 0 ? !s->await(t) : !s->fetch(0, 0, 0)) || (running(tailId) && !s->await(tail))) {
    error = s->lastError_.rfind("Reading was stopped", 0) == 0 ? "Opening was stopped: " + s->display_
                                                               : s->lastError_;
    return nullptr;
  }
  if (s->tailStart_ >= 0 && (s->tailTotal_ != s->size_ || s->tailEtag_ != s->etag_)) {
    // The two answers describe different files: it changed between them.
    error = "The file changed on the server while it was being opened; open it again: " + s->display_;
    return nullptr;
  }
  s->lastError_.clear();
  if (!s->etag_.empty() && !s->options_.diskCacheFolder.empty() && s->options_.diskCacheBytes > 0) {
    // Only a file the server names with an entity tag can be recognised again on the disk.
    std::error_code ec;
    std::filesystem::create_directories(s->options_.diskCacheFolder, ec);
    char key[17];
    // Size and tag go into the key, so a file that has changed gets other names and its old blocks
    // are never mistaken for new ones. The buffer holds 16 hexadecimal digits and the null.
    std::snprintf(key, sizeof key, "%016llx",
                  static_cast<unsigned long long>(
                      fnv1a(s->display_ + "\n" + std::to_string(s->size_) + "\n" + s->etag_)));
    if (!ec) {
      s->diskPrefix_ = s->options_.diskCacheFolder + "/" + key + "-";
      s->diskHeld_ = s->trimDiskCache();
    }
    // Block 0 may have arrived while diskPrefix_ was still empty, when finish could not store it.
    if (!s->diskPrefix_.empty() && s->cache_.contains(0)) s->diskStore(0, *s->cache_.find(0));
  }
  s->noteHeld();
  return s;
}

HttpSource::Transfer* HttpSource::start(const BlockRun& run, bool ahead, int64_t unit) {
  auto t = std::make_unique<Transfer>();
  t->owner = this;
  t->run = run;
  t->ahead = ahead;
  t->unit = unit > 0 ? unit : options_.blockSize;
  t->id = ++transferIds_;
  t->start = run.first * t->unit;
  t->length = run.count * t->unit;
  // The last run is cut at the end of the file: with 2,500,000 bytes and blocks of 1,000,000,
  // block 2 asks for 500,000 bytes, as "2000000-2499999", since both ends of a range are included.
  if (size_ >= 0) t->length = std::min(t->length, size_ - t->start);
  if (t->length <= 0) return nullptr;
  const std::string range = std::to_string(t->start) + "-" + std::to_string(t->start + t->length - 1);
  return launch(std::move(t), range);
}

HttpSource::Transfer* HttpSource::startTail() {
  auto t = std::make_unique<Transfer>();
  t->owner = this;
  t->tail = true;
  // Smaller than a block, so that this request is never counted among the blocks in flight.
  t->unit = options_.tailBytes;
  t->id = ++transferIds_;
  t->start = -1;
  t->length = options_.tailBytes;
  // A range without a first number asks for that many bytes from the end, which works before the
  // size is known.
  return launch(std::move(t), "-" + std::to_string(options_.tailBytes));
}

HttpSource::Transfer* HttpSource::launch(std::unique_ptr<Transfer> t, const std::string& range) {
  t->easy = curl_easy_init();
  if (t->easy == nullptr) return nullptr;
  CURL* e = t->easy;
  curl_easy_setopt(e, CURLOPT_URL, address_.c_str());
  curl_easy_setopt(e, CURLOPT_RANGE, range.c_str());
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, options_.maxRedirects);
  // Both settings are needed: one limits the address itself, the other where a redirect may lead.
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, options_.connectTimeoutMs);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
  // The source gives up a request without a byte for the stall time itself (giveUpStalled); this is
  // libcurl's slower backstop, which averages over a few seconds.
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, std::max(1L, (options_.stallTimeoutMs + 999) / 1000) + 5);
  // Keeps libcurl from using signals for its timeouts, which does not go well with several
  // threads.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_USERAGENT, "lumbra");
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &onHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &onBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorText);
  // collect gets the Transfer back through this pointer.
  curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
  // Reserved in full, so that the parts arriving in onBody are appended without moving the body.
  t->body.reserve(static_cast<size_t>(t->length));
  if (curl_multi_add_handle(multi_, e) != CURLM_OK) {
    curl_easy_cleanup(e);
    return nullptr;
  }
  ++stats_.requests;
  transfers_.push_back(std::move(t));
  noteHeld();
  return transfers_.back().get();
}

// The handle goes first, since it still refers to the Transfer's buffers. The Transfer is freed at
// the end, so t must not be used after this call.
void HttpSource::drop(Transfer* t) {
  curl_multi_remove_handle(multi_, t->easy);
  curl_easy_cleanup(t->easy);
  curl_slist_free_all(t->headers);
  const auto it = std::find_if(transfers_.begin(), transfers_.end(),
                               [t](const std::unique_ptr<Transfer>& p) { return p.get() == t; });
  if (it != transfers_.end()) transfers_.erase(it);
}

int64_t HttpSource::blocksInFlight() const {
  int64_t n = 0;
  // Pieces and the tail have a smaller unit and are numbered differently, so they must not count
  // as blocks.
  for (const auto& t : transfers_)
    if (t->unit == options_.blockSize) n += t->run.count;
  return n;
}

bool HttpSource::inFlight(int64_t block) const {
  for (const auto& t : transfers_)
    if (t->unit == options_.blockSize && block >= t->run.first && block < t->run.first + t->run.count)
      return true;
  return false;
}

void HttpSource::noteHeld() {
  int64_t held = cache_.heldBytes() + pieces_.heldBytes() + static_cast<int64_t>(tail_.capacity());
  // Capacity is counted, not size, because a body's memory is reserved before its first byte
  // arrives.
  for (const auto& t : transfers_) held += static_cast<int64_t>(t->body.capacity());
  stats_.peakHeldBytes = std::max(stats_.peakHeldBytes, held);
}

void HttpSource::takeTail(Transfer* t, int code) {
  stats_.bytesReceived += static_cast<int64_t>(t->body.size());
  // A failure is passed over without a word: without a tail, reads near the end ask for those
  // bytes like any others.
  if (code != CURLE_OK || !t->check() || static_cast<int64_t>(t->body.size()) != t->expected()) return;
  tailStart_ = t->rangeStart;
  tailTotal_ = t->rangeTotal;
  tailEtag_ = t->etag;
  tail_ = std::move(t->body);
}

// Turns a request that has ended into cached blocks or pieces, or into a recorded fault. It leaves
// the Transfer in the list; the callers drop it right after.
void HttpSource::finish(Transfer* t, int code) {
  if (t->tail) {
    takeTail(t, code);
    return;
  }
  // A fault of the response found while it came in stopped it (a write error for libcurl).
  if (t->fault.empty() && code != CURLE_OK)
    t->fault =
        curlFault(static_cast<CURLcode>(code), display_, scrubCredentials(t->errorText, address_).c_str());
  // An answer without a body has not been checked yet.
  if (t->fault.empty()) t->check();
  if (t->fault.empty() && static_cast<int64_t>(t->body.size()) != t->expected())
    t->fault = "The server sent fewer bytes than asked: " + display_;
  stats_.bytesReceived += static_cast<int64_t>(t->body.size());
  // The first good answer fixes the size and the tag that later answers are compared with.
  if (t->fault.empty() && t->probe) {
    size_ = t->rangeTotal;
    etag_ = t->etag;
  }
  if (!t->fault.empty()) {
    // What is held belongs to the old contents and must not be mixed with the new.
    if (t->changed) {
      changed_ = true;
      cache_.clear();
      pieces_.clear();
    }
    lastTransferFault_ = t->fault;
    lastFaultId_ = t->id;
    return;
  }
  // A file that came whole is at most one block: held as block 0.
  const bool blocks = t->unit == options_.blockSize || (t->probe && t->status == 200);
  if (!blocks) {
    // A body of 150,000 bytes in pieces of 65,536 becomes two full pieces and one of 18,928 bytes.
    for (int64_t i = 0; i * t->unit < static_cast<int64_t>(t->body.size()); ++i) {
      const int64_t from = i * t->unit;
      const int64_t to = std::min<int64_t>(from + t->unit, static_cast<int64_t>(t->body.size()));
      pieces_.insert(t->run.first + i, std::vector<uint8_t>(t->body.begin() + from, t->body.begin() + to));
    }
    return;
  }
  const int64_t b = options_.blockSize;
  for (int64_t i = 0; i < t->run.count; ++i) {
    const int64_t from = i * b;
    // An empty file leaves no block at all.
    if (from >= static_cast<int64_t>(t->body.size())) break;
    const int64_t to = std::min<int64_t>(from + b, static_cast<int64_t>(t->body.size()));
    // A request of one block hands its body over; a longer one is cut into blocks.
    std::vector<uint8_t> bytes = t->run.count == 1
                                     ? std::move(t->body)
                                     : std::vector<uint8_t>(t->body.begin() + from, t->body.begin() + to);
    // The disk copy comes first, because the insertion below moves the bytes away.
    if (!diskPrefix_.empty()) diskStore(t->run.first + i, bytes);
    cache_.insert(t->run.first + i, std::move(bytes));
  }
}

void HttpSource::drive() {
  const auto now = std::chrono::steady_clock::now();
  // While nobody drove the requests (the caller worked or waited for the user), the server could
  // not be heard: that time is no stall of the server's.
  const auto gap = now - lastDrive_;
  // The loops poll for at most 100 ms, so a longer gap usually means that the caller was busy
  // elsewhere. After a pause of 5 s each request's last activity moves on by 5 s, but never past
  // now.
  if (gap > std::chrono::milliseconds(200))
    for (const auto& t : transfers_) t->lastActivity = std::min(now, t->lastActivity + gap);
  int running = 0;
  curl_multi_perform(multi_, &running);
  lastDrive_ = std::chrono::steady_clock::now();
}

// Both waiting loops call this after collect, so that a request which has just completed is not
// taken for a stalled one.
void HttpSource::giveUpStalled() {
  const auto now = std::chrono::steady_clock::now();
  const auto limit = std::chrono::milliseconds(std::max(1L, options_.stallTimeoutMs));
  // Goes backward because drop erases the element from the vector.
  for (size_t i = transfers_.size(); i-- > 0;) {
    Transfer* t = transfers_[i].get();
    if (now - t->lastActivity < limit) continue;
    finish(t, CURLE_OPERATION_TIMEDOUT);
    drop(t);
  }
}

void HttpSource::collect() {
  CURLMsg* msg = nullptr;
  int left = 0;
  while ((msg = curl_multi_info_read(multi_, &left)) != nullptr) {
    if (msg->msg != CURLMSG_DONE) continue;
    Transfer* t = nullptr;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
    if (t == nullptr) continue;
    // The message is no longer valid once its handle is removed, so the result is used before
    // drop.
    finish(t, msg->data.result);
    drop(t);
  }
}

void HttpSource::readAhead(int64_t first, int64_t last, int direction) {
  if (direction == 0 || size_ <= 0) return;
  // Rounded up: 2,500,000 bytes in blocks of 1,000,000 are 3 blocks.
  const int64_t blocks = (size_ + options_.blockSize - 1) / options_.blockSize;
  const int64_t count = std::min<int64_t>(options_.readAheadBlocks, budgetBlocks_ / 4);
  if (count <= 0) return;
  // The i-th block ahead in the direction of reading.
  auto ahead = [&](int64_t i) { return direction > 0 ? last + i : first - i; };
  auto ready = [&](int64_t b) { return b < 0 || b >= blocks || cache_.contains(b) || inFlight(b); };
  // While half the window ahead is held or on its way nothing is asked for; then a whole window
  // beyond it, so that requests stay long instead of one block each.
  int64_t held = 0;
  while (held < count && ready(ahead(held + 1))) ++held;
  // With a window of 8 and 3 blocks ready, 3 is below 4, so the 4th to the 11th block ahead are
  // looked at; with 4 ready nothing is asked for.
  if (held >= std::max<int64_t>(1, count / 2)) return;
  std::vector<int64_t> wanted;
  for (int64_t i = held + 1; i <= held + count; ++i) {
    const int64_t b = ahead(i);
    if (ready(b)) continue;
    if (!diskPrefix_.empty() && diskLoad(b)) continue;
    wanted.push_back(b);
  }
  // Backward reading gathers the blocks in falling order, while mergeBlockRuns needs them rising.
  std::sort(wanted.begin(), wanted.end());
  for (const BlockRun& run : mergeBlockRuns(wanted, options_.maxRunBlocks)) {
    if (static_cast<int>(transfers_.size()) >= options_.maxInFlight) break;
    // Reading ahead is optional, so it simply ends at a limit. Half the budget at most may be in
    // flight through it, which leaves room for blocks already held.
    if (blocksInFlight() + run.count > budgetBlocks_ / 2) break;
    // Room is made before the request goes out, so that blocks held and blocks on their way stay
    // within the budget together.
    cache_.shrinkTo(static_cast<size_t>(std::max<int64_t>(0, budgetBlocks_ - blocksInFlight() - run.count)));
    start(run, true);
  }
  // The requests go out now, while the caller works on, not at its next read.
  drive();
}

// Brings the blocks first to last into the memory cache, or returns false with lastError_ set.
// Each round looks in memory and on disk, starts requests for the rest, drives them and begins
// again, until nothing is missing. A start beyond the end of the file also counts as done.
bool HttpSource::fetch(int64_t first, int64_t last, int direction) {
  if (!coolingFault_.empty()) {
    // While a recent fault cools down, blocks already held are still served; only new requests are
    // held back.
    bool held = true;
    for (int64_t b = first; b <= last && held; ++b) held = cache_.contains(b);
    if (held) return true;
    if (std::chrono::steady_clock::now() < coolingUntil_) {
      lastError_ = coolingFault_;
      return false;
    }
    coolingFault_.clear();
  }
  std::unordered_set<int64_t> tried;
  const auto began = std::chrono::steady_clock::now();
  bool askedAhead = false;
  for (;;) {
    if (changed_) {
      lastError_ = "The file has changed on the server since it was opened; open it again: " + display_;
      return false;
    }
    std::vector<int64_t> missing;
    for (int64_t b = first; b <= last; ++b) {
      // find also marks the block as just used, so that shrinkTo gives up others before it.
      if (cache_.find(b) != nullptr) continue;
      if (!diskPrefix_.empty() && diskLoad(b)) continue;
      missing.push_back(b);
    }
    if (missing.empty() || (size_ >= 0 && first * options_.blockSize >= size_)) {
      if (!askedAhead) readAhead(first, last, direction);
      return true;
    }
    std::vector<int64_t> toStart;
    for (const int64_t b : missing) {
      bool flying = false;
      for (const auto& t : transfers_) {
        if (t->unit == options_.blockSize && b >= t->run.first && b < t->run.first + t->run.count) {
          // A request sent as read-ahead becomes one that this read waits for.
          t->needed = true;
          flying = true;
        }
      }
      if (flying) {
        tried.insert(b);
        continue;
      }
      // The block was asked for during this call, is still missing and has no request any more, so
      // its request is taken as failed. Without this test a failing block would be asked for
      // without end.
      if (tried.count(b) != 0) {
        lastError_ =
            lastTransferFault_.empty() ? "Cannot read from the server: " + display_ : lastTransferFault_;
        return false;
      }
      toStart.push_back(b);
    }
    for (const BlockRun& run : mergeBlockRuns(toStart, options_.maxRunBlocks)) {
      // Runs that find no free place wait for a later round. Their blocks are not yet in tried, so
      // they are not taken for failed ones.
      if (static_cast<int>(transfers_.size()) >= options_.maxInFlight) break;
      cache_.shrinkTo(
          static_cast<size_t>(std::max<int64_t>(0, budgetBlocks_ - blocksInFlight() - run.count)));
      Transfer* t = start(run, false);
      if (t == nullptr) {
        lastError_ = "Cannot read from the server: " + display_;
        return false;
      }
      t->needed = true;
      for (int64_t b = run.first; b < run.first + run.count; ++b) tried.insert(b);
    }
    // Comes after the needed requests, which thus get the free places first, and happens once per
    // call.
    if (!askedAhead) {
      readAhead(first, last, direction);
      askedAhead = true;
    }
    drive();
    collect();
    giveUpStalled();
    bool waiting = false;
    for (int64_t b = first; b <= last && !waiting; ++b) waiting = !cache_.contains(b) && inFlight(b);
    // Nothing of this read is on its way, so the next round takes the result, reports the fault or
    // starts the remaining runs.
    if (!waiting) continue;
    curl_multi_poll(multi_, nullptr, 0, 100, nullptr);
    // The callback is left out for the first 150 ms, so short reads do not report progress.
    if (wait_ && std::chrono::steady_clock::now() - began > std::chrono::milliseconds(150)) {
      int64_t received = 0, wanted = 0;
      for (const auto& t : transfers_) {
        if (!t->needed) continue;
        received += static_cast<int64_t>(t->body.size());
        wanted += t->length;
      }
      if (!wait_(received, wanted)) {
        for (size_t i = transfers_.size(); i-- > 0;)
          if (transfers_[i]->needed) drop(transfers_[i].get());
        lastError_ = "Reading was stopped: " + display_;
        return false;
      }
    }
  }
}

// Adds the handling of faults to readBlocks. The first fault starts the cooling time; the listener
// hears of each failing read, and gets one empty text when bytes come again. Bytes copied before a
// fault are still returned.
int64_t HttpSource::readAt(void* dst, size_t n, int64_t offset) {
  const int64_t got = readBlocks(dst, n, offset);
  if (!lastError_.empty()) {
    // A fault repeated during the cooling time does not extend it, and a changed file needs none,
    // since it is refused outright.
    if (coolingFault_.empty() && !changed_) {
      coolingFault_ = lastError_;
      coolingUntil_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.retryAfterMs);
    }
    faulted_ = true;
    if (faultListener_) faultListener_(lastError_);
  } else if (faulted_ && got > 0) {
    faulted_ = false;
    if (faultListener_) faultListener_(std::string());  // the server answers again
  }
  return got;
}

int64_t HttpSource::readBlocks(void* dst, size_t n, int64_t offset) {
  lastError_.clear();
  if (offset < 0 || n == 0 || size_ < 0) return 0;
  if (changed_) {
    lastError_ = "The file has changed on the server since it was opened; open it again: " + display_;
    return 0;
  }
  if (offset >= size_) return 0;
  const int64_t end = std::min<int64_t>(size_, offset + static_cast<int64_t>(std::min<size_t>(n, INT64_MAX)));
  // Reading goes on in a direction when this read starts within a block after the last one's end
  // (or ends within a block before the last one's start); a jump reads no more than it needs.
  const int64_t near = options_.blockSize;
  int direction = 0;
  if (lastEnd_ >= 0 && offset >= lastStart_ && end > lastEnd_ && offset <= lastEnd_ + near) direction = 1;
  if (lastEnd_ >= 0 && end <= lastEnd_ && offset < lastStart_ && end >= lastStart_ - near) direction = -1;
  // Blocks ahead are asked for once two reads in a row, a block's worth, went one way: the few
  // reads of opening a file fetch nothing more.
  const bool onward = direction != 0 && direction == streakDirection_;
  // With blocks of 65,536 bytes and reads of 40,000 after a jump, the jump itself counts nothing,
  // the next read 40,000 bytes in one read, and the one after it 80,000 in two, so reading ahead
  // begins there. A change of direction starts the count again.
  streakBytes_ = onward ? streakBytes_ + (end - offset) : direction != 0 ? end - offset : 0;
  streakReads_ = onward ? streakReads_ + 1 : direction != 0 ? 1 : 0;
  streakDirection_ = direction;
  if (streakBytes_ < options_.blockSize || streakReads_ < 2) direction = 0;
  lastStart_ = offset;
  lastEnd_ = end;
  // Used only when the whole read lies in the tail; one that begins before it goes the usual way.
  if (tailStart_ >= 0 && offset >= tailStart_ && end <= tailStart_ + static_cast<int64_t>(tail_.size())) {
    std::memcpy(dst, tail_.data() + (offset - tailStart_), static_cast<size_t>(end - offset));
    return end - offset;
  }
  // Opening a file and jumping about read a few small pieces, not whole blocks.
  if (pieceSize_ > 0 && streakReads_ < 2 && end - offset <= 2 * pieceSize_) {
    const int64_t got = readPieces(static_cast<uint8_t*>(dst), offset, end);
    noteHeld();
    return got;
  }
  const int64_t b = options_.blockSize;
  // A long read is served in portions of a quarter of the budget, so that the blocks of one
  // portion fit into the cache together. A budget of 62 blocks gives portions of 15.
  const int64_t pieceBlocks = std::max<int64_t>(1, budgetBlocks_ / 4);
  auto* out = static_cast<uint8_t*>(dst);
  int64_t at = offset;
  while (at < end) {
    const int64_t first = at / b;
    // end is exclusive: bytes 1,500,000 up to 3,200,000 in blocks of 1,000,000 need blocks 1 to 3.
    const int64_t last = std::min((end - 1) / b, first + pieceBlocks - 1);
    // Backward reading asks for what lies before; forward (or the first read) what follows.
    if (!fetch(first, last, direction)) break;
    bool complete = true;
    for (int64_t k = first; k <= last && at < end; ++k) {
      const std::vector<uint8_t>* block = cache_.find(k);
      if (block == nullptr) {
        complete = false;  // given up meanwhile: asked for again
        break;
      }
      const int64_t from = at - k * b;
      const int64_t take = std::min<int64_t>(static_cast<int64_t>(block->size()) - from, end - at);
      // A block that ends before the wanted position would keep the loop from advancing, so the
      // read ends with what it has.
      if (take <= 0) {
        lastError_ = "The server sent fewer bytes than asked: " + display_;
        return at - offset;
      }
      std::memcpy(out + (at - offset), block->data() + from, static_cast<size_t>(take));
      at += take;
    }
    (void)complete;
  }
  noteHeld();
  return at - offset;
}

// Does for pieces what fetch does for blocks. Once the time is over the fault is forgotten and the
// next request goes out.
bool HttpSource::cooling() {
  if (coolingFault_.empty()) return false;
  if (std::chrono::steady_clock::now() < coolingUntil_) {
    lastError_ = coolingFault_;
    return true;
  }
  coolingFault_.clear();
  return false;
}

// Drives all requests until this one has left transfers_, which is how its end is seen: collect
// and giveUpStalled drop what they finish. t may be freed by then, so running only compares its
// address.
bool HttpSource::await(Transfer* t) {
  const int64_t id = t->id;
  const auto began = std::chrono::steady_clock::now();
  auto running = [&] {
    return std::any_of(transfers_.begin(), transfers_.end(),
                       [t](const std::unique_ptr<Transfer>& p) { return p.get() == t; });
  };
  for (;;) {
    drive();
    collect();
    giveUpStalled();
    if (!running()) break;
    curl_multi_poll(multi_, nullptr, 0, 100, nullptr);
    if (wait_ && std::chrono::steady_clock::now() - began > std::chrono::milliseconds(150) &&
        !wait_(static_cast<int64_t>(t->body.size()), t->length)) {
      drop(t);
      lastError_ = "Reading was stopped: " + display_;
      return false;
    }
  }
  // finish records the id with the fault, so that another request failing in the meantime is not
  // taken for this one.
  if (lastFaultId_ == id) {
    lastError_ = lastTransferFault_;
    return false;
  }
  return true;
}

int64_t HttpSource::readPieces(uint8_t* out, int64_t offset, int64_t end) {
  const int64_t p = pieceSize_, b = options_.blockSize;
  const int64_t first = offset / p, last = (end - 1) / p;
  // One range covers everything from the first to the last missing piece. With 4 and 6 missing and
  // 5 held, pieces 4 to 6 are asked for, and 5 is simply replaced.
  int64_t from = -1, to = -1;  // the missing pieces, asked for in one request
  for (int64_t k = first; k <= last; ++k) {
    // The piece may already be there as part of a whole block: with pieces of 65,536 bytes and
    // blocks of 1,048,576, piece 20 lies in block 1.
    if (cache_.contains(k * p / b) || pieces_.contains(k)) continue;
    if (!diskPrefix_.empty() && diskLoad(k * p / b)) continue;
    if (from < 0) from = k;
    to = k;
  }
  if (from >= 0) {
    if (cooling()) return 0;
    Transfer* t = start({from, to - from + 1}, false, p);
    if (t == nullptr) {
      lastError_ = "Cannot read from the server: " + display_;
      return 0;
    }
    t->needed = true;
    if (!await(t)) return 0;
  }
  int64_t at = offset;
  while (at < end) {
    const std::vector<uint8_t>* bytes = cache_.find(at / b);
    // base is the file offset at which the buffer in use begins, either a block or a piece, and it
    // is worked out anew at each step because a read may pass from one to the other.
    int64_t base = at / b * b;
    if (bytes == nullptr) {
      bytes = pieces_.find(at / p);
      base = at / p * p;
    }
    const int64_t take =
        bytes == nullptr ? 0 : std::min<int64_t>(static_cast<int64_t>(bytes->size()) - (at - base), end - at);
    if (take <= 0) {
      lastError_ = "The server sent fewer bytes than asked: " + display_;
      break;
    }
    std::memcpy(out + (at - offset), bytes->data() + (at - base), static_cast<size_t>(take));
    at += take;
  }
  return at - offset;
}

bool HttpSource::diskLoad(int64_t block) {
  const std::string path = diskPrefix_ + std::to_string(block);
  // The last block is shorter than the others.
  const int64_t want = std::min(options_.blockSize, size_ - block * options_.blockSize);
  const int fd = openRegularFile(path, O_RDONLY);
  if (fd < 0) return false;
  std::vector<uint8_t> bytes(static_cast<size_t>(std::max<int64_t>(want, 0)));
  int64_t got = 0;
  while (got < want) {
    // pread may return less than asked for, so it is repeated until all is there or the file ends.
    const ssize_t r = ::pread(fd, bytes.data() + got, static_cast<size_t>(want - got), got);
    if (r <= 0) break;
    got += r;
  }
  struct stat st {};
  // A stored file that is longer or shorter than the block is not used, and the block is then
  // fetched from the server.
  const bool whole = ::fstat(fd, &st) == 0 && st.st_size == want && got == want;
  if (whole) ::futimens(fd, nullptr);  // used now: given up last
  ::close(fd);
  if (!whole) return false;
  // Makes room for this one block beside those held and in flight.
  cache_.shrinkTo(static_cast<size_t>(std::max<int64_t>(0, budgetBlocks_ - blocksInFlight() - 1)));
  cache_.insert(block, std::move(bytes));
  ++stats_.diskHits;
  return true;
}

void HttpSource::diskStore(int64_t block, const std::vector<uint8_t>& bytes) {
  const std::string path = diskPrefix_ + std::to_string(block);
  struct stat st {};
  // The name holds the key of the file's size and tag, so a block stored under it already need not
  // be written again.
  if (::stat(path.c_str(), &st) == 0) return;
  // Written under another name and renamed when complete, so that an interrupted write does not
  // leave part of a block under the final name. A failure only means that the block is not kept on
  // disk.
  const std::string temporary = path + ".part";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const bool written = ioPwriteAll(fd, bytes.data(), bytes.size(), 0);
  ::close(fd);
  if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return;
  }
  diskHeld_ += static_cast<int64_t>(bytes.size());
  // diskHeld_ is a running sum; trimming counts the folder anew and corrects it.
  if (diskHeld_ > options_.diskCacheBytes) diskHeld_ = trimDiskCache();
}

int64_t HttpSource::trimDiskCache() {
  // The files used longest ago go first, until the folder holds no more than the limit.
  namespace fs = std::filesystem;
  std::error_code ec;
  struct Item {
    fs::file_time_type when;
    uintmax_t size;
    fs::path path;
  };
  std::vector<Item> items;
  uintmax_t total = 0;
  for (const auto& entry : fs::directory_iterator(options_.diskCacheFolder, ec)) {
    // Every regular file in the folder counts, including blocks of other remote files and leftover
    // temporary files.
    if (!entry.is_regular_file(ec)) continue;
    const uintmax_t size = entry.file_size(ec);
    items.push_back({entry.last_write_time(ec), size, entry.path()});
    total += size;
  }
  if (total <= static_cast<uintmax_t>(options_.diskCacheBytes)) return static_cast<int64_t>(total);
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.when < b.when; });
  for (const Item& item : items) {
    if (total <= static_cast<uintmax_t>(options_.diskCacheBytes)) break;
    // A file that cannot be removed stays in the total, and the next oldest is tried.
    if (fs::remove(item.path, ec)) total -= item.size;
  }
  return static_cast<int64_t>(total);
}

}  // namespace lumbra
