/*
 * Checks what happens to score, combo, health and pools when a falling object touches the catcher
 * or the ground. The `Contacts` tests set the run state on the game manager and the event flags on
 * the spawner, take an object from its pool, and hand the touching pair straight to the scene, so
 * positions do not matter. The `PhysicsContacts` tests let objects fall and meet the other side
 * through the physics step instead.
 */
#include <gtest/gtest.h>

#include "PlayfieldWorld.h"
#include "platform/ui/UiWidgets.h"
#include "services/GPGSIds.h"

namespace eggfall::test {
namespace {

class Contacts : public ::testing::Test {
 protected:
  PlayfieldWorld w;
  /// An object released and past its first frame, so it knows its pool.
  Obstacle& Falling(ObjectPool& pool) {
    Obstacle& o = w.Release(pool);
    w.Run(1);
    return o;
  }
  void Touch(Obstacle& o, GameObject& other) {
    // The obstacle is the first object and the one it touches the second.
    w.scene->DispatchTriggerContact(o.gameObject(), other);
  }
};

TEST_F(Contacts, CaughtEggScoresTheMeterDoubledDuringFrenzy) {
  for (bool frenzy : {false, true}) {
    // The state is set again on each pass because the catch before changed it. A meter of 7 makes
    // 40 into 47, or 54 when frenzy doubles it.
    w.gm->score = 40;
    w.gm->comboMeter = 7;
    w.gm->comboCounter = 2;
    w.gm->eggsCollected = 0;
    w.spawner->frenzy = frenzy;
    Obstacle& egg = Falling(w.spawner->eggPool);
    // Counted with the egg already out, so one more afterwards means that this egg came back.
    const int ready = w.spawner->eggPool.count();
    Touch(egg, *w.player);
    EXPECT_EQ(w.gm->score, frenzy ? 54 : 47);
    EXPECT_EQ(w.gm->comboCounter, 3);
    EXPECT_EQ(w.gm->eggsCollected, 1);
    EXPECT_FALSE(egg.gameObject().activeSelf());
    EXPECT_EQ(w.spawner->eggPool.count(), ready + 1) << "back in its pool";
  }
}

TEST_F(Contacts, CaughtEggAppliesTheBandOfTheNewScore) {
  // The catch adds the meter of 1, making 5001. The world starts with a player speed of 0.2, so
  // the 5.0 can only come from the contact.
  w.gm->score = 5000;
  w.gm->comboMeter = 1;
  Touch(Falling(w.spawner->eggPool), *w.player);
  EXPECT_FLOAT_EQ(w.data.playerSpeed, 5.0f);
  EXPECT_FLOAT_EQ(w.spawner->minSpeed, 22.5f);
}

TEST_F(Contacts, CaughtTrapCutsTheComboCostsHealthAndExplodes) {
  struct Case {
    int meter, expectedMeter;
  };
  // A meter above 15 loses 5, so 16 becomes 11 and 30 becomes 25. One of 15 or less drops to 1, so
  // 15 ends up far below 16, and 1 stays as it is.
  for (Case c : {Case{16, 11}, Case{15, 1}, Case{30, 25}, Case{1, 1}}) {
    w.gm->comboMeter = c.meter;
    w.gm->comboCounter = 4;
    w.gm->currentHealth = 3;
    const int vibrations = w.world.device.vibrations();
    Obstacle& trap = Falling(w.spawner->trapPool);
    Touch(trap, *w.player);
    EXPECT_EQ(w.gm->comboMeter, c.expectedMeter) << c.meter;
    EXPECT_EQ(w.gm->comboCounter, 0);
    EXPECT_EQ(w.gm->currentHealth, 2);
    // A caught trap vibrates at each of these meters, unlike a missed egg, which does so only when
    // the meter is above 15.
    EXPECT_EQ(w.world.device.vibrations(), vibrations + 1);
    EXPECT_FALSE(trap.gameObject().activeSelf());
  }
  EXPECT_NE(w.scene->Find("Explosion(Clone)"), nullptr);
  // The explosion must be there right after the contact and gone within a second without anything
  // else removing it.
  w.RunSeconds(1);
  EXPECT_EQ(w.scene->Find("Explosion(Clone)"), nullptr) << "explosions remove themselves";
}

TEST_F(Contacts, LastHealthEndsTheRunInTheSameContactWithTheTrapAlreadyPooled) {
  w.gm->currentHealth = 1;
  Obstacle& trap = Falling(w.spawner->trapPool);
  const int ready = w.spawner->trapPool.count();
  Touch(trap, *w.player);
  EXPECT_EQ(w.gm->currentHealth, 0);
  EXPECT_EQ(w.spawner->trapPool.count(), ready + 1);
  // Health never shows below zero, even when a run had none left.
  w.gm->currentHealth = 0;
  Touch(Falling(w.spawner->trapPool), *w.player);
  EXPECT_EQ(w.gm->currentHealth, 0);
}

TEST_F(Contacts, DodgedTrapScoresOnlyDuringBombRainAndNeverDoubled) {
  struct Case {
    bool bombRain, frenzy;
    int expectedScore;
  };
  // During bomb rain the meter of 7 is added once, giving 107. With frenzy on as well it is still
  // 107, not 114.
  for (Case c : {Case{false, false, 100}, Case{true, false, 107}, Case{true, true, 107}}) {
    w.gm->score = 100;
    w.gm->comboMeter = 7;
    w.gm->comboCounter = 0;
    w.spawner->bombRain = c.bombRain;
    w.spawner->frenzy = c.frenzy;
    Obstacle& trap = Falling(w.spawner->trapPool);
    Touch(trap, w.Ground());
    EXPECT_EQ(w.gm->score, c.expectedScore);
    EXPECT_EQ(w.gm->comboCounter, c.bombRain ? 1 : 0);
    EXPECT_FALSE(trap.gameObject().activeSelf()) << "a landed trap always goes back";
  }
}

TEST_F(Contacts, MissedEggCutsTheComboAndKeepsFalling) {
  // The cut is the same as for a caught trap: 16 becomes 11, and 15 becomes 1 further down. Only
  // the first of the two vibrates.
  w.gm->comboMeter = 16;
  int vibrations = w.world.device.vibrations();
  Obstacle& egg = Falling(w.spawner->eggPool);
  Touch(egg, w.Ground());
  EXPECT_EQ(w.gm->comboMeter, 11);
  EXPECT_EQ(w.world.device.vibrations(), vibrations + 1) << "a big combo lost buzzes";
  EXPECT_TRUE(egg.gameObject().activeSelf()) << "stays out until the run ends";

  w.gm->comboMeter = 15;
  vibrations = w.world.device.vibrations();
  Touch(Falling(w.spawner->eggPool), w.Ground());
  EXPECT_EQ(w.gm->comboMeter, 1);
  EXPECT_EQ(w.world.device.vibrations(), vibrations);
}

TEST_F(Contacts, MissedEggCostsNothingDuringFrenzyOrLazyness) {
  // One pass has only frenzy on, the other only lazyness, so each has to protect the combo by
  // itself.
  for (int which = 0; which < 2; ++which) {
    w.spawner->frenzy = which == 0;
    w.spawner->lazyness = which == 1;
    w.gm->comboMeter = 20;
    w.gm->comboCounter = 5;
    Obstacle& egg = Falling(w.spawner->eggPool);
    Touch(egg, w.Ground());
    EXPECT_EQ(w.gm->comboMeter, 20);
    EXPECT_EQ(w.gm->comboCounter, 5);
    // Here the missed egg is taken out of play, while an ordinary miss leaves it falling.
    EXPECT_FALSE(egg.gameObject().activeSelf());
  }
}

TEST_F(Contacts, SpecialEggsStartTheirEventWhenCaughtAndNothingWhenMissed) {
  w.gm->score = 2000;
  w.spawner->DrawEvent(0);   // a frozen egg
  w.spawner->DrawEvent(20);  // a frenzy egg
  GameObject* frozen = w.scene->Find("FrozenEgg(Clone)");
  GameObject* frenzy = w.scene->Find("FrenzyEgg(Clone)");
  ASSERT_NE(frozen, nullptr);
  ASSERT_NE(frenzy, nullptr);
  // Lets both eggs pass their first frame before they are touched.
  w.Run(1);
  w.scene->DispatchTriggerContact(*frozen, w.Ground());
  EXPECT_FALSE(w.world.log.Contains("Frozen Eggs"));
  w.scene->DispatchTriggerContact(*frenzy, *w.player);
  EXPECT_TRUE(w.world.log.Contains("Event is starting => Egg Frenzy"));
  EXPECT_TRUE(w.spawner->frenzy);
  // The removal is checked after a further frame. Both eggs have to be gone, the missed one as
  // well as the caught one.
  w.Run(1);
  EXPECT_EQ(w.scene->Find("FrozenEgg(Clone)"), nullptr);
  EXPECT_EQ(w.scene->Find("FrenzyEgg(Clone)"), nullptr);
}

TEST_F(Contacts, OtherTagsAreIgnored) {
  Obstacle& egg = Falling(w.spawner->eggPool);
  // Has no tag, so it is neither catcher nor ground and the contact must change nothing.
  GameObject& stranger = w.scene->CreateObject("Stranger");
  Touch(egg, stranger);
  EXPECT_TRUE(egg.gameObject().activeSelf());
  EXPECT_EQ(w.gm->score, 0);
}

TEST(Achievements, EveryThresholdReachedCounts) {
  // The lists hold the addresses of the ids, not their text, so two achievements stay distinct
  // even if their strings were equal.
  const std::string* ordinary = &GPGSIds::achievement_ordinary_egg;
  const std::string* nonordinary = &GPGSIds::achievement_nonordinary_egg;
  const std::string* pinky = &GPGSIds::achievement_pinky_egg;
  const std::string* purpy = &GPGSIds::achievement_purpy_egg;
  const std::string* goldy = &GPGSIds::achievement_goldy_egg;
  const std::string* mother = &GPGSIds::achievement_mother_of_eggs;
  using Ids = std::vector<const std::string*>;
  struct Case {
    int score;
    Ids expected;
  };
  // Lists are cumulative and in rising order: 500 gives the first two, not just the second. The
  // pairs 99 and 100, and 499 and 500, fix those limits to the point, and the last score is the
  // largest a 32-bit int can hold.
  const Case cases[] = {
      {0, {}},
      {99, {}},
      {100, {ordinary}},
      {130, {ordinary}},
      {499, {ordinary}},
      {500, {ordinary, nonordinary}},
      {1001, {ordinary, nonordinary, pinky}},
      {3257, {ordinary, nonordinary, pinky, purpy}},
      {5000, {ordinary, nonordinary, pinky, purpy, goldy}},
      {2147483647, {ordinary, nonordinary, pinky, purpy, goldy, mother}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Obstacle::AchievementsPassed(c.score), c.expected) << c.score;
}

TEST(PhysicsContacts, AFallingEggMeetsTheCatcherThroughThePhysicsStep) {
  PlayfieldWorld w;
  // The catcher has to be active to take part in the physics step.
  w.player->SetActive(true);
  w.gm->comboMeter = 3;
  Obstacle& egg = w.Release(w.spawner->eggPool, 0, -5, 20);
  w.RunSeconds(0.5f);
  EXPECT_EQ(w.gm->score, 3);
  EXPECT_FALSE(egg.gameObject().activeSelf());
  // The same object, reused from the pool, is caught again.
  Obstacle& again = w.Release(w.spawner->eggPool, 0, -5, 20);
  EXPECT_EQ(&again, &egg);
  w.RunSeconds(0.5f);
  // The second catch adds the same meter of 3 again, so two catches in a row leave the meter as it
  // was.
  EXPECT_EQ(w.gm->score, 6);
}

TEST(PhysicsContacts, AMissedEggReachesTheGroundAndFallsOn) {
  PlayfieldWorld w;
  w.gm->comboMeter = 9;
  // Released to the side, at x 3, so that it reaches the ground instead of the catcher.
  Obstacle& egg = w.Release(w.spawner->eggPool, 3, -7, 20);
  w.RunSeconds(0.5f);
  EXPECT_EQ(w.gm->comboMeter, 1);
  EXPECT_TRUE(egg.gameObject().activeSelf());
  // The egg must have gone on past the ground, not stopped on it; its meter of 9 fell to 1 on the
  // way.
  EXPECT_LT(egg.gameObject().transform().position().y, -10.0f);
}

}  // namespace
}  // namespace eggfall::test
