#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "data/seis_file_opener.h"
#include "support/fixture_writer.h"
#include "support/test_paths.h"
#include "support/web_server.h"

namespace lumbra {
namespace {

using test::TestWebServer;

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
