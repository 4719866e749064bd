#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lumbra::test {

// A lighttpd serving a folder on a free loopback port, started by a test and stopped with the
// object. Below the folder, paths that start with
//   /noranges/   are served whole whatever the request asks (no byte ranges),
//   /forbidden/  are refused (403),
//   /loop/       redirect to themselves for ever,
//   /moved/      redirect once to the same path without /moved,
//   /private/    need the user "reader" with the password "s3cret" (basic authentication).
//   /retagged/   answer a request for the last bytes (bytes=-n) with another entity tag.
// Every response carries the entity tag given (none when empty). The access log keeps the request
// line, the status, the body bytes and the Range header of every request.
class TestWebServer {
 public:
  // Whether the server program is installed; tests skip with a message when it is not.
  static bool available();
  static const char* skipMessage() { return "lighttpd is not installed (scripts/deps installs it)"; }

  explicit TestWebServer(const std::filesystem::path& root, const std::string& etag = "\"v1\"");
  ~TestWebServer();
  TestWebServer(const TestWebServer&) = delete;
  TestWebServer& operator=(const TestWebServer&) = delete;

  // Whether the server runs and answers; error() says why not.
  bool running() const { return pid_ > 0; }
  const std::string& error() const { return error_; }
  int port() const { return port_; }
  // "http://127.0.0.1:<port>/" + path
  std::string url(const std::string& path) const;
  void stop();
  // Starts again on the same port with another entity tag.
  bool restart(const std::string& etag);
  // The lines of the access log, once it holds at least atLeast of them (the server writes it a
  // moment late) or a few seconds have passed.
  std::vector<std::string> accessLog(size_t atLeast = 0) const;

 private:
  bool start();
  std::filesystem::path root_;
  std::filesystem::path work_;
  std::string etag_;
  std::string error_;
  int port_ = 0;
  int pid_ = -1;
};

// A TCP proxy on a free loopback port in front of another port, which passes everything on until
// told to cut, shorten or stall the answers: once a connection (an open one too) has carried
// `after` bytes of answer it resets the connection (Cut), closes it cleanly (Close) or stops
// passing bytes on while holding it open (Stall).
class TestProxy {
 public:
  enum class Mode { Pass, Cut, Close, Stall };

  explicit TestProxy(int targetPort);
  ~TestProxy();
  TestProxy(const TestProxy&) = delete;
  TestProxy& operator=(const TestProxy&) = delete;

  bool running() const { return listen_ >= 0; }
  int port() const { return port_; }
  std::string url(const std::string& path) const;
  // Applies to every connection from its next bytes on.
  void setMode(Mode mode, int64_t after = 0);
  // Connections accepted so far.
  int connections() const { return connections_.load(); }

 private:
  void acceptLoop();
  void serve(int client);
  int target_;
  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> mode_{0};
  std::atomic<int64_t> after_{0};
  std::atomic<int> connections_{0};
  std::thread acceptor_;
  std::mutex mutex_;
  std::vector<std::thread> workers_;
};

}  // namespace lumbra::test
