#include "playfield/Spawner.h"

#include <string>
#include <utility>

#include "game/GameManager.h"
#include "platform/core/BetterWaitForSeconds.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/RandomDraws.h"
#include "platform/core/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "playfield/Obstacle.h"

namespace eggfall {

namespace {
bool RunIsLive() {
  return GameManager::Instance && GameManager::Instance->started;
}
}  // namespace

void Spawner::OnCreate() {
  if (!ClaimInstance())
    return;
}

void Spawner::OnDestroyed() {
  ReleaseInstance();
}

void Spawner::OnFirstFrame() {
  if (eggPrefab) {
    eggPool = ObjectPool(*eggPrefab);
    eggPool.FillObjectPool(10);
  } else {
    log().Error("The spawner has no egg template; no eggs will fall");
  }
  if (trapPrefab) {
    trapPool = ObjectPool(*trapPrefab);
    trapPool.FillObjectPool(10);
  } else {
    log().Error("The spawner has no trap template; no traps will fall");
  }
  if (eggTypes.empty())
    log().Warning("The spawner has no egg pictures; eggs keep their own");
  if (drunkyEggTypes.empty())
    log().Warning("The spawner has no drunky egg pictures; eggs keep their own under Drunky");
  // Clearing a vector keeps its capacity, so the count made every frame allocates nothing for up
  // to 256 objects.
  inFlight_.reserve(256);
  StartSpawning();
}

void Spawner::OnFrame() {
  FrostFade();
  GrowDown();
}

void Spawner::OnLateFrame() {
  int eggs = 0, traps = 0;
  CountInFlight(eggs, traps);
  if (eggs > peakEggsInFlight_)
    peakEggsInFlight_ = eggs;
  if (traps > peakTrapsInFlight_)
    peakTrapsInFlight_ = traps;
}

void Spawner::CountInFlight(int& eggs, int& traps) {
  inFlight_.clear();
  scene().FindObjectsWithTag("Obstacle", inFlight_);
  for (GameObject* o : inFlight_) {
    if (const auto* ob = o->GetComponent<Obstacle>()) {
      // The comparison adds 1 or 0; an obstacle of any other type counts in neither total.
      eggs += ob->obstacleType == ObstacleType::EGG;
      traps += ob->obstacleType == ObstacleType::TRAP;
    }
  }
  inFlight_.clear();
}

void Spawner::OnAppQuit() {
  // The soak run reads this line. Every copy a pool made is either ready in
  // it or still out on the field; one that is neither was hidden without
  // coming back, and a pool that made more than were ever out at once (or
  // its first 10) grew because of such losses.
  int eggsOut = 0, trapsOut = 0;
  CountInFlight(eggsOut, trapsOut);
  // For example, 12 made, 9 ready and 2 out leaves one copy unaccounted for.
  log().Info("Pools at quit => eggs: " + std::to_string(eggPool.made()) + " made, " +
             std::to_string(peakEggsInFlight_) + " peak in flight, " +
             std::to_string(eggPool.count()) + " ready, " + std::to_string(eggsOut) +
             " out; traps: " + std::to_string(trapPool.made()) + " made, " +
             std::to_string(peakTrapsInFlight_) + " peak in flight, " +
             std::to_string(trapPool.count()) + " ready, " + std::to_string(trapsOut) + " out");
}

void Spawner::StartSpawning() {
  spawnRoutine_ = StartRoutine(SpawnObstacles());
  eventRoutine_ = StartRoutine(SpawnEvents());
}

void Spawner::ResetForRun(std::uint32_t seed) {
  // Seeding must come first: a restarted event routine runs to its first wait at once, and in a
  // live run that step already draws the length of the wait.
  random_.seed(seed);
  // Only a spawner that has started its routines restarts them (its first
  // frame starts them otherwise).
  if (spawnRoutine_.value || eventRoutine_.value) {
    // Without this stop the old loops would run on beside the new ones, with their ids overwritten
    // and no way left to stop them.
    StopSpawning();
    StartSpawning();
  }
}

std::string Spawner::RandomState() const {
  // The engine's own text differs between standard libraries (one writes
  // its buffer and position, another the words in order); the next 624
  // words it gives are its whole state, the same with every library.
  std::mt19937 copy = random_;
  std::string out;
  out.reserve(624 * 11);
  for (int i = 0; i < 624; ++i) {
    out += std::to_string(copy());
    out += ' ';
  }
  return out;
}

void Spawner::StopSpawning() {
  StopRoutine(spawnRoutine_);
  StopRoutine(eventRoutine_);
  // Empty ids mark the routines as not started, so a later ResetForRun seeds but starts nothing.
  spawnRoutine_ = {};
  eventRoutine_ = {};
}

Routine Spawner::SpawnObstacles() {
  for (;;) {
    if (!RunIsLive()) {
      co_await BetterWaitForSeconds::Wait(0.5f);
      continue;
    }
    co_await BetterWaitForSeconds::Wait(spawnTimer);
    // The run may have ended during the wait, so it is checked again before anything is released.
    if (RunIsLive())
      SpawnTick();
  }
}

void Spawner::SpawnTick() {
  // With a chance of 10 the roll is 0 to 9, so one tick in ten gives a trap. A chance of 0 takes
  // no draw and leaves r at 0.
  const int r = trapSpawnChance_ > 0 ? RandomRange(0, trapSpawnChance_) : 0;
  if (r != 0) {
    ReleaseEgg();
  } else if (!frenzy) {
    ReleaseTrap();
  }
  // Bomb Strike sets the chance to 0, so the roll above releases one trap and this adds a second
  // in the same tick.
  if (bombStrike)
    ReleaseTrap();
}

void Spawner::ReleaseEgg() {
  GameObject* egg = eggPool.GetObjectFromPool();
  if (!egg)
    return;
  egg->transform().SetPosition(SpawnPosition(RandomRange(0.1f, 0.9f)));
  if (auto* o = egg->GetComponent<Obstacle>())
    o->speed = RandomRange(minSpeed, maxSpeed);
  const std::vector<std::string>& pictures = drunky ? drunkyEggTypes : eggTypes;
  // An empty list leaves the egg's picture alone. The upper bound is exclusive, so 4 pictures give
  // an index from 0 to 3.
  if (!pictures.empty()) {
    if (auto* sr = egg->GetComponent<SpriteRenderer>())
      sr->sprite =
          pictures[static_cast<std::size_t>(RandomRange(0, static_cast<int>(pictures.size())))];
  }
}

void Spawner::ReleaseTrap() {
  GameObject* trap = trapPool.GetObjectFromPool();
  if (!trap)
    return;
  trap->transform().SetPosition(SpawnPosition(RandomRange(0.1f, 0.9f)));
  if (auto* o = trap->GetComponent<Obstacle>())
    o->speed = RandomRange(minSpeed, maxSpeed);
}

Vector3 Spawner::SpawnPosition(float u) const {
  // Until a camera is found, each call looks again, and the spawner's own position stands in for
  // the spawn point.
  if (!mainCamera_)
    mainCamera_ = Camera::Main(scene());
  const Camera* cam = mainCamera_;
  if (!cam)
    return gameObject().transform().position();
  // The viewport point's depth (10) is the distance along the view; on the
  // orthographic play field it does not change where the object appears.
  return cam->ViewportToWorldPoint({u, 1.1f});
}

// Frozen Eggs calls this with 0.5 and later 2. An egg at speed 8 drops to 4 and returns to 8; one
// released meanwhile at 3.75 ends at 7.5, the old minimum.
void Spawner::ScaleAllObstacles(float factor) {
  inFlight_.clear();
  scene().FindObjectsWithTag("Obstacle", inFlight_);
  for (GameObject* o : inFlight_)
    if (auto* ob = o->GetComponent<Obstacle>())
      ob->speed *= factor;
  inFlight_.clear();
}

void Spawner::DivideAllObstacleSpeeds(float divisor) {
  inFlight_.clear();
  scene().FindObjectsWithTag("Obstacle", inFlight_);
  for (GameObject* o : inFlight_)
    if (auto* ob = o->GetComponent<Obstacle>())
      ob->speed /= divisor;
  inFlight_.clear();
}

// An announced event still counting down is not included, because its flag is set only when its
// effect routine starts.
bool Spawner::AnyEventRunning() const {
  return frozen || frenzy || bombRain || bombStrike || growDown || lazyness || drunky;
}

float Spawner::RandomRange(float min, float max) {
  // Overlapping events can leave the limits either way round; the draw is
  // between them all the same.
  if (max < min)
    std::swap(min, max);
  if (!(max > min))
    return min;
  return UniformFloat(random_, min, max);
}

int Spawner::RandomRange(int minInclusive, int maxExclusive) {
  if (maxExclusive - 1 <= minInclusive)
    return minInclusive;
  return UniformInt(random_, minInclusive, maxExclusive - 1);
}

}  // namespace eggfall
