/*
 * Deactivates the object it is handed, doing nothing when the pointer is null.
 */
#include "presentation/CloseSceneObject.h"

#include "platform/core/GameObject.h"

namespace eggfall {

void CloseSceneObject::DeactivateSceneObject(GameObject* sceneObject) {
  if (sceneObject)
    sceneObject->SetActive(false);
}

}  // namespace eggfall
