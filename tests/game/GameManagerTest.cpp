// The run's life cycle on a scene with the real play field and screens
// manager: start, head start, start delay, combo rule, stop, pause, continue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/GameData.h"
#include "game/GameManager.h"
#include "game/SaveManager.h"
#include "platform/audio/Audio.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/ui/UiWidgets.h"
#include "playfield/Obstacle.h"
#include "playfield/Spawner.h"
#include "presentation/UI_Manager.h"
#include "scene/SceneRefs.h"
#include "support/TestWorld.h"

namespace eggfall {
namespace {

// The screens the game manager drives, as small as they can be: the real
// screens manager over bare screen objects.
void BuildTestScreens(Scene& s, SceneRefs& refs) {
  // One canvas object carries the scaler, mixer, intro animation and screens manager; refs gets
  // pointers to them so that WireScene can connect them afterwards.
  GameObject& canvas = s.CreateObject("Canvas");
  refs.canvasScaler = &canvas.AddComponent<CanvasScaler>();
  refs.audioMixer = &canvas.AddComponent<AudioMixer>();
  refs.introAnim = &canvas.AddComponent<AnimationPlayer>();
  auto& ui = canvas.AddComponent<UI_Manager>();
  refs.uiManager = &ui;
  // Every screen is a child of the canvas, so activeInHierarchy on a screen also depends on the
  // canvas being active.
  auto screen = [&](const char* name, bool active) {
    GameObject& o = s.CreateObject(name, &canvas);
    o.SetActive(active);
    return &o;
  };
  ui.mainUI = screen("Main", true);
  ui.gameUI = screen("Game", false);
  ui.pauseUI = screen("Pause", false);
  ui.continueUI = screen("Continue", false);
  ui.loseUI = screen("Lose", false);
  // The fixture finds both countdowns by these exact names under the game screen; a renamed one
  // fails the null checks in SetUp.
  s.CreateObject("Text_Countdown", ui.gameUI).SetActive(false);
  s.CreateObject("Text_Countdown_Unscaled", ui.gameUI).SetActive(false);
  ui.gameUI_ScoreText = &s.CreateObject("Score", ui.gameUI).AddComponent<UiText>();
  ui.gameUI_ComboText = &s.CreateObject("Combo", ui.gameUI).AddComponent<UiText>();
  ui.gameUI_ComboImage = &s.CreateObject("ComboFill", ui.gameUI).AddComponent<UiImage>();
}

// The scene keeps pointers to record, so scene is declared last: members are destroyed in reverse
// order, and the scene goes before the record and the world it was built from.
struct GameManagerTest : ::testing::Test {
  test::TestWorld world;
  GameData record = GameData::ProjectDefaults();
  SceneRefs refs;
  GameManager* game = nullptr;
  UI_Manager* ui = nullptr;
  GameObject* gameScreen = nullptr;
  GameObject* countdown = nullptr;
  GameObject* countdownUnscaled = nullptr;
  UiText* comboText = nullptr;
  UiImage* comboFill = nullptr;
  std::unique_ptr<Scene> scene;

  void SetUp() override {
    // The order matters: BuildGameFlow supplies the save manager switched off next, and WireScene
    // comes last, once flow, screens and play field have all filled in refs.
    scene = world.MakeScene([&](Scene& s) {
      refs = SceneRefs{};
      refs.gameData = &record;
      BuildGameFlow(s, refs);
      refs.saveManager->isActive = false;  // the file is not what these tests are about
      BuildTestScreens(s, refs);
      BuildPlayfield(s, refs);
      WireScene(s, refs);
      game = refs.gameManager;
      ui = refs.uiManager;
    });
    // Both singletons must exist before ui is dereferenced below; a failed ASSERT here leaves
    // SetUp and the test body is not run.
    ASSERT_NE(GameManager::Instance, nullptr);
    ASSERT_NE(UI_Manager::Instance, nullptr);
    gameScreen = ui->gameUI;
    ASSERT_NE(gameScreen, nullptr);
    countdown = gameScreen->FindChild("Text_Countdown");
    countdownUnscaled = gameScreen->FindChild("Text_Countdown_Unscaled");
    comboText = ui->gameUI_ComboText;
    comboFill = ui->gameUI_ComboImage;
    ASSERT_NE(countdown, nullptr);
    ASSERT_NE(countdownUnscaled, nullptr);
    ASSERT_NE(comboText, nullptr);
    ASSERT_NE(comboFill, nullptr);
    ASSERT_NE(refs.introAnim, nullptr);
    ASSERT_NE(refs.audioMixer, nullptr);
    // Each test starts one frame into the scene, with no run started.
    world.Run(*scene, 1);
  }

  void Run(int frames) { world.Run(*scene, frames); }
  // Frames are counted at 60 a second, plus one to make up for the cast cutting off a fraction: 3
  // seconds gives 181 frames, 0.5 gives 31.
  void RunSeconds(float seconds) { Run(static_cast<int>(seconds * 60) + 1); }
  // What a caught egg does to the run state (the contact rule).
  void CatchEgg() {
    ++game->eggsCollected;
    ++game->comboCounter;
    // The egg scores at the meter it was caught under. A step up comes only when the combo rule
    // next runs, so it counts from the following egg.
    game->score += game->comboMeter;
  }
  int ActiveObstacles() const {
    std::vector<GameObject*> out;
    scene->FindObjectsWithTag("Obstacle", out);
    return static_cast<int>(out.size());
  }
};

TEST_F(GameManagerTest, BeforeTheFirstFrameHealthIsFullAndTheCatcherHidden) {
  EXPECT_EQ(game->currentHealth, record.maxHealth);
  EXPECT_FALSE(refs.player->activeSelf());
  EXPECT_FALSE(game->started);
  // Starts at a value that neither branch below expects, so a GetFloat that wrote nothing would
  // fail the check.
  float volume = 1;
  ASSERT_TRUE(refs.audioMixer->GetFloat("volume", volume));
  EXPECT_EQ(volume, record.soundOn ? 0.0f : -80.0f);
  EXPECT_EQ(refs.introAnim->playCount(), 1);
}

TEST_F(GameManagerTest, ComboRuleFromAReset) {
  game->StartGame();
  EXPECT_EQ(game->comboMeter, 0);
  EXPECT_EQ(comboText->text, "x0");
  // From a reset the meter stands at 0, and one frame lifts it to 1 without an egg, since the step
  // from 0 needs none.
  Run(1);
  EXPECT_EQ(game->comboMeter, 1);
  EXPECT_EQ(game->comboCounter, 0);
  EXPECT_EQ(comboText->text, "x1");

  // At x1 one egg is enough: the counter reaches 1, the meter goes to 2 and the counter falls back
  // to 0, which empties the fill image.
  CatchEgg();
  Run(1);
  EXPECT_EQ(game->comboMeter, 2);
  EXPECT_EQ(comboText->text, "x2");
  EXPECT_EQ(comboFill->fillAmount, 0.0f);

  // The first egg at x2 leaves the counter at 1 of 2, so the meter holds; the second one completes
  // the step and clears the counter.
  CatchEgg();
  Run(1);
  EXPECT_EQ(game->comboMeter, 2) << "x2 to x3 takes two eggs";
  CatchEgg();
  Run(1);
  EXPECT_EQ(game->comboMeter, 3);
  EXPECT_EQ(game->comboCounter, 0);

  // Each step from n takes n eggs, up to the cap of 30. The rule is applied
  // directly here: that many frames would take the run live and let real
  // eggs and bombs cut the combo.
  int eggs = 3;
  // Three eggs are already spent, 1 for the step to x2 and 2 for the step to x3. The loop adds 3 +
  // 4 + ... + 29, which makes 435 in all.
  while (game->comboMeter < 30) {
    CatchEgg();
    game->ComboMeter();
    ++eggs;
  }
  EXPECT_EQ(eggs, 29 * 30 / 2) << "n eggs for each step from n, 1 to 29";
  // At the cap the counter no longer drops to 0 but is held at 30, even when no egg was caught
  // since the last call.
  game->ComboMeter();
  EXPECT_EQ(game->comboMeter, 30);
  EXPECT_EQ(game->comboCounter, 30);
  EXPECT_EQ(comboText->text, "x30");

  // A meter above the cap is pulled back to 30 by the next frame, and the counter is set full with
  // it.
  game->comboMeter = 41;
  Run(1);
  EXPECT_EQ(game->comboMeter, 30);
  EXPECT_EQ(game->comboCounter, 30);
}

TEST_F(GameManagerTest, StartResetsTheRunAndGoesLiveAfterThreeSeconds) {
  // Leftovers of an earlier run, which StartGame must clear.
  game->score = 50;
  game->eggsCollected = 9;
  record.playerSpeed = 0.9f;
  game->StartGame();
  EXPECT_EQ(game->score, 0);
  EXPECT_EQ(game->eggsCollected, 0);
  EXPECT_EQ(game->currentHealth, record.maxHealth);
  EXPECT_TRUE(refs.player->activeSelf());
  EXPECT_TRUE(gameScreen->activeInHierarchy());
  EXPECT_FALSE(ui->mainUI->activeSelf());
  EXPECT_FALSE(countdownUnscaled->activeSelf());
  EXPECT_FALSE(game->started);
  EXPECT_EQ(scene->timeScale(), 1.0f);
  EXPECT_EQ(refs.spawner->minSpeed, 12.5f);
  EXPECT_EQ(refs.spawner->maxSpeed, 15.0f);
  EXPECT_EQ(refs.spawner->spawnTimer, 1.0f);

  // 2.9 seconds is 175 frames, just short of the 180 that make three seconds; the next 0.2 adds 13
  // and crosses the line.
  RunSeconds(2.9f);
  EXPECT_FALSE(game->started);
  RunSeconds(0.2f);
  EXPECT_TRUE(game->started);
}

TEST_F(GameManagerTest, StartDelayDoesNotGoLiveWhenTheGameScreenIsGone) {
  game->StartGame();
  RunSeconds(1);
  // This stop leaves the game screen open, so the test closes it by hand. One second of the delay
  // has passed, and the three that follow run well beyond its end.
  game->StopGameWithoutLose();
  gameScreen->SetActive(false);
  RunSeconds(3);
  EXPECT_FALSE(game->started);

  // The delay counts game time: it stands still while paused.
  game->StartGame();
  // Five seconds of frames at time scale 0 would outlast a delay counted in real time. Once the
  // scale is back at 1, the wait still has to be served.
  scene->SetTimeScale(0);
  RunSeconds(5);
  EXPECT_FALSE(game->started);
  scene->SetTimeScale(1);
  RunSeconds(3.1f);
  EXPECT_TRUE(game->started);
}

TEST_F(GameManagerTest, HeadStartBeginsAtAThousandAndRaisesTheHighScoreAtOnce) {
  record.highscore = 10;
  game->HeadStartGame();
  EXPECT_EQ(game->score, 1000);
  // The run is stopped while still in its start delay, so the 1000 points of the head start alone
  // must raise the best.
  game->StopGame();
  Run(1);
  EXPECT_GE(record.highscore, 1000);

  // A run below the best leaves it alone; the score stays after the stop.
  record.highscore = 5000;
  game->StartGame();
  game->score = 120;
  game->StopGame();
  Run(2);
  EXPECT_EQ(record.highscore, 5000);
  EXPECT_EQ(game->score, 120);
}

TEST_F(GameManagerTest, StopReturnsEggsAndTrapsToTheirPoolsAndKeepsSpecialEggsFalling) {
  game->StartGame();
  RunSeconds(3.1f);
  ASSERT_TRUE(game->started);
  // Objects taken straight from the pools make sure that at least one egg and one trap are out
  // when the run stops.
  GameObject* egg = refs.spawner->eggPool.GetObjectFromPool();
  GameObject* trap = refs.spawner->trapPool.GetObjectFromPool();
  ASSERT_NE(egg, nullptr);
  ASSERT_NE(trap, nullptr);
  // Instantiated from the prefab and not taken from a pool, so it has no pool to go back to when
  // the run stops.
  GameObject& frozen = scene->Instantiate(*refs.spawner->frozenEggPrefab, {0, 5, 0}, 0);
  frozen.SetActive(true);
  // The spawner may have released some of its own by now; they count too.
  std::vector<GameObject*> falling;
  scene->FindObjectsWithTag("Obstacle", falling);
  int eggsFalling = 0, trapsFalling = 0;
  for (GameObject* o : falling) {
    ObstacleType type = o->GetComponent<Obstacle>()->obstacleType;
    eggsFalling += type == ObstacleType::EGG;
    trapsFalling += type == ObstacleType::TRAP;
  }
  // What must be in the pool after the stop: those ready now plus those still falling. With 8
  // ready and 2 falling, StopGame must leave 10.
  const int eggsReady = refs.spawner->eggPool.count() + eggsFalling;
  const int trapsReady = refs.spawner->trapPool.count() + trapsFalling;

  // Half speed makes the check for 1 below prove that StopGame resets the time scale.
  scene->SetTimeScale(0.5f);
  game->StopGame();
  EXPECT_FALSE(game->started);
  EXPECT_FALSE(refs.player->activeSelf());
  EXPECT_FALSE(egg->activeSelf());
  EXPECT_FALSE(trap->activeSelf());
  EXPECT_EQ(refs.spawner->eggPool.count(), eggsReady);
  EXPECT_EQ(refs.spawner->trapPool.count(), trapsReady);
  EXPECT_TRUE(frozen.activeSelf());
  EXPECT_EQ(scene->timeScale(), 1.0f);
  EXPECT_FALSE(refs.spawner->AnyEventRunning());

  // A new start hides whatever still falls, without pooling it.
  const int ready = refs.spawner->eggPool.count();
  game->StartGame();
  EXPECT_FALSE(frozen.activeSelf());
  EXPECT_EQ(refs.spawner->eggPool.count(), ready);
}

TEST_F(GameManagerTest, StopOpensTheContinueScreenWhileTicketsRemainElseTheLoseScreen) {
  struct Case {
    int tickets;
    bool continueScreen;
  };
  // The edge lies between 1 and 0, and a negative count is treated like none left.
  const Case cases[] = {{3, true}, {1, true}, {0, false}, {-1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tickets);
    // The stop of the previous case left one of these open. With both closed, the screen found
    // open afterwards was opened by this case's stop.
    ui->continueUI->SetActive(false);
    ui->loseUI->SetActive(false);
    record.continueTicket = c.tickets;
    game->StartGame();
    RunSeconds(3.1f);
    game->StopGame();
    EXPECT_FALSE(gameScreen->activeSelf());
    EXPECT_EQ(ui->continueUI->activeSelf(), c.continueScreen);
    EXPECT_EQ(ui->loseUI->activeSelf(), !c.continueScreen);
    EXPECT_FALSE(countdownUnscaled->activeSelf());
  }
}

// Unlike StopGame, this ends the run and hides the catcher but leaves the choice of the next
// screen to the caller, even with tickets left.
TEST_F(GameManagerTest, StopWithoutLoseOpensNoScreen) {
  game->StartGame();
  RunSeconds(3.1f);
  game->StopGameWithoutLose();
  EXPECT_FALSE(game->started);
  EXPECT_FALSE(refs.player->activeSelf());
  EXPECT_TRUE(gameScreen->activeSelf()) << "the control that stops the run switches screens";
  EXPECT_FALSE(ui->continueUI->activeSelf());
  EXPECT_FALSE(ui->loseUI->activeSelf());
}

TEST_F(GameManagerTest, PauseAndAppHooksOnlyActOnALiveRun) {
  // No run live: pausing or losing focus changes nothing.
  scene->AppPause(true);
  scene->AppFocus(false);
  EXPECT_EQ(scene->timeScale(), 1.0f);
  EXPECT_FALSE(game->started);
  EXPECT_FALSE(ui->pauseUI->activeSelf());

  game->StartGame();
  scene->AppPause(true);  // still in the start delay: not live
  EXPECT_EQ(scene->timeScale(), 1.0f);
  RunSeconds(3.1f);
  ASSERT_TRUE(game->started);

  // Losing focus on a live run acts as a full pause: the run is no longer live, time stands still
  // and the pause screen opens.
  scene->AppFocus(false);
  EXPECT_FALSE(game->started);
  EXPECT_EQ(scene->timeScale(), 0.0f);
  EXPECT_TRUE(ui->pauseUI->activeSelf());

  // The checks come straight after the call, with no frame in between, so they show what
  // ContinueGame sets by itself: the run live, time at 1 and the countdown shown.
  game->ContinueGame();
  EXPECT_TRUE(game->started);
  EXPECT_EQ(scene->timeScale(), 1.0f);
  EXPECT_TRUE(countdownUnscaled->activeSelf()) << "the resume countdown";

  // Works only because ContinueGame made the run live again; the same hook did nothing during the
  // start delay above.
  scene->AppPause(true);
  EXPECT_FALSE(game->started);
  EXPECT_EQ(scene->timeScale(), 0.0f);
}

TEST_F(GameManagerTest, ContinueDoesNotShowTheResumeCountdownOverTheStartCountdown) {
  game->StartGame();
  RunSeconds(3.1f);
  game->PauseGame();
  // Sets the two countdowns by hand to the state in question: the start countdown showing, the
  // resume one hidden. ContinueGame must see the first and leave the second alone.
  countdownUnscaled->SetActive(false);
  countdown->SetActive(true);
  game->ContinueGame();
  EXPECT_FALSE(countdownUnscaled->activeSelf());
}

TEST_F(GameManagerTest, ContinueAfterLoseKeepsTheScoreAndRestartsWithOneHealth) {
  game->StartGame();
  RunSeconds(3.1f);
  // Set once the run is live, because StartGame would have reset them. Each differs from its
  // fresh-start value, so a continue that reset the run would show up.
  game->score = 321;
  game->comboMeter = 4;
  game->currentHealth = 0;
  game->StopGame();
  game->ContinueGameAfterLose();
  EXPECT_EQ(game->currentHealth, 1);
  EXPECT_EQ(game->score, 321);
  EXPECT_EQ(game->comboMeter, 4);
  EXPECT_TRUE(refs.player->activeSelf());
  EXPECT_TRUE(gameScreen->activeInHierarchy());
  // Continuing does not go live at once: the run serves the three-second start delay again, so
  // started turns true only after the wait below.
  EXPECT_FALSE(game->started);
  RunSeconds(3.1f);
  EXPECT_TRUE(game->started);
}

TEST_F(GameManagerTest, QuitUploadsTheHighScoreThroughTheServerManager) {
  record.highscore = 77;
  // Quitting the scene alone must trigger the upload, with no stop or frame before it. The test
  // reads the request out of the log, so it depends on the wording of these lines.
  scene->Quit();
  EXPECT_TRUE(world.log.Contains("<Server> Updating to Server ....."));
  EXPECT_TRUE(world.log.Contains("&userId=" + record.nonLoggedInId + "&score=77"));
}

TEST_F(GameManagerTest, FillContinueTicketRefillsToThree) {
  record.continueTicket = 0;
  game->FillContinueTicket();
  EXPECT_EQ(record.continueTicket, 3);
}

// The device notes each request for the test to read; QuitGame only raises the quit flag, and the
// test carries on after it.
TEST_F(GameManagerTest, ControlActionsReachTheDevice) {
  game->OpenURL("https://eggfall.example/privacy");
  ASSERT_EQ(world.device.openedUrls().size(), 1u);
  EXPECT_EQ(world.device.openedUrls()[0], "https://eggfall.example/privacy");
  EXPECT_FALSE(world.device.quitRequested());
  game->QuitGame();
  EXPECT_TRUE(world.device.quitRequested());
}

// ---- creation ----

struct GameManagerCreationTest : ::testing::Test {
  // Each of these tests builds its scene as a local variable, so the scene is gone before the
  // record its managers point to.
  test::TestWorld world;
  GameData record = GameData::ProjectDefaults();
};

TEST(GameManagerScreenMatchTest, TallScreensMatchWidthOthersHeight) {
  struct Case {
    int width, height;
    float match;
  };
  // A height of at least twice the width gives 0, everything else 1. 1000x1999 falls just short
  // and gives 1, 1000x2000 meets the limit exactly and gives 0; a landscape screen counts as not
  // tall.
  const Case cases[] = {
      {1080, 1920, 1}, {1440, 2560, 1}, {1080, 2160, 0}, {1080, 2400, 0},
      {1920, 1080, 1}, {1000, 1999, 1}, {1000, 2000, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GameManager::ScreenMatchFor(c.width, c.height), c.match)
        << c.width << "x" << c.height;
  }
}

TEST_F(GameManagerCreationTest, SecondCopyDestroysItselfButStillSetsTheScreenMatch) {
  // 2160 is exactly twice 1080, so both scalers must end at 0.
  world.device.SetScreenSize({1080, 2160});
  world.device.SetPlatform(RuntimePlatform::Android);
  CanvasScaler* firstScaler = nullptr;
  CanvasScaler* secondScaler = nullptr;
  GameManager* first = nullptr;
  auto scene = world.MakeScene([&](Scene& s) {
    GameObject& canvas = s.CreateObject("Canvas");
    firstScaler = &canvas.AddComponent<CanvasScaler>();
    // Halfway is a value ScreenMatchFor gives in none of its cases, so a 0 later proves that the
    // manager wrote to this scaler.
    firstScaler->matchWidthOrHeight = 0.5f;
    first = &s.CreateObject("GameManager").AddComponent<GameManager>();
    first->gameData = &record;
    // Assigned after AddComponent has returned, yet the match still has to reach the scaler, so
    // the manager's set-up must not read this field while the component is being added.
    first->canvasScaler = firstScaler;
    GameObject& canvas2 = s.CreateObject("Canvas2");
    secondScaler = &canvas2.AddComponent<CanvasScaler>();
    secondScaler->matchWidthOrHeight = 0.5f;
    auto& second = s.CreateObject("GameManager2").AddComponent<GameManager>();
    second.gameData = &record;
    second.canvasScaler = secondScaler;
  });
  // The manager created first holds Instance; the second finds it taken, but its own scaler has
  // been set all the same.
  EXPECT_EQ(GameManager::Instance, first);
  EXPECT_EQ(firstScaler->matchWidthOrHeight, 0.0f);
  EXPECT_EQ(secondScaler->matchWidthOrHeight, 0.0f);
  EXPECT_EQ(scene->time().targetFrameRate, 60);
  // The second copy is looked for only after a frame has run, when its destruction must have taken
  // effect. Instance must not be cleared by it.
  world.Run(*scene, 1);
  EXPECT_EQ(scene->Find("GameManager2"), nullptr);
  EXPECT_EQ(GameManager::Instance, first);
  // Destroying the scene must clear Instance, or the next scene's manager would take itself for a
  // second copy.
  scene.reset();
  EXPECT_EQ(GameManager::Instance, nullptr);
}

TEST_F(GameManagerCreationTest, DesktopKeepsItsFrameRate) {
  world.device.SetScreenSize({1080, 1920});
  CanvasScaler* scaler = nullptr;
  int before = 0;
  auto scene = world.MakeScene([&](Scene& s) {
    // Read before a manager exists in the scene, so it is the rate that must be left untouched. No
    // platform is set here, unlike the Android case, where the rate becomes 60.
    before = s.time().targetFrameRate;
    scaler = &s.CreateObject("Canvas").AddComponent<CanvasScaler>();
    auto& game = s.CreateObject("GameManager").AddComponent<GameManager>();
    game.gameData = &record;
    game.canvasScaler = scaler;
  });
  EXPECT_EQ(scaler->matchWidthOrHeight, 1.0f);
  EXPECT_EQ(scene->time().targetFrameRate, before);
}

}  // namespace
}  // namespace eggfall
