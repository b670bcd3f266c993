#include "playfield/Obstacle.h"

#include <string>

#include "game/GameManager.h"
#include "platform/Camera.h"
#include "platform/CameraShake.h"
#include "platform/Device.h"
#include "platform/GameObject.h"
#include "platform/Physics2D.h"
#include "platform/Scene.h"
#include "platform/Services.h"
#include "playfield/ObjectPool.h"
#include "playfield/PlayfieldLinks.h"
#include "playfield/Spawner.h"

namespace eggfall {

namespace links = playfield_links;

void Obstacle::OnFirstFrame() {
  rb_ = gameObject().GetComponent<Rigidbody2D>();
  // Falling objects find the spawner by its object's name.
  GameObject* spawnerObject = scene().Find("Spawner");
  Spawner* spawner = spawnerObject ? spawnerObject->GetComponent<Spawner>() : nullptr;
  if (obstacleType == ObstacleType::EGG && spawner)
    eggPool_ = &spawner->eggPool;
  if (obstacleType == ObstacleType::TRAP && spawner)
    trapPool_ = &spawner->trapPool;
}

void Obstacle::OnFrame() {
  if (rb_)
    rb_->velocity = {0, -speed};
}

void Obstacle::ComboCut() {
  GameManager* gm = GameManager::Instance;
  if (!gm)
    return;
  gm->comboMeter = gm->comboMeter >= 16 ? gm->comboMeter - 5 : 1;
  gm->comboCounter = 0;
  links::SetComboText(gm->comboMeter);
  links::SetComboFill(gm->comboMeter != 0 ? static_cast<float>(gm->comboCounter) /
                                                static_cast<float>(gm->comboMeter)
                                          : 0.0f);
}

void Obstacle::ScoreDisplayRefresh() {
  GameManager* gm = GameManager::Instance;
  if (!gm)
    return;
  // A meter of 0 exists only between a reset and the next frame; show empty
  // rather than divide by it.
  links::SetComboFill(gm->comboMeter != 0 ? static_cast<float>(gm->comboCounter) /
                                                static_cast<float>(gm->comboMeter)
                                          : 0.0f);
  links::SetScoreText(gm->score);
}

std::optional<links::ScoreAchievement> Obstacle::AchievementFor(int score) {
  using links::ScoreAchievement;
  struct Window {
    int from, to;
    ScoreAchievement id;
  };
  static constexpr Window kWindows[] = {
      {100, 129, ScoreAchievement::OrdinaryEgg}, {500, 529, ScoreAchievement::NonordinaryEgg},
      {1000, 1029, ScoreAchievement::PinkyEgg},  {2500, 2529, ScoreAchievement::PurpyEgg},
      {5000, 5029, ScoreAchievement::GoldyEgg},  {10000, 10029, ScoreAchievement::MotherOfEggs},
  };
  for (const Window& w : kWindows)
    if (score >= w.from && score <= w.to)
      return w.id;
  return std::nullopt;
}

void Obstacle::CheckAchievements(int score) {
  if (auto id = AchievementFor(score))
    links::UnlockAchievement(*id);
}

void Obstacle::OnTriggerContact(GameObject& other) {
  if (other.CompareTag("Player")) {
    switch (obstacleType) {
      case ObstacleType::EGG:
        CatchEgg();
        break;
      case ObstacleType::TRAP:
        CatchTrap();
        break;
      case ObstacleType::FROZEN:
        if (Spawner::Instance)
          Spawner::Instance->StartEvent(Spawner::FROZEN_EGGS);
        scene().Destroy(gameObject());
        break;
      case ObstacleType::FRENZY:
        if (Spawner::Instance)
          Spawner::Instance->StartEvent(Spawner::EGG_FRENZY);
        scene().Destroy(gameObject());
        break;
    }
    if (GameManager::Instance)
      CheckAchievements(GameManager::Instance->score);
  } else if (other.CompareTag("Ground")) {
    switch (obstacleType) {
      case ObstacleType::TRAP:
        LandTrap();
        break;
      case ObstacleType::EGG:
        LandEgg();
        break;
      case ObstacleType::FROZEN:
      case ObstacleType::FRENZY:
        scene().Destroy(gameObject());
        break;
    }
  }
}

void Obstacle::CatchEgg() {
  links::PlaySound("GrabEgg");
  Spawner* spawner = Spawner::Instance;
  if (GameManager* gm = GameManager::Instance) {
    gm->eggsCollected += 1;
    gm->comboCounter += 1;
    gm->score += (spawner && spawner->frenzy) ? gm->comboMeter * 2 : gm->comboMeter;
    ScoreDisplayRefresh();
  }
  if (spawner)
    spawner->DifficultyLevelsUpdate();
  ReturnToPool(eggPool_);
}

void Obstacle::CatchTrap() {
  ComboCut();
  links::PlaySound("GrabBomb");
  if (Camera* cam = Camera::Main(scene())) {
    if (auto* shake = cam->gameObject().GetComponent<CameraShake>())
      shake->ShakeOnce(3, 10, 0.5f, 1.0f);
  }
  if (Device* d = services().device)
    d->Vibrate();
  GameManager* gm = GameManager::Instance;
  if (gm)
    gm->currentHealth -= 1;
  if (Spawner* spawner = Spawner::Instance; spawner && spawner->explosionEffect) {
    const Transform& t = gameObject().transform();
    GameObject& fx = scene().Instantiate(*spawner->explosionEffect, t.position(), t.rotation());
    fx.SetActive(true);
  }
  ReturnToPool(trapPool_);
  if (gm && gm->currentHealth <= 0) {
    gm->currentHealth = 0;
    gm->StopGame();
  }
}

void Obstacle::LandTrap() {
  Spawner* spawner = Spawner::Instance;
  GameManager* gm = GameManager::Instance;
  if (spawner && spawner->bombRain && gm) {
    // A dodged bomb in the rain scores, never doubled.
    gm->comboCounter += 1;
    gm->score += gm->comboMeter;
    ScoreDisplayRefresh();
  }
  ReturnToPool(trapPool_);
}

void Obstacle::LandEgg() {
  Spawner* spawner = Spawner::Instance;
  if (spawner && (spawner->frenzy || spawner->lazyness)) {
    ReturnToPool(eggPool_);
    return;
  }
  GameManager* gm = GameManager::Instance;
  if (gm && gm->comboMeter >= 16) {
    links::PlaySound("LostCombo");
    if (Device* d = services().device)
      d->Vibrate();
  }
  ComboCut();
  // The missed egg stays out and keeps falling below the field; the game
  // manager gathers every egg in flight when the run ends.
}

void Obstacle::ReturnToPool(ObjectPool* pool) {
  if (pool) {
    pool->AddObjectToPool(gameObject());
  } else {
    // An egg or trap that never learnt its pool (no spawner in the scene)
    // still leaves the field.
    gameObject().SetActive(false);
  }
}

}  // namespace eggfall
