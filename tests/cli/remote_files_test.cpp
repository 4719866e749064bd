// The batch program over files on a web server: every command that only reads gives, for the
// address of a file, what it gives for the local file; the commands that write refuse; network
// faults are a message and a failed run; credentials in the address are never printed.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/fixture_writer.h"
#include "support/test_paths.h"
#include "support/web_server.h"

namespace lumbra {
namespace {

using test::TestWebServer;

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = 0; !from.empty() && (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

class RemoteFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TestWebServer::available()) GTEST_SKIP() << TestWebServer::skipMessage();
    setenv("LUMBRA_SETTINGS", work_.file("settings.json").c_str(), 1);
    setenv("XDG_CACHE_HOME", work_.file("cache").c_str(), 1);
    // Larger than a few blocks of the source (1 MiB), so that reads span blocks and requests.
    test::SeismicFixture f;
    f.traces = 2000;
    f.samples = 500;
    f.intervalUs = 2000;
    f.value = [](int64_t k, int i) { return (k % 17) * 3.0 - i % 11; };
    f.write((root_.path() / "line.sgy").string());
    std::filesystem::create_directories(root_.path() / "private");
    f.write((root_.path() / "private" / "line.sgy").string());
    test::SeismicFixture su = f;
    su.layout = test::FixtureLayout::Su;
    su.format = 5;
    su.traces = 300;
    su.write((root_.path() / "line.su").string());
    server_ = std::make_unique<TestWebServer>(root_.path());
    ASSERT_TRUE(server_->running()) << server_->error();
  }

  test::CommandResult cli(const std::string& args) {
    return test::runCommand("timeout 60 '" + test::cliPath() + "' " + args);
  }

  test::TempDir root_;  // what the server serves
  test::TempDir work_;  // outputs
  std::unique_ptr<TestWebServer> server_;
};

TEST_F(RemoteFilesTest, EveryReadingCommandGivesForTheAddressWhatItGivesForTheFile) {
  // {F} the file, {O} an output path.
  const char* commands[] = {
      "info {F}",
      "header {F} 7",
      "header --json {F} 1999",
      "trace {F} 1500",
      "text-header {F}",
      "binary-header --json {F}",
      "spectrum {F} --section",
      "spectrum {F} --trace 10",
      "select {F} --header CDP --range 500:900",
      "export-headers {F} -o {O} --columns CDP,FFID,SP",
      "render {F} -o {O}.png --dpi 40",
      "save-as {F} {O} --format ieee --time 100:600 --traces 100:250",
      "save-as {F} {O} --format su --reverse",
      "geometry {F} --no-index --json",
      "geometry {F} --ensemble FFID",
  };
  for (const char* file : {"line.sgy", "line.su"}) {
    const std::string local = (root_.path() / file).string();
    const std::string url = server_->url(file);
    for (const std::string command : commands) {
      SCOPED_TRACE(std::string(file) + ": " + command);
      const std::string outLocal = work_.file("local.out"), outRemote = work_.file("remote.out");
      auto run = [&](const std::string& f, const std::string& o) {
        test::CommandResult r =
            cli(replaceAll(replaceAll(command, "{F}", "'" + f + "'"), "{O}", "'" + o + "'"));
        r.out = replaceAll(replaceAll(r.out, f, "FILE"), o, "OUT");
        r.err = replaceAll(replaceAll(r.err, f, "FILE"), o, "OUT");
        // The one difference: a local file this program may write is not read-only.
        r.out = replaceAll(replaceAll(r.out, "Read Only\n", ""), "\"read_only\":true", "\"read_only\":false");
        return r;
      };
      const test::CommandResult a = run(local, outLocal), b = run(url, outRemote);
      EXPECT_EQ(b.status, a.status);
      EXPECT_EQ(b.out, a.out);
      EXPECT_EQ(b.err, a.err);
      const bool png = command.find("{O}.png") != std::string::npos;
      const std::string suffix = png ? ".png" : "";
      if (command.find("{O}") != std::string::npos) {
        ASSERT_TRUE(std::filesystem::exists(outLocal + suffix));
        EXPECT_TRUE(test::readFileBytes(outRemote + suffix) == test::readFileBytes(outLocal + suffix));
      }
      std::filesystem::remove(outLocal + suffix);
      std::filesystem::remove(outRemote + suffix);
    }
  }
  // Nothing was written beside the served files (no index, no temporary file).
  for (const auto& e : std::filesystem::directory_iterator(root_.path()))
    EXPECT_TRUE(e.path().filename() == "line.sgy" || e.path().filename() == "line.su" ||
                e.path().filename() == "private")
        << e.path();
}

TEST_F(RemoteFilesTest, WritesToARemoteFileAreRefused) {
  const std::string url = server_->url("line.sgy");
  const std::string text = work_.file("headers.txt");
  ASSERT_EQ(
      cli("export-headers '" + (root_.path() / "line.sgy").string() + "' -o '" + text + "' --columns FFID")
          .status,
      0);
  std::ofstream(work_.file("text.txt")) << "C 1 another text\n";
  const std::string refusal = "The file is on a web server and can only be read: " + url;
  struct Case {
    std::string args;
  } cases[] = {
      {"update-headers '" + url + "' --set FFID=N --journal '" + work_.file("j") + "'"},
      {"import-headers '" + url + "' '" + text + "'"},
      {"text-header '" + url + "' --load '" + work_.file("text.txt") + "'"},
      {"binary-header '" + url + "' --set 17=1000 --all"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const test::CommandResult r = cli(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(refusal), std::string::npos) << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(work_.file("j")));
}

TEST_F(RemoteFilesTest, CredentialsOpenThePrivateFileAndAreNeverPrinted) {
  const std::string port = std::to_string(server_->port());
  const std::string secret =
      "http://reader:s3cret@127.0.0.1:" + port + "/private/line.sgy?X-Amz-Signature=feed";
  const std::string shown = server_->url("private/line.sgy");
  struct Case {
    std::string args;
    bool namesFile;
  } cases[] = {
      {"info '" + secret + "'", true},
      {"header --json '" + secret + "' 3", true},
      {"binary-header --json '" + secret + "'", true},
      {"trace '" + secret + "' 9", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const test::CommandResult r = cli(c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ((r.out + r.err).find("s3cret"), std::string::npos);
    EXPECT_EQ((r.out + r.err).find("feed"), std::string::npos);
    if (c.namesFile) {
      EXPECT_NE((r.out + r.err).find(shown), std::string::npos) << r.out << r.err;
    }
  }
  const test::CommandResult refused = cli("info '" + shown + "'");
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err, "The server asks for a user name and password (HTTP 401): " + shown + "\n");
}

TEST_F(RemoteFilesTest, NetworkFaultsAreAMessageAndAFailedRun) {
  const test::CommandResult missing = cli("info '" + server_->url("none.sgy") + "'");
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "The file is not on the server (HTTP 404): " + server_->url("none.sgy") + "\n");
  // The connection broken off after the opening: the pass over the headers fails and says why.
  test::TestProxy proxy(server_->port());
  ASSERT_TRUE(proxy.running());
  proxy.setMode(test::TestProxy::Mode::Cut, 2500000);
  const std::string out = work_.file("h.txt");
  const test::CommandResult cut =
      cli("export-headers '" + proxy.url("line.sgy") + "' -o '" + out + "' --columns CDP");
  EXPECT_EQ(cut.status, 1);
  EXPECT_NE(cut.err.find("The connection to the server was broken off: " + proxy.url("line.sgy")),
            std::string::npos)
      << cut.err;
  EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
}  // namespace lumbra
