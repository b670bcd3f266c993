/*
 * Starts timed events on the spawner and checks what each one changes and what it puts back. The
 * usual path is to set the spawn values, call StartEvent, check the new values at once, then run a
 * little past the ten-second length and check the restored ones. An event remembers values as they
 * stand at its start, so the setup has to come first. Table tests build a new world per case
 * because an event still running would disturb the next one.
 */
#include <gtest/gtest.h>

#include <vector>

#include "PlayfieldWorld.h"
#include "platform/ui/UiWidgets.h"
#include "playfield/FrostEffect.h"

namespace eggfall::test {
namespace {

class Events : public ::testing::Test {
 protected:
  PlayfieldWorld w;
  Spawner& s() { return *w.spawner; }
  // Writes the values straight into the spawner, bypassing the score bands. Call it before
  // StartEvent, or the event will save and later restore the wrong numbers.
  void SetSpawnValues(float minSpeed, float maxSpeed, float spawnTimer, int trapChance) {
    s().minSpeed = minSpeed;
    s().maxSpeed = maxSpeed;
    s().spawnTimer = spawnTimer;
    s().SetTrapSpawnChance(trapChance);
  }
};

TEST_F(Events, FrozenEggsHalvesEverythingAndPutsItBack) {
  SetSpawnValues(17.5f, 20, 0.45f, 6);
  Obstacle& before = w.Release(s().eggPool, 0, 50, 20);
  s().StartEvent(Spawner::FROZEN_EGGS);
  EXPECT_TRUE(s().frozen);
  EXPECT_FLOAT_EQ(s().minSpeed, 8.75f);
  // Both limits become half of the old minimum, 17.5 / 2 = 8.75, so the maximum is not its own
  // half, 10.
  EXPECT_FLOAT_EQ(s().maxSpeed, 8.75f);
  EXPECT_FLOAT_EQ(s().spawnTimer, 0.99f);
  EXPECT_FLOAT_EQ(before.speed, 10);
  EXPECT_EQ(s().eventBarText->text, "Freeze!");
  EXPECT_EQ(s().eventBarText->color, (Color{158, 255, 255, 255}));
  EXPECT_TRUE(s().eventBar->activeSelf());
  // Released at the slowed speed, this egg is doubled at the end as well, 8.75 * 2 = 17.5, just
  // like the eggs that were falling before the freeze.
  Obstacle& during = w.Release(s().eggPool, 1, 50, 8.75f);

  w.RunSeconds(1);
  EXPECT_FLOAT_EQ(s().frostEffect->FrostAmount, 0.3f) << "frost builds to 0.3";
  // Together with the second above this makes 10.05 seconds, three frames past the end of the
  // event.
  w.RunSeconds(9.05f);
  EXPECT_FALSE(s().frozen);
  EXPECT_FLOAT_EQ(s().minSpeed, 17.5f);
  EXPECT_FLOAT_EQ(s().maxSpeed, 20);
  EXPECT_FLOAT_EQ(s().spawnTimer, 0.45f);
  EXPECT_FLOAT_EQ(before.speed, 20);
  EXPECT_FLOAT_EQ(during.speed, 17.5f);
  EXPECT_FALSE(s().eventBar->activeSelf());
  w.RunSeconds(1);
  EXPECT_FLOAT_EQ(s().frostEffect->FrostAmount, 0) << "and melts after";
}

TEST(EventTables, FrozenEggsSpawnPause) {
  struct Case {
    float timer, expected;
  };
  // Pauses up to 0.5 are multiplied by 2.2: 0.45 gives 0.99 and 0.5 gives 1.1. The 0.6 case gets a
  // flat 1.0 instead of 1.32.
  for (Case c : {Case{0.45f, 0.99f}, Case{0.5f, 1.1f}, Case{0.6f, 1.0f}}) {
    PlayfieldWorld fresh;
    fresh.spawner->spawnTimer = c.timer;
    fresh.spawner->StartEvent(Spawner::FROZEN_EGGS);
    EXPECT_FLOAT_EQ(fresh.spawner->spawnTimer, c.expected) << c.timer;
  }
}

TEST_F(Events, FrostStandsStillWhilePaused) {
  // No freeze is running, so this frost would melt if time passed; holding 0.2 for 30 frames shows
  // that the pause stops it.
  s().frostEffect->FrostAmount = 0.2f;
  w.scene->SetTimeScale(0);
  w.Run(30);
  EXPECT_FLOAT_EQ(s().frostEffect->FrostAmount, 0.2f);
}

TEST_F(Events, EggFrenzyRaisesSlowSpeedsAndKeepsDoublePointsForTwoAndAHalfSeconds) {
  SetSpawnValues(12.5f, 15, 1, 10);
  s().StartEvent(Spawner::EGG_FRENZY);
  EXPECT_TRUE(s().frenzy);
  EXPECT_FLOAT_EQ(s().minSpeed, 17.5f);
  EXPECT_FLOAT_EQ(s().maxSpeed, 19);
  EXPECT_FLOAT_EQ(s().spawnTimer, 0.08f);
  // The number works in reverse: a large one makes traps rare, while the bomb events use 0 to
  // release traps.
  EXPECT_EQ(s().trapSpawnChance(), 10000);
  EXPECT_TRUE(s().eggFrenzyEffectLeft->activeSelf());
  EXPECT_TRUE(s().eggFrenzyEffectRight->activeSelf());
  w.RunSeconds(10.05f);
  EXPECT_FLOAT_EQ(s().minSpeed, 12.5f);
  EXPECT_FLOAT_EQ(s().maxSpeed, 15);
  EXPECT_FLOAT_EQ(s().spawnTimer, 1);
  EXPECT_EQ(s().trapSpawnChance(), 10);
  EXPECT_FALSE(s().eventBar->activeSelf());
  EXPECT_TRUE(s().frenzy) << "the tail still scores double";
  // This reaches 12.45 seconds, just inside the ten seconds plus the 2.5-second tail; the next 0.2
  // goes past its end.
  w.RunSeconds(2.4f);
  EXPECT_TRUE(s().frenzy);
  w.RunSeconds(0.2f);
  EXPECT_FALSE(s().frenzy);
}

TEST_F(Events, EggFrenzyLeavesFastSpeedsAlone) {
  SetSpawnValues(17.5f, 20, 0.45f, 8);
  s().StartEvent(Spawner::EGG_FRENZY);
  EXPECT_FLOAT_EQ(s().minSpeed, 17.5f);
  EXPECT_FLOAT_EQ(s().maxSpeed, 20);
}

TEST(EventTables, BombRainSpawnPauseAndRestore) {
  for (float timer : {0.25f, 0.45f}) {
    PlayfieldWorld f;
    f.spawner->minSpeed = 21;
    f.spawner->maxSpeed = 23.5f;
    f.spawner->spawnTimer = timer;
    f.spawner->SetTrapSpawnChance(4);
    f.spawner->StartEvent(Spawner::BOMB_RAIN);
    // The pause is capped at 0.3, so 0.45 is shortened while 0.25 is already quicker and stays.
    EXPECT_FLOAT_EQ(f.spawner->spawnTimer, timer > 0.3f ? 0.3f : timer);
    EXPECT_FLOAT_EQ(f.spawner->minSpeed, 17.5f);
    EXPECT_FLOAT_EQ(f.spawner->maxSpeed, 17.5f);
    EXPECT_EQ(f.spawner->trapSpawnChance(), 0);
    EXPECT_EQ(f.world.device.vibrations(), 1);
    f.RunSeconds(10.05f);
    EXPECT_FALSE(f.spawner->bombRain);
    EXPECT_FLOAT_EQ(f.spawner->spawnTimer, timer);
    EXPECT_FLOAT_EQ(f.spawner->minSpeed, 21);
    EXPECT_EQ(f.spawner->trapSpawnChance(), 4);
  }
}

TEST_F(Events, BombStrikeReleasesTwoTrapsATick) {
  SetSpawnValues(21, 23.5f, 0.25f, 4);
  s().StartEvent(Spawner::BOMB_STRIKE);
  EXPECT_TRUE(s().bombStrike);
  EXPECT_FLOAT_EQ(s().spawnTimer, 0.36f);
  EXPECT_EQ(s().trapSpawnChance(), 0);
  // Called by hand, so the count comes from exactly one tick and not from the spawn timer.
  s().SpawnTick();
  EXPECT_EQ(s().trapPool.outstanding(), 2) << "two traps a tick";
  w.RunSeconds(10.05f);
  EXPECT_FALSE(s().bombStrike);
  EXPECT_FLOAT_EQ(s().spawnTimer, 0.25f);
}

TEST_F(Events, GrowDownShrinksGraduallyHoldsAndGrowsBack) {
  w.player->SetActive(true);
  s().StartEvent(Spawner::GROW_DOWN);
  w.Run(1);
  // One frame takes off 1/300, so the 0.3 from 0.7 to 0.4 needs 90 frames, or 1.5 seconds. That is
  // why the later steps wait 1.6 seconds for each change of size to finish.
  EXPECT_NEAR(w.player->transform().localScale().x, 0.7f - 1.0f / 300, 1e-4f);
  w.RunSeconds(1.6f);
  EXPECT_EQ(w.player->transform().localScale(), (Vector3{0.4f, 0.4f, 1}));
  EXPECT_TRUE(w.player->GetComponent<PlayerController>()->growDownEffect->activeSelf());
  w.RunSeconds(8.5f);
  EXPECT_FALSE(s().growDown);
  w.RunSeconds(1.6f);
  EXPECT_EQ(w.player->transform().localScale(), (Vector3{0.7f, 0.7f, 1}));
}

TEST(EventTables, LazynessSlowsByScoreAndGivesBackTheSpeedItSaw) {
  struct Case {
    int score;
    float expected;
  };
  for (Case c : {Case{999, 0.1f}, Case{1000, 0.2f}, Case{5000, 0.25f}}) {
    PlayfieldWorld f;
    f.data.playerSpeed = 0.75f;
    f.gm->score = c.score;
    f.spawner->StartEvent(Spawner::LAZYNESS);
    EXPECT_FLOAT_EQ(f.data.playerSpeed, c.expected) << c.score;
    // A score of 6000 would normally bring its own catcher speed. Neither the update during the
    // event nor the restore may pick it up: the 0.75 seen at the start comes back.
    f.gm->score = 6000;
    f.spawner->DifficultyLevelsUpdate();  // frozen while the event runs
    EXPECT_FLOAT_EQ(f.data.playerSpeed, c.expected);
    f.RunSeconds(10.05f);
    EXPECT_FALSE(f.spawner->lazyness);
    EXPECT_FLOAT_EQ(f.data.playerSpeed, 0.75f);
  }
}

TEST_F(Events, DrunkySlowsMirrorsAndRestoresByMultiplying) {
  SetSpawnValues(17.5f, 20, 0.45f, 6);
  Obstacle& egg = w.Release(s().eggPool, 0, 300, 18);
  s().StartEvent(Spawner::DRUNKY);
  EXPECT_TRUE(s().drunky);
  EXPECT_NEAR(s().minSpeed, 11.6667f, 1e-3f);
  // Both limits become the old minimum divided by 1.5. Multiplying back yields 17.5 for each, so
  // the maximum of 20 has to come from a saved value.
  EXPECT_NEAR(s().maxSpeed, 11.6667f, 1e-3f);
  // 0.45 * 1.5 would be 0.675, but the pause is held to 0.5.
  EXPECT_FLOAT_EQ(s().spawnTimer, 0.5f);
  EXPECT_EQ(s().trapSpawnChance(), 8);
  EXPECT_NEAR(egg.speed, 12, 1e-4f);
  EXPECT_TRUE(w.world.log.Contains("Event is starting => Drunky"));
  w.RunSeconds(8.05f);
  EXPECT_FLOAT_EQ(s().spawnTimer, 2) << "the last two seconds";
  w.RunSeconds(2);
  EXPECT_FALSE(s().drunky);
  EXPECT_NEAR(s().minSpeed, 17.5f, 1e-4f);
  EXPECT_FLOAT_EQ(s().maxSpeed, 20);
  EXPECT_FLOAT_EQ(s().spawnTimer, 0.45f);
  EXPECT_EQ(s().trapSpawnChance(), 6);
  EXPECT_NEAR(egg.speed, 18, 1e-4f);
}

TEST_F(Events, DrunkyDividesFallingSpeedsAndGivesThemBackExactly) {
  // Speeds whose product with a rounded 1/1.5 comes back a float step off.
  const float speeds[] = {12.5f, 25, 26.5f, 16.2f};
  std::vector<Obstacle*> eggs;
  for (float v : speeds)
    eggs.push_back(&w.Release(s().eggPool, 0, 300, v));
  s().StartEvent(Spawner::DRUNKY);
  // Both loops use EXPECT_EQ because EXPECT_FLOAT_EQ accepts values a few float steps apart and
  // would hide the rounding this test looks for.
  for (std::size_t i = 0; i < eggs.size(); ++i)
    EXPECT_EQ(eggs[i]->speed, speeds[i] / 1.5f) << speeds[i];
  w.RunSeconds(10.05f);
  ASSERT_FALSE(s().drunky);
  for (std::size_t i = 0; i < eggs.size(); ++i)
    EXPECT_EQ(eggs[i]->speed, speeds[i]) << speeds[i];
}

TEST_F(Events, DrunkyShortSpawnPauseAndShortTime) {
  s().spawnTimer = 0.25f;
  s().drunkyTime = 1;
  s().StartEvent(Spawner::DRUNKY);
  // 0.25 * 1.5 = 0.375, below the 0.5 cap, so here the product is used as it is.
  EXPECT_FLOAT_EQ(s().spawnTimer, 0.375f);
  w.Run(2);
  EXPECT_FLOAT_EQ(s().spawnTimer, 2) << "a time of 2 or less skips to the last two seconds";
  w.RunSeconds(2.05f);
  EXPECT_FALSE(s().drunky);
}

TEST_F(Events, OverlappingEventsEachRestoreWhatTheySawAtTheirStart) {
  SetSpawnValues(17.5f, 20, 0.45f, 8);
  s().StartEvent(Spawner::EGG_FRENZY);
  w.RunSeconds(5);
  s().StartEvent(Spawner::BOMB_RAIN);  // saw the frenzy's values
  // Bomb Rain's cap of 0.3 leaves the frenzy's shorter 0.08 alone, and 0.08 is also what it saves
  // for its own restore.
  EXPECT_FLOAT_EQ(s().spawnTimer, 0.08f);
  w.RunSeconds(5.05f);  // the frenzy ends first and restores its own
  EXPECT_FLOAT_EQ(s().spawnTimer, 0.45f);
  EXPECT_TRUE(s().bombRain);
  w.RunSeconds(5);  // Bomb Rain ends and leaves the frenzy's values behind
  EXPECT_FALSE(s().bombRain);
  EXPECT_FLOAT_EQ(s().spawnTimer, 0.08f);
  EXPECT_EQ(s().trapSpawnChance(), 10000);
  // Until the next band the leftovers hold.
  w.gm->score = 200;
  // The band for a score of 200 writes 0.45 over the leftover 0.08.
  s().DifficultyLevelsUpdate();
  EXPECT_FLOAT_EQ(s().spawnTimer, 0.45f);
}

TEST_F(Events, FrenzyCaughtDuringBombRainRunsAlongside) {
  s().StartEvent(Spawner::BOMB_RAIN);
  w.RunSeconds(2);
  s().StartEvent(Spawner::EGG_FRENZY);
  EXPECT_TRUE(s().bombRain && s().frenzy);
  // Bomb Rain is now 10.1 seconds old and over. The frenzy is 8.1 seconds old, so neither its ten
  // seconds nor its tail has run out.
  w.RunSeconds(8.1f);
  EXPECT_FALSE(s().bombRain);
  EXPECT_TRUE(s().frenzy);
}

}  // namespace
}  // namespace eggfall::test
