#pragma once

#include "platform/ui/Pointer.h"

namespace sf {
class Event;
}

namespace eggfall {

/// The primary pointer on the desktop: the left mouse button, or the first
/// finger where the window system reports touches. Events arrive in
/// window pixels; `SetArea` tells where the letterboxed game picture sits,
/// so positions come out in game pixels with the origin at the bottom left.
class DesktopPointer final : public Pointer {
 public:
  bool held() const override { return state_.held(); }
  Vector2 position() const override { return state_.position(); }
  bool pressedThisFrame() const override { return state_.pressedThisFrame(); }
  bool releasedThisFrame() const override { return state_.releasedThisFrame(); }

  /// The game picture's top-left corner and size, in window pixels.
  void SetArea(float left, float top, float width, float height);
  void Handle(const sf::Event& event);
  /// Lets go of a press the game was holding (an overlay took the pointer).
  void ReleaseIfHeld() {
    if (state_.held())
      state_.Release();
  }
  /// Call once before each frame.
  void BeginFrame() { state_.BeginFrame(); }
  /// Window pixels to game pixels.
  Vector2 ToGame(float windowX, float windowY) const;

 private:
  ScriptedPointer state_;
  float left_ = 0, top_ = 0, width_ = 1, height_ = 1;
};

}  // namespace eggfall
