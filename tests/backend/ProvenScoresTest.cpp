#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "ServerProcess.h"
#include "ServerTestBase.h"
#include "backend/service/GameRunChecker.h"
#include "backend/storage/OpenStorage.h"
#include "game/record/RunRecord.h"
#include "scene/Replay.h"
#include "server/protocol/RequestBuilder.h"
#include "server/protocol/RunRequests.h"
#include "support/PlayStyles.h"

namespace eggfall::backend::testing {
namespace {

using Json = nlohmann::json;

// Runs the real game headless with its bot for `frames` frames and returns
// the records it kept (newest last).
std::vector<std::string> RecordBotRuns(const std::string& folder, int frames) {
  std::string command = "XDG_DATA_HOME='" + folder + "' XDG_CONFIG_HOME='" + folder + "' '" +
                        std::string(EGGFALL_BINARY_DIR) +
                        "/bin/eggfall' --headless --autoplay --seed 9 --frames " +
                        std::to_string(frames) + " > '" + folder + "/game.log' 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::vector<std::string> records;
  for (int slot = 1; slot <= 20; ++slot) {
    char name[32];
    std::snprintf(name, sizeof name, "/eggfall/runs/last-%02d.egrr", slot);
    std::ifstream in(folder + name, std::ios::binary);
    if (!in) {
      break;
    }
    std::stringstream bytes;
    bytes << in.rdbuf();
    records.push_back(bytes.str());
  }
  return records;
}

RunRecord Decoded(const std::string& bytes) {
  RunRecord record;
  auto problem = DecodeRunRecord(bytes, record);
  EXPECT_FALSE(problem) << *problem;
  return record;
}

// The best scoring of the records the replay finds the bot's.
RunRecord BestBotRun(const std::vector<std::string>& records) {
  RunRecord best;
  best.claimedScore = -1;
  for (const std::string& bytes : records) {
    RunRecord record = Decoded(bytes);
    if (record.claimedScore > best.claimedScore && ReplayRun(bytes).botRun) {
      best = std::move(record);
    }
  }
  EXPECT_GE(best.claimedScore, 0) << "no record is the bot's";
  return best;
}

// A run played by a stand-in for a person (see HumanLikeFinger): it replays
// to its score and passes every check of human limits.
RunRecord PlayedLikeAPerson(std::uint32_t seed) {
  auto run = test::PlayOneRun(test::PlayStyle::HumanLike, seed);
  EXPECT_TRUE(run) << "no run ended";
  return run ? run->record : RunRecord{};
}

class ProvenScores : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    std::string skip;
    auto storage = GetParam().open(&skip);
    ASSERT_TRUE(storage) << skip;
    ServerOptions options;
    options.runChecker = MakeGameRunChecker();
    options.proof.requireProof = true;
    options.proof.verifyThreads = GetParam().name == "Sqlite" ? 1 : 2;
    server = std::make_unique<TestServer>(std::move(storage), options);
    client = std::make_unique<httplib::Client>("127.0.0.1", server->port());
    records = RecordBotRuns(folder.path(), 60 * 60 * 3);
    ASSERT_FALSE(records.empty()) << "the game recorded no run";
  }

  // A ticket for the run's own seed, as the server would have handed out
  // for the run the bot played.
  std::string TicketFor(const std::string& user, std::uint32_t seed) {
    std::string nonce = Nonce();
    server->storage().AddRunTicket({nonce, user, seed, 0, 1LL << 50});
    return nonce;
  }
  std::string Nonce() {
    char text[33];
    std::snprintf(text, sizeof text, "%032x", ++nonces_);
    return text;
  }

  int Upload(const std::string& user, RunRecord record, const std::string& nonce) {
    record.nonce = nonce;
    std::string body = EncodeRunRecord(record);
    auto result = client->Post(UploadRunRequest(kTestKey, user, nonce, body).c_str(), body,
                               "application/octet-stream");
    return result ? result->status : 0;
  }

  Json Row(const std::string& user) {
    auto result = client->Get(GetPersonalScoreRequest(kTestKey, user).c_str());
    return result ? Json::parse(result->body, nullptr, false)["result"] : Json();
  }

  // Waits (up to a minute, replays on a loaded machine are slow) until no
  // run is queued.
  std::vector<StoredRun> Verified() {
    for (int i = 0; i < 600; ++i) {
      auto runs = server->storage().Runs(std::nullopt, 100);
      if (std::none_of(runs.begin(), runs.end(),
                       [](const StoredRun& run) { return run.status == RunStatus::Queued; })) {
        return runs;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ADD_FAILURE() << "runs still queued after a minute";
    return {};
  }

  TempFolder folder;
  std::unique_ptr<TestServer> server;
  std::unique_ptr<httplib::Client> client;
  std::vector<std::string> records;
  unsigned nonces_ = 0;
};

TEST_P(ProvenScores, OnlyARunPlayedByAPersonAndReplayedReachesTheBoard) {
  client->Get(LoginRequest(kTestKey, "ann", "Ann", "").c_str());
  client->Get(LoginRequest(kTestKey, "bot", "Bot", "").c_str());
  // A forged score: answered as before, kept off the board.
  auto forged = client->Get(UpdateScoreRequest(kTestKey, "ann", 2147483647).c_str());
  ASSERT_TRUE(forged);
  EXPECT_EQ(Json::parse(forged->body)["result"]["score"], 2147483647);
  EXPECT_EQ(Row("ann")["score"], "0");

  client->Get(LoginRequest(kTestKey, "eve", "Eve", "").c_str());
  RunRecord bot = BestBotRun(records);
  RunRecord played = PlayedLikeAPerson(8);
  // The bot with a few pixels of noise on its finger: no longer the bot's
  // pointer, but no person's either.
  auto noisy = test::PlayOneRun(test::PlayStyle::NoisyBot, 8);
  ASSERT_TRUE(noisy);
  ASSERT_GT(played.claimedScore, 0) << "the bot scored nothing to prove";
  RunRecord lying = played;
  lying.claimedScore += 1000;
  RunRecord ownSeed = played;
  ownSeed.seed += 1;

  const std::string ticket = TicketFor("ann", played.seed);
  EXPECT_EQ(Upload("ann", ownSeed, ticket), 400) << "a seed of the player's choosing";
  EXPECT_EQ(Upload("ann", played, ticket), 202);
  EXPECT_EQ(Upload("ann", played, ticket), 409) << "the same ticket twice";
  EXPECT_EQ(Upload("ann", lying, TicketFor("ann", lying.seed)), 202);
  EXPECT_EQ(Upload("bot", bot, TicketFor("bot", bot.seed)), 202);
  EXPECT_EQ(Upload("eve", noisy->record, TicketFor("eve", noisy->record.seed)), 202);

  auto runs = Verified();
  ASSERT_EQ(runs.size(), 4u);
  // Newest first: the noisy bot's, the bot's, the lie, the played run.
  EXPECT_EQ(runs[0].status, RunStatus::Suspect);
  EXPECT_EQ(runs[0].verifiedScore, noisy->record.claimedScore);
  EXPECT_NE(runs[0].error.find("of the catcher's middle"), std::string::npos) << runs[0].error;
  EXPECT_EQ(runs[1].status, RunStatus::Bot);
  EXPECT_EQ(runs[1].verifiedScore, bot.claimedScore);
  EXPECT_EQ(runs[2].status, RunStatus::Failed);
  EXPECT_EQ(runs[2].verifiedScore, played.claimedScore);
  EXPECT_NE(runs[2].error.find("claimed"), std::string::npos) << runs[2].error;
  EXPECT_EQ(runs[3].status, RunStatus::Verified) << runs[3].error;
  EXPECT_EQ(runs[3].verifiedScore, played.claimedScore);
  EXPECT_EQ(runs[3].frames, static_cast<std::int64_t>(played.frames.size()));
  EXPECT_EQ(runs[3].digest.size(), ReplayRun(EncodeRunRecord(played)).digest.size());
  auto suspect = server->storage().Runs(RunStatus::Suspect, 10);
  ASSERT_EQ(suspect.size(), 1u);
  EXPECT_EQ(suspect[0].userId, "eve");

  Json ann = Row("ann");
  EXPECT_EQ(ann["score"], std::to_string(played.claimedScore));
  EXPECT_EQ(ann["verified"], true);
  Json botRow = Row("bot");
  EXPECT_EQ(botRow["score"], "0") << "a bot run stays off the board";
  EXPECT_EQ(botRow["verified"], false);
  Json eve = Row("eve");
  EXPECT_EQ(eve["score"], "0") << "a suspect run stays off the board";
  EXPECT_EQ(eve["verified"], false);
}

INSTANTIATE_TEST_SUITE_P(Engines, ProvenScores, ::testing::Values(SqliteEngine(), PostgresEngine()),
                         EngineName);

// A ticket for `user` issued `age` ago, written into the database before the
// server opens it: the server refuses a record longer than its ticket's age,
// and these records were played (or written) moments ago.
std::string AgedTicket(const std::string& database, const std::string& user, std::uint32_t seed,
                       std::chrono::milliseconds age) {
  const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
  const std::string nonce(32, 'a');
  OpenStorage(database)->AddRunTicket({nonce, user, seed, now - age.count(), now + 3600 * 1000});
  return nonce;
}

// The real binary: --require-proof and the verification threads come from
// its command line, and a genuine record uploaded to it reaches its board.
TEST(ProvenScoresServer, TheServeCommandVerifiesUploadedRuns) {
  TempFolder folder;
  RunRecord played = PlayedLikeAPerson(21);
  const std::string database = "sqlite:" + folder.path() + "/g.sqlite";
  // The run was played faster than real time: the ticket is older.
  const std::uint32_t seed = played.seed;
  const std::string nonce = AgedTicket(database, "ann", seed, std::chrono::minutes(10));
  ServerProcess server({"serve", "--listen", "127.0.0.1:0", "--database", database,
                        "--require-proof", "--access-log", "off"},
                       kTestKey);
  ASSERT_TRUE(server.ready()) << server.Output();
  httplib::Client client("127.0.0.1", server.port());
  played.seed = seed;
  played.nonce = nonce;
  ReplayResult replay = ReplayRun(EncodeRunRecord(played));
  ASSERT_TRUE(replay.ok) << replay.error;
  played.claimedScore = replay.score;
  std::string body = EncodeRunRecord(played);
  auto upload = client.Post(UploadRunRequest(kTestKey, "ann", nonce, body).c_str(), body,
                            "application/octet-stream");
  ASSERT_TRUE(upload);
  EXPECT_EQ(upload->status, 202) << upload->body;
  std::string own;
  for (int i = 0; i < 600; ++i) {
    auto row = client.Get(GetPersonalScoreRequest(kTestKey, "ann").c_str());
    if (row && row->status == 200 && Json::parse(row->body)["result"]["verified"] == true) {
      own = row->body;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_FALSE(own.empty()) << "the run was not verified";
  EXPECT_EQ(Json::parse(own)["result"]["score"], std::to_string(replay.score));
  std::string listed;
  EXPECT_EQ(
      RunServerCommand({"runs", "list", "--database", "sqlite:" + folder.path() + "/g.sqlite"},
                       kTestKey, &listed),
      0);
  EXPECT_NE(listed.find("\tverified\tann\t"), std::string::npos) << listed;
}

// Stopping the server while a run is being replayed: the verifying thread
// finishes against a storage that is still there, and the run is kept.
TEST(ProvenScoresServer, StopsCleanlyInTheMiddleOfAReplay) {
  TempFolder folder;
  const std::string database = "sqlite:" + folder.path() + "/g.sqlite";
  // An hour of play, the most one player's hour holds (its replay takes a
  // while), on a ticket old enough for it.
  const std::string nonce = AgedTicket(database, "ann", 77, std::chrono::minutes(101));
  ServerProcess server({"serve", "--listen", "127.0.0.1:0", "--database", database,
                        "--require-proof", "--access-log", "off"},
                       kTestKey);
  ASSERT_TRUE(server.ready()) << server.Output();
  httplib::Client client("127.0.0.1", server.port());
  RunRecord idle;
  idle.seed = 77;
  idle.nonce = nonce;
  idle.start = {540, 960, 3, 3, 0, 0, 0, 0, -3.5f};
  idle.frames.assign(static_cast<std::size_t>(60 * 60 * 60), RunFrame{4});
  idle.events = {{0, RunEventKind::Start, RunEventPhase::BeforeFrame}};
  std::string body = EncodeRunRecord(idle);
  auto upload = client.Post(UploadRunRequest(kTestKey, "ann", nonce, body).c_str(), body,
                            "application/octet-stream");
  ASSERT_TRUE(upload);
  ASSERT_EQ(upload->status, 202) << upload->body;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  server.Kill(SIGTERM);
  EXPECT_EQ(server.Wait(), 0) << server.Output();
  std::string listed;
  EXPECT_EQ(RunServerCommand({"runs", "list", "--database", database}, kTestKey, &listed), 0);
  EXPECT_NE(listed.find("\tann\t"), std::string::npos) << listed;
}

TEST(ProvenScoresServer, ItsOptionsAreChecked) {
  TempFolder folder;
  const std::string database = "sqlite:" + folder.path() + "/g.sqlite";
  struct Case {
    std::vector<std::string> extra;
    const char* says;
  };
  const Case cases[] = {
      {{"--verify-threads", "2"}, "--verify-threads must be 1 on SQLite"},
      {{"--verify-threads", "0"}, "--verify-threads must be 1 to 256"},
      {{"--ticket-lifetime", "5"}, "--ticket-lifetime must be at least 60 seconds"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"serve", "--listen", "127.0.0.1:0", "--database",
                                          database};
    arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
    std::string output;
    EXPECT_EQ(RunServerCommand(arguments, kTestKey, &output), 2) << c.extra[0];
    EXPECT_NE(output.find(c.says), std::string::npos) << output;
  }
}

}  // namespace
}  // namespace eggfall::backend::testing
