#include "services/FacebookManager.h"

#include "game/GameData.h"
#include "game/GameManager.h"
#include "platform/core/Log.h"
#include "services/RandomUuid.h"

namespace eggfall {

FacebookManager* FacebookManager::Instance = nullptr;

void FacebookManager::OnCreate() {
  Instance = this;
  GameData* record = GameManager::Instance ? GameManager::Instance->gameData : nullptr;
  if (!record) {
    log().Error("<facebook> No player record to take the guest identifier from");
    return;
  }
  if (record->nonLoggedInId.empty())
    record->nonLoggedInId = RandomUuid();
  myUserId = record->nonLoggedInId;
}

void FacebookManager::OnDestroyed() {
  if (Instance == this)
    Instance = nullptr;
}

}  // namespace eggfall
