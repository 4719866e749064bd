#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "remote/http_source.h"
#include "support/test_paths.h"
#include "support/web_server.h"

namespace lumbra {
namespace {

namespace fs = std::filesystem;
using test::TestProxy;
using test::TestWebServer;

std::string randomBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen());
  return s;
}

void writeFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Small blocks and a small cache, so that the files of the tests span many blocks and the cache
// must give blocks up.
HttpOptions smallOptions() {
  HttpOptions o;
  o.blockSize = 64 * 1024;
  o.cacheBytes = 1024 * 1024;  // 16 blocks
  o.readAheadBlocks = 4;
  o.maxInFlight = 4;
  o.maxRunBlocks = 4;
  o.connectTimeoutMs = 2000;
  o.stallTimeoutMs = 1000;
  o.retryAfterMs = 0;
  return o;
}

// Blocks larger than the pieces the opening and jumping reads fetch, and a cache that holds
// pieces besides its blocks.
HttpOptions pieceOptions() {
  HttpOptions o = smallOptions();
  o.blockSize = 128 * 1024;
  o.pieceSize = 4096;
  o.cacheBytes = 2 * 1024 * 1024;
  return o;
}

class HttpSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TestWebServer::available()) GTEST_SKIP() << TestWebServer::skipMessage();
    content_ = randomBytes(3 * 1024 * 1024 + 12345, 7);
    for (const char* dir : {"", "noranges/", "forbidden/", "loop/", "private/", "retagged/"})
      writeFile(root_.path() / (std::string(dir) + "file.bin"), content_);
    server_ = std::make_unique<TestWebServer>(root_.path());
    ASSERT_TRUE(server_->running()) << server_->error();
  }

  std::unique_ptr<HttpSource> open(const std::string& url, const HttpOptions& o = smallOptions()) {
    std::string error;
    auto s = HttpSource::open(url, o, error);
    EXPECT_TRUE(s != nullptr) << error;
    return s;
  }

  std::string openError(const std::string& url, const HttpOptions& o = smallOptions()) {
    std::string error;
    auto s = HttpSource::open(url, o, error);
    EXPECT_EQ(s, nullptr);
    return error;
  }

  // Reads n bytes at offset and checks them against the local copy.
  void expectRead(HttpSource& s, int64_t offset, size_t n) {
    std::string got(n, '\0');
    const int64_t read = s.readAt(got.data(), n, offset);
    const int64_t size = static_cast<int64_t>(content_.size());
    const int64_t want = offset >= size ? 0 : std::min<int64_t>(static_cast<int64_t>(n), size - offset);
    ASSERT_EQ(read, want) << "at " << offset << " (" << n << " bytes): " << s.lastError();
    if (read > 0) {
      EXPECT_TRUE(got.compare(0, static_cast<size_t>(read), content_, static_cast<size_t>(offset),
                              static_cast<size_t>(read)) == 0)
          << "bytes differ at " << offset;
    }
  }

  test::TempDir root_;
  std::string content_;
  std::unique_ptr<TestWebServer> server_;
};

TEST_F(HttpSourceTest, EveryReadEqualsTheLocalFileWithinTheCacheSize) {
  for (const HttpOptions& o : {smallOptions(), pieceOptions()}) {
    SCOPED_TRACE(o.pieceSize < o.blockSize ? "blocks and pieces" : "blocks only");
    auto s = open(server_->url("file.bin"), o);
    ASSERT_TRUE(s);
    const int64_t size = static_cast<int64_t>(content_.size());
    EXPECT_EQ(s->size(), size);
    EXPECT_EQ(s->entityTag(), "\"v1\"");
    EXPECT_FALSE(s->writable());
    EXPECT_FALSE(s->writeAt("x", 1, 0));
    const int64_t block = o.blockSize;
    struct Case {
      int64_t offset;
      size_t n;
    } cases[] = {
        {0, 3600},                                        // inside the first block, fetched at open
        {4090, 12},                                       // across a piece boundary
        {block - 10, 20},                                 // across a block boundary
        {5 * block + 3, static_cast<size_t>(3 * block)},  // several blocks, some missing
        {size - 100, 100},                                // the last bytes
        {size - 50, 4096},                                // short at the end
        {size, 10},                                       // at the end: nothing
        {size + 1000, 10},                                // beyond the end: nothing
        {0, static_cast<size_t>(size)}                    // the whole file: more than the cache holds
    };
    for (const Case& c : cases) expectRead(*s, c.offset, c.n);
    // Forward and backward runs of records, then reads anywhere.
    for (int64_t at = 0; at < size; at += 3000) expectRead(*s, at, 240);
    for (int64_t at = size - 240; at >= 0; at -= 7000) expectRead(*s, at, 240);
    std::mt19937 gen(3);
    for (int i = 0; i < 200; ++i) {
      const int64_t at = std::uniform_int_distribution<int64_t>(0, size - 1)(gen);
      expectRead(*s, at, std::uniform_int_distribution<size_t>(1, 3 * block)(gen));
    }
    EXPECT_LE(s->stats().peakHeldBytes, o.cacheBytes);
    EXPECT_GT(s->stats().peakHeldBytes, 0);
  }
}

TEST_F(HttpSourceTest, OpeningAndJumpsFetchPiecesAndStreamingWholeBlocks) {
  const HttpOptions o = pieceOptions();
  auto s = open(server_->url("file.bin"), o);
  ASSERT_TRUE(s);
  const int64_t size = static_cast<int64_t>(content_.size());
  EXPECT_EQ(s->size(), size);
  // The opening asks for one piece and, at the same time, for the file's last bytes (as long as a
  // piece: the tail is at most one).
  EXPECT_EQ(s->stats().requests, 2);
  EXPECT_EQ(s->stats().bytesReceived, 2 * o.pieceSize);
  const auto log = server_->accessLog(2);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_TRUE(
      std::any_of(log.begin(), log.end(),
                  [](const std::string& l) { return l.find("|206|4096|bytes=-4096") != std::string::npos; }))
      << log[0] << "\n"
      << log[1];
  expectRead(*s, 0, 3600);          // held since the opening
  expectRead(*s, size - 240, 240);  // the last record: held since the opening too
  EXPECT_EQ(s->stats().requests, 2);
  // A jump to a record near the end but before the last bytes: the piece holding it.
  const int64_t last = (size - 8240) / o.pieceSize * o.pieceSize + 100;
  expectRead(*s, last, 240);
  EXPECT_EQ(s->stats().requests, 3);
  EXPECT_EQ(s->stats().bytesReceived, 3 * o.pieceSize);
  expectRead(*s, last + 1000, 240);               // held in that piece
  expectRead(*s, size - o.pieceSize - 100, 200);  // across the piece before the tail and the tail
  EXPECT_EQ(s->stats().requests, 4);
  // Reading on in one direction goes over to whole blocks (with reading ahead): far fewer requests
  // than pieces.
  const int64_t streamed = 16 * o.blockSize;
  for (int64_t at = 3600; at < 3600 + streamed; at += 4096) expectRead(*s, at, 4096);
  const int64_t requests = s->stats().requests - 4;
  EXPECT_LE(requests, streamed / o.blockSize + 3);
  EXPECT_GE(s->stats().bytesReceived, streamed);
  // A file larger than a piece from a server without byte ranges comes whole within a block.
  writeFile(root_.path() / "noranges/small.bin", content_.substr(0, 100000));
  auto whole = open(server_->url("noranges/small.bin"), o);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->size(), 100000);
  std::string got(100000, '\0');
  EXPECT_EQ(whole->readAt(got.data(), got.size(), 0), 100000);
  EXPECT_TRUE(got == content_.substr(0, 100000));
  EXPECT_EQ(whole->stats().requests, 2) << "the request for the end is given up unused";
  EXPECT_LT(whole->stats().bytesReceived, 2 * 100000);
  // Files shorter than the tail asked for, and an empty one.
  for (const int64_t n : {int64_t{0}, int64_t{1000}, o.pieceSize, o.pieceSize + 1}) {
    SCOPED_TRACE(n);
    writeFile(root_.path() / "short.bin", content_.substr(0, static_cast<size_t>(n)));
    auto shorter = open(server_->url("short.bin"), o);
    ASSERT_TRUE(shorter);
    EXPECT_EQ(shorter->size(), n);
    std::string bytes(static_cast<size_t>(n) + 10, '\0');
    EXPECT_EQ(shorter->readAt(bytes.data(), bytes.size(), 0), n);
    EXPECT_TRUE(bytes.compare(0, static_cast<size_t>(n), content_, 0, static_cast<size_t>(n)) == 0);
    if (n > 0) expectRead(*shorter, n - 1, 1);
  }
  // Two answers that name different files (the file changed between them) refuse the opening.
  EXPECT_EQ(openError(server_->url("retagged/file.bin"), o),
            "The file changed on the server while it was being opened; open it again: " +
                server_->url("retagged/file.bin"));
  EXPECT_TRUE(open(server_->url("retagged/file.bin"), smallOptions())) << "without the second request";
}

TEST_F(HttpSourceTest, NeighbouringBlocksGoInOneRequestAndReadingAheadSavesWaiting) {
  HttpOptions o = smallOptions();
  o.readAheadBlocks = 0;
  auto plain = open(server_->url("file.bin"), o);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->stats().requests, 1);  // the first block, with the size and the tag
  expectRead(*plain, 2 * o.blockSize, 4 * o.blockSize);
  EXPECT_EQ(plain->stats().requests, 2) << "four missing neighbours, one request";
  expectRead(*plain, 0, 8 * o.blockSize);  // 0 held, 1 missing, 2-5 held, 6-7 missing
  EXPECT_EQ(plain->stats().requests, 4);
  const auto log = server_->accessLog(4);
  ASSERT_GE(log.size(), 4u);
  EXPECT_NE(log[1].find("|bytes=131072-393215"), std::string::npos) << log[1];

  // One block at a time forward, then backward: without reading ahead every block is a request;
  // with it, the next blocks are already on their way.
  const int64_t blocks = 12;  // fewer than the cache holds
  auto sequential = [&](HttpSource& s, bool backward) {
    const int64_t before = s.stats().requests;
    for (int64_t i = 0; i < blocks; ++i) {
      const int64_t b = backward ? 24 + blocks - 1 - i : 24 + i;
      expectRead(s, b * o.blockSize, static_cast<size_t>(o.blockSize));
    }
    return s.stats().requests - before;
  };
  auto none = open(server_->url("file.bin"), o);
  EXPECT_EQ(sequential(*none, false), blocks);
  EXPECT_EQ(sequential(*none, true), 0) << "blocks still held";
  auto ahead = open(server_->url("file.bin"));
  auto ahead2 = open(server_->url("file.bin"));
  // (how many depends a little on which requests are still on their way when the next is due)
  EXPECT_LE(sequential(*ahead, false), blocks / 2);
  EXPECT_LE(sequential(*ahead2, true), blocks * 2 / 3);
}

TEST_F(HttpSourceTest, SmallAndEmptyFilesAndOneRedirect) {
  writeFile(root_.path() / "small.bin", content_.substr(0, 1000));
  writeFile(root_.path() / "empty.bin", "");
  auto small = open(server_->url("small.bin"));
  ASSERT_TRUE(small);
  EXPECT_EQ(small->size(), 1000);
  std::string got(2000, '\0');
  EXPECT_EQ(small->readAt(got.data(), 2000, 0), 1000);
  EXPECT_EQ(got.substr(0, 1000), content_.substr(0, 1000));
  auto empty = open(server_->url("empty.bin"));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->size(), 0);
  EXPECT_EQ(empty->readAt(got.data(), 10, 0), 0);
  auto moved = open(server_->url("moved/file.bin"));
  ASSERT_TRUE(moved);
  expectRead(*moved, 100000, 200000);
}

TEST_F(HttpSourceTest, CredentialsOpenThePrivateFileAndNeverShow) {
  const std::string base = "http://reader:s3cret@127.0.0.1:" + std::to_string(server_->port()) + "/";
  auto s = open(base + "private/file.bin?X-Amz-Signature=deadbeef");
  ASSERT_TRUE(s);
  expectRead(*s, 1000000, 100000);
  EXPECT_EQ(s->displayAddress(), server_->url("private/file.bin"));
  const std::string wrong =
      "http://reader:wrong@127.0.0.1:" + std::to_string(server_->port()) + "/private/file.bin";
  // The server answers a wrong password only after a pause of its own (about a second), longer
  // than the short stall time-out of these tests.
  HttpOptions patient = smallOptions();
  patient.stallTimeoutMs = 10000;
  const std::string refused = openError(wrong, patient);
  EXPECT_EQ(refused,
            "The server asks for a user name and password (HTTP 401): " + server_->url("private/file.bin"));
  EXPECT_EQ(refused.find("wrong"), std::string::npos);
}

TEST_F(HttpSourceTest, ServerRefusalsGiveOneClearMessageEach) {
  struct Case {
    std::string path;
    std::string message;
  } cases[] = {
      {"noranges/file.bin",
       "The server does not send parts of files (byte ranges), so the file cannot be read in place: "},
      {"forbidden/file.bin", "The server refuses access to the file (HTTP 403): "},
      {"missing.bin", "The file is not on the server (HTTP 404): "},
      {"loop/file.bin", "The server redirects the request round in a loop: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(openError(server_->url(c.path)), c.message + server_->url(c.path));
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
  }
  // The server that ignores ranges is not read to its end before the refusal.
  const auto log = server_->accessLog(4);
  for (const std::string& line : log) {
    if (line.find("/noranges/") == std::string::npos) continue;
    EXPECT_LT(std::stoll(line.substr(line.find('|', line.find('|') + 1) + 1)),
              static_cast<long long>(content_.size()))
        << line;
  }
  const int port = server_->port();
  server_->stop();
  EXPECT_EQ(openError("http://127.0.0.1:" + std::to_string(port) + "/file.bin"),
            "Cannot connect to the server: http://127.0.0.1:" + std::to_string(port) + "/file.bin");
  EXPECT_EQ(openError("ftp://127.0.0.1/file.bin"),
            "Only http:// and https:// addresses can be read: ftp://127.0.0.1/file.bin");
}

TEST_F(HttpSourceTest, BrokenConnectionsGiveMessagesAndLaterReadsWorkAgain) {
  TestProxy proxy(server_->port());
  ASSERT_TRUE(proxy.running());
  const std::string url = proxy.url("file.bin");
  auto s = open(url);
  ASSERT_TRUE(s);
  HttpOptions o = smallOptions();
  struct Case {
    TestProxy::Mode mode;
    std::string message;
  } cases[] = {
      {TestProxy::Mode::Cut, "The connection to the server was broken off: "},
      {TestProxy::Mode::Close, "The server sent fewer bytes than asked: "},
      {TestProxy::Mode::Stall, "The server did not answer in time: "},
  };
  int64_t at = 8 * o.blockSize;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // In the middle of the second answer of a connection: the opening request's goes through.
    proxy.setMode(c.mode, o.blockSize + 1000 + 20000);
    auto fresh = open(url);
    ASSERT_TRUE(fresh);
    std::string got(static_cast<size_t>(2 * o.blockSize), '\0');
    const auto began = std::chrono::steady_clock::now();
    EXPECT_LT(fresh->readAt(got.data(), got.size(), at), static_cast<int64_t>(got.size()));
    EXPECT_EQ(fresh->lastError(), c.message + url);
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(6)) << "a bounded wait";
    proxy.setMode(TestProxy::Mode::Pass);
    expectRead(*fresh, at, got.size());  // tried again, and works
    EXPECT_TRUE(fresh->lastError().empty());
    at += 4 * o.blockSize;
  }
  // A short body the open request already gets.
  proxy.setMode(TestProxy::Mode::Close, 5000);
  EXPECT_EQ(openError(url), "The server sent fewer bytes than asked: " + url);
  proxy.setMode(TestProxy::Mode::Pass);
  expectRead(*s, 0, 100000);
}

TEST_F(HttpSourceTest, AStalledReadStopsWhenTheWaitSaysSo) {
  TestProxy proxy(server_->port());
  ASSERT_TRUE(proxy.running());
  HttpOptions o = smallOptions();
  o.stallTimeoutMs = 30000;  // only the wait callback ends it
  o.retryAfterMs = 1500;
  auto s = open(proxy.url("file.bin"), o);
  ASSERT_TRUE(s);
  proxy.setMode(TestProxy::Mode::Stall, 1000);
  int calls = 0;
  std::string error;
  const auto began = std::chrono::steady_clock::now();
  auto stalled = HttpSource::open(proxy.url("file.bin"), o, error, [&](int64_t, int64_t wanted) {
    EXPECT_EQ(wanted, o.blockSize);
    return ++calls < 5;
  });
  EXPECT_EQ(stalled, nullptr);
  EXPECT_EQ(error, "Opening was stopped: " + proxy.url("file.bin"));
  EXPECT_EQ(calls, 5);
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(3));
  // A read of an open file stops the same way, and the next read works once the server answers.
  int reads = 0;
  s->setWait([&](int64_t received, int64_t wanted) {
    EXPECT_LE(received, wanted);
    return ++reads < 3;
  });
  std::string got(100000, '\0');
  EXPECT_EQ(s->readAt(got.data(), got.size(), 2000000), 0);
  EXPECT_EQ(s->lastError(), "Reading was stopped: " + proxy.url("file.bin"));
  proxy.setMode(TestProxy::Mode::Pass);
  s->setWait({});
  // For a moment, reads that need the server fail at once (a screen of traces waits once), while
  // what is held is still read.
  const int64_t requests = s->stats().requests;
  const auto again = std::chrono::steady_clock::now();
  EXPECT_EQ(s->readAt(got.data(), got.size(), 2500000), 0);
  EXPECT_EQ(s->lastError(), "Reading was stopped: " + proxy.url("file.bin"));
  EXPECT_LT(std::chrono::steady_clock::now() - again, std::chrono::milliseconds(500));
  EXPECT_EQ(s->stats().requests, requests);
  expectRead(*s, 100, 1000);
  std::this_thread::sleep_for(std::chrono::milliseconds(1600));
  expectRead(*s, 2000000, got.size());
}

TEST_F(HttpSourceTest, AFileChangedOnTheServerIsRefusedFromThenOn) {
  auto s = open(server_->url("file.bin"));
  ASSERT_TRUE(s);
  expectRead(*s, 0, 200000);
  // Another size under the same tag.
  writeFile(root_.path() / "file.bin", content_ + "more");
  std::string got(1000, '\0');
  const std::string changed = "The file has changed on the server since it was opened; open it again: ";
  EXPECT_EQ(s->readAt(got.data(), got.size(), 2000000), 0);
  EXPECT_EQ(s->lastError(), changed + server_->url("file.bin"));
  EXPECT_TRUE(s->changedOnServer());
  EXPECT_EQ(s->readAt(got.data(), got.size(), 0), 0) << "held blocks are not shown either";
  writeFile(root_.path() / "file.bin", content_);

  // The same size under another tag.
  auto t = open(server_->url("file.bin"));
  ASSERT_TRUE(t);
  ASSERT_TRUE(server_->restart("\"v2\""));
  EXPECT_EQ(t->readAt(got.data(), got.size(), 2000000), 0);
  EXPECT_EQ(t->lastError(), changed + server_->url("file.bin"));
  auto again = open(server_->url("file.bin"));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->entityTag(), "\"v2\"");
  expectRead(*again, 2000000, 1000);
}

// Requests asked for ahead wait while the caller works or waits for the user, longer than the stall
// time: that is no stall of the server's, and the blocks arrive once reading goes on.
TEST_F(HttpSourceTest, RequestsAheadOutliveAPauseLongerThanTheStallTime) {
  HttpOptions o = smallOptions();
  o.stallTimeoutMs = 500;
  auto s = open(server_->url("file.bin"), o);
  ASSERT_TRUE(s);
  // Into block 4, held since a request ahead brought blocks 2-5: the next ones are asked for.
  for (int64_t at = 0; at < 4 * o.blockSize + 16384; at += 8192) expectRead(*s, at, 8192);
  const int64_t asked = s->stats().requests;
  ASSERT_GE(asked, 3) << "blocks asked for ahead";
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  for (int64_t at = 4 * o.blockSize + 16384; at < 10 * o.blockSize; at += 8192) expectRead(*s, at, 8192);
  // Every request went out when it was asked for (the server answered them during the pause).
  EXPECT_EQ(static_cast<int64_t>(server_->accessLog(static_cast<size_t>(asked)).size()), s->stats().requests);
}

TEST_F(HttpSourceTest, TheDiskCacheServesAgainWithinItsLimit) {
  test::TempDir cache;
  HttpOptions o = smallOptions();
  o.diskCacheFolder = cache.file("http");
  o.diskCacheBytes = 40 * o.blockSize;  // less than the file's 49 blocks
  {
    auto s = open(server_->url("file.bin"), o);
    ASSERT_TRUE(s);
    expectRead(*s, 0, content_.size());
    EXPECT_EQ(s->stats().diskHits, 0);
  }
  auto folderBytes = [&] {
    int64_t total = 0;
    for (const auto& e : fs::directory_iterator(o.diskCacheFolder))
      total += static_cast<int64_t>(e.file_size());
    return total;
  };
  EXPECT_LE(folderBytes(), o.diskCacheBytes);
  EXPECT_GT(folderBytes(), o.diskCacheBytes / 2);
  auto s = open(server_->url("file.bin"), o);
  ASSERT_TRUE(s);
  const int64_t tail = 20 * o.blockSize;  // the last blocks read are still on the disk
  expectRead(*s, static_cast<int64_t>(content_.size()) - tail, static_cast<size_t>(tail));
  EXPECT_GE(s->stats().diskHits, 20);
  EXPECT_EQ(s->stats().requests, 1) << "only the opening request";
  // A changed file is not served from the disk: its tag makes another key.
  ASSERT_TRUE(server_->restart("\"v3\""));
  auto changed = open(server_->url("file.bin"), o);
  ASSERT_TRUE(changed);
  expectRead(*changed, static_cast<int64_t>(content_.size()) - tail, static_cast<size_t>(tail));
  EXPECT_EQ(changed->stats().diskHits, 0);
  EXPECT_LE(folderBytes(), o.diskCacheBytes);
}

}  // namespace
}  // namespace lumbra
