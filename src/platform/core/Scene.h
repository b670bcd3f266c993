#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/FrameTime.h"
#include "platform/core/GameObject.h"
#include "platform/core/RoutineScheduler.h"
#include "platform/core/SceneSystem.h"
#include "platform/core/Services.h"

namespace eggfall {

/// The scene: every scene object, the frame loop's stages and the routines.
///
/// One frame (`RunFrame`), in order:
/// 1. the clock advances by the frame's real duration times the time scale;
/// 2. `OnFirstFrame` for live components that have not had it;
/// 3. the scene systems (physics and its trigger contacts);
/// 4. `OnFrame` for live components, in creation order;
/// 5. the routine pass;
/// 6. `OnLateFrame`;
/// 7. the end of the frame: requested destroys take effect, then a requested
///    reload of the first scene.
/// Objects made during a frame get their first frame in the next one.
class Scene {
 public:
  using Builder = std::function<void(Scene&)>;

  /// `firstScene` fills the scene when it loads and again on every reload.
  Scene(Services services, Builder firstScene);
  /// Unloads every object (OnDisable, OnDestroyed) if `Quit` did not.
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  /// Builds the first scene and creates its components (each component's
  /// OnCreate then, if live, OnEnable, in hierarchy order).
  void Load();

  GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
  /// Copies a template tree at a world position and rotation. The copy is
  /// named after the template with "(Clone)" appended, keeps the template's
  /// activity, and references inside the copied tree point into the copy.
  GameObject& Instantiate(const GameObject& original, Vector3 position, float rotation,
                          GameObject* parent = nullptr);
  /// Destroys the object and its children at the end of the frame.
  void Destroy(GameObject& object);
  /// Keeps a root object (and its children) when the first scene is reloaded.
  void KeepAcrossLoads(GameObject& object);
  /// Reloads the first scene after the current frame: every object not kept
  /// is destroyed, then the builder runs again.
  void ReloadFirstScene() { reloadRequested_ = true; }

  /// The first active object with this name, or null.
  GameObject* Find(std::string_view name) const;
  /// Every active object with this tag, in hierarchy order (appended to `out`).
  void FindObjectsWithTag(std::string_view tag, std::vector<GameObject*>& out) const;
  GameObject* FindWithTag(std::string_view tag) const;
  /// The first component of type T on an active object, or null.
  template <class T>
  T* FindComponent() const {
    for (const auto& root : roots_)
      if (T* t = root->GetComponentInChildren<T>())
        return t;
    return nullptr;
  }

  /// Runs one frame that took `unscaledDelta` seconds of real time.
  void RunFrame(float unscaledDelta);
  /// App events, sent to every live component.
  void AppPause(bool paused);
  void AppFocus(bool focused);
  /// The app quits: OnAppQuit for live components, then the scene unloads
  /// (OnDisable, OnDestroyed). Nothing runs after it. Called from inside a
  /// frame (a hook, a routine, a contact), it happens at the end of that frame.
  void Quit();
  bool hasQuit() const { return quit_; }

  /// Sends a trigger contact to the live components of `self`.
  void DispatchTriggerContact(GameObject& self, GameObject& other);

  const FrameTime& time() const { return time_; }
  float timeScale() const { return time_.timeScale; }
  /// Puts the clock where a recorded run found it (game time, real time,
  /// frames run), so waits end on the same frames when the run is replayed.
  /// Between frames only.
  void SetClock(double time, double realtimeSinceStartup, std::int64_t frameCount) {
    time_.time = time;
    time_.realtimeSinceStartup = realtimeSinceStartup;
    time_.frameCount = frameCount;
  }
  /// True while `RunFrame` runs (a hook, a system, a routine, a contact).
  bool inFrame() const { return inFrame_; }
  /// The step of `RunFrame` under way (None between frames).
  enum class FrameStage { None, FirstFrame, Systems, Frame, Routines, LateFrame, End };
  FrameStage stage() const { return stage_; }
  /// Takes effect from the next frame's step on.
  void SetTimeScale(float scale) { time_.timeScale = scale < 0 ? 0 : scale; }
  void SetTargetFrameRate(int fps) { time_.targetFrameRate = fps; }

  RoutineScheduler& routines() { return routines_; }
  Services& services() { return services_; }
  Log& log() const { return *services_.log; }

  void AddSystem(std::unique_ptr<SceneSystem> system);
  template <class T>
  T* GetSystem() const {
    for (const auto& s : systems_)
      if (auto* t = dynamic_cast<T*>(s.get()))
        return t;
    return nullptr;
  }

  std::size_t rootCount() const { return roots_.size(); }
  GameObject& root(std::size_t i) const { return *roots_[i]; }
  /// Every created component, in creation order (destroyed ones are removed
  /// at the end of the frame). For backends that draw or sound the scene.
  const std::vector<Component*>& components() const { return components_; }
  bool loaded() const { return loaded_; }

 private:
  friend class GameObject;
  friend class Component;

  void CreateComponent(Component& c);
  void CreatePending();
  void CommitDestroys();
  void DestroyNow(GameObject& object);
  void DisableTree(GameObject& object);
  void DestroyTree(GameObject& object);
  void TearDown(const std::vector<GameObject*>& objects);
  void UnloadAll(bool includeKept);
  std::unique_ptr<GameObject> TakeRoot(GameObject& object);
  void AddRoot(std::unique_ptr<GameObject> object);
  GameObject& CopyTree(const GameObject& original, GameObject* parent, CloneMap& map,
                       std::vector<Component*>& made);

  Services services_;
  Builder builder_;
  FrameTime time_;
  RoutineScheduler routines_;
  std::vector<std::unique_ptr<GameObject>> roots_;
  std::vector<Component*> components_;
  std::vector<Component*> pendingCreate_;
  std::vector<GameObject*> pendingDestroy_;
  std::vector<std::unique_ptr<SceneSystem>> systems_;
  bool loaded_ = false;
  bool building_ = false;
  bool reloadRequested_ = false;
  bool quit_ = false;
  bool quitPending_ = false;
  bool inFrame_ = false;
  FrameStage stage_ = FrameStage::None;
  bool componentsRemoved_ = false;
};

}  // namespace eggfall
