/*
 * Runs the catcher through frames of the built play-field scene and checks where it stands
 * afterwards. A test activates the player, presses the pointer at a world point turned into a
 * screen point, and lets frames pass so the controller reads the finger and moves. Speed, drunky,
 * grow-down and pause are set directly on the game data, spawner and scene. A new world per test
 * or case keeps these settings from leaking.
 */
#include <gtest/gtest.h>

#include "PlayfieldWorld.h"

namespace eggfall::test {
namespace {

// Positions are world units, playerSpeed is the longest move in one frame, and expectedX is the x
// after exactly one frame.
struct StepCase {
  const char* name;
  float startX, fingerX, fingerY, playerSpeed;
  bool drunky;
  float timeScale;
  float expectedX;
};

class CatcherStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(CatcherStep, MovesOneStepTowardTheAim) {
  const StepCase& c = GetParam();
  PlayfieldWorld w;
  w.player->SetActive(true);
  w.player->transform().SetPosition({c.startX, -7.5f, 0});
  w.data.playerSpeed = c.playerSpeed;
  w.spawner->drunky = c.drunky;
  w.scene->SetTimeScale(c.timeScale);
  w.world.pointer.Press(w.Screen(c.fingerX, c.fingerY));
  w.Run(1);
  EXPECT_NEAR(w.player->transform().position().x, c.expectedX, 1e-4f) << c.name;
  EXPECT_FLOAT_EQ(w.player->transform().position().y, -7.5f) << "never moves vertically";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CatcherStep,
    ::testing::Values(StepCase{"far finger: exactly one step", 0, 4, 0, 0.2f, false, 1, 0.2f},
                      StepCase{"far finger to the left", 0, -4, 0, 0.5f, false, 1, -0.5f},
                      StepCase{"near finger: lands on it", 0, 0.15f, 0, 0.2f, false, 1, 0.15f},
                      StepCase{"fast catcher covers 10 units", -5, 5, 0, 10, false, 1, 5},
                      StepCase{"paused: no move", 0, 4, 0, 0.2f, false, 0, 0},
                      StepCase{"finger at the steering limit", 0, 4, 7.5f, 0.2f, false, 1, 0},
                      StepCase{"finger above the limit", 0, 4, 9, 0.2f, false, 1, 0},
                      StepCase{"just below the limit steers", 0, 4, 7.4f, 0.2f, false, 1, 0.2f},
                      StepCase{"drunky mirrors the aim", 0, 2, 0, 0.2f, true, 1, -0.2f},
                      StepCase{"drunky near the mirror lands on it", -1.9f, 2, 0, 0.2f, true, 1,
                               -2},
                      StepCase{"drunky with the finger at 0", 0.1f, 0, 0, 0.2f, true, 1, 0}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(Catcher, KeepsTheLastFingerWhilePausedAndStopsWhenLifted) {
  PlayfieldWorld w;
  w.player->SetActive(true);
  auto& pc = *w.player->GetComponent<PlayerController>();
  w.world.pointer.Press(w.Screen(3, 0));
  w.Run(1);
  const Vector2 seen = pc.mousePosition();
  EXPECT_NEAR(seen.x, 3, 1e-3f);

  // The finger moves to -3 during the pause, so an unchanged mousePosition shows that input is not
  // read at time scale 0.
  w.scene->SetTimeScale(0);
  w.world.pointer.MoveTo(w.Screen(-3, 0));
  w.Run(3);
  EXPECT_FALSE(pc.canMove);
  EXPECT_EQ(pc.mousePosition(), seen);

  w.scene->SetTimeScale(1);
  w.world.pointer.Release();
  const float x = w.player->transform().position().x;
  w.Run(5);
  EXPECT_FLOAT_EQ(w.player->transform().position().x, x) << "no momentum";
}

TEST(Catcher, DrunkyEndsAndTheCatcherHeadsStraightAgain) {
  PlayfieldWorld w;
  w.player->SetActive(true);
  w.spawner->drunky = true;
  w.world.pointer.Press(w.Screen(2, 0));
  // At 0.2 a frame, 20 frames allow 4 units, enough to reach the mirrored aim of -2 and stay
  // there. One more frame towards 2 then gives -1.8.
  w.Run(20);
  EXPECT_NEAR(w.player->transform().position().x, -2, 1e-4f);
  w.spawner->drunky = false;
  w.Run(1);
  EXPECT_NEAR(w.player->transform().position().x, -1.8f, 1e-4f);
}

TEST(Catcher, GrowDownEffectFollowsOnlyWhileTheEventRunsAndHidesWithTheCatcher) {
  PlayfieldWorld w;
  w.player->SetActive(true);
  auto& pc = *w.player->GetComponent<PlayerController>();
  pc.growDownEffect->SetActive(true);
  w.spawner->growDown = true;
  w.player->transform().SetPosition({1.5f, -7.5f, 0});
  w.Run(1);  // finger lifted: the effect still follows
  EXPECT_FLOAT_EQ(pc.growDownEffect->transform().position().x, 1.5f);
  // With the flag off, the effect must stay at 1.5 although the catcher has moved to -1.
  w.spawner->growDown = false;
  w.player->transform().SetPosition({-1, -7.5f, 0});
  w.Run(1);
  EXPECT_FLOAT_EQ(pc.growDownEffect->transform().position().x, 1.5f);
  // Hiding takes effect within SetActive itself; no frame runs before the check.
  w.player->SetActive(false);
  EXPECT_FALSE(pc.growDownEffect->activeSelf());
}

}  // namespace
}  // namespace eggfall::test
