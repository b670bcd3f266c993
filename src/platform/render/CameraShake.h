#pragma once

#include <array>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace eggfall {

/// Shakes its object (the main camera) around a rest pose: each shake is a
/// smooth noise-driven offset and rotation whose strength rises over its
/// fade-in and then dies away over its fade-out, after which the object is
/// back exactly at rest. Shakes that overlap add up. Runs in game time, so a
/// paused game holds the shake where it is.
class CameraShake final : public ComponentBase<CameraShake> {
 public:
  /// World units of offset per unit of magnitude, on x and y.
  Vector2 positionInfluence{0.15f, 0.15f};
  /// Degrees of rotation per unit of magnitude.
  float rotationInfluence = 1.0f;

  /// One shake: `magnitude` scales the movement, `roughness` is how fast it
  /// jitters; it reaches full strength after `fadeIn` seconds and dies out
  /// over the following `fadeOut` seconds.
  void ShakeOnce(float magnitude, float roughness, float fadeIn, float fadeOut);

  /// Ends every shake at once and puts the object back at rest, with the
  /// noise back at its start: a new run shakes as if none came before.
  void Settle();

  /// Shakes under way.
  int activeShakes() const;
  /// The offset and rotation added to the rest pose this frame.
  Vector3 currentOffset() const { return offset_; }
  float currentRotation() const { return rotation_; }

 private:
  struct Shake {
    bool active = false;
    float magnitude = 0, roughness = 0, fadeIn = 0, fadeOut = 0;
    float fade = 0;  // 0..1 strength
    bool fadingIn = true;
    float tick = 0;  // position along the noise
  };

  void OnLateFrame() override;
  void OnDisable() override;
  void RemapReferences(const CloneMap&) override {}

  // A fixed set so a shake allocates nothing; a shake beyond it replaces
  // the weakest.
  std::array<Shake, 8> shakes_{};
  bool atRest_ = true;
  Vector3 restPosition_{};
  float restRotation_ = 0;
  Vector3 offset_{};
  float rotation_ = 0;
  float seed_ = 0;
};

}  // namespace eggfall
