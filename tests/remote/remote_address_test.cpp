#include <gtest/gtest.h>

#include "remote/block_cache.h"
#include "remote/remote_address.h"

namespace lumbra {
namespace {

TEST(RemoteAddress, CredentialsAndQueriesNeverSurviveTheCleanForm) {
  struct Case {
    const char* address;
    bool remote;
    const char* clean;
    const char* name;
  } cases[] = {
      {"http://example.com/data/line1.sgy", true, "http://example.com/data/line1.sgy", "line1.sgy"},
      {"HTTPS://Example.com/a.segy", true, "HTTPS://Example.com/a.segy", "a.segy"},
      {"https://user:pa55@host:8443/x/y.sgy", true, "https://host:8443/x/y.sgy", "y.sgy"},
      {"https://user@host/y.sgy", true, "https://host/y.sgy", "y.sgy"},
      // a password holding a plain '@'
      {"http://u:p@ss@host/f.sgy", true, "http://host/f.sgy", "f.sgy"},
      // pre-signed object-store addresses carry their signature in the query
      {"https://bucket.s3.amazonaws.com/k/f.sgy?X-Amz-Algorithm=AWS4-HMAC-SHA256&X-Amz-Credential=AK%2F2&"
       "X-Amz-Signature=abcdef",
       true, "https://bucket.s3.amazonaws.com/k/f.sgy", "f.sgy"},
      {"https://acct.blob.core.windows.net/c/f.sgy?sv=2022&sig=SeCrEt#frag", true,
       "https://acct.blob.core.windows.net/c/f.sgy", "f.sgy"},
      // an '@' in the query is no user information
      {"https://host/f.sgy?who=a@b", true, "https://host/f.sgy", "f.sgy"},
      {"https://host?sig=x", true, "https://host", "host"},
      {"http://host/dir/", true, "http://host/dir/", "dir"},
      {"/data/local@file.sgy", false, "/data/local@file.sgy", "/data/local@file.sgy"},
      {"ftp://user:pw@host/f", false, "ftp://user:pw@host/f", "ftp://user:pw@host/f"},
      {"http:/missing-slash", false, "http:/missing-slash", "http:/missing-slash"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(isRemoteAddress(c.address), c.remote);
    EXPECT_EQ(addressWithoutCredentials(c.address), c.clean);
    EXPECT_EQ(remoteFileName(c.address), c.name);
    EXPECT_EQ(addressHasCredentials(c.address), c.remote && std::string(c.clean) != c.address);
  }
}

TEST(RemoteAddress, ScrubbingTakesCredentialsOutOfOtherTexts) {
  const std::string a = "https://me:pw@host/f.sgy?X-Amz-Signature=abc&x=1";
  EXPECT_EQ(scrubCredentials("Could not reach https://me:pw@host/f.sgy?X-Amz-Signature=abc&x=1 now", a),
            "Could not reach https://...@host/f.sgy?... now");
  EXPECT_EQ(scrubCredentials("user me:pw refused", a), "user ... refused");
  EXPECT_EQ(scrubCredentials("no secrets here", "http://host/f"), "no secrets here");
}

TEST(BlockRuns, NeighboursMergeUpToTheLongestRequest) {
  struct Case {
    std::vector<int64_t> blocks;
    int64_t maxBlocks;
    std::vector<BlockRun> runs;
  } cases[] = {
      {{}, 4, {}},
      {{7}, 4, {{7, 1}}},
      {{0, 1, 2, 5, 6, 9}, 8, {{0, 3}, {5, 2}, {9, 1}}},
      {{0, 1, 2, 3, 4, 5, 6}, 3, {{0, 3}, {3, 3}, {6, 1}}},
      {{3, 4}, 0, {{3, 1}, {4, 1}}},  // at least one block per request
  };
  for (const Case& c : cases) EXPECT_EQ(mergeBlockRuns(c.blocks, c.maxBlocks), c.runs);
}

TEST(BlockCacheTest, GivesUpTheLeastRecentlyUsedAndCountsItsBytes) {
  BlockCache cache(3);
  cache.insert(1, std::vector<uint8_t>(10, 1));
  cache.insert(2, std::vector<uint8_t>(20, 2));
  cache.insert(3, std::vector<uint8_t>(30, 3));
  ASSERT_NE(cache.find(1), nullptr);  // 1 is now used more recently than 2
  cache.insert(4, std::vector<uint8_t>(5, 4));
  EXPECT_FALSE(cache.contains(2));
  EXPECT_TRUE(cache.contains(1) && cache.contains(3) && cache.contains(4));
  EXPECT_EQ(cache.heldBytes(), 10 + 30 + 5);
  cache.insert(3, std::vector<uint8_t>(7, 9));  // replaced, not held twice
  EXPECT_EQ(cache.count(), 3u);
  EXPECT_EQ(cache.heldBytes(), 10 + 7 + 5);
  EXPECT_EQ((*cache.find(3))[0], 9);
  cache.shrinkTo(1);  // 3 was used last
  EXPECT_EQ(cache.count(), 1u);
  EXPECT_TRUE(cache.contains(3));
  EXPECT_EQ(cache.heldBytes(), 7);
}

}  // namespace
}  // namespace lumbra
