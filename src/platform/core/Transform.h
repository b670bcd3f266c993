#pragma once

#include "platform/core/Math.h"

namespace eggfall {

class GameObject;

/// Position, rotation (degrees about the screen's normal) and scale of a
/// scene object, kept relative to its parent. World values compose the
/// parent chain: scale, then rotation, then translation.
class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(&owner) {}

  Vector3 localPosition() const { return localPosition_; }
  void SetLocalPosition(Vector3 p) { localPosition_ = p; }
  float localRotation() const { return localRotation_; }
  void SetLocalRotation(float degrees) { localRotation_ = degrees; }
  Vector3 localScale() const { return localScale_; }
  void SetLocalScale(Vector3 s) { localScale_ = s; }

  Vector3 position() const;
  void SetPosition(Vector3 world);
  float rotation() const;
  void SetRotation(float worldDegrees);
  /// Scale in world space (the product of the parent chain's scales).
  Vector3 lossyScale() const;

  /// Maps a point from this object's local space to world space.
  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;

 private:
  friend class GameObject;
  friend class Scene;
  const Transform* parent() const;

  GameObject* owner_;
  Vector3 localPosition_{};
  float localRotation_ = 0;
  Vector3 localScale_{1, 1, 1};
};

}  // namespace eggfall
