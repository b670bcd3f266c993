#include "server/ServerManager.h"

#include "platform/core/Log.h"
#include "platform/core/Scene.h"

namespace eggfall {

ServerManager* ServerManager::Instance = nullptr;

void ServerManager::OnCreate() {
  if (Instance == nullptr) {
    Instance = this;
  } else if (Instance != this) {
    scene().Destroy(gameObject());
  }
}

void ServerManager::OnDestroyed() {
  if (Instance == this)
    Instance = nullptr;
}

Routine ServerManager::UpdateToServer(std::string userId, int score) {
  log().Info("<Server> No game server client yet; the score " + std::to_string(score) + " of " +
             userId + " is not uploaded");
  co_return;
}

}  // namespace eggfall

namespace eggfall {

Routine ServerManager::LogIn(std::string userId, std::string, std::string, std::string) {
  log().Info("<Server> No game server client yet; " + userId + " is not logged in");
  co_return;
}

}  // namespace eggfall
