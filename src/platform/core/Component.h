#pragma once

#include <memory>
#include <type_traits>

#include "platform/core/Routine.h"

namespace eggfall {

class CloneMap;
class GameObject;
class Log;
class Scene;
struct FrameTime;
struct Services;

/// A piece of behaviour on a scene object. The engine calls its hooks in this
/// order, and only through the scene (subclasses override the hooks they need
/// and never call them on other components):
///
/// - `OnCreate`: once, when the scene loads (for every component, active or
///   not, before any first frame), or right away when added or copied later.
/// - `OnEnable` / `OnDisable`: whenever the component becomes live (enabled
///   and its object active in the hierarchy) or stops being live. Also
///   `OnDisable` before destruction and at quit.
/// - `OnFirstFrame`: once, at the start of the first frame in which the
///   component is live; never for a component that never becomes live.
/// - `OnFrame`, then routines, then `OnLateFrame`: every frame while live.
/// - `OnTriggerContact`: when a trigger collider of this object first touches
///   another collider (after the physics step, never inside it).
/// - `OnAppPause`, `OnAppFocus`, `OnAppQuit`: app events, for live components.
/// - `OnDestroyed`: once, when the object is destroyed (end of frame) or the
///   scene unloads.
///
/// Public fields of a component are its scene settings; the scene builder sets
/// them. A component is copied with its object (`Scene::Instantiate`) by its
/// copy constructor; references into its own tree are remapped in
/// `RemapReferences`.
class Component {
 public:
  Component() = default;
  Component(const Component&);  // copies settings, not engine state
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  GameObject& gameObject() const { return *owner_; }
  Scene& scene() const;
  Services& services() const;
  Log& log() const;
  const FrameTime& time() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  /// Enabled and the object active in the hierarchy.
  bool isActiveAndEnabled() const { return live_; }

  /// Starts a routine on this component: its first step runs now. Routines
  /// end with the component's object being deactivated or destroyed.
  RoutineId StartRoutine(Routine routine);
  void StopRoutine(RoutineId id);
  void StopAllRoutines();

 protected:
  /// Deep copy for templates; a component that cannot be copied returns null
  /// and the copy lacks it (logged).
  virtual std::unique_ptr<Component> Clone() const = 0;
  virtual void RemapReferences(const CloneMap& map) { (void)map; }

 private:
  friend class GameObject;
  friend class Scene;

  virtual void OnCreate() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void OnFirstFrame() {}
  virtual void OnFrame() {}
  virtual void OnLateFrame() {}
  virtual void OnTriggerContact(GameObject& other) { (void)other; }
  virtual void OnAppPause(bool paused) { (void)paused; }
  virtual void OnAppFocus(bool focused) { (void)focused; }
  virtual void OnAppQuit() {}
  virtual void OnDestroyed() {}

  /// Brings `live_` in line with enabled and active-in-hierarchy, calling
  /// OnEnable/OnDisable on a change.
  void RefreshLive();

  GameObject* owner_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;
  bool live_ = false;
  bool started_ = false;
  bool destroyed_ = false;
};

/// Base for concrete components: supplies `Clone` from the copy constructor.
template <class Derived>
class ComponentBase : public Component {
 protected:
  std::unique_ptr<Component> Clone() const override {
    if constexpr (std::is_copy_constructible_v<Derived>) {
      return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    } else {
      return nullptr;
    }
  }
};

}  // namespace eggfall
