/*
 * Asks the scene to destroy the object this component sits on.
 */
#include "presentation/ExplosionController.h"

#include "platform/core/Scene.h"

namespace eggfall {

void ExplosionController::DestroyExplosion() {
  scene().Destroy(gameObject());
}

}  // namespace eggfall
