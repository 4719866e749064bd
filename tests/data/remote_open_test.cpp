#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>

#include "data/seis_file_opener.h"
#include "support/fixture_writer.h"
#include "support/test_paths.h"
#include "support/web_server.h"

namespace lumbra {
namespace {

using test::TestWebServer;

TEST(RemoteOpen, TheUsersCacheChoicesApplyUnlessAnEnvironmentVariableSetsThem) {
  constexpr int64_t MB = 1048576;
  struct Case {
    const char* what;
    RemoteCacheChoice choice;
    std::map<std::string, std::string> env;
    int64_t memory, disk;
    long timeoutMs;
  } cases[] = {
      {"defaults", {}, {}, 64 * MB, 0, 20000},
      {"chosen", {256, 1024, 5}, {}, 256 * MB, 1024 * MB, 5000},
      {"fractions", {4.5, 0.5, 1.5}, {}, static_cast<int64_t>(4.5 * MB), MB / 2, 1500},
      {"out of range: defaults", {3, -1, 0.5}, {}, 64 * MB, 0, 20000},
      {"too large: defaults", {70000, 2e7, 4000}, {}, 64 * MB, 0, 20000},
      {"the environment wins",
       {256, 1024, 5},
       {{"LUMBRA_HTTP_CACHE_MB", "8"}, {"LUMBRA_HTTP_DISK_CACHE_MB", "0"}, {"LUMBRA_HTTP_TIMEOUT_S", "2"}},
       8 * MB,
       0,
       2000},
      {"one variable only", {256, 1024, 5}, {{"LUMBRA_HTTP_TIMEOUT_S", "1"}}, 256 * MB, 1024 * MB, 1000},
      {"a variable out of range sets the default",
       {256, 1024, 5},
       {{"LUMBRA_HTTP_CACHE_MB", "1"}},
       64 * MB,
       1024 * MB,
       5000},
      {"an empty or wrong variable is not set",
       {256, 1024, 5},
       {{"LUMBRA_HTTP_CACHE_MB", ""}, {"LUMBRA_HTTP_TIMEOUT_S", "x"}},
       256 * MB,
       1024 * MB,
       5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto env = [&c](const char* name) -> const char* {
      const auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    const HttpOptions o = remoteOptionsFor(c.choice, env);
    EXPECT_EQ(o.cacheBytes, c.memory);
    EXPECT_EQ(o.diskCacheBytes, c.disk);
    EXPECT_EQ(o.diskCacheFolder.empty(), c.disk == 0);
    EXPECT_EQ(o.stallTimeoutMs, c.timeoutMs);
    const std::array<bool, 3> set = remoteChoicesFromEnvironment(env);
    EXPECT_EQ(set[0], c.env.count("LUMBRA_HTTP_CACHE_MB") != 0 && !c.env.at("LUMBRA_HTTP_CACHE_MB").empty());
    EXPECT_EQ(set[2], c.env.count("LUMBRA_HTTP_TIMEOUT_S") != 0 && c.env.at("LUMBRA_HTTP_TIMEOUT_S") != "x");
  }
}

TEST(RemoteOpen, AnAddressOpensTheFileReadOnlyUnderItsCleanName) {
  if (!TestWebServer::available()) GTEST_SKIP() << TestWebServer::skipMessage();
  test::TempDir root;
  test::SeismicFixture f;
  f.traces = 40;
  f.samples = 100;
  std::filesystem::create_directories(root.path() / "private");
  f.write((root.path() / "private" / "a.sgy").string());
  TestWebServer server(root.path());
  ASSERT_TRUE(server.running()) << server.error();
  const std::string shown = server.url("private/a.sgy");
  const std::string address =
      "http://reader:s3cret@127.0.0.1:" + std::to_string(server.port()) + "/private/a.sgy?sig=1";

  OpenedSeisFile remote = openSeisFile(address, CatalogueUse::OfKind);
  ASSERT_TRUE(remote.file) << remote.message;
  OpenedSeisFile local = openSeisFile((root.path() / "private" / "a.sgy").string(), CatalogueUse::OfKind);
  ASSERT_TRUE(local.file);
  SeisFile& r = *remote.file;
  EXPECT_EQ(remote.kind, SeisFileKind::Segy);
  EXPECT_EQ(remote.result, local.result & ~kOpenWritable);
  EXPECT_EQ(r.fullPath(), shown);
  EXPECT_TRUE(r.isRemote());
  EXPECT_FALSE(local.file->isRemote());
  EXPECT_TRUE(r.isReadOnly());
  EXPECT_EQ(r.traceCount(), 40);
  for (int64_t k : {0, 17, 39}) {
    ASSERT_NE(r.traceSamples(k), nullptr);
    ASSERT_NE(local.file->traceSamples(k), nullptr);
    EXPECT_EQ(std::memcmp(r.traceSamples(k), local.file->traceSamples(k), sizeof(float) * 100), 0);
  }
  // Every write is refused, naming the address without its credentials.
  uint8_t header[240] = {};
  EXPECT_FALSE(r.writeTraceHeader(3, header));
  EXPECT_FALSE(r.lockForWriting());
  EXPECT_EQ(r.writeLockMessage(), "The file is on a web server and can only be read: " + shown);
  EXPECT_EQ(r.readOnlyMessage(), r.writeLockMessage());

  const OpenedSeisFile missing = openSeisFile(server.url("b.sgy"), CatalogueUse::OfKind);
  EXPECT_FALSE(missing.file);
  EXPECT_EQ(missing.kind, SeisFileKind::None);
  EXPECT_EQ(missing.message, "The file is not on the server (HTTP 404): " + server.url("b.sgy"));
}

}  // namespace
}  // namespace lumbra
