// The four events that change what falls: Frozen Eggs (with the frost
// fade), Egg Frenzy, Bomb Rain and Bomb Strike. Each routine saves the spawn
// values it changes at its own start and puts exactly those back at its end,
// so overlapping events unwind in the order they end. The end is handed to
// the spawner too, which runs it early when the run stops first.
#include "platform/core/BetterWaitForSeconds.h"
#include "platform/core/GameObject.h"
#include "playfield/FrostEffect.h"
#include "playfield/Spawner.h"

namespace eggfall {

namespace {
// The spawn values a falling-things event overrides, taken at its start and
// put back whole at its end.
struct SavedSpawnValues {
  explicit SavedSpawnValues(const Spawner& s)
      : minSpeed(s.minSpeed),
        maxSpeed(s.maxSpeed),
        spawnTimer(s.spawnTimer),
        trapSpawnChance(s.trapSpawnChance()) {}
  void Restore(Spawner& s) const {
    s.minSpeed = minSpeed;
    s.maxSpeed = maxSpeed;
    s.spawnTimer = spawnTimer;
    s.SetTrapSpawnChance(trapSpawnChance);
  }
  float minSpeed, maxSpeed, spawnTimer;
  int trapSpawnChance;
};
}  // namespace

Routine Spawner::FrozenEggEffect() {
  const float savedMaxSpeed = maxSpeed;
  const float savedSpawnTimer = spawnTimer;
  ScaleAllObstacles(0.5f);
  // New objects all fall at half the old minimum speed.
  minSpeed *= 0.5f;
  maxSpeed = minSpeed;
  frozen = true;
  spawnTimer = spawnTimer > 0.5f ? 1.0f : spawnTimer * 2.2f;
  PlaySound("Freeze");
  ShowEventBar("Freeze!", {158, 255, 255, 255});
  const auto event = BeginEvent([this, savedMaxSpeed, savedSpawnTimer] {
    ScaleAllObstacles(2.0f);
    // Doubled back rather than restored: a band cannot have moved it meanwhile.
    minSpeed *= 2.0f;
    maxSpeed = savedMaxSpeed;
    spawnTimer = savedSpawnTimer;
    frozen = false;
    HideEventBar();
  });

  co_await BetterWaitForSeconds::Wait(freezeTime);

  EndEvent(event);
}

void Spawner::FrostFade() {
  if (!frostEffect)
    return;
  const float dt = time().deltaTime;
  float& amount = frostEffect->FrostAmount;
  if (frozen) {
    amount = amount < 0.3f ? amount + dt * 0.5f : 0.3f;
  } else {
    amount = amount > 0 ? amount - dt * 0.5f : 0.0f;
  }
}

Routine Spawner::FrenzyEggEffect() {
  frenzy = true;
  const SavedSpawnValues saved(*this);
  if (minSpeed < 15) {
    minSpeed = 17.5f;
    maxSpeed = 19;
  }
  // A trap roll this unlikely, and a tick whose roll comes up releases
  // nothing while the flag is set: a flood of eggs only.
  trapSpawnChance_ = 10000;
  spawnTimer = 0.08f;
  ShowEventBar("Frenzy!", {95, 255, 0, 255});
  PlaySound("Frenzy");
  if (eggFrenzyEffectLeft)
    eggFrenzyEffectLeft->SetActive(true);
  if (eggFrenzyEffectRight)
    eggFrenzyEffectRight->SetActive(true);
  const auto event = BeginEvent([this, saved] {
    saved.Restore(*this);
    HideEventBar();
    frenzy = false;
  });

  co_await BetterWaitForSeconds::Wait(frenzyTime);

  saved.Restore(*this);
  HideEventBar();
  // The eggs of the flood are still falling: they keep scoring double.
  SetEventEnd(event, [this] { frenzy = false; });
  co_await BetterWaitForSeconds::Wait(2.5f);
  EndEvent(event);
}

Routine Spawner::BombRainEffect() {
  bombRain = true;
  const SavedSpawnValues saved(*this);
  minSpeed = maxSpeed = 17.5f;
  if (spawnTimer > 0.3f)
    spawnTimer = 0.3f;
  trapSpawnChance_ = 0;
  ShowEventBar("Bomb Rain!", {0, 0, 0, 255});
  PlaySound("BombRain");
  const auto event = BeginEvent([this, saved] {
    saved.Restore(*this);
    bombRain = false;
    if (bombRainEffect)
      bombRainEffect->SetActive(false);
    HideEventBar();
  });

  co_await BetterWaitForSeconds::Wait(bombRainTime);

  EndEvent(event);
}

Routine Spawner::BombStrikeEffect() {
  bombStrike = true;
  const SavedSpawnValues saved(*this);
  spawnTimer = 0.36f;
  minSpeed = maxSpeed = 17.5f;
  trapSpawnChance_ = 0;
  ShowEventBar("Bomb Strike!", {0, 0, 0, 255});
  PlaySound("BombStrike");
  const auto event = BeginEvent([this, saved] {
    saved.Restore(*this);
    bombStrike = false;
    if (bombStrikeEffect)
      bombStrikeEffect->SetActive(false);
    HideEventBar();
  });

  co_await BetterWaitForSeconds::Wait(bombStrikeTime);

  EndEvent(event);
}

}  // namespace eggfall
