/*
 * Loads the public leaderboard page over HTTP from a TestServer, once per storage engine. One test
 * checks the raw answer, then gives the same URL to headless Chromium and searches the DOM it
 * dumps; the other counts renders while several clients load the page at once. They differ in how
 * long a render is kept: with zero seconds a new score shows on the next load, with an hour the
 * first render stays. SetUp opens the storage and each test moves it into its server, so a test
 * can start only one.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "TestServer.h"

namespace eggfall::backend::testing {
namespace {

// A file that cannot be opened reads as an empty string, so callers notice a missing file only by
// checking what they got.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A real browser, headless: what it makes of the page (its DOM after load,
// with any script that ran) and a screenshot at a phone's size.
struct Browser {
  // Flags and the folder path reach the shell unquoted, so neither may hold spaces or shell
  // characters.
  static std::string Command(const std::string& flags, const std::string& url) {
    // The browser runs as root in CI, where its sandbox cannot start.
    return "chromium --headless=new --no-sandbox --disable-gpu --no-first-run "
           "--disable-extensions --user-data-dir=" +
           folder.path() + "/profile " + flags + " '" + url + "' 2>" + folder.path() +
           "/stderr.txt";
  }
  static std::string DumpDom(const std::string& url) {
    // Only standard output goes to this file; the browser's log goes to stderr.txt, which is
    // printed when the run fails.
    std::string out = folder.path() + "/dom.html";
    int status = std::system((Command("--dump-dom", url) + " >" + out).c_str());
    EXPECT_EQ(status, 0) << ReadFile(folder.path() + "/stderr.txt");
    return ReadFile(out);
  }
  static std::string Screenshot(const std::string& url, const std::string& png) {
    int status = std::system(
        Command("--window-size=540,960 --hide-scrollbars --screenshot=" + png, url).c_str());
    EXPECT_EQ(status, 0) << ReadFile(folder.path() + "/stderr.txt");
    return ReadFile(png);
  }
  static inline TempFolder folder;
};

ServerOptions KeptFor(std::chrono::steady_clock::duration keep) {
  ServerOptions options;
  options.publicPageKeep = keep;
  return options;
}

class PublicBoardPageTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    std::string skip;
    storage_ = GetParam().open(&skip);
    // A fatal failure here keeps the test body from running, which would otherwise move a null
    // storage into the server.
    ASSERT_TRUE(storage_) << skip;
  }
  std::unique_ptr<Storage> storage_;
};

TEST_P(PublicBoardPageTest, ABrowserShowsTheTopWithNamesEscapedAndNothingRun) {
  TestServer server(std::move(storage_), KeptFor(std::chrono::seconds(0)));
  server.leaderboard().Login("ann", "Ann", "");
  server.leaderboard().UpdateScore("ann", 120);
  // A name that would run in a page that did not escape it.
  server.leaderboard().Login("eve", "<script>document.title='ran'</script>Eve & co", "");
  server.leaderboard().UpdateScore("eve", 90);
  // Bob logs in last but scores highest, so a page in login order fails the order checks below.
  server.leaderboard().Login("bob", "Bob \"B\" O'Brien", "");
  server.leaderboard().UpdateScore("bob", 300);

  auto raw = server.Get("/leaderboard");
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->status, 200);
  EXPECT_EQ(raw->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_NE(raw->get_header_value("Content-Security-Policy").find("default-src 'none'"),
            std::string::npos);
  EXPECT_EQ(raw->body.find("<script"), std::string::npos);
  // The escaped form must be present, or a page that simply dropped the name would pass the check
  // above.
  EXPECT_NE(raw->body.find("&lt;script&gt;"), std::string::npos);

  std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/leaderboard";
  std::string dom = Browser::DumpDom(url);
  EXPECT_NE(dom.find("<title>Eggfall leaderboard</title>"), std::string::npos) << dom;
  EXPECT_EQ(dom.find("<script"), std::string::npos) << dom;
  // Rows in board order: Bob 300, Ann 120, Eve 90.
  std::size_t bob = dom.find("Bob \"B\" O'Brien");
  std::size_t ann = dom.find(">Ann<");
  std::size_t eve = dom.find("&lt;script&gt;document.title='ran'&lt;/script&gt;Eve &amp; co");
  // npos is the largest size_t, so without these asserts a missing name could still pass a
  // less-than check.
  ASSERT_NE(bob, std::string::npos) << dom;
  ASSERT_NE(ann, std::string::npos) << dom;
  ASSERT_NE(eve, std::string::npos) << dom;
  EXPECT_LT(bob, ann);
  EXPECT_LT(ann, eve);

  // Every render reads the board afresh when nothing is kept.
  server.leaderboard().UpdateScore("ann", 500);
  dom = Browser::DumpDom(url);
  EXPECT_LT(dom.find(">Ann<"), dom.find("Bob \"B\" O'Brien"));

  std::string png = Browser::Screenshot(url, Browser::folder.path() + "/page.png");
  // The size is asserted first because substr(1, 3) throws on an empty string. The letters start
  // at index 1, after the signature's non-text first byte.
  ASSERT_GT(png.size(), 1000u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
}

TEST_P(PublicBoardPageTest, AFloodOfViewersCostsOneRenderPerPeriod) {
  TestServer server(std::move(storage_), KeptFor(std::chrono::hours(1)));
  server.leaderboard().Login("ann", "Ann", "");
  server.leaderboard().UpdateScore("ann", 120);
  std::vector<std::thread> viewers;
  for (int v = 0; v < 8; ++v) {
    viewers.emplace_back([&server] {
      for (int i = 0; i < 10; ++i) {
        httplib::Client client("127.0.0.1", server.port());
        auto answer = client.Get("/leaderboard");
        EXPECT_TRUE(answer && answer->status == 200);
        // 3600 is the one-hour keep in seconds.
        EXPECT_EQ(answer->get_header_value("Cache-Control"), "public, max-age=3600");
      }
    });
  }
  // All 80 requests must be finished before the renders are counted.
  for (auto& viewer : viewers) {
    viewer.join();
  }
  EXPECT_EQ(server.server().publicPage().renders(), 1u);
  // Within the period the kept render is what everyone gets.
  server.leaderboard().UpdateScore("ann", 999);
  auto answer = server.Get("/leaderboard");
  ASSERT_TRUE(answer);
  EXPECT_NE(answer->body.find(">120<"), std::string::npos);
  EXPECT_EQ(server.server().publicPage().renders(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Engines, PublicBoardPageTest,
                         ::testing::Values(SqliteEngine(), PostgresEngine()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace eggfall::backend::testing
