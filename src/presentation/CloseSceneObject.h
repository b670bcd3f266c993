#pragma once

namespace eggfall {

class GameObject;

/// Helper for control actions that hide an object.
class CloseSceneObject {
 public:
  /// Makes `sceneObject` inactive; a null object is ignored.
  void DeactivateSceneObject(GameObject* sceneObject);
};

}  // namespace eggfall
