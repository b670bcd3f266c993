#include "server/LeaderboardManager.h"

#include "platform/core/Log.h"
#include "platform/core/Scene.h"

namespace eggfall {

LeaderboardManager* LeaderboardManager::Instance = nullptr;

void LeaderboardManager::OnCreate() {
  if (Instance == nullptr)
    Instance = this;
}

void LeaderboardManager::OnDestroyed() {
  if (Instance == this)
    Instance = nullptr;
}

Routine LeaderboardManager::GetPersonalScore(std::string userId) {
  log().Info("No leaderboard client yet; no own line for " + userId);
  co_return;
}

}  // namespace eggfall
