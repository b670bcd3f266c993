// The browser page at /play/, served by the real server binary from a
// folder made here: only the folder's own files, by exact name; the
// program as application/wasm; gzip copies to clients that take them;
// hashed names kept, the rest revalidated.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "RawHttp.h"
#include "ServerProcess.h"
#include "TestServer.h"
#include "backend/http/WebRoot.h"

namespace eggfall::backend::testing {
namespace {

// Binary mode keeps the bytes exactly as given. The temporary stream closes at the end of the
// statement, so each file is complete on disk before the next step runs.
void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The folder is filled first and the server started last, so the server finds the finished page at
// startup. Members are destroyed in reverse order: server_ goes before folder_, while the files it
// was pointed at still exist.
class WebRootServer : public ::testing::Test {
 protected:
  void SetUp() override {
    page_ = folder_.path() + "/web";
    std::filesystem::create_directories(page_ + "/inner");
    Write(page_ + "/index.html", "<!doctype html><title>Eggfall</title>");
    // The explicit length 4 is needed because the literal begins with a zero byte; without it
    // std::string would stop there and be empty.
    Write(page_ + "/eggfall.0123456789abcdef.wasm", std::string("\0asm", 4) + "program");
    // Not real gzip data: the differing text lets a test tell from the body alone which of the two
    // files was sent.
    Write(page_ + "/eggfall.0123456789abcdef.wasm.gz", "compressed program");
    Write(page_ + "/inner/nested.js", "nested");
    Write(folder_.path() + "/secret.txt", "not for the page");
    // A name inside the page folder whose target lies outside it, for the test that such a link is
    // answered with 404.
    std::filesystem::create_symlink(folder_.path() + "/secret.txt", page_ + "/linked.txt");
    server_ = std::make_unique<ServerProcess>(
        std::vector<std::string>{"serve", "--listen", "127.0.0.1:0", "--database",
                                 "sqlite:" + folder_.path() + "/g.sqlite", "--access-log", "off",
                                 "--web-root", page_},
        kTestKey);
    ASSERT_TRUE(server_->ready()) << server_->Output();
  }

  // Opens a new connection for each request. When no answer can be read it returns a default
  // RawResponse, so callers can go on comparing fields without testing an optional.
  RawResponse Get(const std::string& target, const std::vector<std::string>& headers = {}) {
    RawConnection connection(server_->port());
    EXPECT_TRUE(connection.Send(GetText(target, headers)));
    auto answer = connection.Read();
    return answer ? *answer : RawResponse{};
  }

  TempFolder folder_;
  std::string page_;
  std::unique_ptr<ServerProcess> server_;
};

TEST_F(WebRootServer, ServesThePageAndItsFilesWithTheirTypesAndCaching) {
  const RawResponse index = Get("/play/");
  EXPECT_EQ(index.status, 200);
  EXPECT_EQ(index.body, "<!doctype html><title>Eggfall</title>");
  EXPECT_EQ(index.Header("content-type"), "text/html; charset=utf-8");
  EXPECT_EQ(index.Header("cache-control"), "no-cache");

  const RawResponse wasm = Get("/play/eggfall.0123456789abcdef.wasm");
  EXPECT_EQ(wasm.status, 200);
  EXPECT_EQ(wasm.Header("content-type"), "application/wasm");
  EXPECT_EQ(wasm.Header("cache-control"), "public, max-age=31536000, immutable");
  EXPECT_EQ(wasm.body, std::string("\0asm", 4) + "program");
  EXPECT_FALSE(wasm.HasHeader("content-encoding"));

  const RawResponse packed =
      Get("/play/eggfall.0123456789abcdef.wasm", {"Accept-Encoding: gzip, br"});
  EXPECT_EQ(packed.Header("content-encoding"), "gzip");
  EXPECT_EQ(packed.body, "compressed program");
  // In HTTP a quality of 0 means the coding is not acceptable, so naming gzip in the header is not
  // enough to get the packed copy.
  const RawResponse refused =
      Get("/play/eggfall.0123456789abcdef.wasm", {"Accept-Encoding: gzip;q=0"});
  EXPECT_FALSE(refused.HasHeader("content-encoding"));

  const RawResponse bare = Get("/play");
  EXPECT_EQ(bare.status, 301);
  EXPECT_EQ(bare.Header("location"), "/play/");
}

TEST_F(WebRootServer, GivesThePageTheServersKeyUncached) {
  const RawResponse settings = Get("/play/settings.conf");
  EXPECT_EQ(settings.status, 200);
  // SetUp writes no settings.conf; the server makes this answer itself from the key it was started
  // with.
  EXPECT_EQ(settings.body, std::string("server_key = ") + kTestKey + "\n");
  EXPECT_EQ(settings.Header("cache-control"), "no-store");
}

TEST_F(WebRootServer, ServesNothingOutsideTheFolderOrBelowIt) {
  // The targets include plain and percent-encoded parent steps, a link leading out, a real file
  // one folder down, the subfolder itself, a missing name and a doubled slash.
  for (const char* target : {"/play/../secret.txt", "/play/%2e%2e/secret.txt", "/play/linked.txt",
                             "/play/inner/nested.js", "/play/inner", "/play/index.html.gz",
                             "/play/missing.js", "/play//index.html", "/play/.%2Findex.html"}) {
    const RawResponse answer = Get(target);
    EXPECT_EQ(answer.status, 404) << target;
    EXPECT_EQ(answer.body.find("not for the page"), std::string::npos) << target;
  }
  // Other paths are the game server's as before.
  EXPECT_EQ(Get("/healthz").status, 200);
  // Shares the first letters of /play but is another path, so a bare prefix match would be wrong
  // here.
  EXPECT_EQ(Get("/playground").status, 404);
}

TEST(WebRoot, RefusesAFolderWithoutAPageOrOverItsLimits) {
  TempFolder folder;
  WebRoot root;
  // Load returns an optional error text: a value means the folder was refused. Here it has no
  // index.html yet.
  EXPECT_TRUE(WebRoot::Load(folder.path(), "k", {}, root).has_value());
  Write(folder.path() + "/index.html", std::string(100, 'x'));
  WebRoot::Limits small;
  // The page is 100 bytes, one over this limit. The last call loads the same folder into the same
  // root with the default limits and succeeds.
  small.maxFileBytes = 99;
  auto error = WebRoot::Load(folder.path(), "k", small, root);
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->find("larger than 99 bytes"), std::string::npos) << *error;
  EXPECT_FALSE(WebRoot::Load(folder.path(), "k", {}, root).has_value());
}

TEST(WebRoot, KnowsAContentHashedName) {
  EXPECT_TRUE(IsContentHashedName("eggfall.0123456789abcdef.wasm"));
  // In order: no hash, no hash, capital hex digits, 15 digits instead of 16, and nothing before
  // the hash.
  for (const char* name : {"eggfall.wasm", "index.html", "eggfall.0123456789ABCDEF.wasm",
                           "eggfall.0123456789abcde.wasm", ".0123456789abcdef.js"})
    EXPECT_FALSE(IsContentHashedName(name)) << name;
}

}  // namespace
}  // namespace eggfall::backend::testing
