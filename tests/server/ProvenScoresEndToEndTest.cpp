// Proven scores end to end: the whole game scene, recorded as the runner
// records it and played by a scripted finger that is not the bot's, against
// the real eggfall-server binary with proof required. The genuinely played
// run reaches the board with the mark; a forged plain score upload does not.
// The run's seed comes from the server's ticket, so it differs every time:
// the finger looks at the field, as a person does, and so catches eggs
// whatever the seed.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "backend/ServerProcess.h"
#include "game/GameManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "server/LeaderboardManager.h"
#include "server/LeaderboardObject.h"
#include "server/LeaderboardUI.h"
#include "server/RecordedOnlineSession.h"
#include "server/RunProofClient.h"
#include "server/ServerManager.h"
#include "server/protocol/AnswerReader.h"
#include "server/protocol/PlayerSignature.h"
#include "server/protocol/RequestBuilder.h"
#include "server/protocol/RunRequests.h"
#include "services/FacebookManager.h"
#include "support/PlayStyles.h"

namespace eggfall {
namespace {

using backend::testing::ServerProcess;
using test::RecordedOnlineSession;

constexpr const char* kKey = "proven-scores-end-to-end-key";

// A signed services request straight to the server, as any client sends it.
std::string Get(int port, const std::string& pathAndQuery) {
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(std::chrono::seconds(60));
  auto answer = client.Get(pathAndQuery);
  return answer ? answer->body : std::string();
}

int Status(int port, const std::string& pathAndQuery) {
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(std::chrono::seconds(60));
  auto answer = client.Get(pathAndQuery);
  return answer ? answer->status : 0;
}

nlohmann::json Board(int port) {
  return ParseAnswer(Get(port, GetAllScoresRequest(kKey, 0, 50))).value_or(nlohmann::json());
}

// Where a finger goes to catch the lowest egg still above the catcher (the
// mirror image under Drunky, which mirrors the steering); none while there
// is nothing to catch. It is held higher up the screen than the bot's, and
// stays down between eggs: a finger of its own, which the server does not
// take for the bot.
std::optional<nlohmann::json> RowOf(const nlohmann::json& board, const std::string& id) {
  for (const nlohmann::json& row : ReadList(board, "result"))
    if (ReadText(row, "id") == id)
      return row;
  return std::nullopt;
}

TEST(ProvenScoresEndToEndTest, AGenuineRunReachesTheBoardVerifiedAndAForgedScoreDoesNot) {
  test::TempDir dir;
  ServerProcess server(
      {"serve", "--listen", "127.0.0.1:0", "--database", "sqlite:" + dir.str() + "/server.sqlite",
       "--access-log", "off", "--require-proof"},
      kKey);
  ASSERT_TRUE(server.ready()) << server.Output();
  const int port = server.port();

  RecordedOnlineSession game(kKey, "http://127.0.0.1:" + std::to_string(port));
  game.Frame();
  ASSERT_NE(FacebookManager::Instance, nullptr);
  const std::string me = FacebookManager::Instance->myUserId;
  FacebookManager::Instance->StartRoutine(ServerManager::Instance->LogIn(me, "Proven", "", ""));
  ASSERT_TRUE(game.WaitFor([] {
    return RunProofClient::Instance && RunProofClient::Instance->heldTicket().has_value();
  })) << "no run ticket from the server";
  const std::string nonce = RunProofClient::Instance->heldTicket()->nonce;
  const auto ticketHeld = std::chrono::steady_clock::now();

  // The game's first ticket registered the player's own key: a forger with
  // the shared key gets no ticket for the id, nor renames it.
  ASSERT_TRUE(game.playerKey);
  EXPECT_EQ(Status(port, RunTicketRequest(kKey, me)), 403);
  Get(port, LoginRequest(kKey, me, "Forged", ""));

  // A forger's plain uploads, for another player and for this one.
  Get(port, LoginRequest(kKey, "forger", "Forger", ""));
  Get(port, UpdateScoreRequest(kKey, "forger", 2147483647));
  Get(port, UpdateScoreRequest(kKey, me, 999999));

  // One run, no continues, played until it has a few points to prove (or
  // ends by itself) by a stand-in for a person: it goes for the eggs it
  // sees, a reaction time late and roughly.
  game.data.continueTicket = 0;
  GameManager& manager = *GameManager::Instance;
  manager.StartGame();
  test::HumanLikeFinger person(5, 0.25, 0.35f);
  auto finger = [&] { person.Steer(*game.scene, game.world.pointer, 1.0 / 60.0); };
  constexpr int kPointsToProve = 10;
  const int before = game.recorder.runsRecorded();
  for (int i = 0;
       i < 60 * 90 && game.recorder.runsRecorded() == before && manager.score < kPointsToProve;
       ++i) {
    // These frames go faster than real time; the server refuses a run longer
    // than its ticket's age (give or take its slack), so play never runs
    // more than 15 s ahead of the clock.
    std::this_thread::sleep_until(ticketHeld + std::chrono::milliseconds(i * 1000 / 60) -
                                  std::chrono::seconds(15));
    game.Frame(finger);
  }
  if (game.recorder.runsRecorded() == before)
    manager.StopGameWithoutLose();  // left for the menu with its points
  game.world.pointer.Release();
  ASSERT_TRUE(game.RunUntil([&] { return game.recorder.runsRecorded() > before; }));
  const RunRecorder::Finished& run = *game.recorder.lastRun();
  EXPECT_EQ(run.record.nonce, nonce) << "the run is seeded by the server's ticket";
  EXPECT_GT(run.record.claimedScore, 0) << "the finger caught nothing";

  ASSERT_TRUE(game.WaitFor([&] {
    return game.world.log.Contains("<Server> Run record uploaded; the server queued it");
  })) << server.Output();

  // Verification runs beside the game; the board shows the replayed score.
  // The replay waits in the server's queue behind whatever else the machine
  // does, so the wait is bounded by time, generously.
  nlohmann::json board;
  std::optional<nlohmann::json> row;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
  while (std::chrono::steady_clock::now() < deadline) {
    board = Board(port);
    row = RowOf(board, me);
    if (row && ReadText(*row, "verified") == "true")
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(row) << board.dump();
  EXPECT_EQ(ReadText(*row, "verified"), "true") << board.dump() << server.Output();
  EXPECT_EQ(ReadText(*row, "score"), std::to_string(run.record.claimedScore)) << board.dump();
  for (const nlohmann::json& other : ReadList(board, "result")) {
    EXPECT_NE(ReadText(other, "score"), "2147483647") << board.dump();
    EXPECT_NE(ReadText(other, "score"), "999999") << board.dump();
  }
  const auto own = ParseAnswer(Get(port, GetPersonalScoreRequest(kKey, me)));
  ASSERT_TRUE(own);
  EXPECT_EQ(ReadText(MemberOf(*own, "result"), "verified"), "true") << own->dump();
  EXPECT_EQ(ReadText(MemberOf(*own, "result"), "first_name"), "Proven") << own->dump();

  // The game's own board shows the mark on the player's row and own line.
  auto* controls = game.scene->FindComponent<LeaderboardUI>();
  ASSERT_NE(controls, nullptr);
  controls->leaderboard();
  auto marked = [](GameObject* container) {
    for (std::size_t i = 0; container && i < container->childCount(); ++i) {
      GameObject& shown = container->child(i);
      auto* object = shown.GetComponent<LeaderboardObject>();
      GameObject* mark = shown.FindChild("verified");
      if (!shown.destroyRequested() && object && object->IsOwnRow() && mark &&
          mark->activeInHierarchy())
        return true;
    }
    return false;
  };
  ASSERT_TRUE(game.WaitFor([&] {
    LeaderboardManager* panel = LeaderboardManager::Instance;
    return panel && marked(panel->LBScreen) && marked(panel->UserScreen);
  })) << "no mark on the player's row";

  // The same record again is refused by the server: by anybody but the
  // player for want of their signature, by the player's own key because its
  // ticket is used.
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(std::chrono::seconds(60));
  const std::string target = UploadRunRequest(kKey, me, nonce, run.bytes);
  auto unsigned_ = client.Post(target, run.bytes, "application/octet-stream");
  ASSERT_TRUE(unsigned_);
  EXPECT_EQ(unsigned_->status, 403) << unsigned_->body;
  auto again = client.Post(WithPlayerSignature(target, game.playerKey->SignHex(PlayerUploadText(
                                                           me, nonce, Sha256Hex(run.bytes)))),
                           run.bytes, "application/octet-stream");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 409) << again->body;
}

}  // namespace
}  // namespace eggfall
