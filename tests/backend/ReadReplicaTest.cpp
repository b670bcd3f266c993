#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "LogicalReplica.h"
#include "PostgresCluster.h"
#include "TestServer.h"
#include "backend/storage/postgres/PostgresStorage.h"
#include "server/protocol/AnswerReader.h"
#include "server/protocol/RequestBuilder.h"

namespace eggfall::backend::testing {
namespace {

// A server whose names are read from a replica that follows the primary
// through logical replication.
class ReadReplica : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string skip;
    PostgresCluster* cluster = PostgresCluster::Get(&skip);
    if (cluster == nullptr) {
      GTEST_SKIP() << skip;
    }
    primary = cluster->NewDatabase();
    replica = cluster->NewDatabase();
    replication = std::make_unique<LogicalReplica>(primary, replica);
    server = std::make_unique<TestServer>(
        std::make_unique<PostgresStorage>(primary, std::vector<std::string>{replica}));
  }
  void TearDown() override {
    server.reset();
    replication.reset();
  }

  std::optional<LeaderboardRow> OwnLine(const std::string& id) {
    auto answer = server->Get(GetPersonalScoreRequest(kTestKey, id));
    return answer && answer->status == 200 ? ReadOwnLine(answer->body) : std::nullopt;
  }
  std::vector<LeaderboardRow> Page() {
    return ReadLeaderboardPage(server->Get(GetAllScoresRequest(kTestKey, 0, 10))->body);
  }
  // Waits (bounded) until the replica has the row with this first name.
  bool ReplicaHas(const std::string& id, const std::string& firstName) {
    for (int i = 0; i < 500; ++i) {
      if (QueryText(replica, "SELECT first_name FROM players WHERE id = '" + id + "'") ==
          firstName) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  std::string primary;
  std::string replica;
  std::unique_ptr<LogicalReplica> replication;
  std::unique_ptr<TestServer> server;
};

TEST_F(ReadReplica, NamesComeFromTheReplicaWritesAndRanksFromThePrimary) {
  server->Get(LoginRequest(kTestKey, "ann", "Ann", ""));
  ASSERT_TRUE(ReplicaHas("ann", "Ann"));
  // A name only the replica has shows that the page and own line read it.
  ExecuteSql(replica, "UPDATE players SET first_name = 'Ann on replica' WHERE id = 'ann'");
  auto page = Page();
  ASSERT_EQ(page.size(), 1u);
  EXPECT_EQ(page[0].firstName, "Ann on replica");
  EXPECT_EQ(OwnLine("ann")->firstName, "Ann on replica");

  // The score is on the primary when the answer comes, and the rank at once.
  ASSERT_EQ(server->Get(UpdateScoreRequest(kTestKey, "ann", 50))->status, 200);
  EXPECT_EQ(QueryText(primary, "SELECT score FROM players WHERE id = 'ann'"), "50");
  auto own = OwnLine("ann");
  ASSERT_TRUE(own);
  EXPECT_EQ(own->score, "50");
  EXPECT_EQ(own->ordering, "1");
}

TEST_F(ReadReplica, ALaggingReplicaGivesOldNamesButCurrentRanksAndNoMissingRows) {
  server->Get(LoginRequest(kTestKey, "ann", "Ann", ""));
  server->Get(UpdateScoreRequest(kTestKey, "ann", 10));
  ASSERT_TRUE(ReplicaHas("ann", "Ann"));
  replication->Pause();

  // Changes the replica has not seen yet.
  server->Get(LoginRequest(kTestKey, "ann", "Annie", ""));
  server->Get(LoginRequest(kTestKey, "bo", "Bo", ""));
  server->Get(UpdateScoreRequest(kTestKey, "bo", 20));

  struct Expected {
    std::string id;
    std::string firstName;  // as the lagging replica has it, or from the primary when it has none
    std::string score;
    std::string ordering;
  };
  const Expected expected[] = {{"bo", "Bo", "20", "1"}, {"ann", "Ann", "10", "2"}};
  auto page = Page();
  ASSERT_EQ(page.size(), std::size(expected));
  for (std::size_t i = 0; i < page.size(); ++i) {
    EXPECT_EQ(page[i].id, expected[i].id);
    EXPECT_EQ(page[i].firstName, expected[i].firstName) << expected[i].id;
    EXPECT_EQ(page[i].score, expected[i].score) << expected[i].id;
    EXPECT_EQ(page[i].ordering, expected[i].ordering) << expected[i].id;
    auto own = OwnLine(expected[i].id);
    ASSERT_TRUE(own) << expected[i].id << " is unknown while the replica lags";
    EXPECT_EQ(own->firstName, expected[i].firstName);
    EXPECT_EQ(own->ordering, expected[i].ordering);
  }

  // Once it catches up the new name shows.
  replication->Resume();
  ASSERT_TRUE(ReplicaHas("ann", "Annie"));
  EXPECT_EQ(OwnLine("ann")->firstName, "Annie");
  EXPECT_EQ(Page()[1].firstName, "Annie");
}

TEST(ReadReplicaDown, ReadsFallBackToThePrimary) {
  std::string skip;
  PostgresCluster* cluster = PostgresCluster::Get(&skip);
  if (cluster == nullptr) {
    GTEST_SKIP() << skip;
  }
  std::string primary = cluster->NewDatabase();
  // A replica that refuses every connection: its database does not exist.
  std::string missing = primary.substr(0, primary.find("eggfall_test_")) + "no_such_replica" +
                        primary.substr(primary.find('?'));
  TestServer server(std::make_unique<PostgresStorage>(primary, std::vector<std::string>{missing}));
  server.Get(LoginRequest(kTestKey, "ann", "Ann", ""));
  server.Get(UpdateScoreRequest(kTestKey, "ann", 5));
  auto page = ReadLeaderboardPage(server.Get(GetAllScoresRequest(kTestKey, 0, 10))->body);
  ASSERT_EQ(page.size(), 1u);
  EXPECT_EQ(page[0].firstName, "Ann");
  auto own = server.Get(GetPersonalScoreRequest(kTestKey, "ann"));
  ASSERT_EQ(own->status, 200) << own->body;
  EXPECT_EQ(ReadOwnLine(own->body)->score, "5");
}

}  // namespace
}  // namespace eggfall::backend::testing
