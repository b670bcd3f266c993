#include <gtest/gtest.h>

#include "ServerTestBase.h"
#include "server/protocol/AnswerReader.h"
#include "server/protocol/RequestBuilder.h"

namespace eggfall::backend::testing {
namespace {

using Json = nlohmann::json;

class Ranks : public ServerTest {
 protected:
  std::vector<LeaderboardRow> Page(int start, int limit) {
    return ReadLeaderboardPage(GetJson(GetAllScoresRequest(kTestKey, start, limit)).dump());
  }
  LeaderboardRow Own(const std::string& id) {
    return ReadOwnLine(GetJson(GetPersonalScoreRequest(kTestKey, id)).dump()).value();
  }
};

TEST_P(Ranks, TiesShareACompetitionRankAndKeepWhoReachedFirst) {
  // Upload order decides among equal scores: bo reaches 40 before cy, and
  // dee's later 40 comes after both; bo sending 40 again changes nothing.
  for (auto [id, score] : std::vector<std::pair<std::string, int>>{
           {"al", 50}, {"bo", 40}, {"cy", 10}, {"cy", 40}, {"ed", 30}, {"bo", 40}, {"dee", 40}}) {
    GetJson(UpdateScoreRequest(kTestKey, id, score));
  }
  auto rows = Page(0, 10);
  std::vector<std::string> order;
  std::vector<std::string> ranks;
  for (const auto& row : rows) {
    order.push_back(row.id);
    ranks.push_back(row.ordering);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"al", "bo", "cy", "dee", "ed"}));
  EXPECT_EQ(ranks, (std::vector<std::string>{"1", "2", "2", "2", "5"}));
  EXPECT_EQ(Own("dee").ordering, "2");
  EXPECT_EQ(Own("ed").ordering, "5");

  // cy improves: the tie breaks up and everyone below moves.
  GetJson(UpdateScoreRequest(kTestKey, "cy", 45));
  rows = Page(0, 10);
  EXPECT_EQ(rows[1].id, "cy");
  EXPECT_EQ(rows[1].ordering, "2");
  EXPECT_EQ(rows[2].id, "bo");
  EXPECT_EQ(rows[2].ordering, "3");
  EXPECT_EQ(Own("ed").ordering, "5");
}

TEST_P(Ranks, OwnLineFarDownAgreesWithItsPage) {
  const int players = 400;
  for (int i = 0; i < players; ++i) {
    // Pairs of equal scores, so ranks skip: 1, 1, 3, 3, ...
    server->leaderboard().UpdateScore("p" + std::to_string(i), 10000 - (i / 2) * 7);
  }
  LeaderboardRow last = Own("p" + std::to_string(players - 1));
  EXPECT_EQ(last.ordering, std::to_string(players - 1));
  auto tail = Page(players - 10, 50);
  ASSERT_EQ(tail.size(), 10u);
  for (const auto& row : tail) {
    LeaderboardRow own = Own(row.id);
    EXPECT_EQ(own.ordering, row.ordering) << row.id;
    EXPECT_EQ(own.score, row.score) << row.id;
  }
  EXPECT_EQ(tail.back().id, last.id);

  // Pages are capped, so a huge limit cannot pull the whole board at once.
  EXPECT_EQ(Page(0, 100000).size(), 100u);
}

TEST_P(Ranks, IndexRebuiltFromStorageMatchesTheLiveOne) {
  // Created in the reverse of the order they reach their scores, so a tie
  // ordered by anything but when it was reached comes out differently; some
  // stay at the score a login gives.
  for (int i = 49; i >= 0; --i) {
    server->leaderboard().Login("p" + std::to_string(i), "P" + std::to_string(i), "");
  }
  for (int i = 0; i < 50; ++i) {
    server->leaderboard().UpdateScore("p" + std::to_string(i), (i * 37) % 11);
  }
  auto before = Page(0, 100);
  server->leaderboard().Load();
  auto after = Page(0, 100);
  ASSERT_EQ(before.size(), after.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(before[i].id, after[i].id) << i;
    EXPECT_EQ(before[i].ordering, after[i].ordering) << i;
  }
}

TEST_P(Ranks, AnEqualScoreSentAgainKeepsWhenItWasFirstReached) {
  // The live index never moves a player for an equal score, so only what the
  // store kept shows a re-stamp: the order of an index rebuilt from it.
  GetJson(UpdateScoreRequest(kTestKey, "bo", 40));
  GetJson(UpdateScoreRequest(kTestKey, "cy", 40));
  GetJson(UpdateScoreRequest(kTestKey, "bo", 40));  // the upload path
  server->leaderboard().UpdateScore("bo", 40);      // the in-process path
  auto order = [&] {
    std::vector<std::string> ids;
    for (const auto& row : Page(0, 10)) {
      ids.push_back(row.id);
    }
    return ids;
  };
  EXPECT_EQ(order(), (std::vector<std::string>{"bo", "cy"}));
  server->leaderboard().Load();
  EXPECT_EQ(order(), (std::vector<std::string>{"bo", "cy"}));
}

INSTANTIATE_TEST_SUITE_P(Engines, Ranks, ::testing::Values(SqliteEngine(), PostgresEngine()),
                         EngineName);

}  // namespace
}  // namespace eggfall::backend::testing
