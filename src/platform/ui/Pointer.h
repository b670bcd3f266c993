#pragma once

#include "platform/core/Math.h"

namespace eggfall {

/// The primary pointer: the finger on a phone, the left mouse button on the
/// desktop, a script in the headless runner and in tests.
/// Positions are screen pixels with the origin at the bottom left.
class Pointer {
 public:
  virtual ~Pointer() = default;
  virtual bool held() const = 0;
  virtual Vector2 position() const = 0;
  /// Pressed during the latest frame (a click or tap starts).
  virtual bool pressedThisFrame() const = 0;
  /// Released during the latest frame (a click or tap ends).
  virtual bool releasedThisFrame() const = 0;
};

/// A pointer set by code: the headless runner's script, the autoplay bot and
/// tests. `BeginFrame` turns the changes made since the last frame into the
/// frame's pressed/released edges.
class ScriptedPointer final : public Pointer {
 public:
  bool held() const override { return held_; }
  Vector2 position() const override { return position_; }
  bool pressedThisFrame() const override { return pressed_; }
  bool releasedThisFrame() const override { return released_; }

  void Press(Vector2 at) {
    position_ = at;
    if (!held_)
      pendingPress_ = true;
    held_ = true;
  }
  void MoveTo(Vector2 at) { position_ = at; }
  void Release() {
    if (held_)
      pendingRelease_ = true;
    held_ = false;
  }
  /// Call once before each frame.
  void BeginFrame() {
    pressed_ = pendingPress_;
    released_ = pendingRelease_;
    pendingPress_ = pendingRelease_ = false;
  }

 private:
  bool held_ = false;
  bool pressed_ = false, released_ = false;
  bool pendingPress_ = false, pendingRelease_ = false;
  Vector2 position_{};
};

}  // namespace eggfall
