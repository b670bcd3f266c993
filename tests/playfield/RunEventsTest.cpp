// Events and the run they belong to, in the whole game scene: runs started
// and left through the screens' controls, frames stepped. Nothing of an
// event outlives its run, no announcement starts an event without one, and
// the auras go with their events.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/ui/UiWidgets.h"
#include "playfield/PlayerController.h"
#include "presentation/AudioManager.h"
#include "support/GameWorld.h"

namespace eggfall::test {
namespace {

// What every run starts from, whatever the run before it did.
struct StartValues {
  float minSpeed, maxSpeed, spawnTimer, playerSpeed;
  int trapSpawnChance;
};
// The initializer order has to match the field order of StartValues. The first four values are all
// floats, so swapping two of them would still compile and make every later comparison check the
// wrong field.
StartValues Snapshot(const GameWorld& g) {
  return {g.spawner().minSpeed, g.spawner().maxSpeed, g.spawner().spawnTimer, g.data.playerSpeed,
          g.spawner().trapSpawnChance()};
}
// Speeds, spawn timer and player speed have fixed start numbers. The trap chance comes from the
// caller, because the chance set by the earlier run's band is expected to carry over into the next
// run.
void ExpectStartValues(const GameWorld& g, int trapSpawnChance, const std::string& when) {
  EXPECT_FLOAT_EQ(g.spawner().minSpeed, 12.5f) << when;
  EXPECT_FLOAT_EQ(g.spawner().maxSpeed, 15) << when;
  EXPECT_FLOAT_EQ(g.spawner().spawnTimer, 1) << when;
  EXPECT_FLOAT_EQ(g.data.playerSpeed, 0.2f) << when;
  EXPECT_EQ(g.spawner().trapSpawnChance(), trapSpawnChance) << when;
  EXPECT_FALSE(g.spawner().AnyEventRunning()) << when;
}

// Ends the live run as a player can: the pause screen's MENU, or the last
// trap with no tickets left (the lose screen).
enum class Ending { Menu, Lost };
// A failed ASSERT in here returns from EndRun only, not from the test that called it, so the
// caller's next checks still run.
void EndRun(GameWorld& g, Ending how) {
  if (how == Ending::Menu) {
    ASSERT_TRUE(g.Tap(g.ui().gameUI, "PauseButton"));
    ASSERT_TRUE(g.Tap(g.ui().pauseUI, "MenuButton"));
    ASSERT_TRUE(GameWorld::Up(g.ui().mainUI));
    return;
  }
  // With a ticket left, the last trap brings up the continue screen instead, as the continued-run
  // test below relies on. Health 1 makes this single trap the last one.
  g.data.continueTicket = 0;
  g.game().currentHealth = 1;
  Obstacle& trap = g.Release(g.spawner().trapPool, 0, 5, 10);
  // The contact is dispatched by hand, so the hit does not depend on where the catcher stands. The
  // tests have sent it away by now.
  g.scene->DispatchTriggerContact(trap.gameObject(), g.catcher());
  ASSERT_TRUE(GameWorld::Up(g.ui().loseUI));
}
// Takes the same Ending as EndRun did, because that decides which screen is up: PlayButton is
// tapped on the main screen, PlayAgainButton on the lose screen.
void StartNextRun(GameWorld& g, Ending after) {
  if (after == Ending::Menu)
    ASSERT_TRUE(g.Tap(g.ui().mainUI, "PlayButton"));
  else
    ASSERT_TRUE(g.Tap(g.ui().loseUI, "PlayAgainButton"));
}

// The name becomes the last part of the test's name, so it must be unique in the list and hold
// only letters, digits and underscores. The score picks the difficulty band that is in force when
// the event starts.
struct LeakCase {
  const char* name;
  int event;
  int score;
  Ending ending;
};

class EventsEndWithTheirRun : public ::testing::TestWithParam<LeakCase> {};

TEST_P(EventsEndWithTheirRun, AndTheNextRunStartsFromItsOwnValues) {
  const LeakCase c = GetParam();
  GameWorld g;
  ASSERT_TRUE(g.PlayUntilLive());
  // A catch would change the score and apply a band, and the comparisons below need both to stay
  // as they are set here.
  g.SendCatcherAway();
  g.game().score = c.score;
  g.spawner().DifficultyLevelsUpdate();  // the band a player would be in
  // Taken after the band is applied and before the event starts, so it holds the band's values
  // without the event's changes. Bomb Rain, for one, changes spawnTimer as soon as it starts.
  const StartValues before = Snapshot(g);
  g.spawner().StartEvent(c.event);
  ASSERT_TRUE(g.spawner().AnyEventRunning());
  g.RunSeconds(2);

  EndRun(g, c.ending);
  // Checked before more time is run, so values that only went back when the event's own time was
  // up would fail here.
  EXPECT_FALSE(g.spawner().AnyEventRunning());
  EXPECT_FLOAT_EQ(g.spawner().minSpeed, before.minSpeed) << "put back at once";
  EXPECT_FLOAT_EQ(g.spawner().maxSpeed, before.maxSpeed);
  EXPECT_FLOAT_EQ(g.spawner().spawnTimer, before.spawnTimer);
  EXPECT_FLOAT_EQ(g.data.playerSpeed, before.playerSpeed);
  EXPECT_EQ(g.spawner().trapSpawnChance(), before.trapSpawnChance);

  // Together with the two seconds before the ending, the event would be about four seconds old
  // when the next run starts. An end still pending would then fall into the twelve seconds run
  // below and write old values into the new run.
  g.RunSeconds(2);
  StartNextRun(g, c.ending);
  g.SendCatcherAway();  // nothing is caught: no band rewrites the values
  ExpectStartValues(g, before.trapSpawnChance, "at the next run's start");
  g.RunSeconds(12);  // past the end the old event would have had
  // Guards the check after it: a score above zero would mean a catch, and a catch may have
  // rewritten the values through a band.
  ASSERT_EQ(g.game().score, 0);
  ExpectStartValues(g, before.trapSpawnChance, "later in the next run");
  // A copy taken before the frame, so the difference below is one frame's step. The bound is the
  // start playerSpeed of 0.2 in either direction, with 0.0001 for float rounding.
  const Vector3 at = g.catcher().transform().position();
  g.Frame();
  EXPECT_LE(std::abs(g.catcher().transform().position().x - at.x), 0.2f + 1e-4f)
      << "the catcher steps at its start speed";
}

// Each score is high enough for its event to be drawn in play: Frozen Eggs needs 1000, the two
// bomb events 250, the others 125. The 6500 cases start from a higher band, so there is more to
// undo before the next run.
INSTANTIATE_TEST_SUITE_P(
    Events, EventsEndWithTheirRun,
    ::testing::Values(LeakCase{"FrozenEggsByMenu", Spawner::FROZEN_EGGS, 1200, Ending::Menu},
                      LeakCase{"FrozenEggsLost", Spawner::FROZEN_EGGS, 1200, Ending::Lost},
                      LeakCase{"LazynessLost", Spawner::LAZYNESS, 6500, Ending::Lost},
                      LeakCase{"LazynessByMenu", Spawner::LAZYNESS, 6500, Ending::Menu},
                      LeakCase{"BombRainLost", Spawner::BOMB_RAIN, 300, Ending::Lost},
                      LeakCase{"BombStrikeByMenu", Spawner::BOMB_STRIKE, 300, Ending::Menu},
                      LeakCase{"EggFrenzyLost", Spawner::EGG_FRENZY, 300, Ending::Lost},
                      LeakCase{"DrunkyByMenu", Spawner::DRUNKY, 300, Ending::Menu},
                      LeakCase{"GrowDownLost", Spawner::GROW_DOWN, 300, Ending::Lost}),
    [](const auto& info) { return std::string(info.param.name); });

// A plain TEST beside the parameterized suite: those cases run under the prefix Events/, this one
// under the bare name. The three events start one second apart and overlap. An event that put back
// what it found at its own start could restore numbers already changed by an earlier one, so all
// must unwind to the first snapshot.
TEST(EventsEndWithTheirRun, OverlappingEventsUnwindToTheValuesBeforeTheFirst) {
  GameWorld g;
  ASSERT_TRUE(g.PlayUntilLive());
  g.SendCatcherAway();
  g.game().score = 1200;
  g.spawner().DifficultyLevelsUpdate();
  const StartValues before = Snapshot(g);
  g.spawner().StartEvent(Spawner::DRUNKY);
  g.RunSeconds(1);
  g.spawner().StartEvent(Spawner::BOMB_RAIN);
  g.RunSeconds(1);
  g.spawner().StartEvent(Spawner::FROZEN_EGGS);
  g.RunSeconds(1);
  EndRun(g, Ending::Lost);
  EXPECT_FLOAT_EQ(g.spawner().minSpeed, before.minSpeed);
  EXPECT_FLOAT_EQ(g.spawner().maxSpeed, before.maxSpeed);
  EXPECT_FLOAT_EQ(g.spawner().spawnTimer, before.spawnTimer);
  EXPECT_EQ(g.spawner().trapSpawnChance(), before.trapSpawnChance);
}

TEST(EventsEndWithTheirRun, AContinuedRunGoesOnFromTheValuesBeforeTheEvent) {
  GameWorld g;
  ASSERT_TRUE(g.PlayUntilLive());
  g.SendCatcherAway();
  g.game().score = 300;
  g.spawner().DifficultyLevelsUpdate();
  const StartValues before = Snapshot(g);
  g.spawner().StartEvent(Spawner::BOMB_RAIN);
  g.RunSeconds(1);
  // Unlike in EndRun the tickets are left alone, so the last trap leads to the continue screen and
  // the run can go on.
  g.game().currentHealth = 1;
  Obstacle& trap = g.Release(g.spawner().trapPool, 0, 5, 10);
  g.scene->DispatchTriggerContact(trap.gameObject(), g.catcher());
  ASSERT_TRUE(GameWorld::Up(g.ui().continueUI));
  g.game().ContinueGameAfterLose();  // as the rewarded continue does
  // Thirteen seconds after its start the event's own time is over as well, so neither the stop nor
  // a late end may have left a changed value.
  g.RunSeconds(12);
  EXPECT_FALSE(g.spawner().bombRain);
  EXPECT_EQ(g.spawner().trapSpawnChance(), before.trapSpawnChance);
  EXPECT_FLOAT_EQ(g.spawner().spawnTimer, before.spawnTimer);
}

struct AnnouncedCase {
  const char* name;
  int roll;  // the event draw's roll
  const char* sound;
  Ending ending;
};

// The event is announced but its three-second countdown has not ended when the run does, so the
// flag, the log, the sound and the vibration must all stay untouched.
class AnnouncementAtTheEndOfARun : public ::testing::TestWithParam<AnnouncedCase> {};

TEST_P(AnnouncementAtTheEndOfARun, NeverStartsItsEvent) {
  const AnnouncedCase c = GetParam();
  GameWorld g;
  ASSERT_TRUE(g.PlayUntilLive());
  g.SendCatcherAway();
  g.game().score = 300;
  g.spawner().DrawEvent(c.roll);
  ASSERT_TRUE(GameWorld::Up(g.spawner().eventCountdown)) << "announced";
  // Halfway through the countdown. The five seconds after the ending are well past the 1.5 that
  // were left.
  g.RunSeconds(1.5f);
  // Counted before the ending, so a sound played by the announcement itself is allowed for and one
  // played while the run ends is not.
  const int sounds = AudioManager::Instance->Find(c.sound)->source->playCount();
  EndRun(g, c.ending);
  const int vibrations = g.world.device.vibrations();  // a caught trap vibrates too
  g.RunSeconds(5);
  // A started event logs this line, so a count of zero also rules out one that started and was
  // ended again before the check.
  EXPECT_EQ(g.world.log.Count("Event is starting"), 0);
  EXPECT_FALSE(g.spawner().AnyEventRunning());
  EXPECT_FALSE(GameWorld::Up(g.spawner().eventBar));
  EXPECT_EQ(AudioManager::Instance->Find(c.sound)->source->playCount(), sounds);
  EXPECT_EQ(g.world.device.vibrations(), vibrations);
}

// Score 300 passes every threshold these rolls need. Frozen Eggs and Egg Frenzy are absent because
// their draws drop an egg instead of announcing anything.
INSTANTIATE_TEST_SUITE_P(
    Announcements, AnnouncementAtTheEndOfARun,
    ::testing::Values(AnnouncedCase{"BombRainLost", 30, "BombRain", Ending::Lost},
                      AnnouncedCase{"BombRainByMenu", 30, "BombRain", Ending::Menu},
                      AnnouncedCase{"BombStrikeLost", 90, "BombStrike", Ending::Lost},
                      AnnouncedCase{"GrowDownLost", 50, "GrowDown", Ending::Lost},
                      AnnouncedCase{"LazynessByMenu", 60, "Lazyness", Ending::Menu},
                      AnnouncedCase{"DrunkyLost", 80, "Drunky", Ending::Lost}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Auras, GoWithTheirEvent) {
  for (int event : {Spawner::GROW_DOWN, Spawner::LAZYNESS}) {
    GameWorld g;
    ASSERT_TRUE(g.PlayUntilLive());
    g.game().score = 300;
    auto& pc = *g.catcher().GetComponent<PlayerController>();
    GameObject* aura = event == Spawner::GROW_DOWN ? pc.growDownEffect : pc.lazynessEffect;
    ASSERT_NE(aura, nullptr);
    g.spawner().StartEvent(event);
    ASSERT_TRUE(GameWorld::Up(aura)) << event;
    // A little over the event's ten seconds, to allow for waits that end on a frame boundary.
    g.RunSeconds(10.2f);
    ASSERT_FALSE(g.spawner().AnyEventRunning());
    // If the run had ended, the aura could be gone for that reason and would say nothing about the
    // event.
    ASSERT_TRUE(GameWorld::Up(&g.catcher())) << "the run goes on";
    EXPECT_FALSE(GameWorld::Up(aura)) << event << ": the aura went with its event";
  }
}

struct DrawCase {
  float minSpeed, maxSpeed;
};

class SpeedDraw : public ::testing::TestWithParam<DrawCase> {};

TEST_P(SpeedDraw, IsUniformBetweenTheLimitsWhicheverWayRound) {
  const DrawCase c = GetParam();
  const float lo = std::min(c.minSpeed, c.maxSpeed), hi = std::max(c.minSpeed, c.maxSpeed);
  GameWorld g;
  ASSERT_TRUE(g.PlayUntilLive());
  g.SendCatcherAway();
  // Start values outside any speed used here, so the first object replaces both.
  float least = 1e9f, most = -1e9f;
  int released = 0;
  for (int tick = 0; tick < 400; ++tick) {
    g.spawner().minSpeed = c.minSpeed;
    g.spawner().maxSpeed = c.maxSpeed;
    // Called directly with no frames in between, so each object is read as it was released.
    g.spawner().SpawnTick();
    std::vector<GameObject*> falling;
    g.scene->FindObjectsWithTag("Obstacle", falling);
    for (GameObject* o : falling) {
      auto* ob = o->GetComponent<Obstacle>();
      least = std::min(least, ob->speed);
      most = std::max(most, ob->speed);
      // Each object goes back to the pool of its own type in the same tick, so the next search
      // does not count it twice.
      ++released;
      (ob->obstacleType == ObstacleType::TRAP ? g.spawner().trapPool : g.spawner().eggPool)
          .AddObjectToPool(*o);
    }
  }
  ASSERT_GT(released, 0);
  EXPECT_GE(least, lo);
  EXPECT_LE(most, hi);
  // Equal limits have no ends to reach, and least < lo would fail for 15 and 15. For 25 and 17.5
  // the range is 7.5 wide, so the lowest speed must be under 18.25 and the highest over 24.25.
  // Over 400 uniform draws, missing such a tenth is next to impossible.
  if (hi > lo) {
    EXPECT_LT(least, lo + (hi - lo) * 0.1f) << "reaches the lower end";
    EXPECT_GT(most, hi - (hi - lo) * 0.1f) << "reaches the upper end";
  }
}

// Two cases have the minimum above the maximum and one has them equal. Without a name function
// they are numbered from 0.
INSTANTIATE_TEST_SUITE_P(Limits, SpeedDraw,
                         ::testing::Values(DrawCase{12.5f, 15}, DrawCase{25, 17.5f},
                                           DrawCase{20, 10}, DrawCase{15, 15}));

}  // namespace
}  // namespace eggfall::test
