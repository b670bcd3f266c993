// The screens on the real scene: which screen shows when, the combo text's
// look by band, the lose texts, the leaderboard opener, the indicators, the
// sound switch and the controls pressed through the pointer.
#include <gtest/gtest.h>

#include "game/GameData.h"
#include "game/GameManager.h"
#include "game/SaveManager.h"
#include "platform/audio/Audio.h"
#include "platform/core/Scene.h"
#include "platform/ui/UiInput.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiWidgets.h"
#include "presentation/Indicators.h"
#include "presentation/TextEffect.h"
#include "presentation/UI_Manager.h"
#include "presentation/VolumeSettings.h"
#include "scene/SceneRefs.h"
#include "support/ScreensScene.h"
#include "support/TapControl.h"
#include "support/TestWorld.h"

namespace eggfall {
namespace {

// Fixture around the whole screens scene. A test sets values in the GameData record or on the
// GameManager, calls UI_Manager or presses a control, and reads back texts, sprites and active
// flags. What a component refreshes in its own update needs a Run before it is checked; what a
// Show call writes can be checked at once. SetUp runs one frame first. The scene is declared after
// the world, record and refs it is built with, so it is destroyed before them.
struct ScreensTest : ::testing::Test {
  test::TestWorld world;
  GameData record = GameData::ProjectDefaults();
  SceneRefs refs;
  std::unique_ptr<Scene> scene;
  UI_Manager* ui = nullptr;
  GameManager* game = nullptr;

  void SetUp() override {
    scene = test::MakeScreensScene(world, record, refs);
    ui = refs.uiManager;
    game = refs.gameManager;
    // Code that goes through the static Instance must reach this scene's screens. A fatal failure
    // in SetUp also keeps the test body from running.
    ASSERT_EQ(UI_Manager::Instance, ui);
    world.Run(*scene, 1);
  }

  void Run(int frames = 1) { world.Run(*scene, frames); }

  // Presses and releases the pointer on a control, as a player would.
  void Tap(GameObject& control) { test::TapControl(world, *scene, input, control); }
  // Searches the whole subtree below the screen, not just its direct children. The check is an
  // EXPECT because googletest's ASSERT macros need a function that returns void.
  GameObject& Control(GameObject* screen, const char* name) {
    GameObject* found = screen ? screen->FindDescendant(name) : nullptr;
    EXPECT_NE(found, nullptr) << name;
    return *found;
  }

  // One UiInput serves the whole test, so successive taps go through the same pointer state.
  UiInput input;
};

TEST_F(ScreensTest, MainScreenIsUpAtStartAndEveryOtherScreenIsDown) {
  EXPECT_TRUE(ui->mainUI->activeInHierarchy());
  for (GameObject* s : {ui->gameUI, ui->pauseUI, ui->continueUI, ui->loseUI, ui->headStartUI,
                        ui->leaderboard, refs.connectionUI})
    EXPECT_FALSE(s->activeInHierarchy()) << s->name();
  // Both countdown texts can be found while their screen is down. The first counts a new run in,
  // the second a resumed one.
  EXPECT_NE(ui->gameUI->FindChild("Text_Countdown"), nullptr);
  EXPECT_NE(ui->gameUI->FindChild("Text_Countdown_Unscaled"), nullptr);
}

TEST_F(ScreensTest, ComboTextFollowsTheBandsAndKeepsTheLastLookAtTheCap) {
  auto* effect = ui->gameUI_ComboText->gameObject().GetComponent<TextEffect>();
  ASSERT_NE(effect, nullptr);
  struct Case {
    int combo;
    float size, strength;
  };
  // The first and last combo of each band: 0 to 9, 10 to 19, 20 to 24 and 25 to 29.
  const Case cases[] = {{0, 52, 10},  {9, 52, 10},  {10, 64, 20}, {19, 64, 20},
                        {20, 72, 30}, {24, 72, 30}, {25, 80, 50}, {29, 80, 50}};
  for (const Case& c : cases) {
    game->comboMeter = c.combo;
    // No band uses size 1, so the frame must write the size itself. Without this, combo 9 would
    // pass on the 52 left behind by combo 0.
    ui->gameUI_ComboText->fontSize = 1;
    Run();
    game->comboMeter = c.combo;  // the combo rule may move it on its frame
    EXPECT_EQ(ui->gameUI_ComboText->fontSize, c.size) << "combo " << c.combo;
    EXPECT_EQ(effect->strength, (Vector2{c.strength, c.strength})) << "combo " << c.combo;
  }
  // Outside the bands the text keeps whatever it had.
  for (int outside : {30, -1}) {
    float size = 0, strength = 0;
    EXPECT_FALSE(UI_Manager::ComboLook(outside, size, strength)) << outside;
  }
  // The frame at 24 sets size 72 and strength 30. 30 lies past the last band, so the next frame
  // must leave both as they are.
  game->comboMeter = 24;
  Run();
  game->comboMeter = 30;
  game->comboCounter = 30;
  Run();
  EXPECT_EQ(ui->gameUI_ComboText->fontSize, 72);
  EXPECT_EQ(effect->strength, (Vector2{30, 30}));
}

TEST_F(ScreensTest, LoseScreenShowsTheRunAndTheBest) {
  record.highscore = 0;
  game->score = 0;
  ui->ShowLoseUI();
  EXPECT_EQ(ui->loseUI_ScoreText->text, "Score: 0");
  EXPECT_EQ(ui->loseUI_HighscoreText->text, "Best: 0");
  EXPECT_TRUE(ui->loseUI->activeInHierarchy());
  // The screen is already up, so this second call shows that the texts are rewritten on every
  // call. A negative score keeps its sign.
  game->score = -12;
  record.highscore = 4031;
  ui->ShowLoseUI();
  EXPECT_EQ(ui->loseUI_ScoreText->text, "Score: -12");
  EXPECT_EQ(ui->loseUI_HighscoreText->text, "Best: 4031");
}

TEST_F(ScreensTest, GameScreenShowsScoreAndComboButLeavesTheFill) {
  game->score = 1234;
  game->comboMeter = 7;
  // A fill that is neither empty nor full, so a reset in ShowGameUI would show.
  ui->gameUI_ComboImage->fillAmount = 0.4f;
  ui->ShowGameUI();
  EXPECT_EQ(ui->gameUI_ScoreText->text, "1234");
  EXPECT_EQ(ui->gameUI_ComboText->text, "x7");
  EXPECT_EQ(ui->gameUI_ComboImage->fillAmount, 0.4f);
  EXPECT_TRUE(ui->gameUI->activeInHierarchy());
}

TEST_F(ScreensTest, LeaderboardOpensOnceAndASecondCallDoesNothing) {
  int enables = 0;
  struct Probe final : ComponentBase<Probe> {
    int* count = nullptr;
    void OnEnable() override { ++*count; }
  };
  // The board is still down here, so the counter is in place before the first OnEnable writes
  // through it.
  ui->leaderboard->AddComponent<Probe>().count = &enables;
  ui->ShowMainLeaderboard();
  ui->ShowMainLeaderboard();
  EXPECT_TRUE(ui->leaderboard->activeInHierarchy());
  EXPECT_EQ(enables, 1);
}

TEST_F(ScreensTest, BestScoreIndicatorFollowsAScoreThatPassesIt) {
  GameObject& best = Control(ui->mainUI, "Best");
  auto* text = best.GetComponent<UiText>();
  record.highscore = 900;
  // Called directly, so no frame is needed. A score of 0 is below 900 and the saved best is shown;
  // below, 901 passes it and the next frame shows the score instead.
  game->score = 0;
  best.GetComponent<Indicators>()->UpdateIndicator();
  EXPECT_EQ(text->text, "Best: 900");
  game->score = 901;
  Run();
  EXPECT_EQ(text->text, "Best: 901");
}

TEST_F(ScreensTest, BestScoreIndicatorShowsABestChangedBehindItWhileItStaysUp) {
  GameObject& best = Control(ui->mainUI, "Best");
  auto* text = best.GetComponent<UiText>();
  // The label has to be up already, so the changes below can't be explained by a refresh on
  // showing.
  ASSERT_TRUE(best.activeInHierarchy());
  // With a score of 0 the run never beats the saved best, not even the best of 0 below.
  game->score = 0;
  // A login's answer, a save read again: the record changes, the screen
  // stays as it is.
  for (int changed : {1151, 348, 0, 2026}) {
    // The values fall as well as rise: an indicator that kept the highest one seen would still say
    // 1151 when 348 is due.
    record.highscore = changed;
    Run();
    EXPECT_EQ(text->text, "Best: " + std::to_string(changed));
  }
}

TEST_F(ScreensTest, TicketIndicatorIsRefreshedWhenItsScreenShowsAgain) {
  GameObject& tickets = Control(ui->continueUI, "TicketCount");
  record.continueTicket = 2;
  ui->ShowContinueUI();
  Run();  // its first frame rewrites it too
  EXPECT_EQ(tickets.GetComponent<UiText>()->text, "2");
  record.continueTicket = 1;
  Run();
  EXPECT_EQ(tickets.GetComponent<UiText>()->text, "2") << "no follow while shown";
  // No frame runs between showing the screen and the check, so the refresh must happen as the
  // screen is shown.
  ui->CloseContinueUI();
  ui->ShowContinueUI();
  EXPECT_EQ(tickets.GetComponent<UiText>()->text, "1");
}

TEST_F(ScreensTest, SoundSwitchPressedTwiceGivesBackTheFirstState) {
  GameObject& button = Control(ui->mainUI, "SoundButton");
  auto* image = button.GetComponent<UiImage>();
  record.soundOn = true;
  // Record and mixer start in agreement: sound on at 0 dB.
  refs.audioMixer->SetFloat("volume", 0);
  button.GetComponent<VolumeSettings>()->SetSoundOnClick();
  // Neither state uses 1, so a read that wrote nothing would be noticed.
  float db = 1;
  ASSERT_TRUE(refs.audioMixer->GetFloat("volume", db));
  EXPECT_FALSE(record.soundOn);
  EXPECT_EQ(db, -80);
  EXPECT_EQ(image->sprite, "button_sound_off");
  Tap(button);  // the second press through the pointer
  refs.audioMixer->GetFloat("volume", db);
  EXPECT_TRUE(record.soundOn);
  EXPECT_EQ(db, 0);
  EXPECT_EQ(image->sprite, "button_sound_on");
}

TEST_F(ScreensTest, PlayPauseResumeAndBackToTheMenuThroughTheControls) {
  Tap(Control(ui->mainUI, "PlayButton"));
  EXPECT_FALSE(ui->mainUI->activeInHierarchy());
  EXPECT_TRUE(ui->gameUI->activeInHierarchy());
  // The play button shows the game screen at once, but the run is checked as started after its
  // countdown.
  world.Run(*scene, 200);  // past the start countdown
  EXPECT_TRUE(game->started);
  EXPECT_FALSE(ui->gameUI->FindChild("Text_Countdown")->activeSelf()) << "it hid itself";

  Tap(Control(ui->gameUI, "PauseButton"));
  EXPECT_TRUE(ui->pauseUI->activeInHierarchy());
  // Pausing stops scaled time, so the countdown after a resume is the unscaled one.
  EXPECT_EQ(scene->timeScale(), 0);
  Tap(Control(ui->pauseUI, "ResumeButton"));
  EXPECT_FALSE(ui->pauseUI->activeInHierarchy());
  EXPECT_TRUE(game->started);
  EXPECT_TRUE(ui->gameUI->FindChild("Text_Countdown_Unscaled")->activeInHierarchy());
  // 200 frames of 1/60 s are about 3.3 seconds, which lets the resume countdown pass before the
  // next pause.
  world.Run(*scene, 200, 1.0f / 60);

  Tap(Control(ui->gameUI, "PauseButton"));
  Tap(Control(ui->pauseUI, "MenuButton"));
  EXPECT_FALSE(game->started);
  // Leaving from the pause screen must bring the time scale back from 0, or the next run would
  // start with time standing still.
  EXPECT_EQ(scene->timeScale(), 1);
  EXPECT_TRUE(ui->mainUI->activeInHierarchy());
  EXPECT_FALSE(ui->gameUI->activeInHierarchy());
  EXPECT_FALSE(ui->pauseUI->activeInHierarchy());

  // The next run counts down again.
  Tap(Control(ui->mainUI, "PlayButton"));
  EXPECT_TRUE(ui->gameUI->FindChild("Text_Countdown")->activeInHierarchy());
}

TEST_F(ScreensTest, LoseScreenControlsStartAgainOrGoHome) {
  // Without a ticket a stopped run goes to the lose screen; with tickets, as in the next test, the
  // continue screen comes first.
  record.continueTicket = 0;
  Tap(Control(ui->mainUI, "PlayButton"));
  game->StopGame();
  Run();
  ASSERT_TRUE(ui->loseUI->activeInHierarchy());
  Tap(Control(ui->loseUI, "PlayAgainButton"));
  EXPECT_FALSE(ui->loseUI->activeInHierarchy());
  EXPECT_TRUE(ui->gameUI->activeInHierarchy());
  game->StopGame();
  Run();
  Tap(Control(ui->loseUI, "MenuButton"));
  EXPECT_TRUE(ui->mainUI->activeInHierarchy());
}

TEST_F(ScreensTest, ContinueScreenGiveUpLeadsToTheLoseScreen) {
  record.continueTicket = 2;
  Tap(Control(ui->mainUI, "PlayButton"));
  // Set after the run has started and checked at the end: giving up must carry this score to the
  // lose screen.
  game->score = 77;
  game->StopGame();
  Run();
  ASSERT_TRUE(ui->continueUI->activeInHierarchy());
  Tap(Control(ui->continueUI, "NoThanksButton"));
  EXPECT_FALSE(ui->continueUI->activeInHierarchy());
  EXPECT_TRUE(ui->loseUI->activeInHierarchy());
  EXPECT_EQ(ui->loseUI_ScoreText->text, "Score: 77");
}

TEST_F(ScreensTest, DialogsSwallowPressesMeantForWhatIsUnderThem) {
  GameObject& play = Control(ui->mainUI, "PlayButton");
  ui->headStartUI->SetActive(true);
  Tap(play);  // lands on the head-start dialog's backdrop
  EXPECT_TRUE(ui->mainUI->activeInHierarchy());
  EXPECT_FALSE(game->started);
  // The dialog blocks what lies under it, but its own button still gets the press.
  Tap(Control(ui->headStartUI, "NotNowButton"));
  EXPECT_FALSE(ui->headStartUI->activeInHierarchy());
}

}  // namespace
}  // namespace eggfall
