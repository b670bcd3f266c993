#include "playfield/Obstacle.h"

#include <vector>

#include <string>

#include "game/GameManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Services.h"
#include "platform/device/Device.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/Camera.h"
#include "platform/render/CameraShake.h"
#include "platform/ui/UiWidgets.h"
#include "playfield/ObjectPool.h"
#include "playfield/Spawner.h"
#include "presentation/AudioManager.h"
#include "presentation/UI_Manager.h"
#include "services/GPGSIds.h"
#include "services/PlayService.h"

namespace eggfall {

namespace {
void PlaySound(const char* name) {
  // Play-field scenes without the screens and sound table stay silent.
  if (AudioManager* audio = AudioManager::Instance)
    audio->Play(name);
}

// A meter of 0 exists only between a reset and the next frame; show empty
// rather than divide by it.
void SetComboFill(const GameManager& gm) {
  UiImage* fill = UI_Manager::Instance ? UI_Manager::Instance->gameUI_ComboImage : nullptr;
  if (fill)
    fill->fillAmount = gm.comboMeter != 0
                           ? static_cast<float>(gm.comboCounter) / static_cast<float>(gm.comboMeter)
                           : 0.0f;
}
}  // namespace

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

void Obstacle::OnEnable() {
  // Back from its pool an object still carries its last fall's velocity,
  // which the physics step before its next OnFrame would use; a new copy
  // has none. Both start still, so a run does not depend on which it got.
  if (auto* rb = gameObject().GetComponent<Rigidbody2D>())
    rb->velocity = {0, 0};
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
  if (UiText* text = UI_Manager::Instance ? UI_Manager::Instance->gameUI_ComboText : nullptr)
    text->text = "x" + std::to_string(gm->comboMeter);
  SetComboFill(*gm);
}

void Obstacle::ScoreDisplayRefresh() {
  GameManager* gm = GameManager::Instance;
  if (!gm)
    return;
  SetComboFill(*gm);
  if (UiText* text = UI_Manager::Instance ? UI_Manager::Instance->gameUI_ScoreText : nullptr)
    text->text = std::to_string(gm->score);
}

std::vector<const std::string*> Obstacle::AchievementsPassed(int score) {
  struct Threshold {
    int score;
    const std::string* id;
  };
  // Built per call: the ids are per thread (each thread's scene reads its own).
  const Threshold kThresholds[] = {
      {100, &GPGSIds::achievement_ordinary_egg}, {500, &GPGSIds::achievement_nonordinary_egg},
      {1000, &GPGSIds::achievement_pinky_egg},   {2500, &GPGSIds::achievement_purpy_egg},
      {5000, &GPGSIds::achievement_goldy_egg},   {10000, &GPGSIds::achievement_mother_of_eggs},
  };
  std::vector<const std::string*> passed;
  for (const Threshold& t : kThresholds)
    if (score >= t.score)
      passed.push_back(t.id);
  return passed;
}

void Obstacle::CheckAchievements(int score) {
  // Every threshold the score has reached, however it got there (a head
  // start, a frenzy catch leaping over one); each is reported once.
  for (const std::string* id : AchievementsPassed(score))
    PlayService::UnlockAchievementOnce(*id);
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
  PlaySound("GrabEgg");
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
  PlaySound("GrabBomb");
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
    PlaySound("LostCombo");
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
