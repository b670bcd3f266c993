/*
 * Steers the catcher from the held pointer, then moves the running events' effect objects onto it.
 * Steering comes first, so the effects take the position reached in the same frame. The spawner's
 * flags decide mirroring and which effects follow.
 */
#include "playfield/PlayerController.h"

#include "game/GameData.h"
#include "game/GameManager.h"
#include "platform/core/CloneMap.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Services.h"
#include "platform/render/Camera.h"
#include "platform/ui/Pointer.h"
#include "playfield/Spawner.h"

namespace eggfall {

void PlayerController::OnFirstFrame() {
  if (GameManager::Instance)
    GameManager::Instance->eggsCollected = 0;
}

void PlayerController::OnFrame() {
  canMove = time().timeScale != 0;
  Transform& t = gameObject().transform();
  const Pointer* pointer = services().pointer;
  if (!mainCamera_)
    mainCamera_ = Camera::Main(scene());
  const Camera* cam = mainCamera_;
  if (pointer && cam && pointer->held() && canMove) {
    const Vector3 world = cam->ScreenToWorldPoint(pointer->position());
    // Stored before the height test, so it also tracks a held finger too high to steer.
    mousePos_ = {world.x, world.y};
    if (mousePos_.y < kSteeringLimitY) {
      const bool mirrored = Spawner::Instance && Spawner::Instance->drunky;
      const float aimX = mirrored ? -mousePos_.x : mousePos_.x;
      Vector3 p = t.position();
      // A missing record or a speed of 0 or less gives step 0. From x 2 with aim -1 and speed 0.5,
      // the catcher reaches 1.5 this frame.
      const float step = gameData && gameData->playerSpeed > 0 ? gameData->playerSpeed : 0;
      p.x = MoveTowards(p.x, aimX, step);
      t.SetPosition(p);
    }
  }
  if (Spawner* s = Spawner::Instance) {
    if (s->growDown && growDownEffect)
      growDownEffect->transform().SetPosition(t.position());
    if (s->lazyness && lazynessEffect)
      lazynessEffect->transform().SetPosition(t.position());
  }
}

void PlayerController::OnDisable() {
  if (growDownEffect)
    growDownEffect->SetActive(false);
  if (lazynessEffect)
    lazynessEffect->SetActive(false);
}

void PlayerController::RemapReferences(const CloneMap& map) {
  // Only the effect objects go through the map; gameData is a shared record and is left as it is.
  map.Remap(growDownEffect);
  map.Remap(lazynessEffect);
}

}  // namespace eggfall
