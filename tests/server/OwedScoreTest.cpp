// A best score survives a game server that is down at quit or refuses the
// upload: it is owed, kept in the data folder, sent again at the next start
// before the login takes the server's score, and never lowered by a login.
// Against the real eggfall-server binary, stopped and started again on its
// database, and a stub that refuses.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "backend/ServerProcess.h"
#include "game/GameManager.h"
#include "platform/storage/FileSystem.h"
#include "server/OnlineWorld.h"
#include "server/OwedScores.h"
#include "server/ServerManager.h"
#include "server/protocol/AnswerReader.h"
#include "services/FacebookManager.h"

namespace eggfall {
namespace {

using backend::testing::ServerProcess;
using test::OnlineWorld;

struct OwedScoreTest : ::testing::Test {
  test::TempDir serverDir;
  OnlineWorld online;
  std::unique_ptr<ServerProcess> server;

  void StartServer() {
    server = std::make_unique<ServerProcess>(
        std::vector<std::string>{"serve", "--listen", "127.0.0.1:0", "--database",
                                 "sqlite:" + serverDir.str() + "/server.sqlite", "--access-log",
                                 "off"},
        OnlineWorld::kKey);
    ASSERT_TRUE(server->ready()) << server->Output();
    online.world.settings.serverUrl = "http://127.0.0.1:" + std::to_string(server->port());
  }
  // One app start on the same device and record.
  void StartGame() {
    online.Start();
    online.Frames(2);
    ASSERT_NE(ServerManager::Instance, nullptr);
  }
  ServerManager& manager() { return *ServerManager::Instance; }
  std::string guest() { return FacebookManager::Instance->myUserId; }

  void LogIn() {
    online.world.log.Clear();
    FacebookManager::Instance->StartRoutine(manager().LogIn(guest(), "Player", "", ""));
    ASSERT_TRUE(online.RunUntil([&] {
      return online.world.log.Contains("<Server> You've a Score of") ||
             online.world.log.Contains("The login failed");
    }));
    online.Frames(1);
  }
  void Upload(int score) {
    online.world.log.Clear();
    FacebookManager::Instance->StartRoutine(manager().UpdateToServer(guest(), score));
    ASSERT_TRUE(online.RunUntil([&] {
      return online.world.log.Contains("Has been posted to Server!") ||
             online.world.log.Contains("upload failed");
    }));
  }
  std::string OwedFile() {
    return FileSystem::Join(online.world.dataDir.str(), OwedScores::kFileName);
  }
};

TEST_F(OwedScoreTest, AnUploadTheServerNeverGotIsSentBeforeTheNextLogin) {
  StartServer();
  StartGame();
  LogIn();
  Upload(11);
  ASSERT_TRUE(online.world.log.Contains("11 Has been posted to Server!"));

  // A run reached 1004 and the server went down before the quit's upload.
  online.record.highscore = 1004;
  server.reset();
  Upload(1004);
  EXPECT_TRUE(online.world.log.Contains("1004 stays owed"));
  std::string kept;
  ASSERT_FALSE(FileSystem::ReadFile(OwedFile(), kept).has_value()) << "the owed score is on disk";
  EXPECT_NE(kept.find("1004"), std::string::npos) << kept;

  // The next start, with the server back on its database.
  StartServer();
  StartGame();
  ASSERT_EQ(manager().owedScores().Find(guest()), 1004) << "read back from the data folder";
  LogIn();
  EXPECT_EQ(ReadInteger(MemberOf(manager().logInData, "result"), "score"), 1004)
      << "the owed score reached the server before the login asked for its score";
  EXPECT_EQ(online.record.highscore, 1004);
  EXPECT_FALSE(manager().owedScores().Find(guest()).has_value()) << "paid";
  EXPECT_FALSE(OwedScores(OwedFile(), nullptr).Find(guest()).has_value()) << "paid on disk too";
}

TEST_F(OwedScoreTest, ALoginNeverLowersTheBestBelowAScoreTheServerRefused) {
  // The stub refuses every upload and holds 11 for the player.
  online.server.Answer("updateScore", 503, R"({"error":"busy"})");
  online.server.Answer("login", R"({"result":{"score":11}})");
  StartGame();
  online.record.highscore = 1004;
  Upload(1004);
  ASSERT_EQ(manager().owedScores().Find(guest()), 1004);

  StartGame();
  online.record.highscore = 1004;
  LogIn();
  const auto uploads = online.server.seen("updateScore");
  ASSERT_EQ(uploads.size(), 2u) << "sent again at the start";
  EXPECT_EQ(uploads.back().param("score"), "1004");
  EXPECT_EQ(online.record.highscore, 1004) << "the server's 11 does not replace a score it lacks";
  EXPECT_EQ(manager().owedScores().Find(guest()), 1004) << "still owed";

  // Once the server has it, the login's score is what it holds again.
  online.server.Answer("updateScore", 200, "{}");
  online.server.Answer("login", R"({"result":{"score":1004}})");
  LogIn();
  EXPECT_FALSE(manager().owedScores().Find(guest()).has_value());
  online.server.Answer("login", R"({"result":{"score":900}})");
  LogIn();
  EXPECT_EQ(online.record.highscore, 900) << "a score the server really holds replaces the best";
}

// A score owed to another player of this device (a guest who has signed in
// since) is sent under that player's id at the next start too.
TEST_F(OwedScoreTest, ScoresOwedToOtherPlayersOfTheDeviceAreSentAtTheNextStart) {
  online.server.Answer("updateScore", 503, "{}");
  StartGame();
  FacebookManager::Instance->StartRoutine(manager().UpdateToServer("guest-before", 640));
  ASSERT_TRUE(online.RunUntil([&] { return online.world.log.Contains("640 stays owed"); }));

  online.server.Answer("updateScore", 200, "{}");
  online.server.Answer("login", R"({"result":{"score":3}})");
  StartGame();
  LogIn();
  ASSERT_TRUE(online.RunUntil([&] { return !manager().owedScores().Find("guest-before"); }));
  const auto uploads = online.server.seen("updateScore");
  ASSERT_FALSE(uploads.empty());
  EXPECT_EQ(uploads.back().param("userId"), "guest-before");
  EXPECT_EQ(uploads.back().param("score"), "640");
  LogIn();  // a second login of the same start sends nothing again
  EXPECT_EQ(online.server.seen("updateScore").size(), uploads.size());
}

TEST_F(OwedScoreTest, ADamagedOwedFileIsLoggedAndReplaced) {
  ASSERT_FALSE(FileSystem::WriteFileAtomic(OwedFile(), "{not json").has_value());
  online.server.Answer("updateScore", 503, "{}");
  StartGame();
  EXPECT_TRUE(online.world.log.Contains(LogLevel::Warning, "owed scores file is damaged"));
  Upload(77);
  EXPECT_EQ(OwedScores(OwedFile(), nullptr).Find(guest()), 77);
}

}  // namespace
}  // namespace eggfall
