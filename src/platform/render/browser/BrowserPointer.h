#pragma once

#include "platform/ui/Pointer.h"

namespace eggfall {

/// The primary pointer in the browser: the first finger that touches the
/// game (further fingers are ignored until it lifts), or the left mouse
/// button. Positions arrive in game pixels from the top left and come out
/// with the origin at the bottom left.
class BrowserPointer final : public Pointer {
 public:
  bool held() const override { return state_.held(); }
  Vector2 position() const override { return state_.position(); }
  bool pressedThisFrame() const override { return state_.pressedThisFrame(); }
  bool releasedThisFrame() const override { return state_.releasedThisFrame(); }

  void SetHeight(float height) { height_ = height; }

  /// A finger down: taken when no finger holds the pointer. True if taken.
  bool TouchDown(long finger, float x, float y);
  /// True if `finger` is the one holding the pointer.
  bool TouchMove(long finger, float x, float y);
  bool TouchUp(long finger, float x, float y);
  void MouseDown(float x, float y);
  void MouseMove(float x, float y);
  void MouseUp(float x, float y);
  /// Lets go of a press the game was holding (an overlay took the pointer,
  /// the page was hidden).
  void ReleaseIfHeld();
  /// Call once before each frame.
  void BeginFrame() { state_.BeginFrame(); }

 private:
  Vector2 ToGame(float x, float y) const { return {x, height_ - y}; }

  ScriptedPointer state_;
  float height_ = 1;
  // The finger holding the pointer, or -1; the mouse holds it as -2.
  long holder_ = -1;
};

}  // namespace eggfall
