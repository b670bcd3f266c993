// The game flow: the save component, the game manager and the platform
// services' managers. The save component comes first in the whole scene so
// the record is loaded before any other component reads it (the guest
// identifier is made at the identity component's creation, right after the
// game manager's).
#include "game/GameManager.h"
#include "game/SaveManager.h"
#include "notifications/NotificationManager.h"
#include "platform/core/Scene.h"
#include "scene/SceneRefs.h"
#include "server/ServerManager.h"
#include "services/AdManager.h"
#include "services/FacebookAnalytics.h"
#include "services/FacebookManager.h"
#include "services/PlayService.h"

namespace eggfall {

void BuildGameFlow(Scene& scene, SceneRefs& refs) {
  auto& save = scene.CreateObject("SaveManager").AddComponent<SaveManager>();
  save.isActive = true;
  save.gameData = refs.gameData;
  refs.saveManager = &save;

  auto& game = scene.CreateObject("GameManager").AddComponent<GameManager>();
  game.gameData = refs.gameData;
  refs.gameManager = &game;

  scene.CreateObject("FacebookManager").AddComponent<FacebookManager>();
  scene.CreateObject("FacebookAnalytics").AddComponent<FacebookAnalytics>();
  scene.CreateObject("ServerManager").AddComponent<ServerManager>();
  scene.CreateObject("AdManager").AddComponent<AdManager>();
  scene.CreateObject("PlayService").AddComponent<PlayService>();
  scene.CreateObject("NotificationManager").AddComponent<NotificationManager>();
}

}  // namespace eggfall
