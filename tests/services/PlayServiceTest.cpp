// The game's side of game services: activation, the sign-in, the five
// operations that do nothing signed out, and the score achievements that
// reach the services' record through real catches.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "game/GameData.h"
#include "game/GameManager.h"
#include "platform/gameservices/DesktopGameServices.h"
#include "platform/gameservices/ScriptedGameServices.h"
#include "platform/storage/FileSystem.h"
#include "playfield/PlayfieldWorld.h"
#include "scene/GamesCatalog.h"
#include "services/GPGSIds.h"
#include "services/PlayService.h"
#include "support/TestWorld.h"

namespace eggfall {
namespace {

// Checks the game's side of game services at two depths. The first fixture calls PlayService
// directly and reads the calls that a scripted SDK recorded. The second catches eggs in a real
// play field and reads the record that the desktop services keep on disk, also across a restart.
// In both, requests are answered when the services are polled, so a test runs a frame and a poll
// before it reads a result. Ids come from the settings, which must be filled in before the scene
// is made.
struct PlayServiceTest : ::testing::Test {
  test::TestWorld world;
  GameData record = GameData::ProjectDefaults();
  ScriptedGameServices sdk{&world.log};
  // Declared last so that it is destroyed first, while the SDK and the world its components use
  // still exist.
  std::unique_ptr<Scene> scene;

  PlayServiceTest() {
    world.settings.gamesLeaderboardHighScore = "CgkIboard_from_cfg";
    world.services.gameServices = &sdk;
  }
  // The frame at the end lets the start-up calls happen, so tests find activation already done.
  void Make() {
    scene = world.MakeScene([&](Scene& s) {
      s.CreateObject("GameManager").AddComponent<GameManager>().gameData = &record;
      s.CreateObject("PlayService").AddComponent<PlayService>();
    });
    Frames(1);
  }
  // Polls after every scene frame, so a request made during a frame can be answered in the same
  // round. It also makes `answerDelayPolls` count in frames.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      world.Run(*scene, 1);
      sdk.Poll();
    }
  }
  // One frame is enough only while the SDK is set to succeed without delay; tests of other
  // outcomes call PlayService::SignIn themselves.
  void SignIn() {
    PlayService::Instance->SignIn();
    Frames(1);
    ASSERT_TRUE(PlayService::IsSignedIn());
  }
};

TEST_F(PlayServiceTest, ActivatesOnceBeforeTheFirstFrameWithoutSigningIn) {
  Make();
  // Exactly three calls after a full frame, so no sign-in was attempted at start.
  ASSERT_EQ(sdk.calls().size(), 3u);
  EXPECT_EQ(sdk.calls()[0].op, "InitializeInstance");
  EXPECT_EQ(sdk.calls()[1].op, "SetDebugLogging");
  EXPECT_TRUE(sdk.calls()[1].debugLogging);
  EXPECT_EQ(sdk.calls()[2].op, "Activate");
  EXPECT_FALSE(PlayService::IsSignedIn());
  EXPECT_EQ(GPGSIds::leaderboard_high_score, "CgkIboard_from_cfg")
      << "the ids come from the settings";
  EXPECT_FALSE(world.log.Contains(LogLevel::Warning, "not a game-services id"));
}

TEST_F(PlayServiceTest, IdsThatTheConsoleCouldNotHaveIssuedAreLogged) {
  world.settings.gamesAchievementPinkyEgg = "pinky egg!";
  // Two achievements now share one id, which is reported separately from an id of the wrong form.
  world.settings.gamesAchievementGoldyEgg = world.settings.gamesAchievementPurpyEgg;
  Make();
  EXPECT_TRUE(world.log.Contains(LogLevel::Warning, "games_achievement_pinky_egg is not a"));
  EXPECT_TRUE(world.log.Contains(
      LogLevel::Warning,
      "games_achievement_purpy_egg and games_achievement_goldy_egg hold the same"));
  // The warning changes nothing: the malformed id is used as configured.
  EXPECT_EQ(GPGSIds::achievement_pinky_egg, "pinky egg!");
}

TEST_F(PlayServiceTest, SignedOutEveryOperationDoesNothingAndSaysNothing) {
  Make();
  // A stored best gives AddScoreToLeaderboard something to send, so its silence comes from being
  // signed out.
  record.highscore = 900;
  const size_t callsBefore = sdk.calls().size();
  const size_t logBefore = world.log.entries().size();
  const struct {
    const char* name;
    std::function<void()> op;
  } ops[] = {
      {"AddScoreToLeaderboard", [] { PlayService::AddScoreToLeaderboard(); }},
      {"UnlockAchievement", [] { PlayService::UnlockAchievement(GPGSIds::achievement_pinky_egg); }},
      {"IncrementAchievement",
       [] { PlayService::IncrementAchievement(GPGSIds::achievement_goldy_egg, 3); }},
      {"ShowLeaderboardUI", [] { PlayService::ShowLeaderboardUI(); }},
      {"ShowAchievementsUI", [] { PlayService::ShowAchievementsUI(); }},
  };
  // Both counts are compared after each operation and a frame, so a delayed call or log line is
  // blamed on the operation that caused it.
  for (const auto& o : ops) {
    o.op();
    Frames(1);
    EXPECT_EQ(sdk.calls().size(), callsBefore) << o.name;
    EXPECT_EQ(world.log.entries().size(), logBefore) << o.name;
  }
  // Nothing was queued for later either: signing in sends nothing by itself.
  SignIn();
  Frames(3);
  // Authenticate is the only addition to the three activation calls. A queued score or unlock
  // would show up here.
  EXPECT_TRUE(
      sdk.NothingCalledBut({"InitializeInstance", "SetDebugLogging", "Activate", "Authenticate"}));
}

TEST_F(PlayServiceTest, SignedInEachOperationReachesTheServices) {
  Make();
  SignIn();
  record.highscore = 1500;
  GameManager::Instance->score = 40;  // a run that ended below the best
  PlayService::AddScoreToLeaderboard();
  PlayService::UnlockAchievement(GPGSIds::achievement_pinky_egg);
  PlayService::UnlockAchievement(GPGSIds::achievement_pinky_egg);
  PlayService::IncrementAchievement(GPGSIds::achievement_goldy_egg, 3);
  PlayService::ShowLeaderboardUI();
  PlayService::ShowAchievementsUI();
  Frames(1);
  const auto& calls = sdk.calls();
  // Three activation calls and one Authenticate come first, then the six operations above in
  // order, at indexes 4 to 9.
  ASSERT_EQ(calls.size(), 4u + 6u);
  EXPECT_EQ(calls[4].op, "ReportScore");
  EXPECT_EQ(calls[4].score, 1500) << "the stored best, not the run's score";
  EXPECT_EQ(calls[4].id, "CgkIboard_from_cfg");
  // Both unlocks arrive, so PlayService itself does not filter repeats.
  for (int i : {5, 6}) {
    EXPECT_EQ(calls[i].op, "ReportProgress");
    EXPECT_EQ(calls[i].id, GPGSIds::achievement_pinky_egg);
    EXPECT_DOUBLE_EQ(calls[i].progress, 100.0) << "an unlocked one is reported again";
  }
  EXPECT_EQ(calls[7].op, "IncrementAchievement");
  EXPECT_EQ(calls[7].steps, 3);
  EXPECT_EQ(calls[8].op, "ShowLeaderboardUI");
  EXPECT_EQ(calls[9].op, "ShowAchievementsUI");
  EXPECT_EQ(sdk.BestScore("CgkIboard_from_cfg"), 1500);
  EXPECT_TRUE(sdk.IsUnlocked(GPGSIds::achievement_pinky_egg));
}

TEST_F(PlayServiceTest, FailedRefusedAndSlowSignInsLeaveThePlayerSignedOutMeanwhile) {
  Make();
  for (auto outcome :
       {ScriptedGameServices::SignInOutcome::FAIL, ScriptedGameServices::SignInOutcome::CANCEL}) {
    sdk.signInOutcome = outcome;
    PlayService::Instance->SignIn();
    Frames(2);
    EXPECT_FALSE(PlayService::IsSignedIn());
    PlayService::UnlockAchievement(GPGSIds::achievement_ordinary_egg);
    // The unlock is dropped before it reaches the SDK, instead of being sent and refused there.
    EXPECT_EQ(sdk.Count("ReportProgress"), 0);
  }
  EXPECT_TRUE(world.log.Contains("<Game Services> Sign-in failed"));
  EXPECT_TRUE(world.log.Contains("<Game Services> Sign-in cancelled"));

  sdk.signInOutcome = ScriptedGameServices::SignInOutcome::SUCCEED;
  // The answer takes 30 polls: after 10 frames it is still out, after 10 + 25 = 35 it is in.
  sdk.answerDelayPolls = 30;
  PlayService::Instance->SignIn();
  Frames(10);
  EXPECT_FALSE(PlayService::IsSignedIn()) << "not until the answer is in";
  PlayService::AddScoreToLeaderboard();
  EXPECT_EQ(sdk.Count("ReportScore"), 0);
  Frames(25);
  EXPECT_TRUE(PlayService::IsSignedIn());
  // Failing reports are lost, and the game carries on.
  sdk.failReports = true;
  // Back to no delay, so the single frame below is enough for the failing answer to arrive.
  sdk.answerDelayPolls = 0;
  PlayService::UnlockAchievement(GPGSIds::achievement_ordinary_egg);
  Frames(1);
  EXPECT_FALSE(sdk.IsUnlocked(GPGSIds::achievement_ordinary_egg));
  // The failed report was answered and finished, and is not waiting for another try.
  EXPECT_EQ(sdk.pendingAnswers(), 0);
}

TEST_F(PlayServiceTest, QuittingReportsTheHighScore) {
  Make();
  SignIn();
  record.highscore = 777;
  scene->Quit();
  // At least one report is required, and it must exist before index 4 is read. The four calls
  // before it are activation and sign-in.
  ASSERT_GE(sdk.Count("ReportScore"), 1);
  EXPECT_EQ(sdk.calls()[4].score, 777);
  // Quitting clears the instance, so code that runs later must not dereference it.
  EXPECT_EQ(PlayService::Instance, nullptr);
  // After the scene is gone the static operations find no SDK: no call.
  const int before = static_cast<int>(sdk.calls().size());
  PlayService::AddScoreToLeaderboard();
  EXPECT_EQ(static_cast<int>(sdk.calls().size()), before);
}

// ---- through the play field and the desktop services' record ----

struct CatchesReachTheRecord : ::testing::Test {
  test::TempDir dataDir;
  std::string recordPath = FileSystem::Join(dataDir.str(), "gameservices.json");
  Log gamesLog;
  // The scene keeps a pointer to these settings, so they live in the fixture and not in Start's
  // argument.
  Settings startSettings;
  std::unique_ptr<DesktopGameServices> games;

  // Nothing is printed, but entries are kept so that the tests can search them.
  CatchesReachTheRecord() { gamesLog.SetEcho(false), gamesLog.SetCapture(true); }

  // One app start: the services and a play-field scene with the game
  // services component, ids taken from `settings`.
  std::unique_ptr<test::PlayfieldWorld> Start(const Settings& settings) {
    // Replaces the services of an earlier start. A world from that start must already be gone,
    // since its scene points at the old ones.
    games = std::make_unique<DesktopGameServices>(gamesLog, GamesCatalog(settings), recordPath);
    DesktopGameServices* client = games.get();
    startSettings = settings;
    auto w = std::make_unique<test::PlayfieldWorld>([client, this](Scene& sc) {
      sc.services().gameServices = client;
      sc.services().settings = &startSettings;
      sc.CreateObject("PlayService").AddComponent<PlayService>();
    });
    return w;
  }
  void SignIn(test::PlayfieldWorld& w) {
    PlayService::Instance->SignIn();
    // The desktop services ask on a screen of their own. Enter accepts it, and the poll in Frame
    // then delivers the answer.
    games->signInScreen().KeyPressed(OverlayKey::Enter);
    Frame(w);
    ASSERT_TRUE(PlayService::IsSignedIn());
  }
  // Even with the default of 0 seconds the services are polled, which is all that a pending answer
  // needs.
  void Frame(test::PlayfieldWorld& w, float seconds = 0) {
    w.RunSeconds(seconds);
    games->Poll();
  }
  // An egg released above the catcher, falling into it.
  void Catch(test::PlayfieldWorld& w) {
    w.Release(w.spawner->eggPool, 0, -5, 20);
    // Half a second is enough for the egg, released at speed 20, to reach the catcher and be
    // scored.
    Frame(w, 0.5f);
  }
};

TEST_F(CatchesReachTheRecord, ScoreWindowsUnlockTheirAchievementsAndTheRecordOutlivesARestart) {
  Settings settings;
  // Only this id is replaced, which shows that the settings' value is what ends up in the record.
  settings.gamesAchievementOrdinaryEgg = "CgkIordinary_test1";
  {
    auto w = Start(settings);
    w->player->SetActive(true);
    // Signed out: 98 + 2 lands in the first window and unlocks nothing,
    // and nothing is held back for the sign-in.
    w->gm->score = 98;
    w->gm->comboMeter = 2;
    Catch(*w);
    // A catch adds the combo meter to the score: 98 + 2 = 100.
    ASSERT_EQ(w->gm->score, 100);
    SignIn(*w);
    Frame(*w, 0.2f);
    // Signing in alone unlocks nothing, although the score already stands at 100. It takes another
    // catch.
    EXPECT_FALSE(games->store().Achievement("CgkIordinary_test1").unlocked);
    // The next catch inside the window, signed in, unlocks it.
    Catch(*w);
    EXPECT_EQ(w->gm->score, 102);
    EXPECT_TRUE(games->store().Achievement("CgkIordinary_test1").unlocked);
    // A frenzy catch leaping over a threshold still reaches it: 480 + 2 x 30.
    w->gm->score = 480;
    w->gm->comboMeter = 30;
    w->spawner->frenzy = true;
    Catch(*w);
    w->spawner->frenzy = false;
    EXPECT_EQ(w->gm->score, 540);
    // 540 is past 500 although no catch landed on it, so a threshold counts once it is passed.
    EXPECT_TRUE(games->store().Achievement(GPGSIds::achievement_nonordinary_egg).unlocked);
    // 990 + 20 = 1010: the third.
    w->gm->score = 990;
    w->gm->comboMeter = 20;
    Catch(*w);
    EXPECT_TRUE(games->store().Achievement(GPGSIds::achievement_pinky_egg).unlocked);
    // 1010 is still short of the next threshold, so the fourth achievement stays locked.
    EXPECT_FALSE(games->store().Achievement(GPGSIds::achievement_purpy_egg).unlocked);
    w->data.highscore = 1010;
    PlayService::AddScoreToLeaderboard();
    // Polls once more so that the score report is handled before the services are shut down.
    Frame(*w);
  }
  // The inner scope has already destroyed the world, so nothing points at the services when they
  // go.
  games.reset();
  // The app starts again: the record is read back from the data folder.
  auto w = Start(settings);
  EXPECT_TRUE(PlayService::IsSignedIn()) << "the services remember a signed-in player";
  EXPECT_TRUE(games->store().Achievement("CgkIordinary_test1").unlocked);
  EXPECT_TRUE(games->store().Achievement(GPGSIds::achievement_pinky_egg).unlocked);
  EXPECT_TRUE(games->store().Achievement(GPGSIds::achievement_nonordinary_egg).unlocked);
  EXPECT_FALSE(games->store().Achievement(GPGSIds::achievement_purpy_egg).unlocked);
  EXPECT_EQ(games->store().BestScore(GPGSIds::leaderboard_high_score), 1010);
  EXPECT_FALSE(gamesLog.Contains(LogLevel::Error, "Game services"));
}

// A run with a head start passes 100 and 500 without ever scoring inside
// them: its first catch unlocks all three it has passed, each reported once.
TEST(AchievementsOnce, AHeadStartUnlocksEveryThresholdItPassedOnce) {
  Log log;
  log.SetEcho(false);
  // Declared before the play field, whose scene keeps a pointer to it.
  ScriptedGameServices sdk{&log};
  sdk.SetSignedIn(true);
  test::PlayfieldWorld w([&sdk](Scene& sc) {
    sc.services().gameServices = &sdk;
    sc.CreateObject("PlayService").AddComponent<PlayService>();
  });
  w.RunSeconds(0);
  w.player->SetActive(true);
  // Counts the reports sent for one id, so a repeat shows up even though the achievement would
  // look unlocked either way.
  auto reported = [&](const std::string& id) {
    int n = 0;
    for (const auto& call : sdk.calls())
      n += call.op == "ReportProgress" && call.id == id;
    return n;
  };
  auto catchOne = [&] {
    w.Release(w.spawner->eggPool, 0, -5, 20);
    w.RunSeconds(0.5f);
    // Hands over the waiting answers after each catch, so the next one starts with nothing
    // pending.
    sdk.ReleaseAnswers();
  };
  w.gm->score = 1000;
  w.gm->comboMeter = 1;
  for (int i = 0; i < 3; ++i)
    catchOne();
  // Guards the setup: above 1000 three thresholds are passed, and below 2500 the fourth is not.
  ASSERT_GT(w.gm->score, 1000);
  ASSERT_LT(w.gm->score, 2500);
  for (const std::string* id :
       {&GPGSIds::achievement_ordinary_egg, &GPGSIds::achievement_nonordinary_egg,
        &GPGSIds::achievement_pinky_egg}) {
    // Three catches were made above the threshold, yet only one report went out.
    EXPECT_EQ(reported(*id), 1) << *id;
    EXPECT_TRUE(sdk.IsUnlocked(*id)) << *id;
  }
  EXPECT_EQ(reported(GPGSIds::achievement_purpy_egg), 0);

  // Signed out, nothing is reported; signed in again, the passed ones are
  // reported once more (the services may hold another player now).
  sdk.SetSignedIn(false);
  catchOne();
  EXPECT_EQ(reported(GPGSIds::achievement_pinky_egg), 1);
  sdk.SetSignedIn(true);
  catchOne();
  catchOne();
  // Two catches after the new sign-in add one report, 1 + 1 = 2, so the once-only rule holds for
  // the new session too.
  EXPECT_EQ(reported(GPGSIds::achievement_pinky_egg), 2);
}

TEST_F(CatchesReachTheRecord, ADamagedRecordIsLoggedAndPlayGoesOn) {
  // The text breaks off inside an object, so it cannot be parsed although it holds an unlocked
  // achievement.
  const std::string damaged = "{\"achievements\": {\"CgkI_eggfall_ach3\": {\"unlocked\": true}, ";
  // The temporary stream closes at the end of the statement, so the file is complete before Start
  // reads it.
  std::ofstream(recordPath) << damaged;
  Settings settings;
  auto w = Start(settings);
  EXPECT_TRUE(gamesLog.Contains(LogLevel::Error, "is not valid JSON"));
  w->player->SetActive(true);
  SignIn(*w);
  w->gm->score = 4990;
  w->gm->comboMeter = 20;
  Catch(*w);
  EXPECT_EQ(w->gm->score, 5010);
  // 4990 + 20 = 5010 passes the threshold, and the unlock is stored although the old record could
  // not be read.
  EXPECT_TRUE(games->store().Achievement(GPGSIds::achievement_goldy_egg).unlocked);
  std::string kept;
  // ReadFile returns an empty optional on success. The damaged text was set aside under a new
  // name, byte for byte, and not overwritten.
  ASSERT_EQ(FileSystem::ReadFile(recordPath + ".corrupt-1", kept), std::nullopt);
  EXPECT_EQ(kept, damaged);
}

}  // namespace
}  // namespace eggfall
