#include "presentation/ExplosionController.h"

#include "platform/Scene.h"

namespace eggfall {

void ExplosionController::DestroyExplosion() {
  scene().Destroy(gameObject());
}

}  // namespace eggfall
