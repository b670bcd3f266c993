#pragma once

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"

namespace eggfall {

/// Base for a manager the scene holds one of, reached through `T::Instance`.
/// Per thread: each thread runs a scene of its own (the game server replays
/// runs on several at once).
///
/// The manager says in its own hooks which rule it keeps: `ClaimInstance`
/// (the first one stays, a second destroys its own scene object) or
/// `TakeInstance` (the newest one takes over, as after a reload that builds
/// a new one before the old is gone); `ReleaseInstance` in `OnDestroyed`.
template <class T>
class SingletonComponent : public ComponentBase<T> {
 public:
  /// The live one of this thread's scene, or null.
  static inline thread_local T* Instance = nullptr;

 protected:
  /// From `OnCreate`. False for a second one while the first lives: its
  /// object is then on its way out, and the first stays `Instance`.
  bool ClaimInstance() {
    if (Instance != nullptr && Instance != self()) {
      this->scene().Destroy(this->gameObject());
      return false;
    }
    Instance = self();
    return true;
  }
  /// From `OnCreate` or `OnEnable`: this one is `Instance` from now on.
  void TakeInstance() { Instance = self(); }
  /// From `OnDestroyed`. True when this one was `Instance` (now null).
  bool ReleaseInstance() {
    if (Instance != self())
      return false;
    Instance = nullptr;
    return true;
  }

 private:
  T* self() { return static_cast<T*>(this); }
};

}  // namespace eggfall
