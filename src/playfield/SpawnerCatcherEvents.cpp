// The three events that act on the catcher: Grow Down (with the per-frame
// resize), Lazyness and Drunky.
#include "game/GameData.h"
#include "game/GameManager.h"
#include "platform/core/BetterWaitForSeconds.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "playfield/PlayerController.h"
#include "playfield/Spawner.h"

namespace eggfall {

namespace {
PlayerController* Catcher(GameObject* player) {
  return player ? player->GetComponent<PlayerController>() : nullptr;
}
GameData* Data() {
  return GameManager::Instance ? GameManager::Instance->gameData : nullptr;
}
}  // namespace

Routine Spawner::GrowDownEffect() {
  growDown = true;
  ShowEventBar("Grow Down!", {111, 46, 100, 255});
  PlaySound("GrowDown");
  if (PlayerController* pc = Catcher(player); pc && pc->growDownEffect)
    pc->growDownEffect->SetActive(true);
  const auto event = BeginEvent([this] {
    HideEventBar();
    growDown = false;
    if (growDownEffect)
      growDownEffect->SetActive(false);
    // The aura goes with its event; left up, it would stay where the
    // catcher was, since it follows the catcher only while the flag is set.
    if (PlayerController* pc = Catcher(player); pc && pc->growDownEffect)
      pc->growDownEffect->SetActive(false);
  });

  co_await BetterWaitForSeconds::Wait(growDownTime);

  EndEvent(event);
}

void Spawner::GrowDown() {
  if (!player)
    return;
  Transform& t = player->transform();
  const Vector3 s = t.localScale();
  const float step = time().deltaTime / 5;
  if (growDown) {
    if (s.x > 0.4f && s.y > 0.4f) {
      t.SetLocalScale({s.x - step, s.y - step, 1});
    } else if (s.x <= 0.4f && s.y <= 0.4f) {
      t.SetLocalScale(playerSmallScale_);
    }
  } else {
    if (s.x < 0.7f && s.y < 0.7f) {
      t.SetLocalScale({s.x + step, s.y + step, 1});
    } else if (s.x >= 0.7f && s.y >= 0.7f) {
      t.SetLocalScale(playerNormalScale_);
    }
  }
}

Routine Spawner::LazynessEffect() {
  GameData* data = Data();
  const float savedPlayerSpeed = data ? data->playerSpeed : 0;
  lazyness = true;
  ShowEventBar("Lazyness!", {193, 57, 0, 255});
  const int score = GameManager::Instance ? GameManager::Instance->score : 0;
  if (data) {
    if (score >= 5000) {
      data->playerSpeed = 0.25f;
    } else if (score >= 1000) {
      data->playerSpeed = 0.2f;
    } else if (score >= 0) {
      data->playerSpeed = 0.1f;
    }
  }
  PlaySound("Lazyness");
  if (PlayerController* pc = Catcher(player); pc && pc->lazynessEffect)
    pc->lazynessEffect->SetActive(true);
  const auto event = BeginEvent([this, savedPlayerSpeed] {
    // The record outlives scene reloads, so it is still the one we slowed.
    if (GameData* now = Data())
      now->playerSpeed = savedPlayerSpeed;
    lazyness = false;
    HideEventBar();
    if (lazynessEffect)
      lazynessEffect->SetActive(false);
    if (PlayerController* pc = Catcher(player); pc && pc->lazynessEffect)
      pc->lazynessEffect->SetActive(false);
  });

  co_await BetterWaitForSeconds::Wait(lazynessTime);

  EndEvent(event);
}

Routine Spawner::DrunkyEffect() {
  const int savedTrapChance = trapSpawnChance_;
  drunky = true;
  ShowEventBar("Drunky!", {37, 126, 0, 255});
  PlaySound("Drunky");
  const float savedMaxSpeed = maxSpeed;
  const float savedSpawnTimer = spawnTimer;
  DivideAllObstacleSpeeds(1.5f);
  trapSpawnChance_ = 8;
  minSpeed /= 1.5f;
  maxSpeed = minSpeed;
  spawnTimer = spawnTimer > 0.3f ? 0.5f : spawnTimer * 1.5f;
  const auto event = BeginEvent([this, savedMaxSpeed, savedSpawnTimer, savedTrapChance] {
    ScaleAllObstacles(1.5f);
    minSpeed *= 1.5f;
    maxSpeed = savedMaxSpeed;
    spawnTimer = savedSpawnTimer;
    trapSpawnChance_ = savedTrapChance;
    HideEventBar();
    drunky = false;
    if (drunkyEffect)
      drunkyEffect->SetActive(false);
  });

  co_await BetterWaitForSeconds::Wait(drunkyTime - 2);
  // The last two seconds release almost nothing new, so the field clears
  // before the steering comes back.
  spawnTimer = 2;
  co_await BetterWaitForSeconds::Wait(2);

  // Only an event that runs its course sobers up on the field.
  if (drunkyParticleBackEffect && player) {
    GameObject& fx = scene().Instantiate(*drunkyParticleBackEffect, player->transform().position(),
                                         gameObject().transform().rotation());
    fx.SetActive(true);
  }
  EndEvent(event);
}

}  // namespace eggfall
