// Pages read again are answered from memory: every change that can move one
// of their rows, or its rank or name, must show in the very next read.
#include <gtest/gtest.h>

#include <functional>

#include "ServerTestBase.h"
#include "server/protocol/RequestBuilder.h"

namespace eggfall::backend::testing {
namespace {

// The board every case starts from (ties at 40 reached in this order):
//   0 al 50, 1 bo 40, 2 cy 40, 3 dee 40, 4 ed 30, 5 fay 20, 6 gus 10
const std::vector<std::pair<std::string, int>> kBoard = {
    {"al", 50}, {"bo", 40}, {"cy", 40}, {"dee", 40}, {"ed", 30}, {"fay", 20}, {"gus", 10}};

struct Case {
  const char* what;
  int start;
  int limit;
  std::function<void(Leaderboard&)> change;
};

class KeptPages : public ServerTest {
 protected:
  // A server on a fresh database of the same engine, holding kBoard.
  void FreshBoard() {
    std::string skip;
    auto storage = GetParam().open(&skip);
    ASSERT_TRUE(storage) << skip;
    server = std::make_unique<TestServer>(std::move(storage));
    for (const auto& [id, score] : kBoard) {
      server->leaderboard().Login(id, id, "");
      server->leaderboard().UpdateScore(id, score);
    }
  }

  std::string PageBody(int start, int limit) {
    auto answer = server->Get(GetAllScoresRequest(kTestKey, start, limit));
    EXPECT_TRUE(answer && answer->status == 200);
    return answer ? answer->body : "";
  }
};

TEST_P(KeptPages, EveryChangeThatTouchesAPageShowsInTheNextRead) {
  const std::vector<Case> cases = {
      {"a player from below moves into the page", 0, 3,
       [](Leaderboard& board) { board.UpdateScore("fay", 45); }},
      {"a player inside moves up within the page", 1, 3,
       [](Leaderboard& board) { board.UpdateScore("dee", 41); }},
      // bo stays above the page, but the rows tied with its old score lose
      // a rank: positions stay, "ordering" changes.
      {"a tie above the page breaks up", 2, 2,
       [](Leaderboard& board) { board.UpdateScore("bo", 45); }},
      {"a player on the page is renamed", 1, 3,
       [](Leaderboard& board) { board.Login("cy", "Cyrus", ""); }},
      {"a new player lands on the short last page", 5, 10,
       [](Leaderboard& board) { board.UpdateScore("hal", 5); }},
      {"a new player with a login lands on the short last page", 5, 10,
       [](Leaderboard& board) { board.Login("ivy", "Ivy", ""); }},
      {"a new player above shifts the whole page", 4, 2,
       [](Leaderboard& board) { board.UpdateScore("hal", 60); }},
      {"a lower score changes nothing", 0, 3,
       [](Leaderboard& board) { board.UpdateScore("al", 1); }},
      {"a change below the page", 0, 2, [](Leaderboard& board) { board.UpdateScore("gus", 25); }},
      {"a change above the page", 4, 3, [](Leaderboard& board) { board.UpdateScore("al", 70); }},
      {"the page past the end stays empty until the board grows", 7, 5,
       [](Leaderboard& board) { board.UpdateScore("hal", 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreshBoard();
    // Read twice, so the second answer comes from the kept page.
    std::string before = PageBody(c.start, c.limit);
    ASSERT_EQ(PageBody(c.start, c.limit), before);
    c.change(server->leaderboard());
    std::string after = PageBody(c.start, c.limit);
    // Rebuilt from the storage, nothing kept: what the page must say.
    server->leaderboard().Load();
    EXPECT_EQ(after, PageBody(c.start, c.limit));
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, KeptPages, ::testing::Values(SqliteEngine(), PostgresEngine()),
                         EngineName);

}  // namespace
}  // namespace eggfall::backend::testing
