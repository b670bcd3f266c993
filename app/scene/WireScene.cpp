#include "game/GameManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/render/TextGeometry.h"
#include "platform/ui/UiWidgets.h"
#include "playfield/Spawner.h"
#include "presentation/TextEffect.h"
#include "presentation/UI_Manager.h"
#include "scene/SceneRefs.h"
#include "server/ServerManager.h"

namespace eggfall {

namespace {
// The play field's event display belongs on the game screen: it shows and
// hides with it and draws under the pause overlay. Its name and seconds
// labels ripple or wobble as the running event says.
void WireEventDisplay(SceneRefs& refs) {
  Spawner* spawner = refs.spawner;
  UI_Manager* ui = refs.uiManager;
  if (!spawner || !ui || !ui->gameUI)
    return;
  if (spawner->eventCountdown)
    if (GameObject* display = spawner->eventCountdown->parent())
      display->SetParent(ui->gameUI);
  if (spawner->bombRainEffect)
    if (GameObject* banners = spawner->bombRainEffect->parent())
      if (GameObject* band = ui->gameUI->FindChild("HudBand"))
        banners->SetParent(band);
  auto animate = [](UiText* label, GameObject& carrier) {
    if (!label)
      return;
    auto* geometry = label->gameObject().GetComponent<TextGeometry>();
    if (!geometry)
      geometry = &label->gameObject().AddComponent<TextGeometry>();
    auto* effect = carrier.GetComponent<TextEffect>();
    if (!effect)
      effect = &carrier.AddComponent<TextEffect>();
    effect->textComponent = geometry;
  };
  if (UiText* name = spawner->eventNameText)
    animate(name, name->gameObject());
  if (GameObject* countdown = spawner->eventCountdown)
    animate(countdown->GetComponentInChildren<UiText>(true), *countdown);
  if (UiText* bar = spawner->eventBarText)
    animate(bar, bar->gameObject());
}

// The server client shows the no-connection overlay and opens the
// leaderboard panel. The overlay moves to the end of its canvas so it draws
// over every other screen.
void WireServer(SceneRefs& refs) {
  ServerManager* server = refs.serverManager;
  if (!server)
    return;
  server->leaderboard = refs.leaderboardPanel;
  server->connectionUI = refs.connectionUI;
  if (GameObject* overlay = refs.connectionUI)
    if (GameObject* canvas = overlay->parent()) {
      overlay->SetParent(nullptr);
      overlay->SetParent(canvas);
    }
}
}  // namespace

// Each subsystem's owner adds the lines that point its components at the
// objects the other builders made.
void WireScene(Scene& scene, SceneRefs& refs) {
  (void)scene;
  (void)refs;
  if (GameManager* game = refs.gameManager) {
    game->player = refs.player;
    game->spawner = refs.spawner;
    game->introAnim = refs.introAnim;
    game->canvasScaler = refs.canvasScaler;
    game->audioMixer = refs.audioMixer;
  }
  WireEventDisplay(refs);
  WireServer(refs);
}

}  // namespace eggfall
