/*
 * Gives components access to the scene through their owning object and keeps the live flag in step
 * with the created, destroyed and enabled flags and the owner's activity. Hooks fire only when
 * that combined state changes.
 */
#include "platform/core/Component.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"

namespace eggfall {

// The owner and the lifecycle flags keep their defaults, so a copy must be attached before its
// accessors work.
Component::Component(const Component& other) : enabled_(other.enabled_) {}

Scene& Component::scene() const {
  return owner_->scene();
}
Services& Component::services() const {
  return owner_->scene().services();
}
Log& Component::log() const {
  return owner_->scene().log();
}
const FrameTime& Component::time() const {
  return owner_->scene().time();
}

void Component::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (created_)
    RefreshLive();
}

void Component::RefreshLive() {
  const bool shouldBeLive = created_ && !destroyed_ && enabled_ && owner_->activeInHierarchy();
  if (shouldBeLive == live_)
    return;
  // Flip the flag before the hook: if OnEnable disables its own component, the nested call sees it
  // live and sends OnDisable.
  live_ = shouldBeLive;
  if (live_) {
    OnEnable();
  } else {
    OnDisable();
  }
}

RoutineId Component::StartRoutine(Routine routine) {
  return scene().routines().Start(*this, std::move(routine));
}

void Component::StopRoutine(RoutineId id) {
  scene().routines().Stop(id);
}

void Component::StopAllRoutines() {
  scene().routines().StopAllOf(*this);
}

}  // namespace eggfall
