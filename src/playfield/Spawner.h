#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Routine.h"
#include "platform/core/SingletonComponent.h"
#include "playfield/ObjectPool.h"
#include "presentation/TextEffect.h"

namespace eggfall {

class FrostEffect;
class GameObject;
class Obstacle;
class UiText;

/// Runs the play field: owns the egg and trap pools, releases eggs and traps
/// above the screen at the rate and speed of the current difficulty level,
/// raises the level in steps as the score grows, and hosts the seven timed
/// events (their scheduler, announcements and effect routines).
///
/// One live instance, `Instance`; a second spawner destroys its own object.
/// The event flags are true while their event runs; while any of them is,
/// the difficulty level does not change.
class Spawner final : public SingletonComponent<Spawner> {
 public:
  // Spawn values. The difficulty table and the events write them; the run
  // reset of the game manager writes the speeds and the timer too.
  /// Seconds of game time between two spawn ticks.
  float spawnTimer = 1.5f;
  /// Range of the pause between two event draws, seconds of game time.
  float minEventTimer = 20, maxEventTimer = 50;
  /// Range of falling speeds given to new objects, world units per second.
  float minSpeed = 7.5f, maxSpeed = 10;

  // Event display.
  GameObject* eventBar = nullptr;
  UiText* eventBarText = nullptr;
  /// Its object also carries a text effect.
  UiText* eventNameText = nullptr;
  /// Carries a text label (the seconds) and a text effect.
  GameObject* eventCountdown = nullptr;

  /// The catcher.
  GameObject* player = nullptr;

  GameObject* eggPrefab = nullptr;
  ObjectPool eggPool;
  /// Egg pictures (sprite asset names); at least one.
  std::vector<std::string> eggTypes;
  GameObject* trapPrefab = nullptr;
  ObjectPool trapPool;
  /// Template of the explosion shown where a trap is caught.
  GameObject* explosionEffect = nullptr;

  // Frozen Eggs.
  GameObject* frozenEggPrefab = nullptr;
  FrostEffect* frostEffect = nullptr;
  float freezeTime = 10;
  bool frozen = false;
  // Egg Frenzy.
  GameObject* eggFrenzyPrefab = nullptr;
  GameObject* eggFrenzyEffectLeft = nullptr;
  GameObject* eggFrenzyEffectRight = nullptr;
  float frenzyTime = 10;
  bool frenzy = false;
  // Bomb Rain.
  GameObject* bombRainEffect = nullptr;
  float bombRainTime = 10;
  bool bombRain = false;
  // Bomb Strike.
  GameObject* bombStrikeEffect = nullptr;
  float bombStrikeTime = 10;
  bool bombStrike = false;
  // Grow Down.
  GameObject* growDownEffect = nullptr;
  float growDownTime = 10;
  bool growDown = false;
  // Lazyness.
  GameObject* lazynessEffect = nullptr;
  float lazynessTime = 10;
  bool lazyness = false;
  // Drunky.
  /// Replace `eggTypes` for released eggs while Drunky runs; at least one.
  std::vector<std::string> drunkyEggTypes;
  GameObject* drunkyEffect = nullptr;
  GameObject* drunkyParticleEffect = nullptr;
  GameObject* drunkyParticleBackEffect = nullptr;
  float drunkyTime = 10;
  bool drunky = false;

  /// Event numbers for `StartEvent`.
  enum EventNumber : int {
    FROZEN_EGGS = 0,
    EGG_FRENZY = 1,
    BOMB_RAIN = 2,
    GROW_DOWN = 3,
    LAZYNESS = 4,
    DRUNKY = 5,
    BOMB_STRIKE = 6,
  };

  /// Starts the spawn routine and the event routine; both run for the life
  /// of the spawner and idle while no run is live.
  void StartSpawning();
  /// Stops the two routines `StartSpawning` started.
  void StopSpawning();
  /// Applies the difficulty band of the current score; nothing while an
  /// event runs or when the score lies in no band.
  void DifficultyLevelsUpdate();
  /// Starts the event with this number; other numbers do nothing.
  void StartEvent(int type);
  /// Clears the event state when a run starts or stops: announcements still
  /// counting down never start, and events under way end at once, each
  /// putting back what it saved at its start (the latest first), so nothing
  /// of one run's events reaches the next. Then clears the seven flags and
  /// hides the event display and effects.
  void ResetAllEvents();
  /// True while any of the seven events runs.
  bool AnyEventRunning() const;

  /// One spawn tick (the spawn routine runs one every `spawnTimer` seconds).
  void SpawnTick();
  /// One event draw with the roll `e` (0..99).
  void DrawEvent(int e);
  /// Sets the `speed` of every falling object in flight to speed × factor.
  void ScaleAllObstacles(float factor);
  /// Sets the `speed` of every falling object in flight to speed / divisor.
  /// Drunky slows by dividing: multiplying by the rounded reciprocal would
  /// leave speeds a float step off when they are multiplied back.
  void DivideAllObstacleSpeeds(float divisor);
  /// The world point of the spawn position rule for viewport x `u`.
  Vector3 SpawnPosition(float u) const;

  /// A spawn tick releases a trap when a roll from 0 to this − 1 comes up 0;
  /// 0 means every tick. Written by the difficulty table and the events.
  int trapSpawnChance() const { return trapSpawnChance_; }
  void SetTrapSpawnChance(int chance) { trapSpawnChance_ = chance; }
  Vector3 playerNormalScale() const { return playerNormalScale_; }
  Vector3 playerSmallScale() const { return playerSmallScale_; }
  /// Seeds the spawner's random numbers (tests, reproducible soak runs).
  void Seed(std::uint32_t seed) { random_.seed(seed); }
  /// Makes a new run depend on nothing before it but what its record keeps:
  /// the random numbers start from `seed`, and the spawn and event routines
  /// start over (their waits begin now, not somewhere in the menu's time).
  void ResetForRun(std::uint32_t seed);
  /// A seed drawn from the spawner's own numbers, for runs nobody seeds.
  std::uint32_t DrawSeed() { return static_cast<std::uint32_t>(random_()); }
  /// The random engine's whole state as text (the run's state digest).
  std::string RandomState() const;

  // Effect routines, started by `StartEvent`.
  Routine FrozenEggEffect();
  Routine FrenzyEggEffect();
  Routine BombRainEffect();
  Routine BombStrikeEffect();
  Routine GrowDownEffect();
  Routine LazynessEffect();
  Routine DrunkyEffect();

 private:
  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame() override;
  void OnLateFrame() override;
  void OnAppQuit() override;
  void OnDestroyed() override;
  void RemapReferences(const CloneMap&) override {}

  void OnDisable() override;

  Routine SpawnObstacles();
  Routine SpawnEvents();
  Routine StartAfterCountdown(int type);

  // An event under way: its effect routine and what ending it puts back.
  // The routine runs `end` itself when its time is up; a run that stops
  // first stops the routine and runs `end` in its place.
  struct RunningEvent {
    std::uint64_t token = 0;
    RoutineId routine{};
    std::function<void()> end;
  };
  /// Called by an effect routine once it has saved and set its values.
  std::uint64_t BeginEvent(std::function<void()> end);
  /// What ending the event now means changes as the routine goes on.
  void SetEventEnd(std::uint64_t token, std::function<void()> end);
  /// Runs the event's end and forgets the event.
  void EndEvent(std::uint64_t token);
  /// Starts an effect routine and ties it to the event it begins.
  void StartEffect(Routine effect);
  /// Ends every event under way and drops the pending announcements.
  void EndEventsEarly();

  /// The frost fade, every frame (the frost overlay follows `frozen`).
  void FrostFade();
  /// The catcher resize, every frame.
  void GrowDown();

  /// Adds the pooled eggs and traps now on the field to `eggs` and `traps`.
  void CountInFlight(int& eggs, int& traps);
  void ReleaseEgg();
  void ReleaseTrap();
  void DropSpecialEgg(GameObject* prefab);
  void Announce(int type, const char* text, Color color, GameObject* effect, bool swing);
  void ShowEventBar(const char* text, Color color);
  void HideEventBar();
  void PlaySound(const char* name);
  void Shake(float magnitude, float roughness);
  void Vibrate();
  /// The look of the announcement's name and seconds: the text effect on
  /// `eventNameText`'s object and the one on `eventCountdown`.
  void SetTextEffects(TextEffect::EffectType type);

  float RandomRange(float min, float max);
  int RandomRange(int minInclusive, int maxExclusive);

  int trapSpawnChance_ = 10;
  Vector3 playerNormalScale_{0.7f, 0.7f, 1};
  Vector3 playerSmallScale_{0.4f, 0.4f, 1};
  RoutineId spawnRoutine_{}, eventRoutine_{};
  std::vector<RunningEvent> runningEvents_;
  // Announcement countdowns not yet run out.
  std::vector<RoutineId> pendingStarts_;
  std::uint64_t nextEventToken_ = 1;
  std::mt19937 random_{std::random_device{}()};
  std::vector<GameObject*> inFlight_;  // reused by ScaleAllObstacles
  // The most eggs and traps seen on the field at once (the quit log line).
  int peakEggsInFlight_ = 0, peakTrapsInFlight_ = 0;
  // Found once: looking the camera up by tag every release would allocate.
  mutable const class Camera* mainCamera_ = nullptr;
};

}  // namespace eggfall
