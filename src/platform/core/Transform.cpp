/*
 * Converts points, rotations and scales between an object's local space and the world by recursing
 * up the parent chain. World values are not cached, so a change to a parent shows in its
 * descendants at the next read. The setters take world values and store them relative to the
 * current parent.
 */
#include "platform/core/Transform.h"

#include <cmath>
#include <numbers>

#include "platform/core/GameObject.h"

namespace eggfall {

namespace {
Vector2 Rotate(Vector2 v, float degrees) {
  if (degrees == 0)
    return v;
  const float r = degrees * std::numbers::pi_v<float> / 180.0f;
  const float c = std::cos(r), s = std::sin(r);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}
}  // namespace

const Transform* Transform::parent() const {
  GameObject* p = owner_->parent();
  return p ? &p->transform() : nullptr;
}

// Scale 2, rotation 90 and position (5, 0) take local (1, 0) to (2, 0), then (0, 2), then (5, 2).
// z is scaled and shifted but not rotated.
Vector3 Transform::TransformPoint(Vector3 local) const {
  Vector2 v{local.x * localScale_.x, local.y * localScale_.y};
  v = Rotate(v, localRotation_);
  Vector3 inParent{v.x + localPosition_.x, v.y + localPosition_.y,
                   local.z * localScale_.z + localPosition_.z};
  const Transform* p = parent();
  return p ? p->TransformPoint(inParent) : inParent;
}

// Undoes TransformPoint from the outermost parent inwards, with the steps reversed. An axis with
// scale 0 yields 0 instead of a division by zero.
Vector3 Transform::InverseTransformPoint(Vector3 world) const {
  const Transform* p = parent();
  Vector3 inParent = p ? p->InverseTransformPoint(world) : world;
  Vector2 v{inParent.x - localPosition_.x, inParent.y - localPosition_.y};
  v = Rotate(v, -localRotation_);
  auto safeDiv = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
  return {safeDiv(v.x, localScale_.x), safeDiv(v.y, localScale_.y),
          safeDiv(inParent.z - localPosition_.z, localScale_.z)};
}

Vector3 Transform::position() const {
  const Transform* p = parent();
  return p ? p->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(Vector3 world) {
  const Transform* p = parent();
  localPosition_ = p ? p->InverseTransformPoint(world) : world;
}

float Transform::rotation() const {
  const Transform* p = parent();
  return p ? p->rotation() + localRotation_ : localRotation_;
}

// With the parent at 30 degrees, a world rotation of 90 is stored as 60. Angles are not wrapped to
// one turn.
void Transform::SetRotation(float worldDegrees) {
  const Transform* p = parent();
  localRotation_ = p ? worldDegrees - p->rotation() : worldDegrees;
}

Vector3 Transform::lossyScale() const {
  const Transform* p = parent();
  if (!p)
    return localScale_;
  Vector3 ps = p->lossyScale();
  return {ps.x * localScale_.x, ps.y * localScale_.y, ps.z * localScale_.z};
}

}  // namespace eggfall
