/*
 * Times opening and reading SEG-Y files over HTTP through the program's own file objects, next to
 * libcurl fetching byte ranges from the same server, and prints the ratios with their targets.
 * measureRemote writes a sparse file into dir, starts a lighttpd child with dir as its document
 * root, then measures opening, a header scan and the first screen in that order. The opening is
 * measured a second time through DelayRelay, which sits between client and server and adds
 * latency. The scan's two sides share state: ours stores its request and byte counts, and the curl
 * side builds its ranges from them.
 */
#include "bench_remote.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "bench_clock.h"
#include "bench_report.h"
#include "data/header_records.h"
#include "data/seis_file_opener.h"
#include "remote/http_source.h"
#include "support/loopback.h"

// POSIX leaves this declaration to the program; posix_spawn below gets it so that the server
// inherits the benchmark's environment.
extern char** environ;

namespace lumbra::bench {

namespace {

// An absolute path, because posix_spawn does not search PATH; measureRemote tests this same path
// before it starts a Server.
const char* kServer = "/usr/sbin/lighttpd";

// lighttpd serving folder on a free loopback port, stopped with the object.
class Server {
 public:
  // Returns only once the server accepts connections, so a caller can request a URL straight away.
  // The folder must be writable, since the configuration file is put there.
  explicit Server(const std::string& folder) {
    port_ = test::freeLoopbackPort();
    conf_ = folder + "/lighttpd-bench.conf";
    // The temporary stream is closed at the end of this statement, so the configuration is
    // complete on disk before the server is started.
    std::ofstream(conf_) << "server.document-root = \"" << folder << "\"\nserver.bind = \"127.0.0.1\"\n"
                         << "server.port = " << port_ << "\nserver.errorlog = \"/dev/null\"\n";
    // -D keeps lighttpd in the foreground, so pid_ stays the server's own process and the
    // destructor can signal and reap it.
    const char* argv[] = {kServer, "-D", "-f", conf_.c_str(), nullptr};
    if (posix_spawn(&pid_, kServer, nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
    // Tries for about 4 s: 200 attempts with 20 ms between them. A failed spawn has set pid_ to
    // -1, which skips the loop and goes straight to the throw.
    for (int i = 0; i < 200 && pid_ > 0; ++i) {
      const int c = test::connectToLoopback(port_);
      if (c >= 0) {
        ::close(c);
        return;
      }
      ::usleep(20000);
    }
    throw std::runtime_error("lighttpd did not start");
  }
  ~Server() {
    // The test matters beyond tidiness: kill with pid -1 would signal every process the user may
    // signal.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      // Waiting after the signal reaps the child, so no zombie is left and the server has ended
      // before its configuration file is removed.
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    ::unlink(conf_.c_str());
  }
  std::string url(const std::string& name) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + name;
  }
  int port() const { return port_; }

 private:
  int port_ = 0;
  pid_t pid_ = -1;
  std::string conf_;
};

// A relay on a free loopback port in front of another that hands every chunk on delayMs after it
// came, in both directions: a network whose round trip is 2 x delayMs longer than the loopback's.
class DelayRelay {
 public:
  // Listens on a port the system picks and starts accepting. The thread is started last because
  // acceptLoop uses listen_ and target_ at once.
  DelayRelay(int targetPort, int delayMs) : target_(targetPort), delay_(delayMs) {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // The port stays 0 from the zero initialisation, which asks bind for any free one; getsockname
    // then writes the chosen port back into the same structure.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 64) != 0 ||
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      throw std::runtime_error("the delaying relay cannot listen");
    port_ = ntohs(a.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
  }
  // The order counts: stopping_ is set first so that woken threads see it, the shutdown wakes the
  // blocked accept, and the acceptor is joined before pumps_ is walked, because acceptLoop appends
  // to that vector. An idle pump notices stopping_ at its next poll timeout, so this can take
  // about 200 ms.
  ~DelayRelay() {
    stopping_ = true;
    ::shutdown(listen_, SHUT_RDWR);
    ::close(listen_);
    acceptor_.join();
    for (std::thread& t : pumps_) t.join();
  }
  std::string url(const std::string& name) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + name;
  }

 private:
  void acceptLoop() {
    for (;;) {
      const int client = ::accept(listen_, nullptr, nullptr);
      // A connection that arrives while the relay is stopping is closed here instead of getting
      // pumps.
      if (client < 0 || stopping_) {
        if (client >= 0) ::close(client);
        return;
      }
      const int server = test::connectToLoopback(target_);
      if (server < 0) {
        ::close(client);
        continue;
      }
      // The connection is set up at once (its handshake is the loopback's); its bytes are delayed.
      auto link = std::make_shared<Link>();
      link->a = client;
      link->b = server;
      // One pump for each direction. Each lambda holds its own shared_ptr, so the Link lives until
      // the later of the two has ended.
      pumps_.emplace_back([this, link] { pump(link, link->a, link->b); });
      pumps_.emplace_back([this, link] { pump(link, link->b, link->a); });
    }
  }
  // The two sockets of one relayed connection; open counts the pumps that may still use them.
  struct Link {
    int a = -1, b = -1;
    std::atomic<int> open{2};
  };
  // Reads from `from` and writes each chunk to `to` delay_ ms after it came.
  void pump(const std::shared_ptr<Link>& link, int from, int to) {
    using Clock = std::chrono::steady_clock;
    std::mutex m;
    std::condition_variable cv;
    std::deque<std::pair<Clock::time_point, std::vector<char>>> queue;
    bool done = false;
    // A separate writer lets the reader go on taking and stamping chunks while earlier ones wait
    // for their time. It uses this function's locals by reference, so it must be joined before
    // pump returns.
    std::thread writer([&] {
      for (;;) {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return done || !queue.empty(); });
        // The wait ends with an empty queue only when done is set, so chunks still queued at the
        // end of the input are sent before the writer leaves.
        if (queue.empty()) break;
        auto [when, bytes] = std::move(queue.front());
        queue.pop_front();
        lock.unlock();
        // Sleeps until the chunk's own due time, without the lock. With a delay of 2 ms, chunks
        // that came at 0 and 1 ms leave at 2 and 3 ms; sleeping 2 ms per chunk would send the
        // second at 4 ms and limit throughput as well as add latency.
        std::this_thread::sleep_until(when);
        for (size_t at = 0; at < bytes.size();) {
          const ssize_t w = ::send(to, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
          if (w <= 0) break;
          at += static_cast<size_t>(w);
        }
      }
      ::shutdown(to, SHUT_WR);
    });
    std::vector<char> buffer(1 << 16);
    for (;;) {
      pollfd p{from, POLLIN, 0};
      // The 200 ms timeout is there so that a quiet connection still looks at stopping_ now and
      // then; a blocking recv would hold up the destructor.
      if (::poll(&p, 1, 200) == 0) {
        if (stopping_) break;
        continue;
      }
      const ssize_t r = ::recv(from, buffer.data(), buffer.size(), 0);
      if (r <= 0) break;
      std::lock_guard<std::mutex> lock(m);
      queue.emplace_back(Clock::now() + std::chrono::milliseconds(delay_),
                         std::vector<char>(buffer.begin(), buffer.begin() + r));
      cv.notify_one();
    }
    {
      // done is changed under the mutex so that the writer cannot miss the notification between
      // testing its condition and going to sleep.
      std::lock_guard<std::mutex> lock(m);
      done = true;
      cv.notify_one();
    }
    writer.join();
    // Only the pump that brings the count to 0 closes the sockets. Closing them earlier would let
    // the system reuse a descriptor number that the other pump still reads or writes.
    if (--link->open == 0) {
      ::close(link->a);
      ::close(link->b);
    }
  }

  int target_;
  int delay_;
  int listen_ = -1;
  int port_ = 0;
  // Atomic because the destroying thread writes it while the acceptor and the pumps read it.
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  std::vector<std::thread> pumps_;
};

// libcurl write callback: user points to an int64_t that adds up the body bytes, which are then
// dropped. Returning less than size * count would make libcurl abort the transfer.
size_t discard(char*, size_t size, size_t count, void* user) {
  *static_cast<int64_t*>(user) += static_cast<int64_t>(size * count);
  return size * count;
}

// The peer: libcurl fetching ranges one after another on one connection (a new one per call).
int64_t curlRanges(const std::string& url, const std::vector<std::pair<int64_t, int64_t>>& ranges) {
  CURL* e = curl_easy_init();
  int64_t got = 0;
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &discard);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &got);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  for (const auto& [from, to] : ranges) {
    // The pairs are half-open but an HTTP range includes its last byte, hence the -1: {0, 3600}
    // becomes "0-3599". Each pair must hold at least one byte.
    const std::string r = std::to_string(from) + "-" + std::to_string(to - 1);
    curl_easy_setopt(e, CURLOPT_RANGE, r.c_str());
    if (curl_easy_perform(e) != CURLE_OK) throw std::runtime_error("curl failed on " + url);
  }
  curl_easy_cleanup(e);
  return got;
}

// Equal ranges from the start that together hold bytes.
std::vector<std::pair<int64_t, int64_t>> splitRanges(int64_t bytes, int64_t count) {
  std::vector<std::pair<int64_t, int64_t>> out;
  count = std::max<int64_t>(count, 1);
  // Multiplying before dividing spreads the remainder and leaves neither gap nor overlap: 10 bytes
  // in 3 ranges give 0-3, 3-6 and 6-10, each end being the next start.
  for (int64_t i = 0; i < count; ++i) out.push_back({bytes * i / count, bytes * (i + 1) / count});
  return out;
}

// Gives access to the request statistics. The cast also yields null for a file without a byte
// source, so both cases end in the exception.
HttpSource& sourceOf(SeisFile& f) {
  auto* s = dynamic_cast<HttpSource*>(f.byteSource());
  if (!s) throw std::runtime_error("the remote file has no HTTP source");
  return *s;
}

std::unique_ptr<SeisFile> openRemote(const std::string& url) {
  OpenedSeisFile o = openSeisFile(url, CatalogueUse::OfKind);
  if (!o.file || o.result < 0) throw std::runtime_error("cannot open " + url + ": " + o.message);
  return std::move(o.file);
}

std::string verdictText(bool met) { return met ? "MET" : "MISSED"; }

}  // namespace

void measureRemote(const std::string& dir, const std::string& sectionPath, const SectionGeometry& g,
                   int reps) {
  std::printf("\n[R] Files on a web server: lighttpd on a loopback port, against libcurl\n");
  if (::access(kServer, X_OK) != 0) {
    line("remote files", "skipped: lighttpd is not installed (scripts/deps installs it)");
    return;
  }
  const std::string sparse = dir + "/remote-sparse-10g.sgy";
  const int64_t sparseTraces = writeSparseSection(sparse, int64_t{10} << 30, g.samples, g.intervalUs);
  // Only the file name goes into the URL, so the section must lie directly in dir, the folder the
  // server publishes.
  const std::string sectionName = sectionPath.substr(sectionPath.rfind('/') + 1);
  Server server(dir);
  const std::string sparseUrl = server.url("remote-sparse-10g.sgy");
  const std::string sectionUrl = server.url(sectionName);

  // Opening: the file object open and its headers read, against one fetch of the first 3600 bytes;
  // also without the request for the file's end that goes with the first one, to show what it saves.
  // Once on the loopback, once through a relay that makes every round trip a few ms longer.
  auto measureOpen = [&](const std::string& where, const std::string& url, int reps) {
    Timings open, single, peerOpen, roundTrip;
    int64_t openRequests = 0;
    HttpOptions& options = remoteReading().options;
    const int64_t tailBytes = options.tailBytes;
    // One timed open with the tail request on or off. The setting is changed outside the timed
    // part and put back afterwards, and the trace count is checked so that a wrong open cannot
    // pass as a fast one.
    auto openOnce = [&](Timings& t, bool withTail) {
      options.tailBytes = withTail ? tailBytes : 0;
      t.add(timeRun([&] {
        auto f = openRemote(url);
        if (f->traceCount() != sparseTraces) throw std::runtime_error("wrong trace count");
        // Counted only with the tail request on, so the other variant does not overwrite the
        // number the verdict uses.
        if (withTail) openRequests = sourceOf(*f).stats().requests;
      }));
      options.tailBytes = tailBytes;
    };
    rotateSides(reps, {[&] { openOnce(open, true); }, [&] { openOnce(single, false); },
                       [&] { peerOpen.add(timeRun([&] {
                               curlRanges(url, {{0, 3600}});
                             })); },
                       [&] {
                         // One round trip: the second of two tiny requests on one connection.
                         CURL* e = curl_easy_init();
                         int64_t got = 0;
                         curl_easy_setopt(e, CURLOPT_URL, url.c_str());
                         curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &discard);
                         curl_easy_setopt(e, CURLOPT_WRITEDATA, &got);
                         curl_easy_setopt(e, CURLOPT_RANGE, "0-0");
                         // Untimed: it sets up the connection, which the same handle then reuses,
                         // so the timed request below contains no handshake.
                         curl_easy_perform(e);
                         roundTrip.add(timeRun([&] { curl_easy_perform(e); }));
                         curl_easy_cleanup(e);
                       }});
    const double rtt = roundTrip.median();
    // The extra time over curl's single request, judged in round trips: 9 ms against 5 ms with a 4
    // ms round trip is 1.0, within the allowed 2.
    const double over = open.median() - peerOpen.median();
    line("open a sparse 10 GiB remote file, " + where,
         "ours   " + timeText(open) +
             fmt("  %.0f requests at once, %.0f traces", double(openRequests), double(sparseTraces)));
    line("", "ours   " + timeText(single) + "  (without the request for the end: one after the other)");
    line("", "curl   " + timeText(peerOpen) + "  (the first 3600 bytes, one request)");
    line("open: ours - curl, in round trips", fmt("%.2f ms = %.1f round trips", over, over / rtt) +
                                                  fmt(" of %.3f ms (without the end request %.1f)", rtt,
                                                      (single.median() - peerOpen.median()) / rtt) +
                                                  "   target <= 3 requests and <= 2 round trips more: " +
                                                  verdictText(openRequests <= 3 && over <= 2 * rtt));
  };
  measureOpen("loopback", sparseUrl, std::max(reps, 11));
  {
    // The relay's scope ends before the server's, so its threads are joined while the server is
    // still running.
    DelayRelay relay(server.port(), 2);
    measureOpen("2 ms each way", relay.url("remote-sparse-10g.sgy"), 7);
  }

  // A header scan: every trace header of the section file read in file order.
  Timings scan, peerScan;
  int64_t scanRequests = 0, scanBytes = 0, peak = 0, cacheBytes = remoteReading().options.cacheBytes;
  rotateSides(reps,
              {[&] {
                 scan.add(timeRun([&] {
                   auto f = openRemote(sectionUrl);
                   HeaderRecords records(*f);
                   int64_t sum = 0;
                   for (int64_t k = 0; k < f->traceCount(); ++k) {
                     const uint8_t* r = records.Record(k);
                     if (!r) throw std::runtime_error("header scan failed");
                     // Using one byte of each record makes the loop touch the data as well as
                     // obtain the pointer.
                     sum += r[20];
                   }
                   // The figures are copied out while the file is still open; each run overwrites
                   // them, so the printed ones come from the last run.
                   const HttpStats& st = sourceOf(*f).stats();
                   scanRequests = st.requests;
                   scanBytes = st.bytesReceived;
                   peak = st.peakHeldBytes;
                   (void)sum;
                 }));
               },
               [&] {
                 if (scanRequests == 0) return;  // the ranges come from our side's first run
                 peerScan.add(timeRun([&] { curlRanges(sectionUrl, splitRanges(scanBytes, scanRequests)); }));
               }});
  line(fmt("header scan of a remote file, %.0f traces", double(g.traces)),
       "ours   " + timeText(scan) + fmt("  %.0f requests, %.1f MB", double(scanRequests), scanBytes / 1e6));
  line("", "curl   " + timeText(peerScan) + "  (the same bytes, the same number of ranges, one connection)");
  // Curl's time over ours, so 0.5 allows our scan up to twice the time curl takes.
  line("header scan: curl / ours", fmt("%.2fx   target >= 0.5x: ", peerScan.median() / scan.median()) +
                                       verdictText(peerScan.median() / scan.median() >= 0.5));
  line("memory held by the source",
       fmt("peak %.1f MB of a %.1f MB cache   target: within the cache: ", peak / 1e6, cacheBytes / 1e6) +
           verdictText(peak <= cacheBytes));

  // The first screen: 1400 traces (a window's width at one trace per pixel), opened and decoded.
  const int64_t screen = std::min<int64_t>(1400, g.traces);
  // The 3600 bytes of file headers come before the first trace. With records of 4240 bytes, 1400
  // traces make 3600 + 5936000 = 5939600 bytes, printed as 5.9 MB.
  const int64_t screenBytes = 3600 + screen * g.recordSize();
  Timings first, peerFirst;
  rotateSides(reps, {[&] {
                       first.add(timeRun([&] {
                         auto f = openRemote(sectionUrl);
                         for (int64_t d = 0; d < screen; ++d)
                           if (!f->traceSamples(d)) throw std::runtime_error("trace not read");
                       }));
                     },
                     [&] { peerFirst.add(timeRun([&] {
                             curlRanges(sectionUrl, {{0, screenBytes}});
                           })); }});
  line(fmt("first screen of a remote file, %.0f traces", double(screen)), "ours   " + timeText(first));
  line("", "curl   " + timeText(peerFirst) + fmt("  (%.1f MB in one request)", screenBytes / 1e6));
  // Here the ratio is ours over curl, the reverse of the scan's, so smaller is better.
  line("first screen: ours / curl", fmt("%.2fx   target <= 2x: ", first.median() / peerFirst.median()) +
                                        verdictText(first.median() / peerFirst.median() <= 2.0));
  ::unlink(sparse.c_str());
}

}  // namespace lumbra::bench
