// The run as a player meets it in the whole game scene: controls tapped
// through the pointer, frames stepped. A pause holds whatever countdown was
// running, and the lose screen never shows a best below the score.
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/UiWidgets.h"
#include "support/GameWorld.h"

namespace eggfall::test {
namespace {

struct PauseCase {
  const char* name;
  bool byFocus;  // else the pause button
};

class PauseDuringResumeCountdown : public ::testing::TestWithParam<PauseCase> {};

TEST_P(PauseDuringResumeCountdown, HoldsTheRunUntilThePlayerResumes) {
  GameWorld g;
  ASSERT_TRUE(g.PlayUntilLive());
  GameObject* resumeCountdown = g.ui().gameUI->FindChild("Text_Countdown_Unscaled");
  ASSERT_NE(resumeCountdown, nullptr);
  auto pause = [&] {
    if (GetParam().byFocus) {
      g.scene->AppFocus(false);
      g.Frame();
      g.scene->AppFocus(true);
      g.Frame();
      return true;
    }
    return g.Tap(g.ui().gameUI, "PauseButton");
  };

  ASSERT_TRUE(pause());
  ASSERT_TRUE(GameWorld::Up(g.ui().pauseUI));
  ASSERT_TRUE(g.Tap(g.ui().pauseUI, "ResumeButton"));
  ASSERT_TRUE(GameWorld::Up(resumeCountdown)) << "the resume countdown runs";
  g.RunSeconds(1);
  ASSERT_EQ(g.scene->timeScale(), 0) << "and holds the game still while it counts";

  // Paused again one second into the countdown, with a trap over the catcher.
  ASSERT_TRUE(pause());
  ASSERT_TRUE(GameWorld::Up(g.ui().pauseUI));
  const Vector3 at = g.catcher().transform().position();
  Obstacle& trap = g.Release(g.spawner().trapPool, at.x, at.y + 4, 10);
  const int health = g.game().currentHealth;
  g.RunSeconds(6);
  EXPECT_EQ(g.scene->timeScale(), 0) << "the countdown ran out behind the pause screen";
  EXPECT_FALSE(g.game().started);
  EXPECT_FLOAT_EQ(trap.gameObject().transform().position().y, at.y + 4) << "nothing falls";
  EXPECT_EQ(g.game().currentHealth, health);
  EXPECT_TRUE(GameWorld::Up(g.ui().pauseUI));

  // Resuming counts down again from the start, then the run goes on.
  ASSERT_TRUE(g.Tap(g.ui().pauseUI, "ResumeButton"));
  EXPECT_TRUE(GameWorld::Up(resumeCountdown));
  g.RunSeconds(2);
  EXPECT_EQ(g.scene->timeScale(), 0);
  g.RunSeconds(1.5f);
  EXPECT_EQ(g.scene->timeScale(), 1);
  EXPECT_TRUE(g.game().started);
  g.RunSeconds(0.2f);
  EXPECT_LT(trap.gameObject().transform().position().y, at.y + 4);
}

INSTANTIATE_TEST_SUITE_P(Ways, PauseDuringResumeCountdown,
                         ::testing::Values(PauseCase{"button", false}, PauseCase{"focus", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RunStop, AnEggCaughtWithTheLastTrapCountsTowardTheBestOnTheLoseScreen) {
  GameWorld g;
  g.data.highscore = 0;
  g.data.continueTicket = 0;
  ASSERT_TRUE(g.PlayUntilLive());
  g.game().score = 40;
  g.game().comboMeter = 5;
  g.game().currentHealth = 1;
  g.Frame();  // the best follows the score frame by frame
  ASSERT_EQ(g.data.highscore, 40);

  // An egg and the last trap reach the catcher in one physics step, the
  // egg's contact delivered first; no frame runs between the two.
  Obstacle& egg = g.Release(g.spawner().eggPool, 0, 5, 10);
  Obstacle& trap = g.Release(g.spawner().trapPool, 0, 5, 10);
  g.Frame();
  g.scene->DispatchTriggerContact(egg.gameObject(), g.catcher());
  g.scene->DispatchTriggerContact(trap.gameObject(), g.catcher());

  ASSERT_TRUE(GameWorld::Up(g.ui().loseUI));
  EXPECT_EQ(g.game().score, 45);
  EXPECT_EQ(g.data.highscore, 45) << "raised before the lose screen and the uploads read it";
  EXPECT_EQ(g.ui().loseUI_ScoreText->text, "Score: 45");
  EXPECT_EQ(g.ui().loseUI_HighscoreText->text, "Best: 45");
}

}  // namespace
}  // namespace eggfall::test
