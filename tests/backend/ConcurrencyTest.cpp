#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "PostgresCluster.h"
#include "ServerTestBase.h"
#include "backend/storage/postgres/PostgresStorage.h"
#include "server/protocol/AnswerReader.h"
#include "server/protocol/RequestBuilder.h"

namespace eggfall::backend::testing {
namespace {

using Json = nlohmann::json;

// Checks that a page of everyone is in order, ranks are competition ranks,
// every best score is the highest one sent, and each own line agrees.
void ExpectConsistent(TestServer& server, const std::map<std::string, int>& best) {
  auto page = server.Get(GetAllScoresRequest(kTestKey, 0, 100));
  ASSERT_TRUE(page);
  auto rows = ReadLeaderboardPage(page->body);
  ASSERT_EQ(rows.size(), best.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    int score = std::stoi(rows[i].score);
    EXPECT_EQ(score, best.at(rows[i].id)) << rows[i].id;
    if (i > 0) {
      int previous = std::stoi(rows[i - 1].score);
      EXPECT_GE(previous, score);
      EXPECT_EQ(rows[i].ordering, previous == score ? rows[i - 1].ordering : std::to_string(i + 1));
    } else {
      EXPECT_EQ(rows[i].ordering, "1");
    }
    auto own = ReadOwnLine(server.Get(GetPersonalScoreRequest(kTestKey, rows[i].id))->body);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->ordering, rows[i].ordering);
    EXPECT_EQ(own->score, rows[i].score);
  }
}

class Concurrency : public ServerTest {};

TEST_P(Concurrency, SimultaneousUploadsKeepTheBoardConsistent) {
  const int threads = 8;
  const int uploadsPerThread = 60;
  const int players = 30;
  std::mutex mutex;
  std::map<std::string, int> best;
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      httplib::Client client("127.0.0.1", server->port());
      std::mt19937 random(t);
      for (int i = 0; i < uploadsPerThread; ++i) {
        std::string id = "p" + std::to_string(random() % players);
        int score = static_cast<int>(random() % 500);
        if (i % 10 == 0) {
          client.Get(LoginRequest(kTestKey, id, "Name" + id, "").c_str());
        }
        auto result = client.Get(UpdateScoreRequest(kTestKey, id, score).c_str());
        ASSERT_TRUE(result);
        ASSERT_EQ(result->status, 200) << result->body;
        std::lock_guard lock(mutex);
        best[id] = std::max(best.count(id) ? best[id] : 0, score);
      }
    });
  }
  for (auto& worker : workers) {
    worker.join();
  }
  ExpectConsistent(*server, best);
  // A reload from the database gives the same board: nothing was lost on the way.
  server->leaderboard().Load();
  ExpectConsistent(*server, best);
}

// Ids that mean something inside SQL or inside an array literal, sent at the
// same time so that they share one group commit.
TEST_P(Concurrency, AwkwardIdsInOneBatchKeepTheirOwnScores) {
  const std::vector<std::pair<std::string, int>> uploads = {{"plain", 11},
                                                            {"with,comma", 12},
                                                            {"{braces}", 13},
                                                            {"\"quoted\"", 14},
                                                            {"back\\slash", 15},
                                                            {"NULL", 16},
                                                            {"it's", 17},
                                                            {"semi;colon", 18},
                                                            {"ünïcödé ✓", 19},
                                                            {"sp ace", 20},
                                                            {"'); DROP TABLE players; --", 21}};
  std::vector<std::thread> senders;
  for (const auto& [id, score] : uploads) {
    // Named copies: clang 14 cannot capture structured bindings.
    senders.emplace_back([&, id = id, score = score] {
      httplib::Client client("127.0.0.1", server->port());
      auto result = client.Get(UpdateScoreRequest(kTestKey, id, score).c_str());
      ASSERT_TRUE(result);
      EXPECT_EQ(result->status, 200) << id << ": " << result->body;
      EXPECT_EQ(ReadLoginScore(result->body), score) << id;
    });
  }
  for (auto& sender : senders) {
    sender.join();
  }
  std::map<std::string, int> best(uploads.begin(), uploads.end());
  ExpectConsistent(*server, best);
  server->leaderboard().Load();
  ExpectConsistent(*server, best);
}

INSTANTIATE_TEST_SUITE_P(Engines, Concurrency, ::testing::Values(SqliteEngine(), PostgresEngine()),
                         EngineName);

// Two server processes on one PostgreSQL: a score accepted by one shows in the
// other's ranks once its notification arrives.
TEST(PostgresProcesses, EachIndexHearsTheOtherProcessesScores) {
  std::string skip;
  PostgresCluster* cluster = PostgresCluster::Get(&skip);
  if (cluster == nullptr) {
    GTEST_SKIP() << skip;
  }
  std::string database = cluster->NewDatabase();
  TestServer first(std::make_unique<PostgresStorage>(database));
  TestServer second(std::make_unique<PostgresStorage>(database));

  first.Get(LoginRequest(kTestKey, "ann", "Ann", ""));
  first.Get(UpdateScoreRequest(kTestKey, "ann", 10));
  second.Get(UpdateScoreRequest(kTestKey, "bo", 20));
  first.Get(UpdateScoreRequest(kTestKey, "ann", 30));

  // Wait (bounded) for the notifications to land in both processes; on a
  // loaded machine they can take a while.
  std::optional<LeaderboardRow> seen;
  for (int i = 0; i < 1000; ++i) {
    seen = ReadOwnLine(second.Get(GetPersonalScoreRequest(kTestKey, "ann"))->body);
    if (seen && seen->score == "30" && second.leaderboard().PlayerCount() == 2 &&
        first.leaderboard().PlayerCount() == 2) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->score, "30");
  EXPECT_EQ(seen->ordering, "1");
  for (TestServer* server : {&first, &second}) {
    auto rows = ReadLeaderboardPage(server->Get(GetAllScoresRequest(kTestKey, 0, 10))->body);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, "ann");
    EXPECT_EQ(rows[1].id, "bo");
    EXPECT_EQ(rows[1].ordering, "2");
  }
}

// Two processes uploading for the same players at once: their batches lock
// the same rows and race to insert the same new players, and neither may
// fail, deadlock or lose a score.
TEST(PostgresProcesses, OverlappingBatchesFromTwoProcessesAllCommit) {
  std::string skip;
  PostgresCluster* cluster = PostgresCluster::Get(&skip);
  if (cluster == nullptr) {
    GTEST_SKIP() << skip;
  }
  std::string database = cluster->NewDatabase();
  TestServer first(std::make_unique<PostgresStorage>(database));
  TestServer second(std::make_unique<PostgresStorage>(database));
  const int players = 12;
  std::mutex mutex;
  std::map<std::string, int> best;
  std::vector<std::thread> workers;
  for (int t = 0; t < 12; ++t) {
    workers.emplace_back([&, t] {
      TestServer& server = t % 2 == 0 ? first : second;
      httplib::Client client("127.0.0.1", server.port());
      std::mt19937 random(100 + t);
      for (int i = 0; i < 40; ++i) {
        std::string id = "shared" + std::to_string(random() % players);
        int score = static_cast<int>(random() % 1000);
        auto result = client.Get(UpdateScoreRequest(kTestKey, id, score).c_str());
        ASSERT_TRUE(result);
        ASSERT_EQ(result->status, 200) << result->body;
        EXPECT_GE(ReadLoginScore(result->body).value_or(-1), score);
        std::lock_guard lock(mutex);
        best[id] = std::max(best.count(id) ? best[id] : 0, score);
      }
    });
  }
  for (auto& worker : workers) {
    worker.join();
  }
  // Each process's index must reach the same board through the notifications.
  for (TestServer* server : {&first, &second}) {
    for (int i = 0; i < 200 && server->leaderboard().PlayerCount() < best.size(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    bool settled = false;
    for (int i = 0; i < 200 && !settled; ++i) {
      settled = true;
      for (const auto& [id, score] : best) {
        auto own = ReadOwnLine(server->Get(GetPersonalScoreRequest(kTestKey, id))->body);
        settled = settled && own && own->score == std::to_string(score);
      }
      if (!settled) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    ExpectConsistent(*server, best);
  }
}

}  // namespace
}  // namespace eggfall::backend::testing
