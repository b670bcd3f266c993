#include "game/record/RunWorld.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/physics/Physics2D.h"
#include "platform/render/Camera.h"
#include "platform/render/CameraShake.h"
#include "playfield/Spawner.h"
#include "services/AdManager.h"

namespace eggfall {

void PrepareRunWorld(Scene& scene, std::uint32_t seed) {
  if (Spawner* spawner = Spawner::Instance)
    spawner->ResetForRun(seed);
  // The ads draw from numbers of their own, apart from the play field's.
  if (AdManager* ads = AdManager::Instance)
    ads->Seed(seed ^ 0x9E3779B9u);
  if (const Camera* camera = Camera::Main(scene))
    if (auto* shake = camera->gameObject().GetComponent<CameraShake>())
      shake->Settle();
  if (auto* physics = scene.GetSystem<PhysicsSystem>())
    physics->ResetStep();
}

}  // namespace eggfall
