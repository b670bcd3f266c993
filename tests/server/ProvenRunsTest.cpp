// The recorder and the run proof client together on the whole game scene,
// against a game server on 127.0.0.1: a run started online is seeded by the
// held ticket and its record goes up once it ends, beside the score upload;
// against a server without tickets the run plays on with a local seed.
#include "scene/ProvenRuns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/GameManager.h"
#include "platform/core/Log.h"
#include "server/RecordedOnlineSession.h"
#include "server/RunProofClient.h"
#include "server/ServerManager.h"
#include "server/protocol/RunRequests.h"
#include "services/FacebookManager.h"
#include "support/StubGameServer.h"

namespace eggfall {
namespace {

using test::RecordedOnlineSession;
using test::StubGameServer;

constexpr const char* kKey = "proven-runs-key";
const std::string kNonce(32, 'f');

struct ProvenRunsTest : ::testing::Test {
  StubGameServer server;
  std::unique_ptr<RecordedOnlineSession> game;

  void SetUp() override {
    server.Answer("login", R"({"result":{"score":0}})");
    server.Answer("getRunTicket",
                  R"({"result":{"nonce":")" + kNonce + R"(","seed":"123456","expiresIn":"7200"}})");
    server.Answer("uploadRun", 202, R"({"result":{"run":"1","status":"queued"}})");
  }
  void Start() {
    game = std::make_unique<RecordedOnlineSession>(kKey, server.url());
    game->Frame();
    FacebookManager::Instance->StartRoutine(
        ServerManager::Instance->LogIn(FacebookManager::Instance->myUserId, "P", "", ""));
    ASSERT_TRUE(game->RunUntil([] {
      return RunProofClient::Instance && !RunProofClient::Instance->fetching() &&
             RunProofClient::Instance->ticketRequests() > 0;
    }));
  }
  // A short run played by a sweeping finger, then left for the menu.
  void PlayOneRun() {
    const int before = game->recorder.runsRecorded();
    GameManager::Instance->StartGame();
    for (int i = 0; i < 600 && game->recorder.runsRecorded() == before; ++i)
      game->Frame([&] {
        const Vector2 screen = game->world.device.screenSize();
        game->world.pointer.Press(
            {screen.x * (0.5f + 0.4f * std::sin(static_cast<float>(i) / 40)), screen.y * 0.2f});
      });
    game->world.pointer.Release();
    if (game->recorder.runsRecorded() == before)
      GameManager::Instance->StopGameWithoutLose();
    ASSERT_TRUE(game->RunUntil([&] { return game->recorder.runsRecorded() > before; }));
  }
};

TEST_F(ProvenRunsTest, AnOnlineRunIsSeededByItsTicketAndItsRecordGoesUpBesideTheScore) {
  Start();
  ASSERT_TRUE(RunProofClient::Instance->heldTicket());
  PlayOneRun();
  const RunRecorder::Finished& run = *game->recorder.lastRun();
  EXPECT_EQ(run.record.seed, 123456u);
  EXPECT_EQ(run.record.nonce, kNonce);
  ASSERT_TRUE(game->RunUntil([&] { return !server.seen("uploadRun").empty(); }));
  auto upload = server.seen("uploadRun");
  ASSERT_EQ(upload.size(), 1u);
  EXPECT_TRUE(upload[0].body == run.bytes);
  EXPECT_EQ(upload[0].param("nonce"), kNonce);
  const std::string me = FacebookManager::Instance->myUserId;
  EXPECT_EQ(upload[0].param("apiKey"), UploadRunSignature(kKey, me, kNonce, Sha256Hex(run.bytes)));
  // The ordinary score upload went as it always does.
  ASSERT_TRUE(game->RunUntil([&] { return !server.seen("updateScore").empty(); }));
  EXPECT_EQ(server.seen("updateScore").back().param("userId"), me);
  // The next run's ticket was asked for when this one took its own.
  EXPECT_GE(server.seen("getRunTicket").size(), 2u);
}

TEST_F(ProvenRunsTest, WithoutTicketsARunPlaysOnWithALocalSeedAndNothingGoesUp) {
  server.Answer("getRunTicket", 400, R"({"error":"unknown action"})");
  Start();
  PlayOneRun();
  PlayOneRun();
  const RunRecorder::Finished& run = *game->recorder.lastRun();
  EXPECT_EQ(run.record.nonce, "");
  game->RunUntil([] { return false; }, 60);
  EXPECT_TRUE(server.seen("uploadRun").empty());
  EXPECT_FALSE(server.seen("updateScore").empty()) << "the score upload stays";
  EXPECT_EQ(game->world.log.Count("stay unverified"), 1);
  EXPECT_TRUE(game->world.log.Contains("<Server> No run ticket (HTTP 400: unknown action)"));
}

}  // namespace
}  // namespace eggfall
