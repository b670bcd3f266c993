#include "services/PlayService.h"

#include "platform/core/Log.h"
#include "platform/core/Scene.h"

namespace eggfall {

PlayService* PlayService::Instance = nullptr;

void PlayService::OnCreate() {
  if (Instance == nullptr) {
    Instance = this;
  } else if (Instance != this) {
    scene().Destroy(gameObject());
  }
}

void PlayService::OnDestroyed() {
  if (Instance == this)
    Instance = nullptr;
}

void PlayService::SignIn() {
  log().Info("Game services sign-in is not available in this build");
}

// No game-services client exists yet, so nobody is ever signed in.
bool PlayService::IsSignedIn() {
  return false;
}

void PlayService::AddScoreToLeaderboard() {
  if (!IsSignedIn())
    return;
}

void PlayService::UnlockAchievement(const std::string& id) {
  (void)id;
  if (!IsSignedIn())
    return;
}

void PlayService::IncrementAchievement(const std::string& id, int stepsToIncrement) {
  (void)id;
  (void)stepsToIncrement;
  if (!IsSignedIn())
    return;
}

void PlayService::ShowLeaderboardUI() {
  if (!IsSignedIn())
    return;
}

void PlayService::ShowAchievementsUI() {
  if (!IsSignedIn())
    return;
}

}  // namespace eggfall
