#pragma once

#include "platform/core/Math.h"

namespace eggfall {

class GameObject;
class Pointer;
class Scene;
class UiLayout;

/// Turns the primary pointer into button clicks: a press picks the topmost
/// live, interactable button under it, and a release over that same button
/// clicks it (sliding off cancels, as on a phone). Call once per frame,
/// after the layout is computed and before the scene's frame runs.
class UiInput {
 public:
  void Update(const Pointer& pointer, const UiLayout& layout);
  /// The same, laying `layout` out for the scene first, but only on a frame
  /// the pointer went down or up: no other frame reads it.
  void Update(const Pointer& pointer, UiLayout& layout, const Scene& scene, Vector2 screenSize);
  /// The button a press is holding, or null.
  GameObject* pressed() const { return pressed_; }
  /// Forget a press (the scene reloaded under it).
  void Reset() { pressed_ = nullptr; }

 private:
  GameObject* pressed_ = nullptr;
};

}  // namespace eggfall
