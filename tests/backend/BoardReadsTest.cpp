#include <gtest/gtest.h>

#include "ServerTestBase.h"
#include "server/protocol/AnswerReader.h"
#include "server/protocol/BoardRequests.h"
#include "server/protocol/RequestBuilder.h"
#include "server/protocol/RequestVerifier.h"

namespace eggfall::backend::testing {
namespace {

using Json = nlohmann::json;

std::vector<std::string> Ids(const std::vector<LeaderboardRow>& rows) {
  std::vector<std::string> ids;
  for (const auto& row : rows) {
    ids.push_back(row.id);
  }
  return ids;
}

std::vector<std::string> Ranks(const std::vector<LeaderboardRow>& rows) {
  std::vector<std::string> ranks;
  for (const auto& row : rows) {
    ranks.push_back(row.ordering);
  }
  return ranks;
}

std::string Player(int i) {
  return "p" + std::to_string(i);
}

class BoardReads : public ServerTest {
 protected:
  std::vector<LeaderboardRow> Around(const std::string& id, int range) {
    return ReadLeaderboardPage(
        GetJson(GetScoresAroundRequest(kTestKey, kAllTimeBoard, id, range)).dump());
  }
  std::vector<LeaderboardRow> Friends(const std::string& id, std::vector<std::string> friends) {
    return ReadLeaderboardPage(
        GetJson(GetFriendsScoresRequest(kTestKey, kAllTimeBoard, id, friends)).dump());
  }
  std::vector<LeaderboardRow> Page(int start, int limit) {
    return ReadLeaderboardPage(GetJson(GetAllScoresRequest(kTestKey, start, limit)).dump());
  }
  // 40 players: p0 on top, pairs of equal scores so ranks skip (1, 1, 3, 3, ...).
  void FillBoard() {
    for (int i = 0; i < 40; ++i) {
      server->leaderboard().UpdateScore(Player(i), 1000 - (i / 2) * 10);
    }
  }
};

TEST_P(BoardReads, AroundIsTheBoardsOwnSliceCenteredOnThePlayer) {
  FillBoard();
  // Rows around a player are exactly the page at their position, ties and
  // ranks included, wherever they stand: top, middle, bottom.
  struct Case {
    int player;
    int range;
    int firstPosition;
    int rows;
  };
  for (Case c : std::vector<Case>{
           {17, 3, 14, 7}, {0, 3, 0, 4}, {2, 3, 0, 6}, {39, 2, 37, 3}, {20, 0, 20, 1}}) {
    SCOPED_TRACE("player " + std::to_string(c.player) + " range " + std::to_string(c.range));
    auto rows = Around(Player(c.player), c.range);
    auto page = Page(c.firstPosition, c.rows);
    EXPECT_EQ(Ids(rows), Ids(page));
    EXPECT_EQ(Ranks(rows), Ranks(page));
    ASSERT_EQ(static_cast<int>(rows.size()), c.rows);
    EXPECT_EQ(rows[c.player - c.firstPosition].id, Player(c.player));
  }
}

TEST_P(BoardReads, AroundFollowsAScoreThatRose) {
  FillBoard();
  // p30 rises from 850 to 995: past p2 and p3 (990), behind p0 and p1 (1000).
  server->leaderboard().UpdateScore(Player(30), 995);
  auto rows = Around(Player(30), 1);
  EXPECT_EQ(Ids(rows), (std::vector<std::string>{Player(1), Player(30), Player(2)}));
  EXPECT_EQ(Ranks(rows), (std::vector<std::string>{"1", "3", "4"}));
}

TEST_P(BoardReads, AroundRefusesWhatItCannotAnswer) {
  FillBoard();
  // The range is capped by the server (default 10): 21 rows at most.
  EXPECT_EQ(Around(Player(20), 1000000).size(), 21u);
  EXPECT_EQ(GetJson(GetScoresAroundRequest(kTestKey, kAllTimeBoard, "nobody", 3), 404)["error"],
            "unknown player");
  EXPECT_EQ(GetJson(GetScoresAroundRequest(kTestKey, "yesterday", Player(1), 3), 400)["error"],
            "unknown board");
  EXPECT_EQ(
      GetJson(GetScoresAroundRequest("another-key", kAllTimeBoard, Player(1), 3), 403)["error"],
      "wrong signature");
  EXPECT_EQ(GetJson(GetScoresAroundRequest(kTestKey, kAllTimeBoard, Player(1), -1), 400)["error"],
            "'range' is negative");
}

TEST_P(BoardReads, FriendsAreRankedAmongThemselves) {
  FillBoard();
  server->leaderboard().Login(Player(5), "Five", "");
  // Unknown ids are left out, the player and repeats are listed once; ties
  // share a rank among the friends too (p8 and p9 both score 960).
  auto rows =
      Friends(Player(9), {Player(30), "stranger", Player(8), Player(9), Player(5), Player(30)});
  EXPECT_EQ(Ids(rows), (std::vector<std::string>{Player(5), Player(9), Player(8), Player(30)}));
  EXPECT_EQ(Ranks(rows), (std::vector<std::string>{"1", "2", "2", "4"}));
  EXPECT_EQ(rows[0].firstName, "Five");
  EXPECT_EQ(rows[3].score, "850");

  // No friends at all: the player alone, first.
  rows = Friends(Player(39), {});
  EXPECT_EQ(Ids(rows), (std::vector<std::string>{Player(39)}));
  EXPECT_EQ(Ranks(rows), (std::vector<std::string>{"1"}));
}

TEST_P(BoardReads, FriendsListIsBoundedAndChecked) {
  FillBoard();
  std::vector<std::string> many;
  for (int i = 0; i < 33; ++i) {
    many.push_back("f" + std::to_string(i));
  }
  EXPECT_EQ(
      GetJson(GetFriendsScoresRequest(kTestKey, kAllTimeBoard, Player(1), many), 400)["error"],
      "'friends' holds more than 32 ids");
  many.pop_back();
  EXPECT_EQ(Friends(Player(1), many).size(), 1u);  // 32 is fine: none of them plays

  auto signedList = [](const std::string& list) {
    return BuildRequest(Action::GetFriendsScores, kTestKey,
                        std::vector<std::string>{std::string(kAllTimeBoard), "p1", list});
  };
  EXPECT_EQ(GetJson(signedList("p2,,p3"), 400)["error"], "'friends' holds an empty id");
  EXPECT_EQ(GetJson(signedList("p2," + std::string(129, 'x')), 400)["error"],
            "'friends' holds an id longer than 128 bytes");
  // Each id is held to the user id's rule: a control or an invisible
  // character refuses the list.
  for (const std::string bad : {"p\x01", "p\u200b"}) {
    std::string error = GetJson(signedList("p2," + bad), 400)["error"];
    EXPECT_TRUE(error.starts_with("'friends' holds U+")) << error;
  }
  EXPECT_EQ(GetJson(GetFriendsScoresRequest(kTestKey, kAllTimeBoard, "nobody", {}), 404)["error"],
            "unknown player");
  EXPECT_EQ(GetJson(GetFriendsScoresRequest(kTestKey, "week-1", Player(1), {}), 400)["error"],
            "unknown board");
}

INSTANTIATE_TEST_SUITE_P(Engines, BoardReads, ::testing::Values(SqliteEngine(), PostgresEngine()),
                         EngineName);

// A server that knows only the seven requests refuses the board reads as
// unknown actions, and the seven are still all there is to them.
TEST(BoardReadActions, StayOutsideTheSeven) {
  EXPECT_EQ(AllActions().size(), 7u);
  for (const ActionLayout& layout : BoardActions()) {
    EXPECT_EQ(FindAction(Script::Services, layout.name), nullptr) << layout.name;
    EXPECT_EQ(FindBoardAction(layout.name), &layout);
    EXPECT_EQ(&LayoutOf(layout.action), &layout);
  }
  std::string query = GetScoresAroundRequest(kTestKey, kAllTimeBoard, "ann", 3);
  query = query.substr(query.find('?') + 1);
  VerifiedRequest verified = VerifyRequest(Script::Services, query, kTestKey);
  EXPECT_EQ(verified.error, "unknown action");
}

}  // namespace
}  // namespace eggfall::backend::testing
