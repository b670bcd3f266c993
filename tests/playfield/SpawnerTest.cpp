/*
 * Checks how falling eggs and traps are pooled, released, made harder with the score and disturbed
 * by random events. The tests build a fresh PlayfieldWorld, set fields of the spawner and game
 * manager directly, then either call one step by hand (SpawnTick, DifficultyLevelsUpdate,
 * DrawEvent) or run game time so that the timed waits advance. The score picks the difficulty band
 * and decides which events may be drawn; a running event's flag in turn changes what a tick
 * releases and holds back the difficulty update. Pool counters show the outcome: idle objects,
 * objects out, objects ever made and the most out at once.
 */
#include <gtest/gtest.h>

#include <vector>

#include "PlayfieldWorld.h"
#include "platform/core/BetterWaitForSeconds.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/UiWidgets.h"

namespace eggfall::test {
namespace {

// Ten objects are idle at the start, so after two are taken eight others could still be handed
// out. Getting the returned one back shows that the pool reuses the latest return first, and that
// taking and returning also switch the object on and off.
TEST(Pool, ReturnedObjectComesBackFirstAndActive) {
  PlayfieldWorld w;
  ObjectPool& pool = w.spawner->eggPool;
  EXPECT_EQ(pool.count(), 10);
  GameObject* a = pool.GetObjectFromPool();
  GameObject* b = pool.GetObjectFromPool();
  pool.AddObjectToPool(*a);
  EXPECT_FALSE(a->activeSelf());
  EXPECT_EQ(pool.GetObjectFromPool(), a);
  EXPECT_TRUE(a->activeSelf());
  EXPECT_NE(a, b);
}

TEST(Pool, AnEmptyPoolMakesFreshActiveCopiesAndGrowsWhenTheyReturn) {
  PlayfieldWorld w;
  ObjectPool& pool = w.spawner->trapPool;
  std::vector<GameObject*> out;
  for (int i = 0; i < 14; ++i)
    out.push_back(pool.GetObjectFromPool());
  // Fourteen takes from a pool of ten use up the idle objects and force four new ones, so made()
  // counts the initial ten as well.
  EXPECT_EQ(pool.count(), 0);
  EXPECT_EQ(pool.made(), 14);
  // Indexes 10 to 13 are the copies made on demand; they must be as active and tagged as the
  // pooled ones.
  for (int i = 10; i < 14; ++i) {
    EXPECT_TRUE(out[i]->activeSelf());
    EXPECT_EQ(out[i]->tag(), "Obstacle");
  }
  for (GameObject* o : out)
    pool.AddObjectToPool(*o);
  EXPECT_EQ(pool.count(), 14);
  EXPECT_EQ(pool.peakOutstanding(), 14);
  // Filling by zero or a negative number adds nothing, so the count stays at 14.
  pool.FillObjectPool(0);
  pool.FillObjectPool(-3);
  EXPECT_EQ(pool.count(), 14);
}

// Eggs missed in a run keep falling until it stops; the stop takes every egg
// and trap back, so a new run starts with all of them in their pools and
// the pools grow only to the most ever out at once.
TEST(Pool, RunsAfterRunsGiveEveryObjectBack) {
  PlayfieldWorld w;
  w.spawner->spawnTimer = 0.2f;
  w.spawner->SetTrapSpawnChance(3);
  for (int run = 0; run < 4; ++run) {
    w.gm->StartGame();
    w.gm->started = true;  // no game screen here to wait for
    w.RunSeconds(8);
    w.gm->StopGame();
    // Idle equal to made means that nothing is still out after the stop.
    EXPECT_EQ(w.spawner->eggPool.count(), w.spawner->eggPool.made()) << run;
    EXPECT_EQ(w.spawner->trapPool.count(), w.spawner->trapPool.made()) << run;
    EXPECT_EQ(w.spawner->eggPool.made(), std::max(10, w.spawner->eggPool.peakOutstanding())) << run;
    w.Run(1);
  }
}

TEST(SpawnTick, TrapShareFollowsTrapSpawnChance) {
  for (int chance : {10, 3}) {
    PlayfieldWorld w;
    w.spawner->SetTrapSpawnChance(chance);
    // For a share of 1/3 the standard error over 6000 ticks is about 0.006, so the 0.02 tolerance
    // leaves room for chance but still tells the two shares apart.
    const int ticks = 6000;
    int traps = 0;
    std::vector<GameObject*> inFlight;
    for (int i = 0; i < ticks; ++i) {
      const int before = w.spawner->trapPool.outstanding();
      w.spawner->SpawnTick();
      traps += w.spawner->trapPool.outstanding() - before;
      // Send everything back so the pools stay at their size.
      inFlight.clear();
      w.scene->FindObjectsWithTag("Obstacle", inFlight);
      for (GameObject* o : inFlight) {
        // Eggs and traps carry the same tag, so the type decides the pool. A trap put into the egg
        // pool would falsify the outstanding counts that the share is computed from.
        auto type = o->GetComponent<Obstacle>()->obstacleType;
        (type == ObstacleType::TRAP ? w.spawner->trapPool : w.spawner->eggPool).AddObjectToPool(*o);
      }
    }
    const double share = static_cast<double>(traps) / ticks;
    EXPECT_NEAR(share, 1.0 / chance, 0.02) << "trapSpawnChance " << chance;
    EXPECT_LE(w.spawner->eggPool.made(), 10);
  }
}

TEST(SpawnTick, FrenzySkipsTrapRollsAndBombStrikeAddsATrap) {
  PlayfieldWorld w;
  // With a chance of 0 the roll gives a trap, so the final count of 2 is that trap plus the one
  // added by bombStrike. Under frenzy the same setting releases nothing from either pool.
  w.spawner->SetTrapSpawnChance(0);
  w.spawner->frenzy = true;
  w.spawner->SpawnTick();
  EXPECT_EQ(w.spawner->trapPool.outstanding() + w.spawner->eggPool.outstanding(), 0);
  w.spawner->frenzy = false;
  w.spawner->bombStrike = true;
  w.spawner->SpawnTick();
  EXPECT_EQ(w.spawner->trapPool.outstanding(), 2);
}

TEST(SpawnTick, ReleasedObjectsStartAboveTheScreenWithTheirSpeedAndPicture) {
  PlayfieldWorld w;
  // Makes a trap so unlikely that the objects found below can be treated as eggs and returned to
  // the egg pool without looking at their type.
  w.spawner->SetTrapSpawnChance(1000000);
  w.spawner->minSpeed = 17.5f;
  w.spawner->maxSpeed = 20;
  const float halfWidth = w.camera->viewWidth() / 2;
  for (bool drunky : {false, true}) {
    w.spawner->drunky = drunky;
    for (int i = 0; i < 8; ++i) {
      w.spawner->SpawnTick();
    }
    std::vector<GameObject*> eggs;
    w.scene->FindObjectsWithTag("Obstacle", eggs);
    for (GameObject* e : eggs) {
      const Vector3 p = e->transform().position();
      EXPECT_FLOAT_EQ(p.y, 12.0f);
      EXPECT_GE(p.x, -0.8f * halfWidth - 1e-3f);
      EXPECT_LE(p.x, 0.8f * halfWidth + 1e-3f);
      const float speed = e->GetComponent<Obstacle>()->speed;
      EXPECT_GE(speed, 17.5f);
      EXPECT_LE(speed, 20.0f);
      const std::string& pic = e->GetComponent<SpriteRenderer>()->sprite;
      // rfind with position 0 tests for a prefix; comparing the result with drunky checks both
      // that drunky pictures appear and that they are absent otherwise.
      EXPECT_EQ(pic.rfind("egg_drunky_", 0) == 0, drunky) << pic;
      w.spawner->eggPool.AddObjectToPool(*e);
    }
  }
}

TEST(SpawnRoutine, IdlesUntilTheRunIsLiveThenTicksEverySpawnTimer) {
  PlayfieldWorld w;
  w.spawner->spawnTimer = 0.5f;
  w.RunSeconds(2);
  EXPECT_EQ(w.spawner->eggPool.outstanding() + w.spawner->trapPool.outstanding(), 0);
  w.gm->started = true;
  // Ten waits of 0.5 s fit into 5.05 s, and a tick at the very start makes eleven at most.
  w.RunSeconds(5.05f);
  const int out = w.spawner->eggPool.outstanding() + w.spawner->trapPool.outstanding();
  EXPECT_GE(out, 8);  // each wait ends on a frame boundary
  EXPECT_LE(out, 11);
}

// A score and the settings expected after an update at that score. playerSpeed is read from the
// game data, the other values from the spawner.
struct BandCase {
  int score;
  float spawnTimer, minSpeed, maxSpeed;
  int trapChance;
  float playerSpeed;
};

TEST(DifficultyLevels, BandBordersAndTheGap) {
  PlayfieldWorld w;
  const BandCase cases[] = {
      {1, 0.5f, 17.5f, 20, 10, 0.2f},      {5000, 0.25f, 21, 23.5f, 4, 2.5f},
      {5001, 0.25f, 22.5f, 25, 3, 5.0f},   {8750, 0.25f, 25, 27.5f, 3, 7.5f},
      {10001, 0.25f, 26.5f, 29, 3, 10.0f}, {50000, 0.25f, 35, 37.5f, 3, 10.0f},
      {50001, 0.2f, 37.5f, 40, 3, 10.0f},  {2000000000, 0.2f, 37.5f, 40, 3, 10.0f},
  };
  // One world serves all rows in rising order, so an expected value may be written by the row's
  // own band or kept from an earlier one.
  for (const BandCase& c : cases) {
    w.gm->score = c.score;
    w.spawner->DifficultyLevelsUpdate();
    EXPECT_FLOAT_EQ(w.spawner->spawnTimer, c.spawnTimer) << c.score;
    EXPECT_FLOAT_EQ(w.spawner->minSpeed, c.minSpeed) << c.score;
    EXPECT_FLOAT_EQ(w.spawner->maxSpeed, c.maxSpeed) << c.score;
    EXPECT_EQ(w.spawner->trapSpawnChance(), c.trapChance) << c.score;
    EXPECT_FLOAT_EQ(w.data.playerSpeed, c.playerSpeed) << c.score;
  }
}

TEST(DifficultyLevels, ScoresInNoBandAndRunningEventsChangeNothing) {
  PlayfieldWorld w;
  // 8700 lies in a band that sets minSpeed 25 and playerSpeed 7.5, which gives the scores below
  // known values to leave alone.
  w.gm->score = 8700;
  w.spawner->DifficultyLevelsUpdate();
  for (int score : {8751, 9500, 10000, 0, -5}) {
    w.gm->score = score;
    w.spawner->DifficultyLevelsUpdate();
    EXPECT_FLOAT_EQ(w.spawner->minSpeed, 25) << score;
    EXPECT_FLOAT_EQ(w.data.playerSpeed, 7.5f) << score;
  }
  bool* flags[] = {&w.spawner->frozen,     &w.spawner->frenzy,   &w.spawner->bombRain,
                   &w.spawner->bombStrike, &w.spawner->growDown, &w.spawner->lazyness,
                   &w.spawner->drunky};
  for (bool* flag : flags) {
    *flag = true;
    // 60000 would set minSpeed 37.5 and spawnTimer 0.2, so the unchanged 25 and 0.25 show that a
    // single flag is enough to block the update.
    w.gm->score = 60000;
    w.spawner->DifficultyLevelsUpdate();
    EXPECT_FLOAT_EQ(w.spawner->minSpeed, 25);
    EXPECT_EQ(w.spawner->spawnTimer, 0.25f);
    *flag = false;
  }
  // The first catch after the event applies the band reached.
  w.spawner->DifficultyLevelsUpdate();
  EXPECT_FLOAT_EQ(w.spawner->minSpeed, 37.5f);
}

TEST(DifficultyLevels, DashedFieldsKeepWhatTheLastBandWrote) {
  PlayfieldWorld w;
  // Starts from a value other than 8, so the 8 at the end can only come from the band of score
  // 130.
  w.spawner->SetTrapSpawnChance(10);
  w.gm->score = 130;
  w.spawner->DifficultyLevelsUpdate();
  w.gm->score = 200;  // 151..300 leaves the trap share as it is
  w.spawner->DifficultyLevelsUpdate();
  EXPECT_EQ(w.spawner->trapSpawnChance(), 8);
}

struct DrawCase {
  int e, score;
  const char* expected;  // announced name, or the dropped egg's object, or "" for nothing
};

// The numbers 0 to 99 are split into seven ranges, tested at their edges: 14 to 29 is the Frenzy
// egg with 16 numbers, the others have 14 each. A score below an event's minimum gives nothing
// instead of another event: 30 at 249 stays empty although 249 is enough for several others.
TEST(EventDraw, ThresholdsAndShares) {
  const DrawCase cases[] = {
      {0, 999, ""},
      {0, 1000, "FrozenEgg(Clone)"},
      {13, 1000, "FrozenEgg(Clone)"},
      {14, 124, ""},
      {14, 125, "FrenzyEgg(Clone)"},
      {29, 125, "FrenzyEgg(Clone)"},
      {30, 249, ""},
      {30, 250, "Bomb Rain!"},
      {43, 250, "Bomb Rain!"},
      {44, 124, ""},
      {44, 125, "Grow Down!"},
      {57, 125, "Grow Down!"},
      {58, 125, "Lazyness!"},
      {71, 125, "Lazyness!"},
      {72, 125, "Drunky!"},
      {85, 125, "Drunky!"},
      {86, 249, ""},
      {86, 250, "Bomb Strike!"},
      {99, 250, "Bomb Strike!"},
  };
  for (const DrawCase& c : cases) {
    // A new world for each case keeps a dropped egg or a visible countdown from leaking into the
    // next.
    PlayfieldWorld w;
    w.gm->score = c.score;
    w.spawner->DrawEvent(c.e);
    const std::string expected = c.expected;
    GameObject* countdown = w.spawner->eventCountdown;
    if (expected.empty()) {
      EXPECT_FALSE(countdown->activeSelf()) << c.e << " at " << c.score;
      EXPECT_EQ(w.scene->Find("FrozenEgg(Clone)"), nullptr);
      EXPECT_EQ(w.scene->Find("FrenzyEgg(Clone)"), nullptr);
    } else if (expected.find("(Clone)") != std::string::npos) {
      EXPECT_NE(w.scene->Find(expected), nullptr) << c.e;
      EXPECT_FALSE(countdown->activeSelf());
    } else {
      EXPECT_TRUE(countdown->activeSelf()) << c.e;
      EXPECT_EQ(w.spawner->eventNameText->text, expected) << c.e;
    }
  }
}

TEST(EventDraw, AnnouncedEventStartsThreeSecondsLaterAndARunningOneIsNotDrawnAgain) {
  PlayfieldWorld w;
  w.gm->score = 300;
  w.spawner->DrawEvent(30);
  // The effect shows from the announcement on, while the bombRain flag waits for the countdown.
  EXPECT_TRUE(w.spawner->bombRainEffect->activeSelf());
  EXPECT_EQ(w.spawner->eventNameText->color, (Color{0, 0, 0, 255}));
  // 2.9 s and then 0.2 s more bracket the three-second mark.
  w.RunSeconds(2.9f);
  EXPECT_FALSE(w.spawner->bombRain) << "still counting down";
  w.RunSeconds(0.2f);
  EXPECT_TRUE(w.spawner->bombRain);
  EXPECT_TRUE(w.world.log.Contains(LogLevel::Info, "Event is starting => Bomb Rain"));
  EXPECT_FALSE(w.spawner->eventCountdown->activeSelf()) << "the countdown hid itself";
  w.spawner->DrawEvent(30);
  EXPECT_FALSE(w.spawner->eventCountdown->activeSelf()) << "no second Bomb Rain";
}

TEST(EventDraw, UnknownEventNumbersDoNothing) {
  PlayfieldWorld w;
  w.spawner->StartEvent(7);
  w.spawner->StartEvent(-1);
  EXPECT_EQ(w.world.log.Count("Event is starting"), 0);
  EXPECT_FALSE(w.spawner->AnyEventRunning());
}

TEST(EventDraw, ResetEndsRunningEventsAtOnceAndTheirValuesGoBack) {
  PlayfieldWorld w;
  w.spawner->spawnTimer = 0.45f;
  w.spawner->SetTrapSpawnChance(7);
  w.spawner->StartEvent(Spawner::BOMB_RAIN);
  // StartEvent called directly skips the announcement, so the effect is switched on by hand to
  // give the reset something to hide.
  w.spawner->bombRainEffect->SetActive(true);
  EXPECT_FLOAT_EQ(w.spawner->spawnTimer, 0.3f);
  w.spawner->ResetAllEvents();
  EXPECT_FALSE(w.spawner->AnyEventRunning());
  EXPECT_FALSE(w.spawner->eventBar->activeSelf());
  EXPECT_FALSE(w.spawner->bombRainEffect->activeSelf());
  EXPECT_FLOAT_EQ(w.spawner->spawnTimer, 0.45f) << "put back at once";
  EXPECT_EQ(w.spawner->trapSpawnChance(), 7);
  // A late restore by the ended event would write 0.45 over this 1.
  w.spawner->spawnTimer = 1;  // a new run's reset
  w.RunSeconds(10.1f);
  EXPECT_FLOAT_EQ(w.spawner->spawnTimer, 1) << "the ended event writes nothing later";
}

TEST(Waits, PausedGameHoldsTheEventDrawAndTheCountdown) {
  PlayfieldWorld w;
  w.gm->score = 300;
  w.spawner->DrawEvent(30);
  w.scene->SetTimeScale(0);
  w.RunSeconds(10);
  EXPECT_FALSE(w.spawner->bombRain);
  w.scene->SetTimeScale(1);
  // The ten paused seconds counted for nothing, so the full three seconds still have to pass.
  w.RunSeconds(3.1f);
  EXPECT_TRUE(w.spawner->bombRain);
}

}  // namespace
}  // namespace eggfall::test
