#pragma once

namespace eggfall {

class Scene;

/// An engine subsystem that runs as a stage of every frame (physics, say).
/// Systems run in the order added, after the first-frame calls and before the
/// per-frame calls. A system must not destroy objects directly; it may call
/// the scene's dispatch functions (trigger contacts) once its own step is over.
class SceneSystem {
 public:
  virtual ~SceneSystem() = default;
  virtual void Step(Scene& scene) = 0;
  /// The scene is about to unload every object (reload or quit).
  virtual void OnSceneUnload(Scene& scene) { (void)scene; }
};

}  // namespace eggfall
