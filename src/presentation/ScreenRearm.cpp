#include "presentation/ScreenRearm.h"

#include "platform/core/CloneMap.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"

namespace eggfall {

void ScreenRearm::RemapReferences(const CloneMap& map) {
  for (GameObject*& o : objects)
    map.Remap(o);
}

void ScreenRearm::OnDisable() {
  // Only a screen really closing rearms; a disable during teardown or while
  // the screen stays up must not wake anything.
  if (gameObject().activeInHierarchy() || gameObject().destroyRequested() || scene().hasQuit())
    return;
  for (GameObject* o : objects)
    if (o)
      o->SetActive(true);
}

}  // namespace eggfall
