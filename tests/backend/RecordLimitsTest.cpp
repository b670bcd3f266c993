#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>

#include "ServerTestBase.h"
#include "backend/service/GameRunChecker.h"
#include "backend/service/RunProofs.h"
#include "game/record/RunRecord.h"
#include "server/protocol/RunRequests.h"

namespace eggfall::backend::testing {
namespace {

using Json = nlohmann::json;

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A record as the game writes one: `seconds` of frames at 60 a second, a
// player's start. Never replayed here: every case is refused (or taken) the
// moment it arrives.
RunRecord GameLike(std::uint32_t seed, const std::string& nonce, int seconds) {
  RunRecord record;
  record.seed = seed;
  record.nonce = nonce;
  record.claimedScore = 12;
  record.start.screenWidth = 720;
  record.start.screenHeight = 1280;
  record.start.maxHealth = 3;
  record.start.continueTickets = 3;
  record.frames.assign(static_cast<std::size_t>(seconds) * 60, RunFrame{4, true, 2880, 800});
  record.events.push_back({0, RunEventKind::Start, RunEventPhase::BeforeFrame});
  return record;
}

// The upload of a record the game could not have made is refused at once,
// with the one reason it fails on, and leaves its ticket for the real run.
class RecordLimits : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    std::string skip;
    auto storage = GetParam().open(&skip);
    ASSERT_TRUE(storage) << skip;
    ServerOptions options;
    options.runChecker = MakeGameRunChecker();
    options.proof.requireProof = true;
    options.proof.startWorkers = false;
    server = std::make_unique<TestServer>(std::move(storage), options);
    client = std::make_unique<httplib::Client>("127.0.0.1", server->port());
  }

  // A ticket for `user` issued `ageMs` ago.
  std::string Ticket(const std::string& user, std::uint32_t seed, std::int64_t ageMs) {
    char nonce[33];
    std::snprintf(nonce, sizeof nonce, "%032x", ++tickets_);
    const std::int64_t now = NowMs();
    server->storage().AddRunTicket({nonce, user, seed, now - ageMs, now + 3600 * 1000});
    return nonce;
  }

  std::pair<int, std::string> Upload(const std::string& user, const std::string& nonce,
                                     const RunRecord& record) {
    const std::string body = EncodeRunRecord(record);
    auto result = client->Post(UploadRunRequest(kTestKey, user, nonce, body).c_str(), body,
                               "application/octet-stream");
    if (!result) {
      return {0, "no answer"};
    }
    Json answer = Json::parse(result->body, nullptr, false);
    return {result->status, answer.is_object() && answer.contains("error")
                                ? answer["error"].get<std::string>()
                                : std::string()};
  }

  std::unique_ptr<TestServer> server;
  std::unique_ptr<httplib::Client> client;
  unsigned tickets_ = 0;
};

TEST_P(RecordLimits, EachRecordTheGameCannotMakeIsRefusedForItsOneReason) {
  constexpr std::int64_t kMinute = 60 * 1000;
  struct Case {
    const char* what;
    std::int64_t ticketAgeMs;
    std::function<void(RunRecord&)> change;
    int status;
    std::string error;  // empty: queued
  };
  const Case cases[] = {
      {"a run as the game plays it", kMinute, [](RunRecord&) {}, 202, ""},
      {"a frame that takes no time", kMinute, [](RunRecord& r) { r.frames[5].ticks = 0; }, 400,
       "not a record the game makes: a frame that takes no time at frame 5"},
      {"a frame quicker than the game's fastest", kMinute,
       [](RunRecord& r) { r.frames[9].ticks = 2; }, 400,
       "not a record the game makes: a frame shorter than the game's fastest (2/240 s) at frame "
       "9"},
      {"a frame of 1/80 s, as the game's rounding gives", kMinute,
       [](RunRecord& r) { r.frames[9].ticks = 3; }, 202, ""},
      {"the window's longest step", kMinute, [](RunRecord& r) { r.frames[7].ticks = 24; }, 202, ""},
      {"a frame longer than the game's longest step", kMinute,
       [](RunRecord& r) { r.frames[7].ticks = 25; }, 400,
       "not a record the game makes: a frame longer than the game's longest step (25/240 s) at "
       "frame 7"},
      {"more hearts than the game gives", kMinute, [](RunRecord& r) { r.start.maxHealth = 40; },
       400, "not a record the game makes: the run starts with 40 hearts, not the game's 3"},
      {"more continue tickets than the game gives", kMinute,
       [](RunRecord& r) { r.start.continueTickets = 9; }, 400,
       "not a record the game makes: the run starts with 9 continue tickets (the game gives at "
       "most 3)"},
      {"longer than the ticket's age", 0,
       [](RunRecord& r) { r.frames.resize(60 * 31, r.frames[0]); }, 400,
       "the record is longer than its ticket's age"},
      // 3-tick frames fit the time, but not 60 a second.
      {"more frames than the ticket's age holds", 0,
       [](RunRecord& r) {
         r.frames.assign(60 * 40, RunFrame{3, true, 2880, 800});
       },
       400, "the record holds more frames than the game plays in its ticket's age"},
      {"a start on a seed that is not the ticket's", kMinute, [](RunRecord& r) { r.seed += 1; },
       400, "the record's seed is not its ticket's"},
      {"a start on another ticket", kMinute, [](RunRecord& r) { r.nonce = std::string(32, 'f'); },
       400, "the record was not played on this ticket"},
  };
  int queued = 0;
  for (const Case& c : cases) {
    // A player of its own per case: one player's queue holds a few runs.
    const std::string user = std::string("p-") + c.what;
    const std::string nonce = Ticket(user, 77, c.ticketAgeMs);
    RunRecord record = GameLike(77, nonce, 20);
    c.change(record);
    auto [status, error] = Upload(user, nonce, record);
    EXPECT_EQ(status, c.status) << c.what << ": " << error;
    EXPECT_EQ(error, c.error) << c.what;
    if (status == 202) {
      ++queued;
    } else {
      // The refusal took no ticket: the real run still goes in on it.
      EXPECT_EQ(Upload(user, nonce, GameLike(77, nonce, 20)).first, 202) << c.what;
      ++queued;
    }
  }
  EXPECT_EQ(server->storage().Runs(std::nullopt, 100).size(), static_cast<std::size_t>(queued));
}

INSTANTIATE_TEST_SUITE_P(Engines, RecordLimits, ::testing::Values(SqliteEngine(), PostgresEngine()),
                         EngineName);

}  // namespace
}  // namespace eggfall::backend::testing
