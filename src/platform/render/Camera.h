#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace eggfall {

/// An orthographic camera looking at the plane. The object's position is the
/// centre of the view; the view's half height is `orthographicSize` world
/// units and its width follows the screen's aspect. The scene's main camera
/// is the one on the object tagged "MainCamera".
class Camera final : public ComponentBase<Camera> {
 public:
  /// Half the view's height in world units.
  float orthographicSize = 10.0f;
  /// Background colour drawn behind everything.
  Color background{30, 36, 56, 255};

  /// Screen pixels (origin bottom left) to world units on the plane.
  Vector3 ScreenToWorldPoint(Vector2 screen) const;
  /// Viewport (0..1 across the screen, origin bottom left) to world units.
  Vector3 ViewportToWorldPoint(Vector2 viewport) const;
  Vector2 WorldToScreenPoint(Vector3 world) const;
  /// Screen size in pixels as the device reports it.
  Vector2 screenSize() const;
  /// World units across the view's width.
  float viewWidth() const;

  /// The scene's main camera, or null.
  static Camera* Main(const class Scene& scene);
};

}  // namespace eggfall
