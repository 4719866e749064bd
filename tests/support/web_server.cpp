/*
 * Runs a real web server as a child process, and a proxy that can spoil its answers, so that HTTP
 * clients can be tested against both. The server's configuration, logs and user list live in a
 * temporary folder, and start() writes the configuration anew each time, which is how restart()
 * changes the entity tag. The proxy has one thread that accepts connections and one more for each
 * connection. These threads share only atomics with the test, and look at stopping_ at least every
 * 50 ms while they wait in poll().
 */
#include "support/web_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>

#include "support/loopback.h"
#include "support/test_paths.h"

namespace lumbra::test {

namespace {

// An absolute path, because spawnQuietly() does not search the PATH.
const char* kServer = "/usr/sbin/lighttpd";

}  // namespace

bool TestWebServer::available() { return ::access(kServer, X_OK) == 0; }

TestWebServer::TestWebServer(const std::filesystem::path& root, const std::string& etag)
    : root_(std::filesystem::absolute(root)), etag_(etag) {
  char pattern[] = "/tmp/lumbra-web-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) {
    error_ = "no temporary folder";
    return;
  }
  work_ = pattern;
  // Another program can take the port between freeLoopbackPort() closing it and the server binding
  // it, so each attempt picks a new one. A failed start() leaves pid_ at -1, which keeps the loop
  // going.
  for (int attempt = 0; attempt < 8 && pid_ < 0; ++attempt) {
    port_ = freeLoopbackPort();
    start();
  }
}

TestWebServer::~TestWebServer() {
  stop();
  std::error_code ec;
  if (!work_.empty()) std::filesystem::remove_all(work_, ec);
}

std::string TestWebServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/" + path;
}

// Writes the configuration, spawns the server and returns true only once the port accepts a
// connection. On failure pid_ is -1 and error_ holds the reason. Call it only while no server
// runs, as it overwrites pid_.
bool TestWebServer::start() {
  if (!available()) {
    error_ = skipMessage();
    return false;
  }
  {
    // The streams close at the end of this block, so both files are complete on disk before the
    // server reads them.
    std::ofstream users(work_ / "users");
    users << "reader:s3cret\n";
    std::ofstream conf(work_ / "lighttpd.conf");
    conf << "server.document-root = \"" << root_.string() << "\"\n"
         << "server.bind = \"127.0.0.1\"\n"
         << "server.port = " << port_ << "\n"
         << "server.modules = (\"mod_access\", \"mod_redirect\", \"mod_auth\", \"mod_authn_file\", "
            "\"mod_setenv\", \"mod_accesslog\")\n"
         << "server.errorlog = \"" << (work_ / "error.log").string() << "\"\n"
         << "server.stat-cache-engine = \"disable\"\n"
         << "accesslog.filename = \"" << (work_ / "access.log").string() << "\"\n"
         << "accesslog.format = \"%r|%s|%b|%{Range}i\"\n"
         << "$HTTP[\"url\"] =~ \"^/noranges/\" { server.range-requests = \"disable\" }\n"
         << "$HTTP[\"url\"] =~ \"^/forbidden/\" { url.access-deny = (\"\") }\n"
         << "url.redirect = (\"^/loop/(.*)$\" => \"/loop/$1\", \"^/moved/(.*)$\" => \"/$1\")\n"
         << "auth.backend = \"plain\"\n"
         << "auth.backend.plain.userfile = \"" << (work_ / "users").string() << "\"\n"
         << "auth.require = (\"/private/\" => (\"method\" => \"basic\", \"realm\" => \"test\", "
            "\"require\" => \"valid-user\"))\n";
    if (!etag_.empty()) {
      std::string quoted;
      // The tag goes inside a quoted configuration string, so its own quotes are escaped: "v1"
      // with its quotes becomes \"v1\".
      for (const char c : etag_) quoted += c == '"' ? std::string("\\\"") : std::string(1, c);
      conf << "setenv.set-response-header = (\"ETag\" => \"" << quoted << "\")\n";
    }
    // The end of a file asked for alone (a suffix range) comes with another tag, as when the file
    // changes between two requests.
    conf << "$HTTP[\"url\"] =~ \"^/retagged/\" { $REQUEST_HEADER[\"Range\"] =~ \"^bytes=-\" { "
            "setenv.set-response-header = (\"ETag\" => \"\\\"other\\\"\") } }\n";
  }
  // -D keeps the server in the foreground, so pid_ is the server itself and can be waited for and
  // signalled.
  pid_ = spawnQuietly({kServer, "-D", "-f", (work_ / "lighttpd.conf").string()});
  if (pid_ <= 0) {
    pid_ = -1;
    error_ = "lighttpd could not be started";
    return false;
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < until) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {  // gave up: the port was taken meanwhile
      pid_ = -1;
      error_ = "lighttpd stopped at once: " + readText((work_ / "error.log").string());
      return false;
    }
    const int s = connectToLoopback(port_);
    if (s >= 0) {
      ::close(s);
      error_.clear();
      return true;
    }
    ::usleep(20000);
  }
  stop();
  error_ = "lighttpd did not answer";
  return false;
}

// Waits for the process to end, so that it is reaped and no longer listens when restart() binds
// the same port. A second call does nothing.
void TestWebServer::stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}

bool TestWebServer::restart(const std::string& etag) {
  stop();
  etag_ = etag;
  // The port stays the same so that URLs already handed out remain valid; the retries, 50 ms
  // apart, cover a port that cannot be bound again yet.
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (start()) return true;
    ::usleep(50000);
  }
  return false;
}

std::vector<std::string> TestWebServer::accessLog(size_t atLeast) const {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    std::vector<std::string> lines = linesOf(readText((work_ / "access.log").string()));
    // After the time limit the lines found so far are returned, so a caller may get fewer than
    // atLeast.
    if (lines.size() >= atLeast || std::chrono::steady_clock::now() > until) return lines;
    ::usleep(50000);
  }
}

TestProxy::TestProxy(int targetPort) : target_(targetPort) {
  listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  // The port in the zeroed address is 0, so the kernel picks a free one and getsockname() tells
  // which.
  if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::listen(listen_, 16) != 0 || ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    if (listen_ >= 0) ::close(listen_);
    listen_ = -1;
    return;
  }
  port_ = ntohs(a.sin_port);
  // Started last, since the thread uses listen_ and the members declared after acceptor_.
  acceptor_ = std::thread([this] { acceptLoop(); });
}

TestProxy::~TestProxy() {
  stopping_ = true;
  // The acceptor is joined first, so no worker can be added while the workers are joined. Holding
  // the lock meanwhile cannot deadlock, because serve() does not take it.
  if (acceptor_.joinable()) acceptor_.join();
  if (listen_ >= 0) ::close(listen_);
  std::lock_guard<std::mutex> lock(mutex_);
  for (std::thread& w : workers_) w.join();
}

std::string TestProxy::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/" + path;
}

void TestProxy::setMode(Mode mode, int64_t after) {
  // The limit is stored before the mode, and serve() loads them in the opposite order, so a worker
  // that sees the new mode does not pair it with the old limit.
  after_ = after;
  mode_ = static_cast<int>(mode);
}

void TestProxy::acceptLoop() {
  while (!stopping_) {
    pollfd p{listen_, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    const int client = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    // Counted before the target is contacted, so a connection the target refuses counts too.
    ++connections_;
    std::lock_guard<std::mutex> lock(mutex_);
    workers_.emplace_back([this, client] { serve(client); });
  }
}

// Copies bytes both ways until either side closes, the mode ends the connection or the proxy
// stops. answered counts only bytes from the server, response headers included, over all requests
// on the connection.
void TestProxy::serve(int client) {
  const int server = connectToLoopback(target_);
  if (server < 0) {
    ::close(client);
    return;
  }
  int64_t answered = 0;
  bool stalled = false;
  char buffer[16384];
  while (!stopping_) {
    // A stalled connection no longer asks for the server's data but still passes requests on.
    // stalled is not reset, so a later setMode() does not revive this connection.
    pollfd p[2] = {{client, POLLIN, 0}, {server, static_cast<short>(stalled ? 0 : POLLIN), 0}};
    if (::poll(p, 2, 50) <= 0) continue;
    if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t n = ::read(client, buffer, sizeof buffer);
      if (n <= 0) break;
      if (::write(server, buffer, static_cast<size_t>(n)) != n) break;
    }
    if (!stalled && (p[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      ssize_t n = ::read(server, buffer, sizeof buffer);
      if (n <= 0) break;
      const Mode mode = static_cast<Mode>(mode_.load());
      const int64_t after = after_.load();
      if (mode != Mode::Pass && answered + n >= after) {
        // Passes on just what is left up to the limit: with after 1000, 900 already sent and 300
        // read, 100 go out and 200 are dropped. If 5000 were sent before the limit was set, the
        // difference is negative and nothing goes out.
        const ssize_t part = static_cast<ssize_t>(std::max<int64_t>(after - answered, 0));
        if (part > 0 && ::write(client, buffer, static_cast<size_t>(part)) != part) break;
        answered = std::max(answered, after);
        if (mode == Mode::Stall) {
          stalled = true;
          continue;
        }
        if (mode == Mode::Cut) {
          linger l{1, 0};  // closing sends a reset
          ::setsockopt(client, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        }
        break;
      }
      if (::write(client, buffer, static_cast<size_t>(n)) != n) break;
      answered += n;
    }
  }
  ::close(server);
  ::close(client);
}

}  // namespace lumbra::test
